#pragma once

#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "core/widgets/bloc_erreur.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/stale_line.h"

#include <QPointer>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class ListView;
} // namespace ui
class ElevesListModel;
class EleveCard;
class FiltreElevesBar;

// "Élèves": the filter bar, the count line and the student cards, with the status change and the
// prints. Everything shown comes from the student providers.
class ElevesListPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ElevesListPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    FiltreElevesBar* filtreBar() const { return filtre_; }
    QLabel* compteur() const { return compteur_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etatCorps() const;
    BlocErreur* blocErreur() const { return erreur_; }
    ElevesListModel* modele() const { return modele_; }
    ui::ListView* liste() const { return liste_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    QToolButton* boutonRafraichir() const { return rafraichir_; }
    QPushButton* boutonInscrire() const { return inscrire_; }

    // A card's menu entry ("edit", "print", "archive"; anything else runs nothing).
    void actionCarte(int row, const QString& valeur);
    void ouvrirCarte(int row);
    // The print menu's entry ("alpha", anything else prints the displayed list).
    void imprimer(const QString& valeur);

    // "2025-2026", "2024-2025", "2023-2024" from September 2025 to August 2026 (process clock).
    static QStringList anneesProposees();

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _changerStatut(const Eleve& eleve);
    void _imprimerFiche(const Eleve& eleve);
    void _imprimerListeClasse();
    void _imprimerListeAlphabetique();
    void aller(const QString& location);
    void ouvrirMenuActions(int row, QPoint global);

    static QCoro::Task<> appliquerStatut(QPointer<ElevesListPage> moi, Eleve eleve, StatutEleve statut);
    static QCoro::Task<> chargerListeAlphabetique(QPointer<ElevesListPage> moi, QString annee);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* imprimer_;
    QToolButton* rafraichir_;
    QMenu* menuImpression_;
    FiltreElevesBar* filtre_;
    QLabel* compteur_;
    ui::StaleLine* ligne_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    BlocErreur* erreur_;
    QWidget* vide_;
    ui::ListView* liste_;
    ElevesListModel* modele_;
    EleveCard* carte_;
    QPushButton* inscrire_;
    // The class list the cards were built with, for the record sheet of a card.
    std::optional<std::vector<Classe>> classesDeLaListe_;
};

} // namespace korvane
