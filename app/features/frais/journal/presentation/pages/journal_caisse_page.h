#pragma once

#include "features/frais/domain/entities/filtre_paiements.h"
#include "features/frais/domain/entities/paiement.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <optional>
#include <set>
#include <vector>

class QLabel;

namespace korvane::page_parts {
class MessageView;
}
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
struct DateRange;
} // namespace ui

class BarreStats;
class ModeFilterDropdown;
class PaiementTile;
class PaiementsListModel;
class StatutFilterDropdown;

// The cash journal: the local payments of a period, filtered by mode and status, with their
// totals; each payment is validated, cancelled or opened from its card. The filter lives in
// `filtrePaiementsProvider` and is set to today when the page opens.
class JournalCaissePage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit JournalCaissePage(state::ProviderScope& scope, QWidget* parent = nullptr);

    // "Toutes dates" without both bounds, one day "dd/MM/yyyy", else "<start> → <end>".
    static QString libellePlage(const FiltrePaiements& filtre);
    // Today: 00:00 local time to now, no mode, no status.
    static FiltrePaiements filtreDuJour();

    // The range picker over the filter's range; a confirmed range is stored.
    void choisirPlage();
    // What a confirmed range stores: its first day at 00:00 to its last day at 23:59:59, keeping
    // the mode and the status.
    void appliquerPlage(const ui::DateRange& plage);
    void resetFiltres();
    void choisirMode(const std::optional<ModePaiement>& mode);
    void choisirStatut(const std::optional<StatutPaiement>& statut);
    void actualiser();

    // The card menu of a row, built but not shown; its actions carry their values as data.
    QMenu* menuPaiement(int row);
    // Runs a menu value ("valider", "annuler", "voir_eleve") on the payment of a row.
    void executerAction(int row, const QString& valeur);
    void ouvrirDossier(int row);

    // For tests: "chargement", "erreur", "echec", "vide" or "liste"; what the body shows.
    QString etatCorps() const;
    QString texteCorps() const;
    ui::AppBar* appBar() const { return appBar_; }
    QPushButton* boutonPlage() const { return plage_; }
    QToolButton* boutonReinitialiser() const { return reinitialiser_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonEncaisser() const { return encaisser_; }
    // The refusal shown in place of the list (the account's, or a store it cannot read).
    const page_parts::MessageView* refus() const { return refus_; }
    ModeFilterDropdown* filtreMode() const { return filtreMode_; }
    StatutFilterDropdown* filtreStatut() const { return filtreStatut_; }
    // Null while no bar is shown.
    BarreStats* barreStats() const;
    QListView* liste() const { return liste_; }
    PaiementsListModel* modele() const { return modele_; }

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void imprimerRapport();
    void definirFiltre(FiltrePaiements filtre);
    void validerPaiement(const Paiement& paiement);
    void annulerPaiement(const Paiement& paiement);
    static QCoro::Task<> valider(QPointer<JournalCaissePage> moi, Paiement paiement);
    static QCoro::Task<> annuler(QPointer<JournalCaissePage> moi, Paiement paiement, QString motif);
    // `differe` followed by what the server has of it and when `quoi` leaves (notReceived) when the
    // change waits on this computer.
    static void annoncerResultat(JournalCaissePage* moi, const QString& succes, const QString& differe,
                                 const QString& quoi);
    void retour();
    void placerBoutonFlottant();

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* imprimer_;
    QToolButton* actualiser_;
    QPushButton* plage_;
    QToolButton* reinitialiser_;
    ModeFilterDropdown* filtreMode_;
    StatutFilterDropdown* filtreStatut_;
    BarreStats* barre_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* erreur_;
    QLabel* echec_;
    page_parts::MessageView* refus_;
    QWidget* vide_;
    QListView* liste_;
    PaiementsListModel* modele_;
    PaiementTile* tuile_;
    QPushButton* encaisser_;
    // The payments whose validation, asked here, has not ended: the list may still show them as
    // recorded, and a second validation would wait behind the first.
    std::set<QString> validationsEnCours_;
};

} // namespace korvane
