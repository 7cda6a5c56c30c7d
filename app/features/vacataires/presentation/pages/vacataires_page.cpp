/*
 * Shows the contracts as a column of cards under an app bar, with dialogs for creating a contract
 * and for a contract's sessions and receipts. The constructor wires the buttons and a listener on
 * vacActionProvider. Drawing happens in render(), which watches contratsListeProvider, lets corps_
 * deal with a value that has no list to draw, and otherwise builds a fresh set of cards.
 */
#include "features/vacataires/presentation/pages/vacataires_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "features/vacataires/presentation/widgets/contrat_form_dialog.h"
#include "features/vacataires/presentation/widgets/quittances_contrat_dialog.h"
#include "features/vacataires/presentation/widgets/seances_dialog.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace vacataires;

namespace {

const QColor kGrisVide = QColor::fromRgb(0x9CA3AF);

// The parent goes last, after the forwarded arguments, so D's constructor must take it there.
// open() returns at once, so the dialog lives on the heap and deletes itself when it closes.
template <typename D, typename... A> void ouvrirDialogue(QWidget* parent, A&&... args) {
    auto* d = new D(std::forward<A>(args)..., parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

} // namespace

VacatairesPage::VacatairesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Vacataires"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , etat_(new QPushButton(icone(QStringLiteral("table_chart"), palette::white, 20),
                            QStringLiteral("État du mois")))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , corps_(new page_parts::CorpsListe)
    , ajouter_(page_parts::boutonFlottant(QStringLiteral("Nouveau contrat"), this)) {
    setObjectName(QStringLiteral("vacatairesPage"));
    etat_->setObjectName(QStringLiteral("boutonEtat"));
    appBar_->setLeading(retour_);
    appBar_->addAction(etat_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(etat_, &QPushButton::clicked, this, &VacatairesPage::ouvrirEtat);
    // Nothing is loaded here: invalidating the provider that render() watches is the whole
    // refresh.
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(contratsListeProvider); });
    // The key goes through the button's click(), so it does the same as a press, and Qt ignores
    // click() on a disabled button.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(ajouter_, &QPushButton::clicked, this,
            [this] { ouvrirDialogue<ContratFormDialog>(this, this->scope()); });

    ui::layOutUnderAppBar(this, appBar_, corps_);

    // Tied to the page, not to its visibility: the statement page pushed over this one reports here.
    this->scope().listen(vacActionProvider, this, [this](const VacActionState& etat) {
        // Other states pass without a message here. succes points into the state, so its message
        // is used before reset() clears the action and keeps the same success from being reported
        // twice.
        if (const auto* succes = etat.as<VacSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            this->scope().read(vacActionProvider.notifier()).reset();
        }
    });
}

QString VacatairesPage::etatCorps() const {
    return corps_->etat();
}

std::vector<ContratCard*> VacatairesPage::cartes() const {
    return corps_->cartes<ContratCard>();
}

void VacatairesPage::render() {
    const auto valeur = watch(contratsListeProvider);
    const auto* contrats =
        corps_->suivre(valeur, palette::red,
                       {QStringLiteral("work"), kGrisVide, QStringLiteral("Aucun contrat de vacation.")});
    if (!contrats)
        return;
    // Created only after the null check, so the early return leaves no orphan widget behind.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    for (const ContratVacation& c : *contrats) {
        auto* carte = new ContratCard(c);
        // The cards are new on each pass, so a card is connected once and connections do not pile
        // up on it.
        connect(carte, &ContratCard::seancesDemandees, this,
                [this](const ContratVacation& x) { ouvrirDialogue<SeancesDialog>(this, scope(), x); });
        connect(carte, &ContratCard::quittancesDemandees, this, [this](const ContratVacation& x) {
            ouvrirDialogue<QuittancesContratDialog>(this, scope(), x);
        });
        colonne->addWidget(carte);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    colonne->addStretch(1);
    corps_->montrerListe(contenu);
}

// The floating button is a child of the page but outside its layout, so it has to be placed again
// at each new size.
void VacatairesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void VacatairesPage::ouvrirEtat() {
    routing::RouterView::navigateFrom(this, AppRoutes::vacatairesEtat, true);
}

} // namespace korvane
