#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {
namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
}
namespace page_parts {
class BandeErreur;
}
} // namespace korvane

namespace korvane::vacataires {

class VacActionNotifier;

// Prints, in one job, the receipts of the given lines that carry a payment, in their order:
// "Quittance_<n°>" for one line, "Quittances_vacations_<moisPaie>" otherwise. Completes when the
// print dialog is done; its failures reach the caller.
QCoro::Task<> imprimerQuittances(EtatVacation etat, std::vector<LigneEtatVacation> lignes);

// Who may reopen a month and cancel a receipt: a super administrator or a head of establishment.
bool _peutRouvrir(state::ProviderScope& scope);

// "05/03/2026 à 14:30"; the empty text for no date.
QString _quand(const std::optional<QDateTime>& date);

// Names the statement's three work-site columns.
class ColonnesDialog : public QDialog {
    Q_OBJECT
public:
    ColonnesDialog(state::ProviderScope& scope, const std::array<QString, 3>& colonnes, QWidget* parent = nullptr);

    QLineEdit* colonne(int i) const { return _c[static_cast<size_t>(i)]; }
    QPushButton* boutonEnregistrer() const { return enregistrer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QString texteErreur() const;

private:
    void _ok();
    static QCoro::Task<> attendre(QPointer<ColonnesDialog> moi, VacActionNotifier& notifier, QStringList colonnes);

    state::ProviderScope& scope_;
    std::array<QLineEdit*, 3> _c{};
    QLabel* erreur_;
    QPushButton* annuler_;
    QPushButton* enregistrer_;
};

// Reopens a closed month with a motive; an empty motive is sent as it is.
class RouvrirDialog : public QDialog {
    Q_OBJECT
public:
    explicit RouvrirDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* motif() const { return motif_; }
    ui::BusyButton* boutonRouvrir() const { return rouvrir_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QString texteErreur() const;

private:
    void _ok();
    void setOccupe(bool occupe);
    static QCoro::Task<> attendre(QPointer<RouvrirDialog> moi, VacActionNotifier& notifier, QString motif);

    state::ProviderScope& scope_;
    QLineEdit* motif_;
    QLabel* erreur_;
    QPushButton* annuler_;
    ui::BusyButton* rouvrir_;
};

// Pays every line left to pay, or one line, with one receipt per teacher, then prints the new
// receipts once the statement has reloaded.
class PayerEtatDialog : public QDialog {
    Q_OBJECT
public:
    PayerEtatDialog(state::ProviderScope& scope, EtatVacation etat, std::optional<LigneEtatVacation> ligne = std::nullopt,
                    QWidget* parent = nullptr);

    QComboBox* modes() const { return modes_; }
    QLabel* libelleReference() const { return libelleReference_; }
    QLineEdit* reference() const { return reference_; }
    QCheckBox* imprimer() const { return imprimer_; }
    QLabel* resume() const { return resume_; }
    // Null when one line is paid.
    QLabel* noteCheques() const { return note_; }
    ui::BusyButton* boutonPayer() const { return payer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QString texteErreur() const;
    bool _referenceRequise() const;

private:
    void _payer();
    void setOccupe(bool occupe);
    static QCoro::Task<> attendre(QPointer<PayerEtatDialog> moi, state::ProviderScope& scope,
                                  VacActionNotifier& notifier, std::optional<QStringList> contratIds, QString mode,
                                  QString reference, bool imprimer);

    state::ProviderScope& scope_;
    EtatVacation etat_;
    std::optional<LigneEtatVacation> ligne_;
    std::vector<LigneEtatVacation> aPayer_;
    page_parts::BandeErreur* erreur_;
    QLabel* resume_;
    QComboBox* modes_;
    QLabel* note_ = nullptr;
    QLabel* libelleReference_;
    QLineEdit* reference_;
    QCheckBox* imprimer_;
    QPushButton* annuler_;
    ui::BusyButton* payer_;
};

// The payment of a paid line: its receipt to print, and for those who may, its cancellation.
class QuittanceLigneDialog : public QDialog {
    Q_OBJECT
public:
    QuittanceLigneDialog(state::ProviderScope& scope, EtatVacation etat, LigneEtatVacation ligne,
                         QWidget* parent = nullptr);

    QLabel* statut() const { return statut_; }
    QLabel* detail() const { return detail_; }
    // Null on a closed month.
    QLabel* noteRouvert() const { return noteRouvert_; }
    QLineEdit* motif() const { return motif_; }
    QPushButton* boutonAnnulerQuittance() const { return annulerQuittance_; }
    QPushButton* boutonConfirmer() const { return confirmer_; }
    QPushButton* boutonFermer() const { return fermer_; }
    QPushButton* boutonQuittance() const { return quittance_; }
    bool modeAnnulation() const { return annulation_; }
    QString texteErreur() const;

private:
    void passerEnAnnulation();
    void _annuler();
    void setOccupe(bool occupe);
    static QCoro::Task<> attendre(QPointer<QuittanceLigneDialog> moi, VacActionNotifier& notifier, QString paiementId,
                                  QString motif);

    state::ProviderScope& scope_;
    EtatVacation etat_;
    LigneEtatVacation ligne_;
    bool annulation_ = false;
    QLabel* statut_;
    QLabel* detail_;
    QLabel* noteRouvert_ = nullptr;
    QWidget* blocAnnulation_;
    QLabel* erreur_;
    QLineEdit* motif_;
    QPushButton* annulerQuittance_ = nullptr;
    QPushButton* confirmer_;
    QPushButton* fermer_;
    QPushButton* quittance_;
};

} // namespace korvane::vacataires
