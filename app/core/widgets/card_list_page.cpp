/*
 * Builds the shared pieces of a card list page: its placeholder states, the view's settings, the
 * page's layout, the count text and the action menu. The functions keep no state and work on the
 * widgets they are handed. Those that fill a page install a layout on it, so the page must not
 * have one yet.
 */
#include "core/widgets/card_list_page.h"

#include "core/widgets/icone.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace korvane::card_list {

void fillLoading(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
}

void fillEmpty(QWidget* page, const QString& icon, const QString& title, const QString& help) {
    auto* column = new QVBoxLayout(page);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(pixmapIcone(icon, QColor(0x9C, 0xA3, 0xAF), 80));
    auto* titleLabel = ui::makeText(ui::Text::Section, title, {.tone = ui::Tone::Muted});
    auto* helpLabel = ui::makeText(ui::Text::Body, help, {.tone = ui::Tone::Muted});
    titleLabel->setAlignment(Qt::AlignCenter);
    helpLabel->setAlignment(Qt::AlignCenter);
    helpLabel->setWordWrap(true);
    column->addStretch(1);
    column->addWidget(iconLabel, 0, Qt::AlignHCenter);
    column->addWidget(titleLabel);
    column->addWidget(helpLabel);
    column->addStretch(1);
}

void setUpCardView(QListView* view, QAbstractItemDelegate* delegate) {
    // The view does not take ownership of the delegate, so the caller must keep it alive as long
    // as the view uses it.
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards are as wide as the list (`rowWidth`): nothing to scroll sideways.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
}

int rowWidth(const QStyleOptionViewItem& option) {
    // Without a widget, or with one that is not an item view, the cast gives null and the option's
    // own width is used.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

void layOutInBatches(QListView* view) {
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(100);
    // A list that wraps its text lays its items out again when its width changes.
    view->setWordWrap(true);
}

void relayOut(QListView* view) {
    // The mode is saved and put back, so later layouts run as the view was set up. Single pass
    // makes `doItemsLayout` place every row before it returns.
    const QListView::LayoutMode mode = view->layoutMode();
    view->setLayoutMode(QListView::SinglePass);
    view->doItemsLayout();
    view->setLayoutMode(mode);
    view->viewport()->update();
}

void layOut(QWidget* page, QWidget* appBar, QWidget* filter, QWidget* counter, int counterGap, QWidget* body,
            QWidget* staleLine) {
    auto* content = new QVBoxLayout;
    // No bottom margin, so the body runs down to the page's edge.
    content->setContentsMargins(16, 16, 16, 0);
    content->setSpacing(0);
    content->addWidget(filter);
    content->addSpacing(12);
    content->addWidget(counter);
    content->addSpacing(counterGap);
    content->addWidget(body, 1);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(appBar);
    if (staleLine)
        column->addWidget(staleLine);
    column->addLayout(content, 1);
}

QString foundCount(std::size_t n, const QString& noun, const QString& participle) {
    // French takes the plural from 2 upwards: 0 gives "0 classe trouvée", 3 gives "3 classes
    // trouvées". Only a plain "s" is added, so the noun must form its plural that way and the
    // participle must already agree in gender.
    const QString s = n >= 2 ? QStringLiteral("s") : QString();
    return QString::number(n) + QLatin1Char(' ') + noun + s + QLatin1Char(' ') + participle + s;
}

void popupActions(QWidget* parent, QPoint global, std::initializer_list<MenuEntry> entries,
                  std::function<void(const QString&)> onChosen) {
    auto* menu = new QMenu(parent);
    // `popup` returns while the menu is still open, so the menu has to outlive this call and
    // delete itself on closing. The callback is moved into the connection for the same reason;
    // with `parent` as context, it is dropped if the parent is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& e : entries)
        menu->addAction(icone(e.icon, e.colour, 20), e.text)->setData(e.data);
    QObject::connect(menu, &QMenu::triggered, parent, [onChosen = std::move(onChosen)](QAction* action) {
        onChosen(action->data().toString());
    });
    menu->popup(global);
}

} // namespace korvane::card_list
