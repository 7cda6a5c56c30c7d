/*
 * Shows the payment statistics of a chosen year and prints the detailed accounting situation. A
 * change of year or of a watched provider leads to render(), which shows exactly one of four
 * widgets: loading, error, refusal or figures. New figures go to afficher(), which rebuilds the
 * two columns, and disposer() then sets them side by side or stacked according to the page width.
 * Refreshing only invalidates the provider of the current year and lets render() follow. Printing
 * runs apart in a coroutine, with impression_ preventing a second one from starting meanwhile.
 */
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"

#include "core/auth/record_access.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/domain/entities/mode_paiement.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/statistiques/presentation/pdf/situation_comptable_print.h"
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"
#include "features/frais/statistiques/presentation/widgets/statistiques_widgets.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace statistiques;
using namespace statistiques_ui;

namespace {

constexpr int kIcone = 18;
// At a page width of 1099 the columns are stacked in at most 820; at 1100 they stand side by side
// in at most 1200.
constexpr int kLargeurDeuxColonnes = 1100;
constexpr int kLargeurEtroite = 820;
constexpr int kLargeurLarge = 1200;

// The card is created without a parent; the layout it is added to takes ownership. `nom` is the
// object name, so a grey card can stand in for a normal one under the same name.
Carte* carteGrise(const QString& t, const char* nom) {
    auto* carte = new Carte(16);
    carte->setObjectName(QString::fromLatin1(nom));
    auto* l = ui::makeText(ui::Text::Body, t, {.tone = ui::Tone::Muted}, "texte");
    l->setWordWrap(true);
    carte->corps()->addWidget(l);
    return carte;
}

QString montants(Montant a, Montant b) {
    return CurrencyFormatter::format(a) + QStringLiteral(" / ") + CurrencyFormatter::format(b);
}

Carte* barresParClasse(const StatistiquesPaiements& s) {
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("parClasse"));
    for (const StatClasse& c : s.parClasse) {
        QString sousTitre = compte(c.eleves, QStringLiteral("élève"));
        // The late mention appears only from one up, so a class without delay shows just its
        // students and what remains.
        if (c.enRetard >= 1)
            sousTitre += QStringLiteral(" · %1 en retard").arg(c.enRetard);
        sousTitre += QStringLiteral(" · reste ") + CurrencyFormatter::format(c.reste);
        carte->corps()->addWidget(
            new BarreTaux(c.nom, sousTitre, c.taux, montants(c.encaisse, c.net), QStringLiteral("encaissé")));
    }
    return carte;
}

Carte* barresParTranche(const StatistiquesPaiements& s) {
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("parTranche"));
    for (const StatTranche& t : s.parTranche) {
        // Left empty when nobody is late, and the bar then gets no subtitle.
        std::optional<QString> sousTitre;
        if (t.enRetard >= 1)
            sousTitre = compte(t.enRetard, QStringLiteral("élève")) + QStringLiteral(" en retard");
        carte->corps()->addWidget(
            new BarreTaux(t.libelle, sousTitre, t.taux, montants(t.paye, t.net), QStringLiteral("encaissé")));
    }
    return carte;
}

Carte* barresParMode(const StatistiquesPaiements& s) {
    // With no payment a sentence replaces the bars, under the same object name "parMode".
    if (s.parMode.empty())
        return carteGrise(QStringLiteral("Aucun paiement pour cette année."), "parMode");
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("parMode"));
    for (const StatMode& m : s.parMode) {
        // A code that ModePaiement doesn't know is shown as received, so its payments don't vanish
        // from the list.
        const auto mode = ModePaiement::fromCode(m.mode);
        carte->corps()->addWidget(
            new BarreTaux(mode ? mode->libelle() : m.mode, compte(m.nombre, QStringLiteral("paiement")),
                          m.part, CurrencyFormatter::format(m.montant), QStringLiteral("des encaissements")));
    }
    return carte;
}

} // namespace

