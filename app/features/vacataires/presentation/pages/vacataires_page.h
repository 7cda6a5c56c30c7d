#pragma once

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
namespace vacataires {
class ContratCard;
}

// The teaching contracts of the adjunct teachers, the way to their monthly statement, and the
// place where every adjunct-teacher action reports its success, also while the statement page
// lies over it.
class VacatairesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit VacatairesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QPushButton* boutonEtat() const { return etat_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return message_; }
    std::vector<vacataires::ContratCard*> cartes() const;

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ouvrirEtat();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QPushButton* etat_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    page_parts::MessageView* message_;
    QScrollArea* liste_;
    QPushButton* ajouter_;
};

} // namespace korvane
