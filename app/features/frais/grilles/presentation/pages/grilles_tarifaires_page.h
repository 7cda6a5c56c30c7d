#pragma once

#include "features/frais/grilles/data/grilles_data.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/card.h"

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}

// One schedule of the older page: the class and year, the total and the number of lines; a click
// shows or hides its lines.
class GrilleTile : public ui::Card {
    Q_OBJECT
public:
    explicit GrilleTile(const grilles_online::GrilleTarifaire& grille, QWidget* parent = nullptr);

    QString titre() const;
    QString sousTitre() const;
    bool deplie() const;
    void basculer();
    // Each line as "<label> | Type : <code> | <amount> FCFA".
    QStringList lignes() const;

private:
    QLabel* titre_;
    QLabel* sousTitre_;
    QLabel* chevron_;
    QWidget* details_;
};

// The online fee schedules of an establishment ("/grilles-tarifaires"), opened from the settings;
// creates one with GrilleFormDialog. The super administrator picks the establishment.
class GrillesTarifairesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit GrillesTarifairesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    // The super administrator's picker; nullptr for everyone else or while it cannot be shown.
    QComboBox* choixEtablissement() const;
    // What stands in place of the picker: "Erreur : ..." or "Liste indisponible".
    QString texteEtablissement() const;
    // The chosen establishment for a super administrator, else the user's own.
    std::optional<QString> etablissementEffectif() const;
    // "chargement", "erreur", "vide" or "liste".
    QString etatCorps() const;
    QString texteErreur() const;
    QString texteVide() const;
    std::vector<GrilleTile*> cartes() const;

    void nouvelleGrille();

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool superAdmin() const;
    void afficherEtablissements();
    void retour();

    std::optional<QString> choisi_;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QWidget* zoneEtablissement_;
    QProgressBar* chargementEtablissements_;
    QLabel* texteEtablissement_;
    QWidget* champEtablissement_;
    QComboBox* etablissement_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QWidget* vide_;
    QLabel* texteVide_;
    QScrollArea* liste_;
    QPushButton* ajouter_;
};

} // namespace korvane
