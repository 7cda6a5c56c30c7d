#pragma once

#include "features/rh/data/models/rh_payloads.h"
#include "features/rh/domain/entities/rh_entities.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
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
class RhActionNotifier;
struct PreparationPaie;

namespace rh_dialogs {
class ChampPaie;
class ChampDate;
}

// Prepares one staff member's payslip for a month: the contract's salary and allowances, which
// open a new contract when changed, and the month's variable inputs. The web service computes
// every figure; the total line and the new-contract notice follow the typing.
class FichePaieDialog : public QDialog {
    Q_OBJECT
public:
    FichePaieDialog(state::ProviderScope& scope, Employe employe, QWidget* parent = nullptr);

    // "salaire", "jours", "avantages", "conges", "heuresSup", "avances", "autresRetenues", or an
    // allowance label.
    rh_dialogs::ChampPaie* champ(const QString& cle) const;
    const QStringList& rubriques() const { return rubriques_; }
    QComboBox* typeContrat() const { return type_; }
    QString titreSection() const;
    QString ligneTotal() const;
    // The amber notice, empty while the contract stays as it is.
    QString noticeContrat() const;
    rh_dialogs::ChampDate* champDebut() const { return debut_; }
    rh_dialogs::ChampDate* champMois() const { return mois_; }
    QDate dateDebut() const { return dateDebut_; }
    QDate moisPaie() const { return moisPaie_; }
    QString texteErreur() const;
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonGenerer() const { return generer_; }

    bool contratChange() const;
    std::vector<std::pair<QString, qint64>> indemnitesSaisies() const;

private:
    void redessiner();
    void generer();
    void choisirMois();
    void choisirDebut();
    void apresEchec(const PreparationPaie& resultat, const std::optional<CreateContratEmploiPayload>& envoye);
    static QCoro::Task<> attendre(QPointer<FichePaieDialog> moi, RhActionNotifier& notifier, QString employeId,
                                  QString etablissementId, QString mois,
                                  std::optional<CreateContratEmploiPayload> contrat, SaisieMois saisie);

    state::ProviderScope& scope_;
    Employe employe_;
    std::optional<ContratEmploi> contrat_;
    QStringList rubriques_;
    std::map<QString, rh_dialogs::ChampPaie*> champs_;
    QComboBox* type_;
    QLabel* section_ = nullptr;
    QLabel* total_;
    QWidget* blocNotice_;
    QLabel* notice_;
    rh_dialogs::ChampDate* debut_;
    rh_dialogs::ChampDate* mois_;
    QDate dateDebut_;
    QDate moisPaie_;
    page_parts::BandeErreur* bande_;
    QPushButton* annuler_;
    ui::BusyButton* generer_;
};

// Records the payment of a prepared payslip: the mode and, for a cheque or a transfer, its
// reference. Hands the payment over and closes at once; the page reports the outcome.
class VerserFicheDialog : public QDialog {
    Q_OBJECT
public:
    VerserFicheDialog(state::ProviderScope& scope, FichePaie fiche, QWidget* parent = nullptr);

    QComboBox* mode() const { return mode_; }
    rh_dialogs::ChampPaie* reference() const { return reference_; }
    QString texteErreur() const;
    QPushButton* boutonConfirmer() const { return confirmer_; }
    bool referenceObligatoire() const;

private:
    void verser();
    void suivreEtat(bool enCours);

    state::ProviderScope& scope_;
    FichePaie fiche_;
    QComboBox* mode_;
    rh_dialogs::ChampPaie* reference_;
    page_parts::BandeErreur* bande_;
    QPushButton* confirmer_;
};

} // namespace korvane
