#pragma once

// The cash desk's two panes: the student search and the payment for the chosen student.

#include "core/errors/result.h"
#include "core/school_register/eleve.h"
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"
#include "features/frais/domain/entities/dossier_eleve_key.h"
#include "features/frais/domain/entities/dossier_financier.h"
#include "framework/state/consumer_widget.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace korvane {

// The cash desk's student search, by the trimmed text; released once nothing shows its results.
extern const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString>
    elevesRechercheProvider;

namespace page_parts {
class MessageView;
}

namespace caisse_ui {
class DossierFinancierCard;
class LigneEtatTile;
class MessageCard;
class ResultatsElevesModel;
} // namespace caisse_ui

// The search results' role holding a student's initial.
inline constexpr int kRoleInitiale = Qt::UserRole + 1;

// The first letter of the family name in upper case, "?" when there is none.
QString initialeEleve(const Eleve& eleve);

class RechercheElevePane : public state::ConsumerWidget {
    Q_OBJECT
public:
    RechercheElevePane(state::ProviderScope& scope, std::function<void(const QString&)> surTexte,
                       std::function<void(const Eleve&)> surChoix, QWidget* parent = nullptr);

    // The page's search text and whether the search runs; shown at the next render.
    void setRecherche(const QString& texte, bool active);
    // Empties the field, which tells the page.
    void effacer();

    QLineEdit* champ() const { return champ_; }
    QListView* liste() const { return liste_; }
    // "invite", "chargement", "erreur", "vide", "refus" or "resultats".
    QString etat() const;
    // The sentence shown for "invite", "erreur", "vide" and "refus".
    QString message() const;
    std::vector<Eleve> resultats() const;
    void choisir(int rang);

protected:
    void render() override;
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(const QString&)> surTexte_;
    std::function<void(const Eleve&)> surChoix_;
    QString texte_;
    bool active_ = false;
    QLineEdit* champ_;
    QStackedWidget* corps_;
    QWidget* invite_;
    QLabel* texteInvite_;
    QWidget* chargement_;
    QLabel* erreur_;
    QLabel* vide_;
    page_parts::MessageView* refus_;
    QListView* liste_;
    caisse_ui::ResultatsElevesModel* modele_;
};

class PaiementPane : public state::ConsumerWidget {
    Q_OBJECT
public:
    PaiementPane(state::ProviderScope& scope, Eleve eleve, bool enCours,
                 std::optional<FieldErrors> fieldErrors, std::function<void()> surChanger,
                 PaiementFormWidget::OnSubmit surEncaisser, QWidget* parent = nullptr);

    const Eleve& eleve() const { return eleve_; }
    void setEnCours(bool enCours);
    void setFieldErrors(std::optional<FieldErrors> fieldErrors);

    // "chargement", "erreur", "indisponible", "dossier" or "solde" (the file, nothing left open).
    QString etat() const { return etat_; }
    QString avatar() const;
    QString ligneEleve() const;
    QPushButton* boutonChanger() const { return changer_; }
    QPushButton* boutonVoirTout() const { return voirTout_; }
    caisse_ui::MessageCard* message() const { return message_; }
    caisse_ui::DossierFinancierCard* carte() const { return carte_; }
    std::vector<caisse_ui::LigneEtatTile*> tuiles() const;
    PaiementFormWidget* formulaire() const { return formulaire_; }

protected:
    void render() override;

private:
    void afficherMessage(const QString& etat, QColor couleur, const QString& icone, const QString& titre,
                         const QString& texte);
    void afficherDossier(const DossierFinancier& dossier);
    void viderColonnes();

    Eleve eleve_;
    bool enCours_;
    std::optional<FieldErrors> fieldErrors_;
    std::function<void()> surChanger_;
    PaiementFormWidget::OnSubmit surEncaisser_;
    QString etat_ = QStringLiteral("chargement");
    std::optional<DossierEleveKey> cleAffichee_;

    QLabel* avatar_;
    QLabel* nom_;
    QLabel* ligne_;
    QPushButton* changer_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QScrollArea* defilement_;
    QWidget* gauche_;
    QWidget* droite_;
    QPushButton* voirTout_ = nullptr;
    caisse_ui::MessageCard* message_ = nullptr;
    caisse_ui::DossierFinancierCard* carte_ = nullptr;
    PaiementFormWidget* formulaire_ = nullptr;
};

} // namespace korvane
