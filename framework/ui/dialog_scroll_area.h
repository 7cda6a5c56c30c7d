#pragma once

#include <QScrollArea>

namespace korvane::ui {

// The scrolling body of a dialog: frameless, scrolled up and down only, and asking for its
// content's whole height up to what the screen leaves, so that the dialog grows with what
// its content shows (search results arriving) rather than scrolling it in a small box. A
// dialog that grows past the bottom of its screen is moved up onto it; when the content shrinks
// (the results gone), the dialog gives that height back.
class DialogScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit DialogScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int heightCap() const;
    void giveBackHeight(int shrink);

    // The height asked for last, to tell by how much the content shrank.
    int wanted_ = 0;
};

} // namespace korvane::ui
