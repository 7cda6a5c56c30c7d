/*
 * Builds the page once in the constructor, then only switches what is visible. The figures sit in
 * a stack of three pages (spinner, error box, cards), and render() picks one from the state of the
 * payments provider, or hides the stack in favour of a refusal message. Showing the page moves the
 * shared filter to today through filtrerAujourdhui(), while the refresh button and key invalidate
 * the list itself. The tiles live in a small hand-made grid whose column count follows the
 * window's width, and each tile click goes through aller().
 */
#include "features/frais/hub/presentation/pages/frais_hub_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/clock.h"
#include "framework/http/error_text.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane {

namespace frais_hub {

// The tiles in rows of a given count, each 1.5 times as wide as it is high.
class GrilleTuiles : public QWidget {
public:
    // The height is fixed because placer() computes it from the width; the surrounding layout may
    // only stretch the grid sideways.
    explicit GrilleTuiles(QWidget* parent = nullptr)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The grid becomes the tile's Qt parent, so it deletes the tile. Tiles are laid out in the
    // order they are added.
    void ajouter(QWidget* tuile) {
        tuile->setParent(this);
        tuiles_.push_back(tuile);
        placer();
    }
    int colonnes() const { return colonnes_; }
    // `colonnes` must be at least 1, since placer() divides by it. An unchanged count returns
    // early, as the page calls this on each of its resizes.
    void setColonnes(int colonnes) {
        if (colonnes == colonnes_)
            return;
        colonnes_ = colonnes;
        placer();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placer(); }

private:
    static constexpr int kEcart = 12;

    // Places the tiles by hand, filling row after row. Five tiles in 4 columns on a width of 1000:
    // each is (1000 - 36) / 4 = 241 wide and 161 high, and column 1 starts at 253.
    void placer() {
        // The width stays fractional until each position is rounded, so rounding errors don't add
        // up from one column to the next.
        const double largeur = (width() - kEcart * (colonnes_ - 1)) / double(colonnes_);
        const int hauteur = int(std::lround(largeur / 1.5));
        for (size_t i = 0; i < tuiles_.size(); ++i) {
            const int ligne = int(i) / colonnes_;
            const int colonne = int(i) % colonnes_;
            const int x = int(std::lround(colonne * (largeur + kEcart)));
            tuiles_[i]->setGeometry(x, ligne * (hauteur + kEcart), int(std::lround(largeur)), hauteur);
        }
        // Rounds up, so a partly filled row counts: 5 tiles in 4 columns give (5 + 3) / 4 = 2
        // rows, hence 2 * 161 + 12 = 334 pixels.
        const int lignes = (int(tuiles_.size()) + colonnes_ - 1) / colonnes_;
        const int total = lignes > 0 ? lignes * hauteur + (lignes - 1) * kEcart : 0;
        // Changing the height brings another resizeEvent() and so another placer(); the comparison
        // ends that loop once the height fits.
        if (height() != total)
            setFixedHeight(total);
    }

    std::vector<QWidget*> tuiles_;
    int colonnes_ = 2;
};

} // namespace frais_hub

using namespace frais_hub;

namespace {

const QColor kVertFonce(0x00, 0x4D, 0x2A);
// Compared with the window's width, not with the grid's: at exactly 700 the tiles stay two by two.
constexpr int kLargeurFenetreLarge = 700;
constexpr int kLargeurContenu = 1000;

} // namespace

