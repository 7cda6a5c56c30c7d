/*
 * Shows the schedules held by grillesListeProvider as a column of cards that open the editor, with
 * creation offered by the floating button and by the empty state. The constructor builds the
 * body's states once and stacks them; render() then reads the providers and picks the state that
 * fits. Failures are sorted on the way: a refusal gets its own message view, while other failures
 * share the error text. The card column is rebuilt and swapped into the scroll area at each render
 * that has schedules to show.
 */
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Hands back the label it was given, so that the call can wrap makeText() inside the initializer
// list and in declarations.
QLabel* centree(QLabel* l) {
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

// erreur_ and vide_ are missing from the initializer list because they wrap widgets made there or
// in the body; both must be set before stackStates() receives them.
GrillesListePage::GrillesListePage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(
          QStringLiteral("Grilles tarifaires · ") + scope.read(anneeAcademiqueCouranteProvider), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(
          centree(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large})))
    , refus_(new page_parts::MessageView)
    , creer_(new QPushButton(QStringLiteral("Créer une grille")))
    , liste_(new QScrollArea)
    , nouvelle_(page_parts::boutonFlottant(QStringLiteral("Nouvelle grille"), this)) {
    setObjectName(QStringLiteral("grillesListePage"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &GrillesListePage::retour);
    // The button fetches nothing itself: it invalidates the provider that render() watches. The
    // refresh key clicks this same button, so both ways stay alike.
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(grillesListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    nouvelle_->setObjectName(QStringLiteral("boutonNouvelle"));
    connect(nouvelle_, &QPushButton::clicked, this, [this] { pousser(AppRoutes::fraisGrillesCreer); });

    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    auto* iconeErreur = new QLabel;
    iconeErreur->setPixmap(pixmapIcone(QStringLiteral("error"), couleurs.error, 56));
    erreur_ = ui::centeredColumn({iconeErreur, texteErreur_});

    auto* texteVide = centree(ui::makeText(ui::Text::Section, QStringLiteral("Aucune grille tarifaire")));
    texteVide->setObjectName(QStringLiteral("texteVide"));
    auto* explication = centree(ui::makeText(
        ui::Text::Body,
        QStringLiteral("Créez une grille pour chaque classe afin de pouvoir\nencaisser des paiements."),
        {.tone = ui::Tone::Muted}));
    explication->setObjectName(QStringLiteral("explicationVide"));
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setIcon(icone(QStringLiteral("add"), couleurs.onPrimary, 18));
    connect(creer_, &QPushButton::clicked, this, [this] { pousser(AppRoutes::fraisGrillesCreer); });
    vide_ = ui::centeredColumn({new page_parts::IconeRonde(QStringLiteral("list"), couleurs.primary, 96),
                                texteVide, explication, creer_});

    ui::setUpVerticalScroll(liste_);
    stackStates(corps_, chargement_, erreur_, vide_, liste_);
    // The refusal view joins the stack apart from the four other states, so its object name is set
    // here; etatCorps() reports the current widget's object name.
    refus_->setObjectName(QStringLiteral("refus"));
    corps_->addWidget(refus_);
    // Schedules the account may not read are not to be created again from here.
    connect(corps_, &QStackedWidget::currentChanged, this,
            [this] { nouvelle_->setVisible(corps_->currentWidget() != refus_); });

    ui::layOutUnderAppBar(this, appBar_, corps_);
}

// The state is not kept in a field: it is read from the widget on show, so it cannot disagree with
// the screen.
QString GrillesListePage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString GrillesListePage::texteErreur() const {
    return texteErreur_->text();
}

std::vector<grilles_ui::GrilleCard*> GrillesListePage::cartes() const {
    std::vector<grilles_ui::GrilleCard*> out;
    // The scroll area has no widget until a first non-empty list was rendered. The cards of the
    // last list stay in it while another state is on show, so etatCorps() tells whether they are
    // the ones displayed.
    if (liste_->widget())
        for (auto* carte : liste_->widget()->findChildren<grilles_ui::GrilleCard*>())
            out.push_back(carte);
    return out;
}

void GrillesListePage::render() {
    appBar_->setTitle(QStringLiteral("Grilles tarifaires · ") + watch(anneeAcademiqueCouranteProvider));
    const auto valeur = watch(grillesListeProvider);
    // Cards fall back to the id while the classes are unknown.
    QHash<QString, Classe> classes;
    // Watched ahead of the early returns below, so each render watches the same providers
    // whichever state it ends in. Classes that are loading or failed leave the map empty without
    // holding back the schedules.
    const auto valeurClasses = watch(classesListeProvider);
    if (valeurClasses.hasValue() && !valeurClasses.hasError() && valeurClasses.value().isSuccess())
        for (const Classe& c : valeurClasses.value().value())
            classes.insert(c.id, c);

    // The error is tested before the value, so it wins when both are present. Loading is deduced
    // from a missing value, which means that a value still held during a refresh keeps the list on
    // screen.
    if (valeur.hasError()) {
        texteErreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    if (!valeur.hasValue()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    // Must come before the general failure test, which would otherwise catch refusals too and show
    // them as plain errors.
    if (valeur.value().isFailure() && page_parts::estRefus(valeur.value().failure())) {
        refus_->afficherRefus(*valeur.value().failure());
        corps_->setCurrentWidget(refus_);
        return;
    }
    if (valeur.value().isFailure()) {
        texteErreur_->setText(valeur.value().failure()->message());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    const auto& grilles = valeur.value().value();
    if (grilles.empty()) {
        corps_->setCurrentWidget(vide_);
        return;
    }
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 8);
    for (const GrilleTarifaire& grille : grilles) {
        auto* carte = new grilles_ui::GrilleCard(grille, classes);
        // The id is copied into the callback: `grille` refers into a value local to this render,
        // and the click comes later.
        carte->setOnClick([this, id = grille.id] { pousser(AppRoutes::fraisGrilleModifier(id)); });
        colonne->addWidget(carte);
    }
    // Takes the leftover height, so that a short list stays packed at the top.
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

// The floating button belongs to no layout here, so it has to be placed again whenever the page's
// size changes.
void GrillesListePage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(nouvelle_, this);
}

// Without a router above the page, the request is dropped.
void GrillesListePage::pousser(const QString& location) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->push(location);
}

// The dashboard is the fallback destination given to goBackOr().
void GrillesListePage::retour() {
    goBackOr(this, AppRoutes::dashboard);
}

} // namespace korvane
