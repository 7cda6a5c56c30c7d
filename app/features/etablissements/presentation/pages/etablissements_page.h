#pragma once

#include "core/widgets/page_parts.h"
#include "features/etablissements/domain/entities/etablissement.h"
#include "framework/state/consumer_widget.h"

#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class AppBar;
class Spinner;
} // namespace ui
class EtablissementCard;

// The establishments of the network: their cards, a creation dialog and an edit dialog per
// card. The web service decides who may do what; its refusals are shown as they come.
class EtablissementsPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit EtablissementsPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return corps_->message(); }
    std::vector<EtablissementCard*> cartes() const;

    void ouvrirCreation();
    void ouvrirModification(const Etablissement& etablissement);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retour();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    page_parts::CorpsListe* corps_;
    QPushButton* ajouter_;
};

} // namespace korvane
