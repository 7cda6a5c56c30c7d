#pragma once

#include "core/database/daos/sync_queue_dao.h"
#include "core/sync/sync_status.h"
#include "framework/state/consumer_widget.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <array>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class AsyncValueView;
class StaleLine;
} // namespace ui
struct DashboardSnapshot;
class AvatarButton;
class BlocErreur;
class ClocheAnnonces;
class KpiCard;
class KpiGrid;
class ModuleChip;
class PullToRefreshArea;
class RefusedChangesDialog;
class SyncButton;

// The home screen: the selected academic year's key figures and finance summary, one entry
// per module, and a top bar with the year selector, the announcements bell, the
// synchronisation button, the settings and the user menu. Opening it starts the loads of the
// establishment header and of the user's synchronisation engine.
class DashboardPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // `cloche` is the announcements bell, taken into the top bar (none when null).
    explicit DashboardPage(state::ProviderScope& scope, QWidget* cloche = nullptr, QWidget* parent = nullptr);

    const QString& anneeSelectionnee() const { return anneeSelectionnee_; }
    void choisirAnnee(const QString& annee);
    // Reloads the selected year's figures (the pull-to-refresh gesture, "Réessayer").
    void rafraichir();

    ui::AppBar* appBar() const { return appBar_; }
    // Under the top bar while the session goes on from the account stored on this computer, the
    // service's check of it still unanswered (sessionCheckPendingProvider).
    ui::StaleLine* ligneSession() const { return ligneSession_; }
    QComboBox* selecteurAnnee() const { return selecteurAnnee_; }
    // The bell as it was handed over, read as its own type where that type is known.
    template <typename Bell = ClocheAnnonces> Bell* cloche() const { return qobject_cast<Bell*>(cloche_); }
    SyncButton* boutonSync() const { return boutonSync_; }
    // The list of refused changes the sync button (or the message telling of them) opened, while
    // it is open.
    RefusedChangesDialog* dialogueRefus() const;
    QToolButton* boutonParametres() const { return boutonParametres_; }
    AvatarButton* avatar() const { return avatar_; }
    KpiGrid* grille() const { return grille_; }
    const std::array<KpiCard*, 4>& tuiles() const { return tuiles_; }
    const std::vector<ModuleChip*>& modules() const { return modules_; }
    PullToRefreshArea* zoneDonnees() const { return zoneDonnees_; }
    // The figures and the finance card, or a spinner in their place while they load; the module
    // entries stay under it.
    ui::AsyncValueView* etatChiffres() const { return etatChiffres_; }
    // Shown in place of the figures and the finance card when they cannot be had; the module
    // entries stay under it.
    BlocErreur* blocErreur() const { return erreur_; }

    // The figures' texts: "1 234" (the locale's own group separator), "85,3 %" (a no-break
    // space before the sign, at most one decimal).
    static QString formaterEntier(qint64 valeur);
    static QString formaterPourcentage(double fraction);

protected:
    void render() override;
    void showEvent(QShowEvent* event) override;

private:
    // Refused changes of the account it was not told of yet, found by a run (the button's or
    // another): a message says so at once, with a way to open their list; told once each.
    void annoncerRefus();
    static QCoro::Task<> annoncerNouveauxRefus(QPointer<DashboardPage> page);
    QWidget* construireDonnees();
    void afficher(const DashboardSnapshot& snapshot);
    void afficherLigneAnnee();
    void mettreAJourAnnees(const QStringList& libelles);
    void naviguer(const QString& route, bool empiler);
    void synchroniser();
    void seDeconnecter();

    QString anneeSelectionnee_;
    ui::AppBar* appBar_ = nullptr;
    ui::StaleLine* ligneSession_ = nullptr;
    QComboBox* selecteurAnnee_ = nullptr;
    QWidget* cloche_ = nullptr;
    SyncButton* boutonSync_ = nullptr;
    QToolButton* boutonParametres_ = nullptr;
    AvatarButton* avatar_ = nullptr;
    PullToRefreshArea* zoneDonnees_ = nullptr;
    QLabel* ligneAnnee_ = nullptr;
    QWidget* chiffres_ = nullptr;
    ui::AsyncValueView* etatChiffres_ = nullptr;
    BlocErreur* erreur_ = nullptr;
    KpiGrid* grille_ = nullptr;
    std::array<KpiCard*, 4> tuiles_{};
    QLabel* recettesMois_ = nullptr;
    QLabel* resteARecouvrer_ = nullptr;
    std::vector<ModuleChip*> modules_;
    // The button's state when the refusals were last looked for: looked for again when it moves.
    std::optional<std::pair<SyncStatus, SyncQueueDao::OwnState>> refusCherches_;
    bool annonceEnCours_ = false;
    bool annonceARefaire_ = false;
};

} // namespace korvane
