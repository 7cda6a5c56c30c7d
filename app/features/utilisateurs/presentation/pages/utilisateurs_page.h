#pragma once

#include "features/utilisateurs/domain/entities/app_user.h"
#include "framework/state/consumer_widget.h"

#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
namespace page_parts {
class MessageView;
}
class UserTile;

// "Gestion des utilisateurs": the accounts as tiles, a creation dialog and a dialog per tile.
// It checks no role; the web service's refusals are shown as they come.
class UtilisateursPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit UtilisateursPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonNouveau() const { return nouveau_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return message_; }
    std::vector<UserTile*> tuiles() const;

    void ouvrirCreation();
    void ouvrirModification(const AppUser& user);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retour();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    page_parts::MessageView* message_;
    QScrollArea* liste_;
    QPushButton* nouveau_;
};

} // namespace korvane
