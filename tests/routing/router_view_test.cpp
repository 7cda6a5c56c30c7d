/*
 * Shows that the view turns the router's stack into widgets and keeps them in step with it.
 * Navigation goes through the router; the view builds widgets for new pages, keeps those of pages
 * that stay and deletes the others later, from the event loop. The tests therefore hold pages in
 * QPointers and drain events before they expect them to be null. The last tests cover the awkward
 * moments: a navigation made from inside a builder, and provider changes that arrive between a
 * page's departure and its deletion.
 */
#include "framework/routing/error_page.h"
#include "framework/routing/router_view.h"
#include "framework/state/consumer_widget.h"
#include "framework/state/provider.h"
#include "framework/ui/app_bar.h"
#include "support/async_test.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::routing;

namespace {

// A page that shows what it was built from.
QWidget* describe(const RouteMatch& match) {
    // Writes the route and its arguments into the label, so a test can read from the text what the
    // builder received. A missing query parameter shows as "-", a missing path parameter as
    // nothing.
    auto* label = new QLabel(match.routePath + " id=" + match.pathParameter("id") +
                             " eleve=" + match.queryParameter("eleve").value_or("-"));
    label->setObjectName("page");
    return label;
}

// A page whose button goes back, as a back arrow does.
QWidget* withBackButton(const RouteMatch&) {
    auto* page = new QWidget;
    auto* back = new QPushButton("Retour", page);
    back->setObjectName("back");
    // The page is the connection's context, so the connection ends with it. The router is looked
    // up on the click, when the page is inside the view, and not while the page is being built.
    QObject::connect(back, &QPushButton::clicked, page, [page] { RouterView::routerOf(page)->pop(); });
    return page;
}

std::vector<Route> viewTable() {
    return {
        {"/", describe, {}},
        {"/classes",
         describe,
         {{":id", describe, {{"affectation", describe, {}}, {"modifier", describe, {}}}}}},
        {"/frais", describe, {{"encaissement", describe, {}}}},
        {"/retour", withBackButton, {}},
    };
}

// Who is signed in, changed from outside.
class SignedIn : public state::Notifier<int> {
public:
    int build() override { return 1; }
    void set(int v) { setState(v); }
};

// A page showing what it fetched for the signed-in user, with a part that listens on its own.
class FetchingPage : public state::ConsumerWidget {
public:
    FetchingPage(state::ProviderScope& scope, const state::Provider<int>& fetched, QStringList& heard)
        : ConsumerWidget(scope)
        , fetched_(fetched)
        , label_(new QLabel(this)) {
        auto* part = new QWidget(this);
        // The child widget is passed as the owner of this listener, apart from the page's own
        // watch, so the test covers a listener held by a descendant too.
        scope.listen(fetched, part, [&heard](const int& v) { heard << QString::number(v); });
    }

protected:
    // watch() gives the current value and has render() run again when it changes.
    void render() override { label_->setNum(watch(fetched_)); }

private:
    state::Provider<int> fetched_;
    QLabel* label_;
};

QString textOf(QWidget* page) {
    auto* label = qobject_cast<QLabel*>(page);
    // A page that is not a label, or a null one, gives an empty string, so a wrong page fails the
    // comparison instead of crashing.
    return label ? label->text() : QString();
}

} // namespace

TEST(RouterView, ShowsTheStackedPagesWithTheirArguments) {
    Router router({.routes = viewTable()});
    RouterView view(&router);
    view.resize(400, 300);
    view.show();

    router.go("/classes/a%2Fb%3Fc/affectation");
    ASSERT_EQ(view.pageCount(), 3);
    // The list page has no ":id" in its own route, yet it receives the parameters of the whole
    // address, decoded.
    EXPECT_EQ(textOf(view.page(0)), "/classes id=a/b?c eleve=-");
    EXPECT_EQ(textOf(view.page(1)), "/classes/:id id=a/b?c eleve=-");
    EXPECT_EQ(textOf(view.currentPage()), "/classes/:id/affectation id=a/b?c eleve=-");
    EXPECT_EQ(view.currentWidget(), view.currentPage());
    EXPECT_TRUE(view.currentPage()->isVisible());
    // The covered pages exist as widgets but stay hidden; the top one alone is shown.
    EXPECT_FALSE(view.page(0)->isVisible());
    EXPECT_EQ(RouterView::routerOf(view.currentPage()), &router);

    router.go("/frais/encaissement?eleve=e1");
    EXPECT_EQ(textOf(view.currentPage()), "/frais/encaissement id= eleve=e1");
}

