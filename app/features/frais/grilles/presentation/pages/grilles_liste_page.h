#pragma once

#include "framework/state/consumer_widget.h"

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
namespace grilles_ui {
class GrilleCard;
}
namespace page_parts {
class MessageView;
}

// The active fee schedules of the current academic year, one card each, leading to the editor.
class GrillesListePage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit GrillesListePage(state::ProviderScope& scope, QWidget* parent = nullptr);

    // For tests: "chargement", "erreur", "refus", "vide" or "liste"; the error's text; the shown
    // cards.
    QString etatCorps() const;
    QString texteErreur() const;
    page_parts::MessageView* refus() const { return refus_; }
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonNouvelle() const { return nouvelle_; }
    QPushButton* boutonCreer() const { return creer_; }
    std::vector<grilles_ui::GrilleCard*> cartes() const;

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pousser(const QString& location);
    void retour();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    page_parts::MessageView* refus_;
    QWidget* vide_;
    QPushButton* creer_;
    QScrollArea* liste_;
    QPushButton* nouvelle_;
};

} // namespace korvane
