#pragma once

#include <QColor>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>

class QAbstractItemDelegate;
class QListView;
class QPoint;
class QStyleOptionViewItem;
class QWidget;

namespace korvane::card_list {

// The parts the list pages of cards (students, classes) share: the filter bar, a count line,
// then a stack showing the loading, error, empty or list state.

// A spinner in the middle of `page`.
void fillLoading(QWidget* page);
// A large grey icon over a title and a line of help, in the middle of `page`.
void fillEmpty(QWidget* page, const QString& icon, const QString& title, const QString& help);
// Cards drawn by `delegate`, scrolled up and down by the pixel, no selection, on the page's own
// background.
void setUpCardView(QListView* view, QAbstractItemDelegate* delegate);
// The width of a card row: the list's viewport, which a vertical scroll bar narrows; the
// option's rectangle spans the whole list, scroll bar included.
int rowWidth(const QStyleOptionViewItem& option);
// For long lists of cards whose heights need their wrapped text measured: laid out a batch at a
// time, the first cards shown at once, and measured again when the view's width changes.
void layOutInBatches(QListView* view);
// Qt lays such a list out again, from its first batch, after any change of a row's data, and the
// place shown falls back to where the first batch ends. Called at once after rows changed in place,
// this lays every card out in one pass (cheap when the delegate keeps its measures), so the list
// keeps its length and its place.
void relayOut(QListView* view);
// The app bar across the top, then `staleLine` (ui::StaleLine), the filter, the count line
// `counterGap` above the body.
void layOut(QWidget* page, QWidget* appBar, QWidget* filter, QWidget* counter, int counterGap, QWidget* body,
            QWidget* staleLine = nullptr);
// "3 classes trouvées", "1 élève trouvé".
QString foundCount(std::size_t n, const QString& noun, const QString& participle);

// One entry of a card's action menu; `data` is what `onChosen` receives.
struct MenuEntry {
    QString icon;
    QColor colour;
    QString text;
    QString data;
};
void popupActions(QWidget* parent, QPoint global, std::initializer_list<MenuEntry> entries,
                  std::function<void(const QString&)> onChosen);

} // namespace korvane::card_list
