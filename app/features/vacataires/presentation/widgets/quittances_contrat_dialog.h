#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane {
namespace state {
class ProviderScope;
}
} // namespace korvane

namespace korvane::vacataires {

class VacatairesRepository;

// The payments of one contract, cancelled ones included, and the printing of their receipts one
// by one or all the printable ones in one job. It reloads nothing and cancels nothing.
class QuittancesContratDialog : public QDialog {
    Q_OBJECT
public:
    QuittancesContratDialog(state::ProviderScope& scope, ContratVacation contrat, QWidget* parent = nullptr);

    QPushButton* boutonFermer() const { return fermer_; }
    // Null while fewer than two payments are printable.
    QPushButton* boutonToutImprimer() const { return toutImprimer_; }
    // The row of a payment, named "quittance_<id>"; its print button is "boutonImprimer".
    QWidget* ligne(const QString& paiementId) const;
    QString erreurImpression() const { return erreur_.value_or(QString()); }
    std::optional<QString> enCours() const { return enCours_; }
    QString soustitre() const;

private:
    void montrer();
    void _imprimer(std::vector<PaiementVacation> paiements);
    static QCoro::Task<> imprimer(QPointer<QuittancesContratDialog> moi, std::shared_ptr<VacatairesRepository> depot,
                                  std::vector<PaiementVacation> paiements, QString reference);

    state::ProviderScope& scope_;
    ContratVacation contrat_;
    std::optional<QString> enCours_;
    std::optional<QString> erreur_;
    QLabel* soustitre_;
    QWidget* contenu_;
    QVBoxLayout* lignes_;
    QPushButton* fermer_;
    QPushButton* toutImprimer_ = nullptr;
    QVBoxLayout* boutons_;
};

} // namespace korvane::vacataires