// The ring is a child of the button, 2 smaller than the icon whose place it takes. The icon is
// kept in icone_ so that it can be put back afterwards.
BoutonSituation::BoutonSituation(QWidget* parent)
    : QPushButton(QStringLiteral("Situation comptable détaillée"), parent)
    , spinner_(new ui::Spinner(kIcone - 2, 2, this))
    , icone_(icone(QStringLiteral("table_chart"), palette::green, kIcone)) {
    setObjectName(QStringLiteral("boutonSituation"));
    setProperty("variant", QStringLiteral("outlined"));
    setIcon(icone_);
    setIconSize(QSize(kIcone, kIcone));
    setCursor(Qt::PointingHandCursor);
    spinner_->setColor(palette::green);
    spinner_->hide();
}

void BoutonSituation::setOccupe(bool occupe) {
    // Repeating the current state does nothing, which leaves a turning ring undisturbed.
    if (occupe == occupe_)
        return;
    occupe_ = occupe;
    setEnabled(!occupe);
    if (occupe) {
        // A blank icon keeps the text where it was.
        QPixmap vide(kIcone, kIcone);
        // A new QPixmap is not initialised, so it must be made transparent explicitly.
        vide.fill(Qt::transparent);
        setIcon(QIcon(vide));
        // Placed before it is shown, so the ring doesn't appear first at an old position.
        placerSpinner();
        spinner_->show();
    } else {
        spinner_->hide();
        setIcon(icone_);
    }
}

// The ring is in no layout and has to be moved whenever the button changes size.
void BoutonSituation::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placerSpinner();
}

void BoutonSituation::placerSpinner() {
    // Where the style puts the icon: the icon, a gap and the text, centred together.
    const int gap = 4;
    const int largeur = kIcone + gap + fontMetrics().horizontalAdvance(text());
    // With a button 240 wide and a text of 178: 18 + 4 + 178 = 200, so the icon starts at 20 and a
    // ring of 16 goes to 21. The lower bound of 0 keeps the ring inside a button too narrow for
    // its text.
    const int x = std::max(0, (width() - largeur) / 2);
    spinner_->move(x + (kIcone - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// Widgets created here without a parent are adopted when they join a layout, the app bar or the
// scroll area. The year selector starts with an empty year; render() gives it the real one.
StatistiquesPaiementsPage::StatistiquesPaiementsPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Statistiques de paiement"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , imprimer_(appBarButton(QStringLiteral("print"), QStringLiteral("Situation comptable détaillée"),
                             "boutonImprimer"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , zone_(new PullToRefreshArea)
    , selecteur_(new SelecteurAnnee(scope, QString(), [this](const QString& a) { choisirAnnee(a); }))
    , situation_(new BoutonSituation)
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}, "texteErreur"))
    , refus_(new page_parts::MessageView)
    , donnees_(new QWidget) {
    setObjectName(QStringLiteral("statistiquesPaiementsPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(imprimer_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &StatistiquesPaiementsPage::retour);
    connect(imprimer_, &QToolButton::clicked, this, &StatistiquesPaiementsPage::imprimerSituation);
    // The app bar icon and this button start the same print, so both are disabled while it runs.
    connect(situation_, &QPushButton::clicked, this, &StatistiquesPaiementsPage::imprimerSituation);
    connect(actualiser_, &QToolButton::clicked, this, &StatistiquesPaiementsPage::actualiser);
    connect(zone_, &PullToRefreshArea::actualisationDemandee, this, &StatistiquesPaiementsPage::actualiser);
    ui::onRefreshKey(this, this, &StatistiquesPaiementsPage::actualiser);

    chargement_ = new QWidget;
    chargement_->setObjectName(QStringLiteral("chargement"));
    auto* c = new QHBoxLayout(chargement_);
    c->setContentsMargins(0, 48, 0, 48);
    c->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);

    auto* carteErreur = new Carte(16);
    texteErreur_->setWordWrap(true);
    carteErreur->corps()->addWidget(texteErreur_);
    auto* reessayer = ui::retryButton();
    reessayer->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer->setProperty("variant", QStringLiteral("outlined"));
    carteErreur->corps()->addWidget(reessayer, 0, Qt::AlignLeft);
    connect(reessayer, &QPushButton::clicked, this, [this] { actualiser(); });
    erreur_ = carteErreur;
    erreur_->setObjectName(QStringLiteral("erreur"));
    refus_->setObjectName(QStringLiteral("refus"));

    donnees_->setObjectName(QStringLiteral("donnees"));
    colonnes_ = new QBoxLayout(QBoxLayout::TopToBottom, donnees_);
    colonnes_->setContentsMargins(0, 0, 0, 0);
    colonnes_->setSpacing(16);
    // Fills gauche_ and droite_ in one pass. Each column has a container widget of its own, so
    // that the outer box can change direction without moving any content. Top alignment keeps the
    // shorter column from being centred beside the longer one.
    for (QVBoxLayout** c : {&gauche_, &droite_}) {
        auto* w = new QWidget;
        *c = new QVBoxLayout(w);
        (*c)->setContentsMargins(0, 0, 0, 0);
        (*c)->setSpacing(8);
        colonnes_->addWidget(w, 1, Qt::AlignTop);
    }

    auto* interieur = new QWidget;
    interieur->setObjectName(QStringLiteral("contenuStatistiques"));
    auto* ligne = new QHBoxLayout(interieur);
    ligne->setContentsMargins(24, 16, 24, 32);
    colonne_ = new QWidget;
    colonne_->setMaximumWidth(kLargeurEtroite);
    auto* colonne = new QVBoxLayout(colonne_);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    auto* haut = new QHBoxLayout;
    haut->setSpacing(16);
    selecteur_->setMinimumWidth(180);
    selecteur_->setMaximumWidth(320);
    haut->addWidget(selecteur_, 1);
    haut->addStretch(1);
    haut->addWidget(situation_, 0, Qt::AlignBottom);
    colonne->addLayout(haut);
    for (QWidget* w : {chargement_, erreur_, static_cast<QWidget*>(refus_), donnees_})
        colonne->addWidget(w);
    colonne->addStretch(1);
    ligne->addStretch(1);
    // With stretches of 1, 100 and 1 the column takes nearly all the width until it meets its
    // maximum; the outer stretches then share the rest and centre it.
    ligne->addWidget(colonne_, 100);
    ligne->addStretch(1);

    zone_->setObjectName(QStringLiteral("zone"));
    ui::setUpVerticalScroll(zone_);
    zone_->setWidget(interieur);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar_);
    page->addWidget(zone_, 1);
    // Hides the three other states at once, before the first render() has anything to show.
    montrer(chargement_);
}

