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
    , etat_(new QPushButton(icone(QStringLiteral("table_chart"), palette::white, 20), QStringLiteral("État du mois")))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(new page_parts::MessageView)
    , liste_(new QScrollArea)
    , ajouter_(page_parts::boutonFlottant(QStringLiteral("Nouveau contrat"), this)) {
    setObjectName(QStringLiteral("vacatairesPage"));
    etat_->setObjectName(QStringLiteral("boutonEtat"));
    appBar_->setLeading(retour_);
    appBar_->addAction(etat_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(etat_, &QPushButton::clicked, this, &VacatairesPage::ouvrirEtat);
    connect(actualiser_, &QToolButton::clicked, this, [this] { this->scope().invalidate(contratsListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(ajouter_, &QPushButton::clicked, this, [this] { ouvrirDialogue<ContratFormDialog>(this, this->scope()); });

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setObjectName(QStringLiteral("message"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(liste_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(corps_, 1);

    // Tied to the page, not to its visibility: the statement page pushed over this one reports here.
    this->scope().listen(vacActionProvider, this, [this](const VacActionState& etat) {
        if (const auto* succes = etat.as<VacSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            this->scope().read(vacActionProvider.notifier()).reset();
        }
    });
}

QString VacatairesPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

std::vector<ContratCard*> VacatairesPage::cartes() const {
    std::vector<ContratCard*> out;
    if (liste_->widget())
        for (auto* carte : liste_->widget()->findChildren<ContratCard*>())
            out.push_back(carte);
    return out;
}

void VacatairesPage::render() {
    const auto valeur = watch(contratsListeProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        message_->afficher(QStringLiteral("error"), palette::red, valeur.errorMessage());
        corps_->setCurrentWidget(message_);
        return;
    }
    const auto& resultat = valeur.value();
    if (resultat.isFailure()) {
        message_->afficher(QStringLiteral("warning"), palette::amber, resultat.failure()->message());
        corps_->setCurrentWidget(message_);
        return;
    }
    if (resultat.value().empty()) {
        message_->afficher(QStringLiteral("work"), kGrisVide, QStringLiteral("Aucun contrat de vacation."));
        corps_->setCurrentWidget(message_);
        return;
    }
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    for (const ContratVacation& c : resultat.value()) {
        auto* carte = new ContratCard(c);
        connect(carte, &ContratCard::seancesDemandees, this,
                [this](const ContratVacation& x) { ouvrirDialogue<SeancesDialog>(this, scope(), x); });
        connect(carte, &ContratCard::quittancesDemandees, this,
                [this](const ContratVacation& x) { ouvrirDialogue<QuittancesContratDialog>(this, scope(), x); });
        colonne->addWidget(carte);
    }
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

void VacatairesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void VacatairesPage::ouvrirEtat() {
    routing::RouterView::navigateFrom(this, AppRoutes::vacatairesEtat, true);
}

} // namespace korvane
