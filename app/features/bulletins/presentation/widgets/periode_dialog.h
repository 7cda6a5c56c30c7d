#pragma once

#include "core/widgets/kept_input.h"
#include "features/bulletins/domain/entities/periode_evaluation.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace korvane {

class CreerOuModifierPeriodeUseCase;
namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui

// Creates or edits an evaluation period: type and number rewrite the label; the two dates come
// from the French calendar. Accepted after a successful save; closed while saving, it lets the
// save finish and gives no answer. An edited period follows the later reads of the periods' list
// (the service's answer after the store's): the fields the user left take them, those typed stay.
// It reads the list afresh at its opening, and a save waits for that read.
class PeriodeDialog : public QDialog {
    Q_OBJECT
public:
    PeriodeDialog(state::ProviderScope& scope, std::optional<PeriodeEvaluation> periode,
                  QString etablissementId, QString anneeAcademique, QWidget* parent = nullptr);

    bool modeEdition() const { return periode_.has_value(); }
    QComboBox* choixType() const { return type_; }
    QComboBox* choixOrdre() const { return ordre_; }
    QComboBox* choixStatut() const { return statut_; }
    ui::TextField* champLibelle() const { return libelle_; }
    QPushButton* boutonDebut() const { return debut_; }
    QPushButton* boutonFin() const { return fin_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    bool enregistrement() const { return occupe_; }

    void choisirType(TypePeriode type);
    void choisirOrdre(int ordre);
    void choisirDates(QDate debut, QDate fin);
    void enregistrer();

private:
    void remplirOrdres();
    void autoLibelle();
    void afficherDates();
    void choisirDate(bool debut);
    void envoyer();
    void setOccupe(bool occupe);
    void reprendre(const PeriodeEvaluation& lue);
    kept_input::Values valeursSaisies() const;

    state::ProviderScope& scope_;
    std::optional<PeriodeEvaluation> periode_;
    QString etablissementId_;
    QString anneeAcademique_;
    TypePeriode typeChoisi_ = TypePeriode::trimestre;
    int ordreChoisi_ = 1;
    QDate dateDebut_;
    QDate dateFin_;
    bool occupe_ = false;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
    QComboBox* type_;
    QComboBox* ordre_;
    ui::TextField* libelle_;
    QPushButton* debut_;
    QPushButton* fin_;
    QComboBox* statut_;
    QPushButton* annuler_;
    ui::BusyButton* enregistrer_;
};

} // namespace korvane