// The year that render() shows: the chosen one, else the current one. It uses read and not watch
// because it is called from event handlers, where no subscription is wanted.
QString StatistiquesPaiementsPage::annee() {
    return anneeChoisie_ ? *anneeChoisie_ : scope().read(anneeAcademiqueCouranteProvider);
}

// From the first choice on, the page keeps that year even if the current academic year changes.
// Rendering at once makes it watch the provider of the new year.
void StatistiquesPaiementsPage::choisirAnnee(const QString& annee) {
    anneeChoisie_ = annee;
    renderNow();
}

// Drops the figures of the displayed year only. The page is watching that provider, so the reload
// brings it back to render().
void StatistiquesPaiementsPage::actualiser() {
    scope().invalidate(statistiquesPaiementsProvider(annee()));
}

QString StatistiquesPaiementsPage::etatContenu() const {
    // isHidden() reflects the state set by montrer() even while the page itself is not on screen;
    // isVisible() would then be false for all four.
    for (QWidget* w : {chargement_, erreur_, static_cast<QWidget*>(refus_), donnees_})
        if (!w->isHidden())
            return w->objectName();
    return {};
}

QString StatistiquesPaiementsPage::texteErreur() const {
    return texteErreur_->text();
}

// The only place that changes the visibility of the four states, which keeps exactly one of them
// shown. `etat` must be one of them, or the content would be blank.
void StatistiquesPaiementsPage::montrer(QWidget* etat) {
    for (QWidget* w : {chargement_, erreur_, static_cast<QWidget*>(refus_), donnees_})
        w->setVisible(w == etat);
}