TEST(RouterView, KeepsThePagesThatStayAndDeletesThoseThatLeave) {
    Router router({.routes = viewTable(), .initialLocation = "/classes/c1"});
    RouterView view(&router);
    QPointer<QWidget> list = view.page(0);
    QPointer<QWidget> detail = view.page(1);

    router.go("/classes/c1/modifier");
    // Going deeper reuses both widgets, so whatever state they hold survives the navigation.
    EXPECT_EQ(view.page(0), list);
    EXPECT_EQ(view.page(1), detail);

    // A sibling shares only the list.
    router.go("/classes/c2");
    // Deletion is deferred to the event loop; without draining, the detail page could still be
    // alive here.
    test::drainEvents();
    EXPECT_EQ(view.page(0), list);
    EXPECT_TRUE(detail.isNull());
    // count() covers the widgets held by the view, so it would reveal a page that left the stack
    // but not the container.
    EXPECT_EQ(view.count(), 2);

    // A pushed page covers the stack without touching it; popping deletes only it.
    QPointer<QWidget> below = view.currentPage();
    router.push("/frais/encaissement?eleve=e7");
    ASSERT_EQ(view.pageCount(), 3);
    QPointer<QWidget> pushed = view.currentPage();
    EXPECT_EQ(textOf(pushed), "/frais/encaissement id= eleve=e7");
    // The page under the pushed one must be the same widget, not an equal one built again.
    EXPECT_EQ(view.page(1), below);
    router.pop();
    test::drainEvents();
    EXPECT_TRUE(pushed.isNull());
    EXPECT_EQ(view.currentPage(), below);
    EXPECT_EQ(view.currentWidget(), below);
    EXPECT_EQ(view.count(), 2);

    router.go("/");
    test::drainEvents();
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(below.isNull());
    EXPECT_EQ(view.count(), 1);
}

TEST(RouterView, APageCanPopItselfFromItsOwnButton) {
    Router router({.routes = viewTable(), .initialLocation = "/classes"});
    RouterView view(&router);
    view.resize(400, 300);
    view.show();
    router.push("/retour");
    QPointer<QWidget> page = view.currentPage();
    auto* back = page->findChild<QPushButton*>("back");
    ASSERT_NE(back, nullptr);
    // The click pops the very page whose button is still handling it. Deleting the page at once
    // would destroy the sender in the middle of its signal, which is why its removal waits for the
    // event loop.
    QTest::mouseClick(back, Qt::LeftButton);
    test::drainEvents();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(router.location(), "/classes");
    EXPECT_EQ(view.pageCount(), 1);
}

TEST(RouterView, ShowsTheErrorPageForAnUnknownAddress) {
    Router router({.routes = viewTable(), .initialLocation = "/inconnu/x?y=1"});
    RouterView view(&router);
    auto* page = qobject_cast<ErrorPage*>(view.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<ui::AppBar*>()->title(), "Erreur");
    EXPECT_EQ(page->findChild<QLabel*>("errorMessage")->text(), "Page introuvable : /inconnu/x?y=1");

    const Redirect loop = [](const RouteMatchList& target) -> std::optional<QString> {
        // Each address redirects: /classes leads to /frais, and anything else leads to /classes,
        // so no page is ever accepted.
        return target.path == "/classes" ? QStringLiteral("/frais") : QStringLiteral("/classes");
    };
    Router looping({.routes = viewTable(), .initialLocation = "/classes", .redirect = loop});
    RouterView loopView(&looping);
    auto* loopPage = qobject_cast<ErrorPage*>(loopView.currentPage());
    ASSERT_NE(loopPage, nullptr);
    // The message names the address first asked for, whichever one the loop had reached.
    EXPECT_EQ(loopPage->findChild<QLabel*>("errorMessage")->text(), "Trop de redirections : /classes");
}

