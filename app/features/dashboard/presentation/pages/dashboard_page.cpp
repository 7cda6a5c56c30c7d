/*
 * Builds the home screen once in the constructor, then render() refills it from the providers it
 * watches. The selected year keys the figures' provider, whose value reaches the tiles through
 * afficher(), while an error puts the error block in their place. Refused changes follow a second
 * path: render() and showEvent() ask for an announcement, and the sync button or the message's own
 * button opens the list. Both share a set of the ids already told, so that a refusal is not
 * announced again while it waits to be marked as seen.
 */
#include "features/dashboard/presentation/pages/dashboard_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/sync/sync_providers.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/icone.h"
#include "core/widgets/kpi_card.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/annees_academiques/data/annees_academiques_data.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/dashboard/presentation/providers/dashboard_providers.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/dashboard/presentation/widgets/flow_layout.h"
#include "features/dashboard/presentation/widgets/kpi_grid.h"
#include "features/dashboard/presentation/widgets/module_chip.h"
#include "features/dashboard/presentation/widgets/refused_changes_dialog.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "features/etablissements/presentation/providers/en_tete_etablissement_provider.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/error_text.h"
#include "framework/http/user_retry.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/async_value_view.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/stale_line.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <set>

namespace korvane {

using namespace std::chrono_literals;

namespace {

// The route is held by reference, so an entry must not outlive the string it names. Labels are
// read as UTF-8, icon names as Latin-1.
struct Module {
    const char* label;
    const char* icone;
    const QString& route;
};

// French whatever the machine's own locale, so that grouping and the decimal comma stay the same
// on each desktop. Built at the first call and kept until the program ends, which is why a
// reference can be returned.
const QLocale& francais() {
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

} // namespace

QString DashboardPage::formaterEntier(qint64 valeur) {
    return francais().toString(valeur);
}

// Rounds to a tenth of a percent before formatting: 0.8537 gives 853.7, then 854, then 85.4, shown
// as "85,4 %". A whole value loses its decimal: 0.5 gives "50,0", then "50 %".
QString DashboardPage::formaterPourcentage(double fraction) {
    // At most one decimal, none when it is zero; never "-0".
    double pourcent = std::round(fraction * 1000.0) / 10.0;
    // A tiny negative such as -0.0004 rounds to -0.0, which compares equal to 0; assigning a plain
    // 0 drops the sign before it can be printed.
    if (pourcent == 0)
        pourcent = 0;
    QString t = francais().toString(pourcent, 'f', 1);
    // The separator is part of what is matched, so "100,0" becomes "100" while the last zero of
    // "100" itself can't be cut.
    const QString zero = francais().decimalPoint() + QLatin1Char('0');
    if (t.endsWith(zero))
        t.chop(zero.size());
    // The no-break space keeps the number and its sign on one line.
    return t + QChar(0x00A0) + QLatin1Char('%');
}

// `cloche` may be null, in which case the bar has no such action. The year starts at the current
// academic year, so the page can ask for figures before the service's list of years has come.
DashboardPage::DashboardPage(state::ProviderScope& scope, QWidget* cloche, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , anneeSelectionnee_(DateUtils::anneeAcademiqueCourante()) {
    setObjectName(QStringLiteral("dashboardPage"));

    appBar_ = new ui::AppBar(QStringLiteral("Tableau de bord"), this);
    selecteurAnnee_ = new QComboBox(appBar_);
    selecteurAnnee_->setObjectName(QStringLiteral("selecteurAnnee"));
    selecteurAnnee_->setCursor(Qt::PointingHandCursor);
    selecteurAnnee_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The only entry until render() calls mettreAJourAnnees(), so that the selector is not empty
    // at first.
    selecteurAnnee_->addItem(anneeSelectionnee_);
    // `activated` comes from a choice made by the user, not from setCurrentIndex(), so the updates
    // made by render() don't return here as choices.
    connect(selecteurAnnee_, &QComboBox::activated, this,
            [this](int index) { choisirAnnee(selecteurAnnee_->itemText(index)); });
    appBar_->addAction(selecteurAnnee_);

    cloche_ = cloche;
    if (cloche_)
        appBar_->addAction(cloche_);

    boutonSync_ = new SyncButton(appBar_);
    connect(boutonSync_, &QToolButton::clicked, this, &DashboardPage::synchroniser);
    appBar_->addAction(boutonSync_);

    boutonParametres_ = appBarButton(QStringLiteral("settings"), QStringLiteral("Paramètres"), appBar_);
    boutonParametres_->setObjectName(QStringLiteral("boutonParametres"));
    connect(boutonParametres_, &QToolButton::clicked, this,
            [this] { naviguer(AppRoutes::parametres, false); });
    appBar_->addAction(boutonParametres_);

    avatar_ = new AvatarButton(appBar_);
    connect(avatar_, &AvatarButton::deconnexionDemandee, this, &DashboardPage::seDeconnecter);
    appBar_->addAction(avatar_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    ligneSession_ = new ui::StaleLine(this);
    colonne->addWidget(ligneSession_);
    colonne->addWidget(construireDonnees(), 1);

    // The desktop's refresh key does what pulling the page down does, wherever the focus is (or
    // is not) in the window, while the page is the one shown.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &DashboardPage::rafraichir);
}

// Creates the widgets that render() and afficher() fill, so it has to run before the first render.
// Most are made without a parent: the layouts and setWidget() give them one, and with it their
// owner.
QWidget* DashboardPage::construireDonnees() {
    zoneDonnees_ = new PullToRefreshArea;
    zoneDonnees_->setObjectName(QStringLiteral("zoneDonnees"));
    ui::setUpVerticalScroll(zoneDonnees_);
    connect(zoneDonnees_, &PullToRefreshArea::actualisationDemandee, this, &DashboardPage::rafraichir);

    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuTableau"));
    contenu->setBackgroundRole(QPalette::Window);
    contenu->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(24, 20, 24, 24);
    l->setSpacing(0);

    auto* bienvenue = ui::makeText(ui::Text::Title, QStringLiteral("Bienvenue dans KORVANE"));
    bienvenue->setObjectName(QStringLiteral("titreBienvenue"));
    l->addWidget(bienvenue);
    l->addSpacing(2);
    ligneAnnee_ = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted});
    ligneAnnee_->setObjectName(QStringLiteral("ligneAnnee"));
    l->addWidget(ligneAnnee_);
    l->addSpacing(16);

    chiffres_ = new QWidget;
    chiffres_->setObjectName(QStringLiteral("chiffres"));
    auto* f = new QVBoxLayout(chiffres_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(0);
    grille_ = new KpiGrid;
    grille_->setObjectName(QStringLiteral("grilleKpi"));
    // The order matters: afficher() fills the tiles by index, and the tap below is set on index 1,
    // the recovery rate. A tile added or moved here must be moved there too.
    tuiles_ = {
        new KpiCard(QStringLiteral("Élèves inscrits"), QStringLiteral("groups"), palette::green),
        new KpiCard(QStringLiteral("Recouvrement frais"), QStringLiteral("payments"), palette::gold),
        new KpiCard(QStringLiteral("Taux de présence"), QStringLiteral("fact_check"), palette::blue),
        new KpiCard(QStringLiteral("Alertes non lues"), QStringLiteral("warning"), palette::amber),
    };
    tuiles_[1]->setOnTap([this] { naviguer(AppRoutes::fraisStatistiques, true); });
    for (KpiCard* tuile : tuiles_)
        grille_->ajouter(tuile);
    f->addWidget(grille_);
    f->addSpacing(24);

    auto* enteteFinance = new QHBoxLayout;
    enteteFinance->setContentsMargins(0, 0, 0, 0);
    enteteFinance->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Finance")));
    enteteFinance->addStretch();
    // Shown and pressable; it leads nowhere yet.
    auto* voirFrais = new QPushButton(QStringLiteral("Voir les frais"));
    voirFrais->setObjectName(QStringLiteral("voirLesFrais"));
    voirFrais->setProperty("variant", QStringLiteral("text"));
    voirFrais->setCursor(Qt::PointingHandCursor);
    enteteFinance->addWidget(voirFrais);
    f->addLayout(enteteFinance);
    f->addSpacing(4);

    auto* finance = new ui::Card;
    finance->setObjectName(QStringLiteral("card"));
    auto* ligneFinance = new QHBoxLayout(finance);
    ligneFinance->setContentsMargins(20, 16, 20, 16);
    ligneFinance->setSpacing(20);
    // Builds one half of the finance card and hands its value label back through `valeur`, a
    // reference to the member, so afficher() can fill it later. The stretch of 1 gives both halves
    // the same share of the width. It captures locals by reference and must not be kept past this
    // function.
    const auto moitie = [&](const QString& titre, QLabel*& valeur, const QColor& couleur, const char* nom) {
        auto* c = new QVBoxLayout;
        c->setSpacing(4);
        c->addWidget(ui::makeText(ui::Text::Caption, titre, {.tone = ui::Tone::Muted, .strong = true}));
        valeur = ui::makeText(ui::Text::Figure, {}, {.color = couleur});
        valeur->setObjectName(QString::fromLatin1(nom));
        c->addWidget(valeur);
        ligneFinance->addLayout(c, 1);
    };
    moitie(QStringLiteral("Recettes du mois"), recettesMois_, palette::green, "recettesMois");
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::VLine);
    ligneFinance->addWidget(regle);
    moitie(QStringLiteral("Reste à recouvrer"), resteARecouvrer_, palette::amber, "resteARecouvrer");
    f->addWidget(finance);
    // Only its spinner and data faces are used: while the figures load or after they failed, the
    // module entries under them, and the local stores behind those, stay reachable.
    // The spinner keeps the height the figures will take, so the entries do not move when they come.
    QSizePolicy place = chiffres_->sizePolicy();
    place.setRetainSizeWhenHidden(true);
    chiffres_->setSizePolicy(place);
    etatChiffres_ = new ui::AsyncValueView(chiffres_);
    etatChiffres_->setObjectName(QStringLiteral("etatChiffres"));
    l->addWidget(etatChiffres_);

    erreur_ = new BlocErreur;
    erreur_->setObjectName(QStringLiteral("blocErreur"));
    // Hidden until render() finds an error; its button then runs the same refresh as F5 and the
    // pull.
    erreur_->hide();
    connect(erreur_->reessayer(), &QPushButton::clicked, this, &DashboardPage::rafraichir);
    l->addWidget(erreur_);
    l->addSpacing(24);

    l->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Modules")));
    l->addSpacing(12);
    const Module modules[] = {
        {"Inscriptions", "person_add", AppRoutes::inscriptions},
        {"Classes", "classes", AppRoutes::classes},
        {"Bulletins", "document", AppRoutes::bulletins},
        {"Frais", "wallet", AppRoutes::frais},
        {"Caisse", "cash_register", AppRoutes::fraisEncaissement},
        {"Examens", "exam", AppRoutes::examens},
        {"RH / Paie", "badge", AppRoutes::paie},
        {"Vacataires", "person_clock", AppRoutes::vacataires},
        {"Communication", "megaphone", AppRoutes::communication},
        {"Certificats", "certificate", AppRoutes::certificats},
        {"LMD", "school", AppRoutes::lmd},
    };
    auto* zoneModules = new QWidget;
    zoneModules->setObjectName(QStringLiteral("modules"));
    auto* flux = new FlowLayout(zoneModules, 12, 12);
    for (const Module& m : modules) {
        auto* chip = new ModuleChip(QString::fromUtf8(m.label), QString::fromLatin1(m.icone), m.route);
        // The route is copied into the handler: `m` refers to a local table that is gone by the
        // time a click comes.
        connect(chip, &ModuleChip::clicked, this, [this, route = m.route] { naviguer(route, false); });
        flux->addWidget(chip);
        modules_.push_back(chip);
    }
    l->addWidget(zoneModules);
    l->addStretch(1);

    zoneDonnees_->setWidget(contenu);
    return zoneDonnees_;
}

// The year is a plain member that no provider reports, so a render has to be asked for: it watches
// the figures of the new year and moves the selector and the year line. Choosing the year already
// shown does nothing.
void DashboardPage::choisirAnnee(const QString& annee) {
    if (annee.isEmpty() || annee == anneeSelectionnee_)
        return;
    anneeSelectionnee_ = annee;
    renderNow();
}

void DashboardPage::rafraichir() {
    // The year selector's list is the service's too: asked again with the figures.
    scope().invalidate(anneesAcademiquesListeProvider);
    auto& notifier = scope().read(dashboardProvider(anneeSelectionnee_).notifier());
    async::fireAndForget(notifier.rafraichir(), QStringLiteral("Actualisation du tableau de bord"));
}

void DashboardPage::naviguer(const QString& route, bool empiler) {
    routing::RouterView::navigateFrom(this, route, empiler);
}

namespace {

// Once seen, a refusal is no longer one to tell: should a run find it refused anew (told again by
// the service), it is told as any other.
QCoro::Task<> marquerVus(std::shared_ptr<SyncEngine> engine, std::vector<qint64> ids,
                         std::shared_ptr<std::set<qint64>> dits) {
    // The engine, the ids and the set came in by value, so the coroutine keeps them until it ends,
    // even if the dialog and the page go first.
    auto marque = engine->markRefusalsSeen(ids);
    co_await std::move(marque);
    // Only after the engine has marked them: dropped earlier, the ids could still be listed as
    // unseen and be announced once more. If the marking throws, they stay in the set.
    for (const qint64 id : ids)
        dits->erase(id);
}

// The account's refused changes not seen yet, in their dialog; once closed, they are seen. Listed,
// they need no message.
QCoro::Task<> montrerRefus(QPointer<DashboardPage> page, std::shared_ptr<SyncEngine> engine,
                           std::shared_ptr<std::set<qint64>> dits) {
    auto lecture = engine->refusalsToShow();
    std::vector<RefusalShown> refus = co_await std::move(lecture);
    // Tested after the wait, since things may have changed meanwhile: the page may be gone, or a
    // second quick click may have opened the dialog. Without the last test both clicks would open
    // one.
    if (!page || refus.empty() || page->dialogueRefus())
        co_return;
    // The ids are copied out first, because the list itself is moved into the dialog below.
    std::vector<qint64> ids;
    for (const RefusalShown& r : refus) {
        ids.push_back(r.id);
        dits->insert(r.id);
    }
    auto* dialogue = new RefusedChangesDialog(std::move(refus), page.data());
    // Without this the closed dialog would remain a child of the page, dialogueRefus() would go on
    // finding it, and neither the list nor an announcement could be shown again.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // `finished` comes whether the dialog is accepted or rejected, so either way of closing marks
    // the ids as seen. The handler holds the engine and the set, not the page.
    QObject::connect(dialogue, &QDialog::finished, [engine, ids, dits] {
        async::fireAndForget(marquerVus(engine, ids, dits), QStringLiteral("Modifications refusées vues"));
    });
    // open() returns at once; what remains to be done is left to the handler above.
    dialogue->open();
}

QString texteRefusNouveaux(std::size_t nombre) {
    return nombre == 1 ? QStringLiteral("Le serveur a refusé une modification faite sur ce poste.")
                       : QStringLiteral("Le serveur a refusé %1 modifications faites sur ce poste.").arg(nombre);
}

} // namespace

// The dialog's presence among the page's children is the state itself; no separate flag has to be
// kept in step with it. Null when there is none.
RefusedChangesDialog* DashboardPage::dialogueRefus() const {
    return findChild<RefusedChangesDialog*>();
}

void DashboardPage::synchroniser() {
    // No engine (nobody signed in): nothing to do.
    if (const auto engine = scope().read(syncEngineProvider)) {
        // The user asks again: a client that stopped sending while the service was silent asks it.
        http::userRetried();
        engine->synchronizeNow();
        // Changes refused and not seen yet: the user is shown them.
        if (boutonSync_->refusees() > 0)
            async::fireAndForget(
                montrerRefus(QPointer<DashboardPage>(this), engine, scope().read(refusalsToldProvider)),
                QStringLiteral("Liste des modifications refusées"));
    }
}

// Lets one lookup run at a time. Calls made during it are folded into a single repeat: three of
// them while the engine is answering lead to one more lookup, not three.
void DashboardPage::annoncerRefus() {
    if (annonceEnCours_) {
        annonceARefaire_ = true;
        return;
    }
    // Leaves before the flag is raised, as no lookup would start to lower it.
    if (!scope().read(syncEngineProvider))
        return;
    // Raised before the coroutine is called: a QCoro task starts at once and may run to its end
    // within the call, and raising the flag afterwards would then leave it up for good.
    annonceEnCours_ = true;
    async::fireAndForget(annoncerNouveauxRefus(QPointer<DashboardPage>(this)),
                         QStringLiteral("Annonce des modifications refusées"));
}

// Works through the guarded pointer and not `this`, because the page may be destroyed while the
// engine is answering.
QCoro::Task<> DashboardPage::annoncerNouveauxRefus(QPointer<DashboardPage> page) {
    if (!page)
        co_return;
    // The engine and the set are taken before the wait and held here, so they outlast the page if
    // it goes. With no engine the list stays empty and the code below still lowers the flag.
    const auto engine = page->scope().read(syncEngineProvider);
    const auto dits = page->scope().read(refusalsToldProvider);
    std::vector<RefusalShown> refus;
    if (engine) {
        auto lecture = engine->refusalsToShow();
        refus = co_await std::move(lecture);
    }
    // The page's flags went with it, so there is nothing left to reset.
    if (!page)
        co_return;
    // Lowered before the repeat at the end, which would otherwise only note itself as one more
    // request and never start.
    page->annonceEnCours_ = false;
    std::vector<qint64> nouveaux;
    // With refusals 4, 7 and 9 listed and 4 already told, 7 and 9 are new and the message speaks
    // of 2 changes.
    for (const RefusalShown& r : refus)
        if (!dits->contains(r.id))
            nouveaux.push_back(r.id);
    // Hidden, or with the list open, the page tells them once the user is back to it.
    if (!nouveaux.empty() && page->isVisible() && !page->dialogueRefus()) {
        // Ids enter the set only when the message is shown. Those held back by the test above stay
        // out of it, and so still count as new at the next call.
        dits->insert(nouveaux.begin(), nouveaux.end());
        ui::showSnackBar(page.data(), texteRefusNouveaux(nouveaux.size()), ui::SnackBarKind::Warning, 10s,
                         {QStringLiteral("Voir"), [page, dits] {
                              // The button may be pressed seconds later, when the page is already
                              // gone.
                              if (!page)
                                  return;
                              // Read again at the press and not captured, so the list belongs to
                              // the engine present then; with none, nothing opens.
                              if (const auto moteur = page->scope().read(syncEngineProvider))
                                  async::fireAndForget(montrerRefus(page, moteur, dits),
                                                       QStringLiteral("Liste des modifications refusées"));
                          }});
    }
    if (page->annonceARefaire_) {
        // Lowered before the call, which may itself have requests to note while its lookup runs.
        page->annonceARefaire_ = false;
        page->annoncerRefus();
    }
}

// The counterpart of the isVisible() test in annoncerNouveauxRefus(): a refusal found while the
// page was hidden was not told, and is looked up again when the page returns.
void DashboardPage::showEvent(QShowEvent* event) {
    ConsumerWidget::showEvent(event);
    if (boutonSync_->refusees() > 0)
        annoncerRefus();
}

void DashboardPage::seDeconnecter() {
    async::fireAndForget(scope().read(authNotifierProvider.notifier()).logout(),
                         QStringLiteral("Déconnexion"));
}

void DashboardPage::mettreAJourAnnees(const QStringList& libelles) {
    QStringList actuels;
    for (int i = 0; i < selecteurAnnee_->count(); ++i)
        actuels << selecteurAnnee_->itemText(i);
    // render() comes through here for changes that have nothing to do with the years, so a list
    // that is already right is left alone.
    if (actuels != libelles) {
        // clear() and addItems() move the current index by themselves, to -1 and then to 0; these
        // passing values are kept from any listener.
        const QSignalBlocker bloque(selecteurAnnee_);
        selecteurAnnee_->clear();
        selecteurAnnee_->addItems(libelles);
    }
    const QSignalBlocker bloque(selecteurAnnee_);
    // Puts back the selection that refilling has lost. render() makes sure the selected year is
    // among the labels; a missing one would give -1 and leave the selector blank.
    selecteurAnnee_->setCurrentIndex(int(libelles.indexOf(anneeSelectionnee_)));
}

void DashboardPage::render() {
    // Watched so that they load: the documents' header and the user's synchronisation engine.
    watch(enTeteEtablissementProvider);
    const auto statut = watch(syncStatusProvider);
    // A run that ended before this page listened is where the engine stands.
    const auto moteur = scope().read(syncEngineProvider);
    const SyncStatus etat =
        statut.hasValue() ? statut.value() : (moteur ? moteur->lastStatus() : SyncStatus::idle);
    boutonSync_->setStatus(etat);
    // The reason is emptied for any status but an error, so an old failure does not stay on the
    // button once a run has gone well.
    boutonSync_->setRaisonErreur(
        etat == SyncStatus::error && moteur ? moteur->lastFailure().value_or(QString()) : QString());
    const auto propres = watch(syncOwnChangesProvider);
    // Until the counts have a value, the button keeps those it had.
    if (propres.hasValue()) {
        boutonSync_->setModificationsPropres(propres.value().waiting, propres.value().refused,
                                             propres.value().firstRefusal);
        boutonSync_->setRetenuesParAutreCompte(propres.value().heldBehindOthers, propres.value().heldFor);
        boutonSync_->setRetenuesDerriereRefus(propres.value().heldBehindRefusal);
        // Each move of the status or the counts is noted, none left out: a run that finds a refusal
        // with the same words and count as one seen before still moves them, and the refusals are
        // told by their rows, never by their words.
        if (refusCherches_ != std::pair(etat, propres.value())) {
            // Stored before the announcement is asked for. A later render with the same status and
            // counts, after a change of year for instance, then starts no new lookup.
            refusCherches_ = std::pair(etat, propres.value());
            if (propres.value().refused > 0)
                annoncerRefus();
        }
    }
    const auto autres = watch(syncWaitingForOthersProvider);
    if (autres.hasValue())
        boutonSync_->setAutresComptesEnAttente(autres.value().changes, autres.value().accounts,
                                               autres.value().refused);

    ligneSession_->follow(watch(sessionCheckPendingProvider));
    // With nobody signed in the avatar shows "?" and its name and role are empty.
    const std::optional<User> user = watch(currentUserProvider);
    avatar_->setUtilisateur(user ? user->initiales() : QStringLiteral("?"),
                            user ? user->nomComplet() : QString(), user ? user->role.label() : QString());

    QStringList libelles;
    const auto annees = watch(anneesAcademiquesListeProvider);
    // While the years load, or after a failure, no label is taken from the service and the
    // selector is left with the selected year alone.
    if (annees.isData() && !annees.value().isFailure())
        for (const AnneeAcademique& a : annees.value().value())
            libelles << a.libelle;
    // A year the service does not list is put first: "2025-2026" selected with only "2024-2025"
    // received gives both, in that order, so the choice is neither lost nor changed.
    if (!libelles.contains(anneeSelectionnee_))
        libelles.prepend(anneeSelectionnee_);
    mettreAJourAnnees(libelles);

    // The year is part of the provider's key, so another year is another set of figures, with its
    // own loading and its own error.
    const auto figures = watch(dashboardProvider(anneeSelectionnee_));
    afficherLigneAnnee();
    // The error block and the figures exclude each other: an error hides the figures even if
    // earlier ones were on screen. The modules below are not touched.
    const bool echec = figures.hasError();
    erreur_->setVisible(echec);
    etatChiffres_->setVisible(!echec);
    if (echec)
        erreur_->setMessage(http::errorTextForUsers(figures.error()));
    else
        etatChiffres_->showValue(figures, [this](const DashboardSnapshot& s) { afficher(s); });
}

void DashboardPage::afficherLigneAnnee() {
    ligneAnnee_->setText(QStringLiteral("Année académique ") + anneeSelectionnee_ + QStringLiteral(" — ") +
                         DateUtils::formatLongDate(async::clock().nowLocal()));
}

// Indices follow the order in which construireDonnees() made the tiles. The two rates are
// fractions and go through formaterPourcentage(): 0.853 shows as "85,3 %".
void DashboardPage::afficher(const DashboardSnapshot& s) {
    tuiles_[0]->setValeur(formaterEntier(s.elevesInscrits));
    tuiles_[1]->setValeur(formaterPourcentage(s.tauxRecouvrement));
    tuiles_[2]->setValeur(formaterPourcentage(s.tauxPresence));
    // Written without digit grouping, unlike the pupils' count: 1200 alerts read "1200".
    tuiles_[3]->setValeur(QString::number(s.alertesNonLues));
    recettesMois_->setText(CurrencyFormatter::format(s.recettesMois));
    resteARecouvrer_->setText(CurrencyFormatter::format(s.resteARecouvrer));
}

} // namespace korvane
