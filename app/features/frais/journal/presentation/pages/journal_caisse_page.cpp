/*
 * Shows the payments matching a shared filter, with their totals, and lets each one be validated,
 * cancelled or followed to its pupil's file. Control runs in a loop: a handler writes a new filter
 * to filtrePaiementsProvider, render() watches it together with paiementsListeProvider, and
 * rewrites the labels, the totals bar, the model and the visible body page. Validation and
 * cancellation run as coroutines that may outlast the page, so they hold it through a QPointer and
 * test it again after waiting. Their outcome is read from paiementFormProvider and announced in a
 * snack bar.
 */
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/frais/journal/presentation/pdf/rapport_caisse_print.h"
#include "features/frais/journal/presentation/widgets/annulation_paiement_dialog.h"
#include "features/frais/journal/presentation/widgets/journal_widgets.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/error_text.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/date_range_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

using namespace std::chrono_literals;

namespace {

const QColor kVertPale(0xE6, 0xF4, 0xEC);
const QColor kVertSuccesJournalCaisse(0x15, 0x80, 0x3D);

// Converts to local time before formatting, so a moment stored in UTC shows the day the user lived
// it, which can differ near midnight.
QString jourJournalCaisse(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

// The empty state: a pale green disc holding a receipt icon.
QLabel* pastilleVide() {
    // Twice the logical size, to stay sharp on dense screens. Once the ratio is set, the painter
    // works in logical units: the disc spans 88, and the 40 px icon drawn at 24 is centred, as 24
    // + 40 + 24 = 88.
    QPixmap image(88 * 2, 88 * 2);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kVertPale);
    p.drawEllipse(QRectF(0, 0, 88, 88));
    p.drawPixmap(QPointF(24, 24), pixmapIcone(QStringLiteral("receipt"), palette::green, 40));
    // Painting has to end before the pixmap is handed to the label, since the painter is still
    // active on it until then.
    p.end();
    auto* label = new QLabel;
    label->setPixmap(image);
    return label;
}

// The list leaves room under its last card for the floating button.
class ListeJournal : public QListView {
public:
    // The subclass exists because setViewportMargins is protected. The floating button, 48 px high
    // and 24 px from the page's edge, covers the lowest 72 px; a margin of 80 leaves 8 px clear
    // above it.
    ListeJournal() { setViewportMargins(0, 4, 0, 80); }
};

} // namespace

// Compares the two bounds as local days, ignoring the hours: a filter from 00:00 to 15:30 of one
// day gives that single day, and one ending the day after gives both joined by the arrow. A filter
// with just one bound counts as having no range.
QString JournalCaissePage::libellePlage(const FiltrePaiements& filtre) {
    if (!filtre.dateDebut || !filtre.dateFin)
        return QStringLiteral("Toutes dates");
    if (filtre.dateDebut->toLocalTime().date() == filtre.dateFin->toLocalTime().date())
        return jourJournalCaisse(*filtre.dateDebut);
    return jourJournalCaisse(*filtre.dateDebut) + QStringLiteral(" → ") + jourJournalCaisse(*filtre.dateFin);
}

// The clock is read once, so both bounds belong to the same day even when the call falls around
// midnight. It comes from async::clock() rather than from Qt directly, like the other current time
// used on this page.
FiltrePaiements JournalCaissePage::filtreDuJour() {
    const QDateTime maintenant = async::clock().nowLocal();
    FiltrePaiements filtre;
    filtre.dateDebut = QDateTime(maintenant.date(), QTime(0, 0));
    filtre.dateFin = maintenant;
    return filtre;
}