TEST(RouterView, UsesTheErrorBuilderOfTheConfiguration) {
    RouterConfig config{.routes = viewTable(), .initialLocation = "/inconnu"};
    config.errorBuilder = [](const RouteMatch& match) -> QWidget* {
        // The custom builder receives the failed match, so it can still name the address that was
        // not found.
        return new QLabel("perdu : " + match.location);
    };
    Router router(std::move(config));
    RouterView view(&router);
    EXPECT_EQ(textOf(view.currentPage()), "perdu : /inconnu");
}

TEST(RouterView, FollowsANavigationMadeWhileAPageIsBuilt) {
    RouterConfig config{.routes = viewTable(), .initialLocation = "/"};
    // The table must be complete before the router exists, so the builder captures this pointer by
    // reference. It is set before the builder can run, since the router starts at "/".
    Router* routerPtr = nullptr;
    // A page that, as soon as it is built, sends the user elsewhere.
    config.routes.push_back({"/tremplin", [&routerPtr](const RouteMatch&) -> QWidget* {
                                 // Navigates while the view is still building this page; the
                                 // widget returned next belongs to a stack that has already been
                                 // replaced.
                                 routerPtr->go("/frais");
                                 return new QLabel("tremplin");
                             }});
    Router router(std::move(config));
    routerPtr = &router;
    RouterView view(&router);
    router.go("/tremplin");
    test::drainEvents();
    EXPECT_EQ(router.location(), "/frais");
    ASSERT_EQ(view.pageCount(), 1);
    EXPECT_EQ(textOf(view.currentPage()), "/frais id= eleve=-");
    // Both counts matter: the stack must hold /frais alone, and the overtaken page must not linger
    // in the container.
    EXPECT_EQ(view.count(), 1);
}

TEST(RouterView, APageThatLeavesStopsWatchingAtOnceThoughItsWidgetGoesLater) {
    state::NotifierProvider<SignedIn> user;
    int fetches = 0;
    // Kept for the scope, as the grades a report card fetched are.
    state::Provider<int> fetched([&](state::Ref& ref) {
        ++fetches;
        return ref.watch(user) * 10;
    });
    // Declared before the router and the view, so it is destroyed after them and the pages can
    // still release their listeners in it.
    state::ProviderScope scope;
    QStringList heard;
    RouterConfig config{.routes = viewTable(), .initialLocation = "/vue"};
    config.routes.push_back({"/vue", [&](const RouteMatch&) -> QWidget* {
                                 return new FetchingPage(scope, fetched, heard);
                             }});
    Router router(std::move(config));
    RouterView view(&router);
    view.show();
    test::drainEvents();
    // The page watches the provider and its part listens to it, yet both share one computed value.
    ASSERT_EQ(fetches, 1);
    QPointer<QWidget> page = view.currentPage();

    // A sign-out sends the user away, then the session changes before the page is deleted.
    router.go("/");
    // No event has been processed since go(), so the page's widget still exists when the user
    // changes. Had the page or its part remained a listener, the change would have caused a second
    // fetch.
    scope.read(user.notifier()).set(0);
    EXPECT_TRUE(page);
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(heard.isEmpty());
    test::drainEvents();
    EXPECT_FALSE(page);
    EXPECT_EQ(fetches, 1);
    // Built afresh for whoever reads it next.
    EXPECT_EQ(scope.read(fetched), 0);
    EXPECT_EQ(fetches, 2);
}
