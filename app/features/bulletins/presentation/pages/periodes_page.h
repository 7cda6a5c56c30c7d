#pragma once

#include "features/bulletins/domain/entities/periode_evaluation.h"
#include "framework/state/consumer_widget.h"

#include <optional>

class QPushButton;
class QToolButton;

namespace korvane {

struct CorpsListe;
class PeriodeDialog;
namespace ui {
class AppBar;
}

// The evaluation periods of the current year, each with its code, dates and state, and the
// dialog that creates or edits one.
class PeriodesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit PeriodesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~PeriodesPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    QString etatCorps() const;
    QString texteErreur() const;
    // One widget per period, in list order; a card.
    QList<QWidget*> tuiles() const;
    PeriodeDialog* dialogue() const;

    // Opens the dialog for `periode`, or for a new one; nothing happens for a user without an
    // establishment.
    void ouvrirFormulaire(std::optional<PeriodeEvaluation> periode);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ui::AppBar* appBar_;
    QToolButton* actualiser_;
    QPushButton* creerVide_;
    std::unique_ptr<CorpsListe> corps_;
    QPushButton* ajouter_;
};

} // namespace korvane