// Builds the widgets once; render() later changes just their contents and visibility. Those
// created without a parent are adopted when they enter a layout or the stack. vide_ and refus_ are
// not in the initialiser list: they are assigned in the body, and must be before the loop that
// fills the stack.
JournalCaissePage::JournalCaissePage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Journal de caisse"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , imprimer_(appBarButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Rapport de caisse PDF"),
                             "boutonImprimer"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , plage_(new QPushButton)
    , reinitialiser_(new QToolButton)
    , filtreMode_(new ModeFilterDropdown([this](std::optional<ModePaiement> mode) { choisirMode(mode); }))
    , filtreStatut_(
          new StatutFilterDropdown([this](std::optional<StatutPaiement> statut) { choisirStatut(statut); }))
    , barre_(nullptr)
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}))
    , echec_(ui::makeText(ui::Text::Body, {}))
    , liste_(new ListeJournal)
    , modele_(new PaiementsListModel(this))
    , tuile_(new PaiementTile(this))
    , encaisser_(new QPushButton(QStringLiteral("Encaisser"), this)) {
    setObjectName(QStringLiteral("journalCaissePage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(imprimer_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &JournalCaissePage::retour);
    connect(imprimer_, &QToolButton::clicked, this, &JournalCaissePage::imprimerRapport);
    connect(actualiser_, &QToolButton::clicked, this, &JournalCaissePage::actualiser);
    ui::onRefreshKey(this, this, &JournalCaissePage::actualiser);

    // Filter card.
    plage_->setObjectName(QStringLiteral("boutonPlage"));
    plage_->setProperty("variant", QStringLiteral("outlined"));
    plage_->setIcon(icone(QStringLiteral("date_range"), palette::green, 20));
    plage_->setMinimumHeight(40);
    plage_->setCursor(Qt::PointingHandCursor);
    connect(plage_, &QPushButton::clicked, this, &JournalCaissePage::choisirPlage);
    reinitialiser_->setObjectName(QStringLiteral("boutonReinitialiser"));
    reinitialiser_->setIcon(icone(QStringLiteral("filter_off"), QColor(0x4B, 0x55, 0x63), 22));
    reinitialiser_->setIconSize(QSize(22, 22));
    reinitialiser_->setToolTip(QStringLiteral("Réinitialiser"));
    reinitialiser_->setAccessibleName(QStringLiteral("Réinitialiser"));
    reinitialiser_->setAutoRaise(true);
    reinitialiser_->setCursor(Qt::PointingHandCursor);
    connect(reinitialiser_, &QToolButton::clicked, this, &JournalCaissePage::resetFiltres);

    auto* carteFiltres = new ui::Card;
    carteFiltres->setObjectName(QStringLiteral("card"));
    auto* filtres = new QVBoxLayout(carteFiltres);
    filtres->setContentsMargins(16, 12, 16, 12);
    filtres->setSpacing(10);
    auto* ligne1 = new QHBoxLayout;
    ligne1->addWidget(plage_, 1);
    ligne1->addWidget(reinitialiser_);
    auto* ligne2 = new QHBoxLayout;
    ligne2->setSpacing(12);
    ligne2->addWidget(filtreMode_, 1);
    ligne2->addWidget(filtreStatut_, 1);
    filtres->addLayout(ligne1);
    filtres->addLayout(ligne2);

    // Totals bar, filled by render().
    auto* carteBarre = new ui::Card;
    carteBarre->setObjectName(QStringLiteral("card"));
    carteBarre->setProperty("role", QStringLiteral("barreStats"));
    auto* barreLayout = new QVBoxLayout(carteBarre);
    barreLayout->setContentsMargins(0, 0, 0, 0);
    // The layout already belongs to the card, so adding the bar makes the card its parent.
    // render() and barreStats() rely on this: they reach the card through barre_->parentWidget(),
    // and a widget inserted between the two would break them.
    barre_ = new BarreStats;
    barreLayout->addWidget(barre_);
    carteBarre->hide();

    // Body.
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setAlignment(Qt::AlignCenter);
    erreur_->setWordWrap(true);
    auto* pageErreur = ui::centeredColumn({erreur_});
    pageErreur->setObjectName(QStringLiteral("erreur"));
    echec_->setAlignment(Qt::AlignCenter);
    echec_->setWordWrap(true);
    auto* pageEchec = ui::centeredColumn({echec_});
    pageEchec->setObjectName(QStringLiteral("echec"));
    vide_ = ui::centeredColumn(
        {pastilleVide(), ui::makeText(ui::Text::Body, QStringLiteral("Aucun paiement sur cette période"),
                                      {.tone = ui::Tone::Muted})});
    vide_->setObjectName(QStringLiteral("vide"));
    liste_->setObjectName(QStringLiteral("liste"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(tuile_);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setMouseTracking(true);
    // The view measures one row and applies its size to the others, which is quicker on a long
    // list but requires the delegate to give the same height to each payment.
    liste_->setUniformItemSizes(true);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->viewport()->setAutoFillBackground(false);
    connect(tuile_, &PaiementTile::ouvrir, this, &JournalCaissePage::ouvrirDossier);
    // popup() returns at once, unlike exec(), so the menu must outlive this handler;
    // WA_DeleteOnClose then frees it when it closes.
    connect(tuile_, &PaiementTile::menu, this, [this](int row, QPoint global) {
        QMenu* menu = menuPaiement(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(global);
    });
    // The same menu from a right click or the menu key.
    liste_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(liste_, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        QModelIndex index = liste_->indexAt(pos);
        // A position on no row, as can happen with the menu key, falls back to the current row.
        // Without a current row either, no menu opens.
        if (!index.isValid())
            index = liste_->currentIndex();
        if (!index.isValid())
            return;
        QMenu* menu = menuPaiement(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(liste_->viewport()->mapToGlobal(pos));
    });
    refus_ = new page_parts::MessageView;
    refus_->setObjectName(QStringLiteral("refus"));
    // The order matters: render() and texteCorps() select the error page by index 1 and the
    // failure page by index 2. A new page belongs at the end, or those numbers have to follow.
    for (QWidget* w : {chargement_, pageErreur, pageEchec, vide_, static_cast<QWidget*>(liste_),
                       static_cast<QWidget*>(refus_)})
        corps_->addWidget(w);

    encaisser_->setObjectName(QStringLiteral("boutonFlottant"));
    encaisser_->setIcon(icone(QStringLiteral("add"), palette::white, 20));
    encaisser_->setIconSize(QSize(20, 20));
    encaisser_->setMinimumHeight(48);
    encaisser_->setCursor(Qt::PointingHandCursor);
    // The router is looked up on each click, from the page's place in the widget tree at that
    // moment; with none found, the click does nothing.
    connect(encaisser_, &QPushButton::clicked, this, [this] {
        if (routing::Router* router = routing::RouterView::routerOf(this))
            router->push(AppRoutes::fraisEncaissement);
    });

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 16, 16, 0);
    contenu->setSpacing(12);
    contenu->addWidget(carteFiltres);
    contenu->addWidget(carteBarre);
    contenu->addWidget(corps_, 1);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addLayout(contenu, 1);
    // The button sits in no layout and overlaps the list. The content was added to the page after
    // it and would cover it, so it is raised last; placerBoutonFlottant() gives it its position.
    encaisser_->raise();

    // Today's payments on every opening, once the first frame is up.
    QTimer::singleShot(0, this, &JournalCaissePage::resetFiltres);
}

// Watching both providers makes this run again when the filter or the list changes, so handlers
// never touch the widgets themselves. It picks one body page in this order: a refusal, another
// failure, the payments or the empty state, an error, and finally the spinner.
void JournalCaissePage::render() {
    const FiltrePaiements filtre = watch(filtrePaiementsProvider);
    plage_->setText(libellePlage(filtre));
    filtreMode_->setMode(filtre.mode);
    filtreStatut_->setStatut(filtre.statut);

    const auto valeur = watch(paiementsListeProvider);
    QWidget* carteBarre = barre_->parentWidget();
    // The value is tested before the error, so a state holding a value shows it. A value may
    // itself be a failed Result, which is distinct from the error of the provider handled further
    // down.
    if (valeur.hasValue()) {
        const Result<std::vector<Paiement>>& resultat = valeur.value();
        // A refusal shows no figures and offers no payment: nothing of the store could be read.
        const bool refuse = resultat.isFailure() && page_parts::estRefus(resultat.failure());
        encaisser_->setVisible(!refuse);
        if (refuse) {
            refus_->afficherRefus(*resultat.failure());
            corps_->setCurrentWidget(refus_);
            // Emptying the model drops the rows of an earlier answer, so that liste_ and the
            // row-based methods no longer find payments that are not on screen.
            modele_->setPaiements({});
            carteBarre->hide();
            return;
        }
        // Other failures keep the bar, fed with an empty list, and leave the payment button
        // available; the body gives the failure's message, or "Erreur" when it is empty.
        if (resultat.isFailure()) {
            barre_->afficher({});
            const QString message = resultat.failure()->message();
            echec_->setText(message.isEmpty() ? QStringLiteral("Erreur") : message);
            corps_->setCurrentIndex(2);
            modele_->setPaiements({});
        } else {
            const std::vector<Paiement>& paiements = resultat.value();
            barre_->afficher(paiements);
            modele_->setPaiements(paiements);
            corps_->setCurrentWidget(paiements.empty() ? vide_ : static_cast<QWidget*>(liste_));
        }
        carteBarre->show();
        return;
    }
    // Without a value there are no totals to show. The payment button keeps the visibility the
    // last value gave it.
    carteBarre->hide();
    if (valeur.hasError()) {
        erreur_->setText(QStringLiteral("Erreur : ") + http::errorTextForUsers(valeur.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    corps_->setCurrentWidget(chargement_);
}

QString JournalCaissePage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Gives the text of the three pages whose message varies: error, failure and refusal. The spinner,
// the empty state and the list yield an empty string.
QString JournalCaissePage::texteCorps() const {
    if (corps_->currentIndex() == 1)
        return erreur_->text();
    if (corps_->currentIndex() == 2)
        return echec_->text();
    if (corps_->currentWidget() == refus_)
        return refus_->texte();
    return {};
}

// isVisibleTo() tells whether the card would show if the page did, so the answer is right even
// before the page is on screen, when isVisible() would be false.
BarreStats* JournalCaissePage::barreStats() const {
    return barre_->parentWidget()->isVisibleTo(const_cast<JournalCaissePage*>(this)) ? barre_ : nullptr;
}

// The filter changes made by this page all pass through here. Storing the filter is enough:
// render() watches the provider and updates the date button and both dropdowns.
void JournalCaissePage::definirFiltre(FiltrePaiements filtre) {
    scope().read(filtrePaiementsProvider.notifier()).definir(std::move(filtre));
}

void JournalCaissePage::resetFiltres() {
    definirFiltre(filtreDuJour());
}

void JournalCaissePage::choisirMode(const std::optional<ModePaiement>& mode) {
    const FiltrePaiements filtre = scope().read(filtrePaiementsProvider);
    FiltrePaiements::Changes changes;
    changes.mode = mode;
    // An empty mode in the changes means "leave as is", which is how the status and date handlers
    // preserve it. Choosing no mode therefore needs the flag to clear the one in place.
    changes.effacerMode = !mode;
    definirFiltre(filtre.copyWith(changes));
}

void JournalCaissePage::choisirStatut(const std::optional<StatutPaiement>& statut) {
    const FiltrePaiements filtre = scope().read(filtrePaiementsProvider);
    FiltrePaiements::Changes changes;
    changes.statut = statut;
    // Same rule as for the mode: with no status chosen, the flag asks copyWith to remove the
    // former one rather than keep it.
    changes.effacerStatut = !statut;
    definirFiltre(filtre.copyWith(changes));
}

void JournalCaissePage::choisirPlage() {
    const FiltrePaiements filtre = scope().read(filtrePaiementsProvider);
    ui::DateRangePickerOptions options;
    options.firstDate = QDate(2020, 1, 1);
    // Adding 86400 seconds to the current time normally makes tomorrow the last day offered.
    options.lastDate = async::clock().nowLocal().addSecs(24 * 3600).date();
    if (filtre.dateDebut && filtre.dateFin)
        options.initialRange =
            ui::DateRange{filtre.dateDebut->toLocalTime().date(), filtre.dateFin->toLocalTime().date()};
    // The picker answers later, possibly after the page has gone, so the callback holds a
    // QPointer. An empty answer means no range was confirmed, and the filter stays as it was.
    QPointer<JournalCaissePage> moi(this);
    ui::pickDateRange(this, options, [moi](std::optional<ui::DateRange> plage) {
        if (moi && plage)
            moi->appliquerPlage(*plage);
    });
}

// The filter is read here, not when the picker opened, so a mode or status changed in between is
// kept. Picking the same day twice gives 00:00:00 to 23:59:59 of that day, which libellePlage()
// shows as one date.
void JournalCaissePage::appliquerPlage(const ui::DateRange& plage) {
    const FiltrePaiements filtre = scope().read(filtrePaiementsProvider);
    FiltrePaiements::Changes changes;
    changes.dateDebut = QDateTime(plage.start, QTime(0, 0));
    changes.dateFin = QDateTime(plage.end, QTime(23, 59, 59));
    definirFiltre(filtre.copyWith(changes));
}

// Discards the list's current result so that it is fetched again with the filter unchanged; unlike
// resetFiltres(), it does not go back to today.
void JournalCaissePage::actualiser() {
    scope().invalidate(paiementsListeProvider);
}

void JournalCaissePage::imprimerRapport() {
    // The print stops on its own once the page is gone or hidden.
    async::fireAndForget(imprimerRapportCaisse(scope(), this),
                         QStringLiteral("Impression du rapport de caisse"));
}

// The menu is a child of the page. A caller that shows it sets WA_DeleteOnClose, otherwise it
// lives as long as the page. A row out of range gives an empty menu, not a null pointer.
QMenu* JournalCaissePage::menuPaiement(int row) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuPaiement"));
    if (row < 0 || row >= modele_->rowCount())
        return menu;
    const Paiement paiement = modele_->paiement(row);
    // The listed status may lag behind a validation already asked for, so actionsPaiement() is
    // told of it as well as of the status.
    const bool validationEnCours = validationsEnCours_.count(paiement.id) > 0;
    for (const ActionPaiement& action : actionsPaiement(paiement.statut, validationEnCours)) {
        QIcon pictogramme;
        if (action.valeur == QLatin1String("valider"))
            pictogramme = icone(QStringLiteral("check"), kVertSuccesJournalCaisse, 20);
        else if (action.valeur == QLatin1String("annuler"))
            pictogramme = icone(QStringLiteral("cancel"), palette::red, 20);
        else
            pictogramme = icone(QStringLiteral("person"), QColor(0x4B, 0x55, 0x63), 20);
        QAction* a = menu->addAction(pictogramme, action.libelle);
        a->setData(action.valeur);
        // Captures the payment's id and the action's value, never the row. The search stops at the
        // first match, and if the payment has left the list meanwhile, triggering the action does
        // nothing.
        connect(a, &QAction::triggered, this, [this, id = paiement.id, valeur = action.valeur] {
            // The row may have moved since the menu opened.
            for (int r = 0; r < modele_->rowCount(); ++r)
                if (modele_->paiement(r).id == id)
                    return executerAction(r, valeur);
        });
    }
    return menu;
}

// The dispatch point for menu values, whose strings must match those of actionsPaiement(); an
// unknown value is ignored.
void JournalCaissePage::executerAction(int row, const QString& valeur) {
    if (row < 0 || row >= modele_->rowCount())
        return;
    // Works on a local copy, as the confirmation and the coroutine end after this call, when the
    // model may hold other rows.
    const Paiement paiement = modele_->paiement(row);
    if (valeur == QLatin1String("valider"))
        validerPaiement(paiement);
    else if (valeur == QLatin1String("annuler"))
        annulerPaiement(paiement);
    else if (valeur == QLatin1String("voir_eleve"))
        ouvrirDossier(row);
}

// Serves both a press on a card and the "voir_eleve" action. The row is checked because it comes
// from outside and the model may have shrunk.
void JournalCaissePage::ouvrirDossier(int row) {
    if (row < 0 || row >= modele_->rowCount())
        return;
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->push(AppRoutes::fraisDossier(modele_->paiement(row).eleveId));
}

void JournalCaissePage::validerPaiement(const Paiement& paiement) {
    // insert() reports false when the id is already there, so a second request for the same
    // payment stops here while the first is running. The id goes in before the coroutine starts,
    // and FinValidation takes it out.
    if (!validationsEnCours_.insert(paiement.id).second)
        return;
    async::fireAndForget(valider(QPointer<JournalCaissePage>(this), paiement),
                         QStringLiteral("Validation du paiement"));
}

void JournalCaissePage::annulerPaiement(const Paiement& paiement) {
    QPointer<JournalCaissePage> moi(this);
    // The dialog answers after this method has returned, so the payment is captured by value.
    // Without a reason given, the optional is empty and nothing is cancelled.
    demanderAnnulation(this, paiement.numeroRecu, [moi, paiement](std::optional<QString> motif) {
        if (!moi || !motif)
            return;
        async::fireAndForget(annuler(moi, paiement, *motif), QStringLiteral("Annulation du paiement"));
    });
}

// The parameters are taken by value because a coroutine resumes after its caller has gone, when
// references to the caller's objects would dangle.
QCoro::Task<> JournalCaissePage::valider(QPointer<JournalCaissePage> moi, Paiement paiement) {
    // However the validation ends, it is no longer under way.
    struct FinValidation {
        QPointer<JournalCaissePage> page;
        QString id;
        ~FinValidation() {
            if (page)
                page->validationsEnCours_.erase(id);
        }
    };
    // Declared before the first co_return, so its destructor releases the id on each way out: no
    // page, no user, normal end or exception. Placed lower, an early return would leave the id in
    // the set and block further validations of that payment.
    const FinValidation fin{moi, paiement.id};
    if (!moi)
        co_return;
    const std::optional<User> user = moi->scope().read(currentUserProvider);
    if (!user)
        co_return;
    auto& notifier = moi->scope().read(paiementFormProvider.notifier());
    auto tache = notifier.valider(paiement.id, user->id);
    co_await std::move(tache);
    // The page may have been destroyed during the wait, and the earlier test no longer holds. The
    // payment is still validated in that case; just the message is dropped.
    if (moi)
        annoncerResultat(moi, QStringLiteral("Paiement validé"),
                         QStringLiteral("Paiement validé sur ce poste. "),
                         QStringLiteral("la validation"));
}

// Follows the same course as valider(), with the reason added and no entry in validationsEnCours_
// to release. Without a signed-in user it ends before asking for anything.
QCoro::Task<> JournalCaissePage::annuler(QPointer<JournalCaissePage> moi, Paiement paiement, QString motif) {
    if (!moi)
        co_return;
    const std::optional<User> user = moi->scope().read(currentUserProvider);
    if (!user)
        co_return;
    auto& notifier = moi->scope().read(paiementFormProvider.notifier());
    auto tache = notifier.annuler(user->id, motif, paiement.id);
    co_await std::move(tache);
    if (moi)
        annoncerResultat(moi, QStringLiteral("Paiement annulé"),
                         QStringLiteral("Paiement annulé sur ce poste. "),
                         QStringLiteral("l'annulation"));
}

void JournalCaissePage::annoncerResultat(JournalCaissePage* moi, const QString& succes,
                                         const QString& differe, const QString& quoi) {
    // The awaited task returns nothing, so the outcome is taken from the form's state, which the
    // notifier leaves as success or error. In another state no message appears.
    const PaiementFormState etat = moi->scope().read(paiementFormProvider);

    if (const auto* fait = std::get_if<PaiementFormSuccess>(&etat)) {
        ui::showSnackBar(
            moi,
            fait->deferred ? differe + notReceived(fait->deferred, Agreement::masculine, quoi, Agreement::feminine)
                           : succes,
            ui::SnackBarKind::Success, 4s);
    } else if (const auto* erreur = std::get_if<PaiementFormError>(&etat)) {
        ui::showSnackBar(moi, erreur->failure ? erreur->failure->message() : QString(),
                         ui::SnackBarKind::Error, 4s);
    }
}

void JournalCaissePage::retour() {
    routing::Router* router = routing::RouterView::routerOf(this);
    // pop() returning false means there was no page to go back to, for instance when the journal
    // was opened directly; the fees hub then takes its place.
    if (router && !router->pop())
        router->go(AppRoutes::frais);
}

// No layout moves the floating button, so each resize has to place it again.
void JournalCaissePage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    placerBoutonFlottant();
}

void JournalCaissePage::placerBoutonFlottant() {
    encaisser_->adjustSize();
    // The width follows the label with 16 px to spare but never falls below 140. With a hint of
    // 110, 126 becomes 140, and on a page of 800 by 600 the button lands at x = 800 - 140 - 24 =
    // 636 and y = 600 - 48 - 24 = 528.
    const QSize taille(std::max(encaisser_->sizeHint().width() + 16, 140), 48);
    encaisser_->setGeometry(width() - taille.width() - 24, height() - taille.height() - 24, taille.width(),
                            taille.height());
}

} // namespace korvane
