/*
 * Builds a page with a title bar and a centred notice, and picks its way out when it is shown. The
 * constructor prepares both buttons but leaves them hidden, because the page's place in the
 * router's stack is looked up only in showEvent, which then reveals one of them.
 */
#include "core/routing/placeholder_page.h"

#include "core/routing/app_routes.h"
#include "core/widgets/icone.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : QWidget(parent)
    , appBar_(new ui::AppBar(title, this))
    , back_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , home_(appBarButton(QStringLiteral("home"), QStringLiteral("Tableau de bord"))) {
    setWindowTitle(title);
    back_->setObjectName(QStringLiteral("boutonRetour"));
    connect(back_, &QToolButton::clicked, this, [this] {
        if (auto* router = routing::RouterView::routerOf(this))
            router->pop();
    });
    // The button stays out of the bar and the layout until showEvent needs it. The page owns it
    // meanwhile, and the explicit hide keeps Qt from showing it along with its parent.
    back_->setParent(this);
    back_->hide();
    home_->setObjectName(QStringLiteral("boutonAccueil"));
    home_->setText(QStringLiteral("Tableau de bord"));
    home_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(home_, &QToolButton::clicked, this,
            [this] { routing::RouterView::navigateFrom(this, AppRoutes::dashboard, false); });
    appBar_->addAction(home_);
    home_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    auto* notice = ui::makeText(ui::Text::Body, QStringLiteral("Cette page sera bientôt disponible."),
                                {.tone = ui::Tone::Muted}, this);
    notice->setObjectName(QStringLiteral("placeholderNotice"));
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice, 1);
}

QString PlaceholderPage::title() const {
    return appBar_->title();
}

void PlaceholderPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page keeps its place in the stack for as long as it lives.
    const auto* view = qobject_cast<const routing::RouterView*>(parentWidget());
    // A page with another parent, or none, counts as not stacked and gets the home button. So does
    // the bottom page: with two pages, index 0 shows home and index 1 shows the arrow.
    const bool stacked = view && view->pageCount() > 1 && view->page(0) != this;
    // Show events recur, so the arrow is installed only once. It needs its own show() to undo the
    // constructor's hide().
    if (stacked && appBar_->leading() != back_) {
        appBar_->setLeading(back_);
        back_->show();
    }
    home_->setVisible(!stacked);
}

} // namespace korvane
