/*
 * Checks that a widget follows the providers its latest render watched, and no others. CountPage
 * reads them through watch() inside render(); the tests change them through the scope, let the
 * event loop turn with drainEvents(), then compare the label and the number of renders. The
 * auto-disposed counter shows whether the widget still listens, since the scope drops it once its
 * last listener goes.
 */
#include "framework/state/consumer_widget.h"
#include "framework/state/provider.h"
#include "support/async_test.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::state;

namespace {

class PageCounter : public Notifier<int> {
public:
    int build() override { return 0; }
    void set(int v) { setState(v); }
};

// Shows "<title> : <count>", or only the title while hidden is set.
class CountPage : public ConsumerWidget {
public:
    CountPage(ProviderScope& scope, const NotifierProvider<PageCounter>& counter, const Provider<QString>& title,
              const NotifierProvider<PageCounter>& hidden)
        : ConsumerWidget(scope)
        , counter_(counter)
        , title_(title)
        , hidden_(hidden)
        , label_(new QLabel(this)) {
        (new QVBoxLayout(this))->addWidget(label_);
    }
    QString text() const { return label_->text(); }

protected:
    void render() override {
        const QString title = watch(title_);
        // While hidden is not 0 the render returns before watching counter_, so the page no longer
        // depends on it.
        if (watch(hidden_) != 0) {
            label_->setText(title);
            return;
        }
        label_->setText(QStringLiteral("%1 : %2").arg(title).arg(watch(counter_)));
    }

private:
    NotifierProvider<PageCounter> counter_;
    Provider<QString> title_;
    NotifierProvider<PageCounter> hidden_;
    // Owned by Qt through its parent, the page.
    QLabel* label_;
};

} // namespace

TEST(ConsumerWidget, ReRendersWhenAWatchedProviderChangesAndStopsListeningWhenDestroyed) {
    NotifierProvider<PageCounter> counter(Lifetime::AutoDispose);
    NotifierProvider<PageCounter> hidden;
    Provider<QString> title([](Ref&) { return QStringLiteral("Élèves"); });
    ProviderScope scope;
    auto page = std::make_unique<CountPage>(scope, counter, title, hidden);
    page->show(); // the first render
    EXPECT_EQ(page->text(), QStringLiteral("Élèves : 0"));
    EXPECT_EQ(page->renderCount(), 1);

    scope.read(counter.notifier()).set(1);
    scope.read(counter.notifier()).set(2);
    // The render waits for the event loop, so both changes are in place when it runs and the label
    // goes straight from 0 to 2.
    test::drainEvents();
    EXPECT_EQ(page->text(), QStringLiteral("Élèves : 2"));
    EXPECT_EQ(page->renderCount(), 2); // two changes in one turn, one render

    page.reset();
    test::drainEvents();
    EXPECT_FALSE(scope.contains(counter)); // nobody listens any more: released
}

TEST(ConsumerWidget, StopsListeningToWhatTheLatestRenderNoLongerWatches) {
    NotifierProvider<PageCounter> counter(Lifetime::AutoDispose);
    NotifierProvider<PageCounter> hidden;
    Provider<QString> title([](Ref&) { return QStringLiteral("Classes"); });
    ProviderScope scope;
    CountPage page(scope, counter, title, hidden);
    // Renders at once, without the page being shown.
    page.renderNow();
    EXPECT_EQ(page.text(), QStringLiteral("Classes : 0"));

    scope.read(hidden.notifier()).set(1);
    test::drainEvents();
    EXPECT_EQ(page.text(), QStringLiteral("Classes"));
    EXPECT_FALSE(scope.contains(counter));
    const int renders = page.renderCount();

    // A change of something no longer shown does not render again.
    scope.read(counter.notifier()).set(5);
    // The read above built the released counter anew, at 0, before it was set to 5; a render asked
    // for by that would run here.
    test::drainEvents();
    EXPECT_EQ(page.renderCount(), renders);
}
