#pragma once

#include "core/errors/failures.h"
#include "core/utils/montant.h"
#include "features/frais/domain/entities/allocation_paiement.h"
#include "features/frais/domain/entities/dossier_financier.h"
#include "features/frais/domain/entities/mode_paiement.h"
#include "features/frais/domain/usecases/frais_use_cases.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class Spinner;
class TextField;
} // namespace ui

// What the cash desk's form hands to the page. The reference is only filled for a mode other
// than cash and the sender's telephone only for mobile money: what was typed under another mode
// is not sent.
using PaiementFormData = SaisiePaiement;

// The cash desk's payment entry for one financial file: balance, mode, amount, the mode's own
// fields, observations and a live preview of the allocation. It records nothing itself; the file,
// the submitting flag and the field errors can be replaced while it keeps what was typed.
class PaiementFormWidget : public QWidget {
    Q_OBJECT
public:
    using OnSubmit = std::function<void(const PaiementFormData&)>;

    // The modes the cash desk offers, in display order.
    static const std::vector<ModePaiement>& modesProposes();
    // The label of the file's line `ligneId`, the id itself when the file has no such line.
    static QString libelleLigne(const DossierFinancier& dossier, const QString& ligneId);

    PaiementFormWidget(DossierFinancier dossier, OnSubmit onSubmit, std::function<void()> onCancel,
                       bool enCours, std::optional<FieldErrors> fieldErrors, QWidget* parent = nullptr);

    void setDossier(DossierFinancier dossier);
    void setEnCours(bool enCours);
    void setFieldErrors(std::optional<FieldErrors> fieldErrors);

    const DossierFinancier& dossier() const { return dossier_; }
    ModePaiement mode() const { return mode_; }
    Montant montant() const { return montant_; }
    bool enCours() const { return enCours_; }

    // For tests and the page: the parts a cashier touches.
    ui::TextField* champMontant() const { return montantChamp_; }
    ui::TextField* champReference() const { return referenceChamp_; }
    ui::TextField* champTelephone() const { return telephoneChamp_; }
    QPlainTextEdit* champObservations() const { return observations_; }
    QPushButton* boutonSolderTout() const { return solderTout_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QPushButton* boutonEncaisser() const { return encaisser_; }
    QAbstractButton* puceMode(ModePaiement mode) const;
    QString solde() const;
    QString erreurMode() const;
    // The preview's rows as "<libellé>|<montant>", empty when it is hidden; then the surplus row.
    QStringList apercu() const;
    QString tropPercu() const;

    void choisirMode(ModePaiement mode);
    void soumettre();
    // After a recorded payment: nothing is left ready to be paid a second time, and nothing of
    // its payer goes with the next payment. The mode stays.
    void clearAfterPayment();

private:
    void construireApercu();
    void majMode();
    void majSolde();
    void afficherErreurs();
    // What the open lines still owe altogether.
    Montant resteDu() const;

    DossierFinancier dossier_;
    OnSubmit onSubmit_;
    std::function<void()> onCancel_;
    bool enCours_ = false;
    std::optional<FieldErrors> fieldErrors_;
    // Messages of the last submission's own checks, by field key.
    FieldErrors erreursLocales_;
    ModePaiement mode_ = ModePaiement::especes;
    Montant montant_;

    QLabel* solde_;
    QPushButton* solderTout_;
    QButtonGroup* modes_;
    QLabel* erreurMode_;
    ui::TextField* montantChamp_;
    QWidget* blocReference_;
    QLabel* libelleReference_;
    ui::TextField* referenceChamp_;
    QWidget* blocTelephone_;
    ui::TextField* telephoneChamp_;
    QPlainTextEdit* observations_;
    QWidget* apercu_;
    QVBoxLayout* lignesApercu_;
    QLabel* tropPercu_ = nullptr;
    QPushButton* annuler_;
    QPushButton* encaisser_;
    ui::Spinner* anneau_;
};

} // namespace korvane
