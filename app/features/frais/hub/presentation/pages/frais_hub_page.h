#pragma once

#include "framework/state/consumer_widget.h"

#include <vector>

class QStackedWidget;
class QToolButton;

namespace korvane {

namespace page_parts {
class MessageView;
}

namespace ui {
class AppBar;
class Spinner;
} // namespace ui

namespace frais_hub {
class ActionTile;
class ErreurBox;
class StatsBloc;
class GrilleTuiles;
} // namespace frais_hub

// The entry page of the fees: today's takings from the local store, and tiles to the cash desk, the
// journal, the statistics, the fee schedules and the students' files. Opening it, and coming back to
// it from a page above, sets the shared payment filter to today, from midnight to that moment.
class FraisHubPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit FraisHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    // For tests: "chargement", "erreur" or "chiffres"; the shown parts.
    QString etatChiffres() const;
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    frais_hub::StatsBloc* stats() const { return stats_; }
    frais_hub::ErreurBox* erreurBox() const { return erreur_; }
    // Under the figures while the account may not read the payments, with the reason.
    page_parts::MessageView* refus() const { return refus_; }
    const std::vector<frais_hub::ActionTile*>& tuiles() const { return tuiles_; }
    // Tiles per row: four when the window is wider than 700 pixels, else two.
    int colonnes() const;

protected:
    void render() override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void filtrerAujourdhui();
    void retour();
    void aller(const QString& location, bool empiler);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* chiffres_;
    QWidget* chargement_;
    frais_hub::ErreurBox* erreur_;
    frais_hub::StatsBloc* stats_;
    page_parts::MessageView* refus_;
    frais_hub::GrilleTuiles* grille_;
    std::vector<frais_hub::ActionTile*> tuiles_;
};

} // namespace korvane
