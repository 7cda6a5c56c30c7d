/*
 * Shows the list of establishments as cards and opens the dialogs that create or modify one.
 * render() follows the list provider and rebuilds the cards from its value, while a listener on
 * the action state turns results into snack bars. The dialogs do not call the page back: they act
 * through the notifier, whose success invalidates the list and so brings the page up to date.
 */
#include "features/etablissements/presentation/pages/etablissements_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "features/etablissements/presentation/widgets/etablissement_card.h"
#include "features/etablissements/presentation/widgets/etablissement_edit_dialog.h"
#include "features/etablissements/presentation/widgets/etablissement_form_dialog.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Returns the button it was given, so that it can be named within the constructor's initialiser
// list.
QToolButton* nommer(QToolButton* bouton, const char* nom) {
    bouton->setObjectName(QString::fromLatin1(nom));
    return bouton;
}

} // namespace

EtablissementsPage::EtablissementsPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Établissements"), this))
    , retour_(nommer(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")), "boutonRetour"))
    , actualiser_(
          nommer(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser")), "boutonActualiser"))
    , corps_(new page_parts::CorpsListe)
    , ajouter_(page_parts::boutonFlottant(QStringLiteral("Établissement"), this)) {
    setObjectName(QStringLiteral("etablissementsPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &EtablissementsPage::retour);
    // Only the stored list is dropped here; the page gets the new one through the watch in
    // render().
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(etablissementsListeProvider); });
    // The key clicks the button, so keyboard and mouse share the invalidation above.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(ajouter_, &QPushButton::clicked, this, &EtablissementsPage::ouvrirCreation);

    corps_->setObjectName(QStringLiteral("corps"));

    ui::layOutUnderAppBar(this, appBar_, corps_);

    // Creation failures arrive here as EtabError; those of a modification do not, since modifier()
    // returns them to the edit dialog.
    this->scope().listen(etabActionProvider, this, [this](const EtabActionState& etat) {
        if (const auto* succes = etat.as<EtabSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            // The message is used before the reset because succes points into the state. The
            // EtabIdle published by reset() matches neither branch, so the listener does not
            // answer itself.
            this->scope().read(etabActionProvider.notifier()).reset();
        } else if (const auto* erreur = etat.as<EtabError>()) {
            ui::showSnackBar(this, erreur->failure->message(), ui::SnackBarKind::Error);
            this->scope().read(etabActionProvider.notifier()).reset();
        }
    });
}

QString EtablissementsPage::etatCorps() const {
    return corps_->etat();
}

std::vector<EtablissementCard*> EtablissementsPage::cartes() const {
    return corps_->cartes<EtablissementCard>();
}

void EtablissementsPage::render() {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto valeur = watch(etablissementsListeProvider);
    const auto* etablissements = corps_->suivre(
        valeur, couleurs.error,
        {QStringLiteral("business"), couleurs.onSurfaceVariant, QStringLiteral("Aucun établissement.")});
    // Without a list there are no cards to build, and corps_ keeps showing its loading or message
    // view.
    if (!etablissements)
        return;

    // The content is built anew for each list, so no card has to be updated in place.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    for (const Etablissement& e : *etablissements) {
        auto* carte = new EtablissementCard(e);
        connect(carte, &EtablissementCard::modifierDemande, this, &EtablissementsPage::ouvrirModification);
        colonne->addWidget(carte);
    }
    // The stretch takes the leftover height and keeps a short list at the top.
    colonne->addStretch(1);
    corps_->montrerListe(contenu);
}

void EtablissementsPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // The button is a direct child of the page, outside the layout, so it has to be placed again
    // whenever the size changes.
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void EtablissementsPage::ouvrirCreation() {
    auto* dialogue = new EtablissementFormDialog(scope(), this);
    // open() returns at once, so the dialog lives on the heap and is freed when it closes.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void EtablissementsPage::ouvrirModification(const Etablissement& etablissement) {
    // The dialog takes its own copy of the establishment and does not rely on the card, which
    // belongs to one rendering of the list.
    auto* dialogue = new EtablissementEditDialog(scope(), etablissement, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void EtablissementsPage::retour() {
    goBackOr(this, AppRoutes::dashboard);
}

} // namespace korvane