void StatistiquesPaiementsPage::render() {
    // Watched even when a year has been chosen, so the subscription does not depend on that
    // choice.
    const QString courante = watch(anneeAcademiqueCouranteProvider);
    const QString a = anneeChoisie_ ? *anneeChoisie_ : courante;
    selecteur_->setAnnee(a);
    const auto valeur = watch(statistiquesPaiementsProvider(a));
    // Tested before the value, so that a failed reload shows its error even if the state still
    // carries earlier figures.
    if (valeur.hasError()) {
        // Forgets what was displayed, so the next figures are rebuilt even if they equal the last
        // ones.
        affiche_.reset();
        // Figures the service keeps from this account: its sentence, as every refused page says it.
        if (const FailurePtr refus = RecordAccess::refusalOf(valeur.error())) {
            refus_->afficherRefus(*refus);
            montrer(refus_);
            return;
        }
        texteErreur_->setText(messageErreur(valeur.error()));
        montrer(erreur_);
        return;
    }
    // A refresh keeps the figures on screen until the new ones arrive.
    if (valeur.hasValue()) {
        // Identical figures leave the widgets alone; rebuilding would destroy them and lose the
        // focus inside for nothing.
        if (!affiche_ || !(*affiche_ == valeur.value())) {
            affiche_ = valeur.value();
            afficher(valeur.value());
        }
        montrer(donnees_);
        return;
    }
    // Neither an error nor a value: this year is loading for the first time, and figures of
    // another year must not stay on screen.
    affiche_.reset();
    montrer(chargement_);
}

// Rebuilds both columns from scratch. The sections are added left column first, which is also
// their order from top to bottom when the columns are stacked.
void StatistiquesPaiementsPage::afficher(const StatistiquesPaiements& s) {
    // Emptying the columns shortens the page and can move the scroll bar, so its position is noted
    // first and restored at the end.
    const int position = zone_->verticalScrollBar()->value();
    for (QVBoxLayout* c : {gauche_, droite_})
        while (QLayoutItem* item = c->takeAt(0)) {
            // takeAt() only detaches the item from the layout. The widget and the item are
            // separate objects, and both must be deleted or the old sections would stay on the
            // page.
            delete item->widget();
            delete item;
        }
    // Must be set before disposer(), which keeps the single card of an empty year out of the
    // two-column form.
    vide_ = s.totalEleves == 0;
    if (vide_) {
        gauche_->addWidget(
            carteGrise(QStringLiteral("Aucun élève dans une classe ") + s.anneeAcademique + QLatin1Char('.'),
                       "aucunEleve"));
        disposer();
        return;
    }
    gauche_->addWidget(new Recouvrement(s));
    gauche_->addWidget(new ChiffresCles(s));
    gauche_->addWidget(new Titre(QStringLiteral("Situation des élèves")));
    gauche_->addWidget(new SituationEleves(s));
    droite_->addWidget(new Titre(QStringLiteral("Par classe")));
    droite_->addWidget(barresParClasse(s));
    droite_->addWidget(new Titre(QStringLiteral("Par tranche")));
    droite_->addWidget(barresParTranche(s));
    droite_->addWidget(new Titre(QStringLiteral("Par mode de paiement (") +
                                 compte(s.nombrePaiements, QStringLiteral("paiement")) + QLatin1Char(')')));
    droite_->addWidget(barresParMode(s));
    if (!s.elevesEnRetard.empty()) {
        const auto enRetard = s.parStatut.find(QStringLiteral("en_retard"));
        // The status table is preferred to the length of the list, which may hold only part of the
        // late students: with 40 in the table and 10 in the list, the title says 40.
        const qint64 n =
            enRetard != s.parStatut.end() ? enRetard->second.nombre : qint64(s.elevesEnRetard.size());
        auto* titre = new Titre(QStringLiteral("Élèves en retard (%1)").arg(n));
        titre->setObjectName(QStringLiteral("titreRetard"));
        droite_->addWidget(titre);
        auto* carte = new Carte(6);
        carte->setObjectName(QStringLiteral("elevesEnRetard"));
        carte->corps()->setSpacing(0);
        for (const EleveEnRetard& e : s.elevesEnRetard)
            carte->corps()->addWidget(ligneEnRetard(e));
        droite_->addWidget(carte);
    }
    disposer();
    // Comes after the layout has been chosen; a position beyond the new end is brought back to the
    // end by the scroll bar.
    zone_->verticalScrollBar()->setValue(position);
}

