#pragma once

#include "features/bulletins/domain/entities/matiere.h"
#include "framework/state/consumer_widget.h"

#include <optional>

class QPushButton;
class QToolButton;

namespace korvane {

struct CorpsListe;
class MatiereDialog;
namespace ui {
class AppBar;
}

// The establishment's subjects, each with its code, label and state, and the dialog that creates
// or edits one.
class MatieresPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit MatieresPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~MatieresPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    QPushButton* boutonCreerVide() const { return creerVide_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etatCorps() const;
    QString texteErreur() const;
    // One widget per subject, in list order; a card.
    QList<QWidget*> tuiles() const;
    MatiereDialog* dialogue() const;

    // Opens the dialog for `matiere`, or for a new subject; the signed-in user needs an
    // establishment.
    void ouvrirFormulaire(std::optional<Matiere> matiere);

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
