#pragma once

#include "core/errors/deferral.h"
#include "core/utils/montant.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "features/frais/grilles/data/grilles_data.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class CreerOuModifierGrilleUseCase;

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui

// Creates a fee schedule for one class and year of an establishment, through the fees' one write
// path (the store and its queue entry, then the service). Closes with Accepted once the schedule
// is recorded, sent or kept on this machine for the next synchronisation (`differee()`), with
// Rejected when cancelled.
class GrilleFormDialog : public QDialog {
    Q_OBJECT
public:
    // One editable line: its fee code and its inputs, released with the line.
    struct LigneEdition {
        QString code;
        QWidget* rangee = nullptr;
        QComboBox* type = nullptr;
        ui::TextField* libelle = nullptr;
        ui::TextField* montant = nullptr;
        QToolButton* supprimer = nullptr;
    };

    GrilleFormDialog(state::ProviderScope& scope, QString etablissementId, QWidget* parent = nullptr);
    ~GrilleFormDialog() override;

    const QString& etablissementId() const { return etablissementId_; }
    // nullptr while the classes load, or when they failed or are none.
    QComboBox* choixClasse() const;
    QComboBox* choixAnnee() const;
    // What stands in place of a drop-down ("Erreur classes : ...", "Annees indisponibles", ...).
    QString texteClasses() const;
    QString texteAnnees() const;
    bool chargementClasses() const;
    bool chargementAnnees() const;
    // The validators' messages under the drop-downs.
    QString erreurClasse() const;
    QString erreurAnnee() const;
    const std::vector<LigneEdition>& lignes() const { return lignes_; }
    QPushButton* boutonAjouterLigne() const { return ajouterLigne_; }
    QString texteTotal() const;
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonCreer() const { return creer_; }
    bool occupe() const { return occupe_; }
    // The accepted schedule waits on this machine: the service has not received it yet.
    const Deferral& differee() const { return differee_; }

    void ajouterLigne(const QString& libelle = {}, const QString& code = QStringLiteral("autre"));
    void supprimerLigne(int index);
    void soumettre();

    // The amount typed: 0 for an empty text, nothing for a text that is not a whole number.
    static std::optional<Montant> lireMontant(const QString& texte);

    void reject() override;

private:
    void afficherClasses();
    void afficherAnnees();
    void afficherTotal();
    bool valider();
    void setOccupe(bool occupe);
    static QCoro::Task<> creer(QPointer<GrilleFormDialog> moi,
                               std::shared_ptr<CreerOuModifierGrilleUseCase> useCase, GrilleTarifaire grille);

    state::ProviderScope& scope_;
    QString etablissementId_;
    std::optional<QString> classeChoisie_;
    std::optional<QString> anneeChoisie_;
    std::vector<LigneEdition> lignes_;
    bool occupe_ = false;
    Deferral differee_{};

    QProgressBar* chargementClasses_;
    QLabel* texteClasses_;
    QComboBox* classes_;
    QLabel* erreurClasse_;
    QProgressBar* chargementAnnees_;
    QLabel* texteAnnees_;
    QComboBox* annees_;
    QLabel* erreurAnnee_;
    QVBoxLayout* colonneLignes_;
    QPushButton* ajouterLigne_;
    QLabel* total_;
    QPushButton* annuler_;
    ui::BusyButton* creer_;
};

} // namespace korvane
