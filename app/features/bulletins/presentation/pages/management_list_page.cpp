/*
 * Builds the shell of a list page from the supplied texts: an app bar with back and refresh
 * buttons, a stack of body states below it, and a floating add button on top. Clicks are routed to
 * refresh() and create(), while the accessors read what the stack and its labels currently hold.
 * The constructor must fill corps_ before anything else here runs, since the layout, the
 * visibility rule and the accessors all go through it.
 */
#include "features/bulletins/presentation/pages/management_list_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace korvane {

ManagementListPage::ManagementListPage(state::ProviderScope& scope, const Texts& texts, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(texts.title, this))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , creerVide_(new QPushButton(texts.createEmpty)) {
    setObjectName(texts.objectName);
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    appBar_->addAction(actualiser_);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::bulletins); });
    connect(actualiser_, &QToolButton::clicked, this, [this] { refresh(); });
    // Going through click() instead of refresh() means the key does nothing while the button is
    // disabled.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);

    creerVide_->setObjectName(QStringLiteral("boutonCreerVide"));
    creerVide_->setIcon(icone(QStringLiteral("add"), palette::white, 18));
    connect(creerVide_, &QPushButton::clicked, this, [this] { create(); });
    corps_ = std::make_unique<CorpsListe>(
        corpsListe(texts.emptyIcon, texts.emptyTitle, texts.emptyText, creerVide_, this));

    ui::layOutUnderAppBar(this, appBar_, corps_->pile);
    ajouter_ = page_parts::boutonFlottant(texts.addFloating, this);
    connect(ajouter_, &QPushButton::clicked, this, [this] { create(); });
    // Nothing to add to a list the account may not read.
    connect(corps_->pile, &QStackedWidget::currentChanged, ajouter_,
            [this] { ajouter_->setVisible(corps_->pile->currentWidget() != corps_->refus); });
}

// Defaulted here, where CorpsListe is a complete type, as deleting it through corps_ requires.
ManagementListPage::~ManagementListPage() = default;

// The state is the object name of the stack's current page, so renaming a page changes the result.
QString ManagementListPage::etatCorps() const {
    return corps_->pile->currentWidget()->objectName();
}

// Reads the label whichever page is current; etatCorps() tells whether the error is actually
// showing.
QString ManagementListPage::texteErreur() const {
    return corps_->texteErreur->text();
}

QString ManagementListPage::texteRefus() const {
    return corps_->refus->texte();
}

QList<QWidget*> ManagementListPage::tuiles() const {
    return tuilesAffichees(*corps_);
}

// The floating button is positioned by hand, so it has to be placed again whenever the page
// changes size.
void ManagementListPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

} // namespace korvane
