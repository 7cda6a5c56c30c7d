#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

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
struct SeanceItem;

// The sessions of one contract: records one at a time (date up to now, hours, type), lists them
// and deletes those not yet paid. It stays open for the next session.
class SeancesDialog : public QDialog {
    Q_OBJECT
public:
    SeancesDialog(state::ProviderScope& scope, ContratVacation contrat, QWidget* parent = nullptr);

    QPushButton* boutonDate() const { return date_; }
    QLineEdit* champHeures() const { return heures_; }
    QComboBox* types() const { return types_; }
    ui::BusyButton* boutonAjouter() const { return ajouter_; }
    QPushButton* boutonFermer() const { return fermer_; }
    QWidget* liste() const { return liste_; }
    QString texteErreur() const;
    QString note() const;
    QDateTime dateSeance() const { return date_seance_; }
    void setDateSeance(const QDateTime& date);

    // "—" without a date; dd/MM/yyyy for an ISO-8601 date or date-time; any other text as it is.
    static QString _dateLisible(const std::optional<QString>& date);
    // The hours typed, between 0.5 and 12; nothing otherwise.
    static std::optional<double> lireHeures(const QString& texte);
    static QString libelleType(const QString& code);
    static QString libelleStatut(const QString& code);

private:
    void montrerSeances();
    void choisirDate();
    void _ajouter();
    void _supprimer(const SeanceVacation& seance);
    void setEnvoi(bool envoi);
    static QCoro::Task<> attendreAjout(QPointer<SeancesDialog> moi, VacActionNotifier& notifier, QString contratId,
                                       QString etablissementId, SeanceItem item);
    static QCoro::Task<> attendreSuppression(QPointer<SeancesDialog> moi, VacActionNotifier& notifier,
                                             QString contratId, QString seanceId);

    state::ProviderScope& scope_;
    ContratVacation contrat_;
    QDateTime date_seance_;
    page_parts::BandeErreur* erreur_;
    QLabel* note_;
    QPushButton* date_;
    QLineEdit* heures_;
    QComboBox* types_;
    ui::BusyButton* ajouter_;
    QWidget* liste_;
    QVBoxLayout* lignes_;
    QPushButton* fermer_;
};

} // namespace korvane::vacataires
