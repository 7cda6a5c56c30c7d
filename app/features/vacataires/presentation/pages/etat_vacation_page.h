#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"
#include "framework/state/consumer_widget.h"

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace korvane {
namespace ui {
class AppBar;
}
} // namespace korvane

namespace korvane::vacataires {

class LignesEtatModel;

// The adjunct teachers' statement of one month: its summary, closing, payment and printing, and a
// card per line. Pushed over the adjunct-teachers page, which reports the actions' successes.
class EtatVacationPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit EtatVacationPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~EtatVacationPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonColonnes() const { return colonnes_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    QToolButton* moisPrecedent() const { return precedent_; }
    QToolButton* moisSuivant() const { return suivant_; }
    QPushButton* boutonMois() const { return mois_; }
    // Shown only to a user without an establishment.
    QWidget* choixEtablissement() const { return choix_; }
    QComboBox* etablissements() const { return etablissements_; }
    // "chargement", "info" or "contenu".
    QString etatCorps() const;
    QLabel* info() const { return info_; }
    // The summary's labels and buttons by their object names; null when absent.
    QLabel* texte(const char* nom) const;
    QPushButton* bouton(const QString& texteDebut) const;
    QListView* lignes() const { return lignes_; }
    LignesEtatModel* modele() const { return modele_; }
    // The statement on screen, if any.
    const std::optional<EtatVacation>& etatAffiche() const { return affiche_; }

    void actualiser();
    void toucherLigne(int row);
    void _choisirMois();
    void _imprimer(const EtatVacation& etat);
    void _confirmerCloture(const EtatVacation& etat);

protected:
    void render() override;

private:
    void montrerInfo(const QString& texte, bool erreur);
    void afficher(const EtatVacation& etat, const QString& cle);
    void construireResume(const EtatVacation& etat);
    void changerMois(int decalage);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* colonnes_;
    QToolButton* imprimer_;
    QToolButton* precedent_;
    QToolButton* suivant_;
    QPushButton* mois_;
    QWidget* choix_;
    QComboBox* etablissements_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* info_;
    QWidget* contenu_;
    QWidget* resume_ = nullptr;
    QListView* lignes_;
    LignesEtatModel* modele_;
    std::optional<EtatVacation> affiche_;
    QString cleAffichee_;
};

} // namespace korvane::vacataires
