#pragma once

#include "features/frais/statistiques/data/statistiques_paiements_data.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <optional>

class QBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class PullToRefreshArea;
class SelecteurAnnee;

namespace page_parts {
class MessageView;
}

namespace ui {
class AppBar;
class Spinner;
} // namespace ui

// The outlined button that prints the accounting situation: while busy it is disabled and a
// small spinner takes the place of its icon.
class BoutonSituation : public QPushButton {
    Q_OBJECT
public:
    explicit BoutonSituation(QWidget* parent = nullptr);
    void setOccupe(bool occupe);
    bool occupe() const { return occupe_; }
    ui::Spinner* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placerSpinner();

    ui::Spinner* spinner_;
    QIcon icone_;
    bool occupe_ = false;
};

// What the web service computes for one academic year: recovery rate, key figures, students by
// account status, collections by class, instalment and mode, students in arrears. Online only;
// from here the user also prints the year's detailed accounting situation.
class StatistiquesPaiementsPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit StatistiquesPaiementsPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    // The year shown: the one chosen, else the current academic year.
    QString annee();
    void choisirAnnee(const QString& annee);
    void actualiser();
    bool impressionEnCours() const { return impression_; }

    // For tests: "chargement", "erreur", "refus" or "donnees"; the shown widgets.
    QString etatContenu() const;
    QString texteErreur() const;
    page_parts::MessageView* refus() const { return refus_; }
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    BoutonSituation* boutonSituation() const { return situation_; }
    SelecteurAnnee* selecteur() const { return selecteur_; }
    QWidget* donnees() const { return donnees_; }

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void afficher(const statistiques::StatistiquesPaiements& s);
    QWidget* ligneEnRetard(const statistiques::EleveEnRetard& e);
    void disposer();
    void ouvrirDossier(const QString& eleveId);
    void retour();
    void imprimerSituation();
    static QCoro::Task<> imprimer(QPointer<StatistiquesPaiementsPage> moi, QString annee);
    void setImpression(bool enCours);
    void montrer(QWidget* etat);

    std::optional<QString> anneeChoisie_;
    bool impression_ = false;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* imprimer_;
    QToolButton* actualiser_;
    PullToRefreshArea* zone_;
    SelecteurAnnee* selecteur_;
    BoutonSituation* situation_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    page_parts::MessageView* refus_;
    QWidget* donnees_;
    QWidget* colonne_;
    QBoxLayout* colonnes_;
    QVBoxLayout* gauche_;
    QVBoxLayout* droite_;
    bool vide_ = false;
    std::optional<statistiques::StatistiquesPaiements> affiche_;
};

} // namespace korvane