FraisHubPage::FraisHubPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Frais de scolarité"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , chiffres_(new QStackedWidget)
    , chargement_(new QWidget)
    , erreur_(new ErreurBox)
    , stats_(new StatsBloc)
    , refus_(new page_parts::MessageView)
    , grille_(new GrilleTuiles) {
    setObjectName(QStringLiteral("fraisHubPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &FraisHubPage::retour);
    // `this->` is needed: the constructor's parameter `scope` hides the method of the same name.
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(paiementsListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);

    chargement_->setObjectName(QStringLiteral("chargement"));
    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(32, 3), 0, Qt::AlignCenter);
    chargement_->setMinimumHeight(104);
    erreur_->setObjectName(QStringLiteral("erreurBox"));
    stats_->setObjectName(QStringLiteral("chiffres"));
    // The error box keeps its own height above the spinner's and the cards'.
    auto* erreurHaut = new QWidget;
    // etatChiffres() returns the name of the stack's page, which for an error is this wrapper and
    // not the box inside it.
    erreurHaut->setObjectName(QStringLiteral("erreur"));
    auto* colonneErreur = new QVBoxLayout(erreurHaut);
    colonneErreur->setContentsMargins(0, 0, 0, 0);
    colonneErreur->addWidget(erreur_);
    colonneErreur->addStretch(1);
    // The order matters: render() selects the error page by its index, 1, because the wrapper is
    // not kept in a member. The cast gives the three pointers one type, which the braced list
    // needs.
    for (QWidget* w : {chargement_, erreurHaut, static_cast<QWidget*>(stats_)})
        chiffres_->addWidget(w);

    // The order here is the order on screen; with four columns the fifth tile stands alone on the
    // second row. `empiler` makes the tile push its page instead of going to it.
    const struct {
        const char* icone;
        const char* titre;
        const char* sousTitre;
        QColor couleur;
        QString location;
        bool empiler;
    } actions[] = {
        {"cash_register", "Encaisser", "Saisir un paiement", palette::green, AppRoutes::fraisEncaissement,
         false},
        {"document", "Journal", "Historique des paiements", palette::blue, AppRoutes::fraisJournal, false},
        {"fact_check", "Statistiques", "Recouvrement en %", palette::green, AppRoutes::fraisStatistiques,
         true},
        {"grid", "Grilles tarifaires", "Frais par classe", palette::gold, AppRoutes::fraisGrilles, false},
        {"search", "Dossier élève", "Consulter une situation", kVertFonce, AppRoutes::inscriptions, false},
    };
    for (const auto& a : actions) {
        // The location is captured by copy: the table is local to the constructor, whereas the
        // click comes later.
        auto* tuile = new ActionTile(
            QString::fromLatin1(a.icone), QString::fromUtf8(a.titre), QString::fromUtf8(a.sousTitre),
            a.couleur, [this, location = a.location, empiler = a.empiler] { aller(location, empiler); });
        tuiles_.push_back(tuile);
        grille_->ajouter(tuile);
    }

    auto* contenu = new QWidget;
    contenu->setMaximumWidth(kLargeurContenu);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Aujourd'hui")));
    colonne->addWidget(chiffres_);
    refus_->setObjectName(QStringLiteral("refus"));
    refus_->hide();
    colonne->addWidget(refus_);
    colonne->addSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Actions")));
    colonne->addWidget(grille_);
    colonne->addStretch(1);

    auto* defilant = new QWidget;
    auto* centrage = new QHBoxLayout(defilant);
    centrage->setContentsMargins(24, 20, 24, 24);
    centrage->addStretch(1);
    // The weight of 100 against 1 and 1 gives the content nearly the whole width. Once it reaches
    // its maximum, the two stretches share the rest and keep it centred.
    centrage->addWidget(contenu, 100);
    centrage->addStretch(1);
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilement"));
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(defilant);

    ui::layOutUnderAppBar(this, appBar_, defilement);
}

// Relies on the object names given in the constructor. During a refusal it still answers
// "chiffres", as the cards remain the current page of the hidden stack.
QString FraisHubPage::etatChiffres() const {
    return chiffres_->currentWidget()->objectName();
}

int FraisHubPage::colonnes() const {
    return grille_->colonnes();
}

void FraisHubPage::render() {
    const auto valeur = watch(paiementsListeProvider);
    // Undoes an earlier refusal first, so that its message can't remain beside the spinner, an
    // error or fresh figures.
    refus_->hide();
    chiffres_->show();
    if (valeur.hasError()) {
        erreur_->setMessage(http::errorTextForUsers(valeur.error()));
        chiffres_->setCurrentIndex(1);
        return;
    }
    if (!valeur.hasValue()) {
        chiffres_->setCurrentWidget(chargement_);
        return;
    }
    // A store failure shows zero figures, without a message; a refusal says why in their place,
    // since nothing could be counted.
    const Result<std::vector<Paiement>>& resultat = valeur.value();
    stats_->afficher(resultat.isSuccess() ? resultat.value() : std::vector<Paiement>{});
    chiffres_->setCurrentWidget(stats_);
    // The cards are already zeroed and current at this point; the refusal only covers them, and
    // the next render() shows the stack again.
    if (resultat.isFailure() && page_parts::estRefus(resultat.failure())) {
        refus_->afficherRefus(*resultat.failure());
        refus_->show();
        chiffres_->hide();
    }
}

void FraisHubPage::showEvent(QShowEvent* event) {
    ConsumerWidget::showEvent(event);
    // Once the first frame is out, and again each time the user comes back from a page above: the
    // payments taken there, and a period chosen in the journal, would otherwise leave "Aujourd'hui"
    // on an older end or on another period. A window brought back from the task bar changes nothing.
    if (event->spontaneous())
        return;
    // With the page as context object, the pending call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &FraisHubPage::filtrerAujourdhui);
}

void FraisHubPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    grille_->setColonnes(window()->width() > kLargeurFenetreLarge ? 4 : 2);
}

// The clock is read once, so both ends belong to the same day: a page shown at 14:30 asks for
// 00:00 to 14:30.
void FraisHubPage::filtrerAujourdhui() {
    const QDateTime maintenant = async::clock().nowLocal();
    FiltrePaiements filtre;
    filtre.dateDebut = maintenant.date().startOfDay();
    filtre.dateFin = maintenant;
    scope().read(filtrePaiementsProvider.notifier()).definir(std::move(filtre));
}

void FraisHubPage::retour() {
    goBackOr(this, AppRoutes::dashboard);
}

// Without a router around the page, a click on a tile does nothing.
void FraisHubPage::aller(const QString& location, bool empiler) {
    routing::Router* router = routing::RouterView::routerOf(this);
    if (!router)
        return;
    if (empiler)
        router->push(location);
    else
        router->go(location);
}

} // namespace korvane
