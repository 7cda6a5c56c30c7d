#pragma once

#include "framework/state/consumer_widget.h"

#include <QString>

#include <vector>

class QScrollArea;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
class LigneParametre;

// The settings: the signed-in user's profile and establishment, the application's fixed
// settings, the administration screens for the super administrator and the head of
// establishment, and sign-out. Features still to come answer with a short notice.
class ParametresPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ParametresPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    // The rows shown, top to bottom.
    std::vector<LigneParametre*> lignes() const;
    LigneParametre* ligne(const QString& titre) const;
    bool aSectionAdministration() const;

    // "« <fonction> » sera disponible prochainement."
    static QString texteAVenir(const QString& fonction);

protected:
    void render() override;

private:
    void aVenir(const QString& fonction);
    void naviguer(const QString& route, bool empiler);
    void aPropos();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QScrollArea* defilement_;
};

} // namespace korvane