QWidget* StatistiquesPaiementsPage::ligneEnRetard(const EleveEnRetard& e) {
    auto* rangee = new QWidget;
    rangee->setObjectName(QStringLiteral("eleveEnRetard"));
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(12);
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("warning"), palette::red, 22));
    h->addWidget(icone);
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    v->addWidget(ui::makeText(ui::Text::Body, e.nomComplet, {}, "nomComplet"));
    v->addWidget(ui::makeText(ui::Text::Caption, e.classe, {.tone = ui::Tone::Muted}, "classe"));
    h->addLayout(v, 1);
    h->addWidget(ui::makeText(ui::Text::Body, CurrencyFormatter::format(e.reste), {.strong = true}, "reste"));
    // The identifier is captured by value, because `e` belongs to a record that the next refresh
    // may replace while the row can still be clicked.
    ui::setClickAction(rangee, [this, id = e.eleveId] { ouvrirDossier(id); });
    return rangee;
}

// The layout depends on the page width, so it is chosen again at each resize.
void StatistiquesPaiementsPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    disposer();
}

// Called after each rebuild and each resize, since both the width and vide_ count. Only the
// direction of the outer box changes; the widgets stay in their columns.
void StatistiquesPaiementsPage::disposer() {
    // A wide window puts the bars beside the figures, in the same reading order.
    const bool large = width() >= kLargeurDeuxColonnes && !vide_;
    colonnes_->setDirection(large ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Looks at the width alone: on a wide page an empty year is still allowed 1200, although its
    // columns stay stacked.
    colonne_->setMaximumWidth(width() >= kLargeurDeuxColonnes ? kLargeurLarge : kLargeurEtroite);
}

// Outside a router view there is no router, and the click then does nothing.
void StatistiquesPaiementsPage::ouvrirDossier(const QString& eleveId) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->push(AppRoutes::fraisDossier(eleveId));
}

void StatistiquesPaiementsPage::retour() {
    goBackOr(this, AppRoutes::frais);
}

// Keeps the flag, the app bar button and the large button in step, so it is the one way to start
// or end the printing state.
void StatistiquesPaiementsPage::setImpression(bool enCours) {
    impression_ = enCours;
    // A disabled button passes its focus on to the next widget, which the scroll area would then
    // scroll to; the area keeps it instead.
    if (enCours && (situation_->hasFocus() || imprimer_->hasFocus()))
        zone_->setFocus(Qt::OtherFocusReason);
    // Has to follow the focus move above: once disabled, the button would already have passed its
    // focus on.
    imprimer_->setEnabled(!enCours);
    situation_->setOccupe(enCours);
}

void StatistiquesPaiementsPage::imprimerSituation() {
    // Covers a second request that arrives while a print is running, whichever control it comes
    // from.
    if (impression_)
        return;
    setImpression(true);
    // The year is fixed now, so choosing another one during the print does not change the
    // document.
    async::fireAndForget(imprimer(QPointer<StatistiquesPaiementsPage>(this), annee()),
                         QStringLiteral("Impression de la situation comptable"));
}

// Works through `moi` and its own copy of the year, both held in the coroutine, so it can finish
// after the page has been destroyed.
QCoro::Task<> StatistiquesPaiementsPage::imprimer(QPointer<StatistiquesPaiementsPage> moi, QString annee) {
    // `moi` is used here before any wait, while the calling page still exists. settle() turns a
    // thrown error into a result, so the buttons are released below before the error goes further.
    auto impression = async::settle(imprimerSituationComptable(moi->scope(), annee));
    const async::Settled<std::optional<QString>> fin = co_await std::move(impression);
    // The flag is cleared only while the page is shown, whatever happened; other failures go on
    // to the application's error handler.
    if (moi) {
        moi->setImpression(false);
        // Two levels are tested: the outer value exists when the print ended without an exception,
        // the inner one when it returned a message to show.
        if (fin.value && *fin.value)
            ui::showSnackBar(moi, **fin.value, ui::SnackBarKind::Error);
    }
    // Done last and outside the page test, so a failure is reported even when the page is gone.
    if (fin.error)
        std::rethrow_exception(fin.error);
}

} // namespace korvane
