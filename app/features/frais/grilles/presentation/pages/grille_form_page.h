#pragma once

#include "core/errors/result.h"
#include "core/widgets/kept_input.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "framework/state/async_value.h"
#include "framework/state/consumer_widget.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class CreerOuModifierGrilleUseCase;

namespace ui {
class AppBar;
}
namespace grilles_ui {
struct LigneEditable;
class LigneEditeur;
class SectionCard;
} // namespace grilles_ui

// Creates ("/frais/grilles/creer") or modifies ("/frais/grilles/<id>/modifier") the fee schedule
// of one class for the current year, line by line; saved through the offline-capable use case. A
// schedule edited is read afresh through the schedules' list at the form's opening, and follows
// its later reads (the service's answer after the store's): the lines and fields the user left take
// them, those typed stay; a save waits for the read under way.
class GrilleFormPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // Without an id: a new record; with one: that record, to edit.
    GrilleFormPage(state::ProviderScope& scope, std::optional<QString> grilleId, QWidget* parent = nullptr);
    ~GrilleFormPage() override;

    std::optional<QString> grilleId() const { return grilleId_; }

    void ajouterLigne();
    // Removes the line at `position` and renumbers the others from 0.
    void supprimerLigne(int position);
    void soumettre();

    // For tests.
    // "chargement" while busy, else "formulaire".
    QString etatCorps() const;
    bool occupe() const { return occupe_; }
    ui::AppBar* appBar() const { return appBar_; }
    QPushButton* boutonEnregistrer() const { return enregistrer_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    QComboBox* choixClasse() const { return choixClasse_; }
    QString erreurClasse() const;
    QString texteErreurClasses() const;
    std::optional<QString> classeChoisie() const { return classeChoisie_; }
    QLineEdit* champAnnee() const { return annee_; }
    QPlainTextEdit* champObservations() const { return observations_; }
    QString texteTotal() const;
    QString texteAucuneLigne() const;
    const std::vector<std::shared_ptr<grilles_ui::LigneEditable>>& lignes() const { return lignes_; }
    // In line order.
    std::vector<grilles_ui::LigneEditeur*> editeurs() const;
    std::vector<grilles_ui::SectionCard*> sections() const;

protected:
    void render() override;

private:
    void afficherClasses();
    void afficherLignes();
    void afficherTotal();
    void afficherOccupe();
    void afficherErreur(const QString& texte);
    void retour();
    void chargerApresPremiereImage();
    void envoyer();
    // A later read of the schedule: what the user left takes it, what was typed stays.
    void reprendre(const GrilleTarifaire& lue);
    kept_input::Values valeursSaisies() const;
    void remplirChamp(const QString& cle, const GrilleTarifaire& lue);
    QString texteLu(const QString& cle, const GrilleTarifaire& lue) const;
    // Each value of the schedules' list from the form's opening on: the first holding the schedule
    // fills the form.
    void lire(const state::AsyncValue<Result<std::vector<GrilleTarifaire>>>& valeur);
    static QCoro::Task<> enregistrer(QPointer<GrilleFormPage> moi,
                                     std::shared_ptr<CreerOuModifierGrilleUseCase> useCase,
                                     GrilleTarifaire grille, bool creation);

    std::optional<QString> grilleId_;
    std::optional<QString> classeChoisie_;
    QString anneeAcademique_;
    std::vector<std::shared_ptr<grilles_ui::LigneEditable>> lignes_;
    QHash<QString, grilles_ui::LigneEditeur*> editeursParId_;
    bool occupe_ = false;
    // Opened on a schedule whose first read has not come.
    bool attendLecture_ = false;
    std::optional<GrilleTarifaire> grilleChargee_;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;

    ui::AppBar* appBar_;
    QToolButton* retour_;
    ui::BusyButton* enregistrer_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* formulaire_;
    QProgressBar* chargementClasses_;
    QLabel* erreurClasses_;
    QComboBox* choixClasse_;
    QLabel* erreurClasse_;
    QLineEdit* annee_;
    QPushButton* ajouter_;
    QVBoxLayout* colonneLignes_;
    QLabel* aucuneLigne_;
    QLabel* total_;
    QPlainTextEdit* observations_;
};

} // namespace korvane
