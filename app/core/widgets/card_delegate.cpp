/*
 * Turns the events a view passes to its delegate into two outcomes, opening a row or pressing its
 * menu button. Subclasses supply the button's rectangle and say which rows are cards; the hit
 * tests here rely on those answers matching what they paint.
 */
#include "core/widgets/card_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace korvane {

CardDelegate::CardDelegate(int sideMargin, bool opensOnEnter, QObject* parent)
    : QStyledItemDelegate(parent)
    , sideMargin_(sideMargin)
    , opensOnEnter_(opensOnEnter) {}

bool CardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (opensOnEnter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit ouvrir(index.row());
            return true;
        }
        // Other keys are left to the view, which still needs them for moving the current row.
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    if (!isCard(index))
        return true;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    // The button is tested first because it lies inside the card, so one release never does both.
    // With a side margin of 8, a 400 by 92 row at the origin opens from x 8 to 391 and y 4 to 87.
    if (buttonZone(option.rect).contains(pos))
        buttonPressed(index.row(), mouse->globalPosition().toPoint());
    else if (option.rect.adjusted(sideMargin_, 4, -sideMargin_, -4).contains(pos))
        emit ouvrir(index.row());
    return true;
}

bool CardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && isCard(index) && buttonZone(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Actions"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace korvane
