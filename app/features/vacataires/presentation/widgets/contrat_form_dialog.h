#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {
namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui
namespace page_parts {
class BandeErreur;
}
} // namespace korvane

namespace korvane::vacataires {

class VacActionNotifier;
struct CreateContratPayload;

// "Nouveau contrat de vacation": a teacher of the user's establishment, the rate, the optional
// weekly hours and ceiling, the start date; the academic year is the one of the opening. Fields
// are checked when "Créer" is pressed; a failure keeps everything typed.
class ContratFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit ContratFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::TextField* champTaux() const { return taux_; }
    ui::TextField* champDiscipline() const { return discipline_; }
    ui::TextField* champHebdo() const { return hebdo_; }
    ui::TextField* champPlafond() const { return plafond_; }
    QComboBox* enseignants() const { return enseignants_; }
    QLabel* erreurEnseignant() const { return erreurEnseignant_; }
    QLabel* etatEnseignants() const { return etatEnseignants_; }
    QProgressBar* chargementEnseignants() const { return chargement_; }
    QPushButton* boutonDate() const { return date_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonCreer() const { return creer_; }
    QString texteErreur() const;
    QString annee() const { return annee_; }
    QDate dateDebut() const { return dateDebut_; }

    // The field checks: the message, or nothing when the text passes.
    static std::optional<QString> validerTaux(const QString& texte);
    static std::optional<QString> entierFacultatif(const QString& texte, qint64 maximum);

private:
    void montrerEnseignants();
    void choisirDate();
    void _soumettre();
    void setEnvoi(bool envoi);
    static QCoro::Task<> attendreCreation(QPointer<ContratFormDialog> moi, VacActionNotifier& notifier,
                                          CreateContratPayload payload);

    state::ProviderScope& scope_;
    QString annee_;
    QDate dateDebut_;
    page_parts::BandeErreur* erreur_;
    QProgressBar* chargement_;
    QLabel* etatEnseignants_;
    QLabel* libelleEnseignant_;
    QComboBox* enseignants_;
    QLabel* erreurEnseignant_;
    ui::TextField* taux_;
    ui::TextField* discipline_;
    ui::TextField* hebdo_;
    ui::TextField* plafond_;
    QPushButton* date_;
    QPushButton* annuler_;
    ui::BusyButton* creer_;
};

} // namespace korvane::vacataires
