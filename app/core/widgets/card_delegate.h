#pragma once

#include <QStyledItemDelegate>

namespace korvane {

// A list row drawn as a card with a menu button at its right: a left release on the button
// reports `buttonPressed`, elsewhere on the card `ouvrir`; the button's tooltip is "Actions".
// Subclasses draw the card and say where its button lies.
class CardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `sideMargin`: how far the card stands in from the row's sides (a release there opens nothing).
    // `opensOnEnter`: Return and Enter on the current row open it too.
    CardDelegate(int sideMargin, bool opensOnEnter, QObject* parent);

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void ouvrir(int row);

protected:
    virtual QRect buttonZone(const QRect& rect) const = 0;
    virtual void buttonPressed(int row, QPoint global) = 0;
    // False for the rows that are not cards (headings): they swallow presses and show no tooltip.
    virtual bool isCard(const QModelIndex&) const { return true; }

private:
    int sideMargin_;
    bool opensOnEnter_;
};

} // namespace korvane
