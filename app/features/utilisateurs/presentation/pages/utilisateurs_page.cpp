/*
 * Shows the accounts as a scrolling list of tiles, with a floating button to create one and a tap
 * on a tile to edit it. The body is a stack of three views: spinner, message and list. render()
 * watches the list provider and picks the view from its state, and the refresh button only
 * invalidates that provider. Both dialogs are opened without waiting for a result.
 */
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/utilisateurs/presentation/providers/users_providers.h"
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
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

// The floating button is a child of the page and sits in no layout, so it can lie over the list;
// resizeEvent() places it.
UtilisateursPage::UtilisateursPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Gestion des utilisateurs"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser")))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(new page_parts::MessageView)
    , liste_(new QScrollArea)
    , nouveau_(page_parts::boutonFlottant(QStringLiteral("Nouveau compte"), this)) {
    setObjectName(QStringLiteral("utilisateursPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    actualiser_->setObjectName(QStringLiteral("boutonActualiser"));
    nouveau_->setIcon(icone(QStringLiteral("person_add"), AppTheme::light().colors().onPrimary, 20));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &UtilisateursPage::retour);
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(usersListeProvider); });
    // The key clicks the button rather than repeating its action, so both follow one path.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(nouveau_, &QPushButton::clicked, this, &UtilisateursPage::ouvrirCreation);

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    // These object names are also what etatCorps() returns, so renaming one changes its result.
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setObjectName(QStringLiteral("message"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    corps_->setObjectName(QStringLiteral("corps"));
    // The first widget added to the stack becomes the current one, so the spinner shows until
    // render() chooses otherwise.
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(liste_);

    ui::layOutUnderAppBar(this, appBar_, corps_);
}

// Gives "chargement", "message" or "liste". The stack is filled in the constructor, so there is a
// current widget from then on.
QString UtilisateursPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

std::vector<UserTile*> UtilisateursPage::tuiles() const {
    std::vector<UserTile*> out;
    // The scroll area may have no content before the first list is shown. Its tiles are not
    // removed when the spinner or a message takes over, so this can return tiles that are not on
    // screen; check etatCorps() as well.
    if (liste_->widget())
        for (auto* tuile : liste_->widget()->findChildren<UserTile*>())
            out.push_back(tuile);
    return out;
}

// The order of the tests matters: value() is read only once loading and error are ruled out, and
// the list inside the Result only once failure is ruled out. Each early return leaves the list's
// previous content in place.
void UtilisateursPage::render() {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto valeur = watch(usersListeProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    // An error of the provider itself, distinct from the Result failure below, which is a value
    // that the provider delivered normally and whose message is shown without a prefix.
    if (valeur.hasError()) {
        message_->afficher(QStringLiteral("error"), couleurs.error,
                           QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(message_);
        return;
    }
    const auto& resultat = valeur.value();
    if (resultat.isFailure()) {
        message_->afficher(QStringLiteral("warning"), users_colors::avertissement,
                           resultat.failure()->message());
        corps_->setCurrentWidget(message_);
        return;
    }
    if (resultat.value().empty()) {
        message_->afficher(QStringLiteral("group_off"), users_colors::inactif,
                           QStringLiteral("Aucun utilisateur."));
        corps_->setCurrentWidget(message_);
        return;
    }

    // The column is rebuilt in full on each pass that has accounts, and put in place only once
    // complete. Do not keep tile pointers across renders.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    for (const AppUser& user : resultat.value()) {
        auto* tuile = new UserTile(user);
        connect(tuile, &UserTile::ouvrir, this, &UtilisateursPage::ouvrirModification);
        colonne->addWidget(tuile);
    }
    // Takes the spare height, so a short list stays at the top instead of spreading out.
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

void UtilisateursPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // No layout manages this button, so without this call it would keep its old position when the
    // page changes size.
    page_parts::placerBoutonFlottant(nouveau_, this);
}

void UtilisateursPage::ouvrirCreation() {
    // No account is passed, unlike in ouvrirModification(). open() returns at once, so the dialog
    // must live on the heap; WA_DeleteOnClose frees it when it closes, and the page as parent
    // covers the case where the page goes first.
    auto* dialogue = new UserFormDialog(scope(), std::nullopt, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void UtilisateursPage::ouvrirModification(const AppUser& user) {
    auto* dialogue = new UserFormDialog(scope(), user, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void UtilisateursPage::retour() {
    goBackOr(this, AppRoutes::parametres);
}

} // namespace korvane
