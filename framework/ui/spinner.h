#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>

class QTimer;

namespace korvane::ui {

// An indeterminate circular progress indicator. It turns only while it is visible. A page's wait
// (a diameter of 32 or more) that lasts says so: after slowNoteDelay() of turning, "Le service met
// du temps à répondre…" shows beneath it, until it is hidden.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter = 32, qreal lineWidth = 3, QWidget* parent = nullptr);

    // An invalid colour (the default) follows the palette's highlight colour.
    void setColor(const QColor& color);
    QColor color() const;
    void setLineWidth(qreal width);
    qreal lineWidth() const { return lineWidth_; }
    void setDiameter(int diameter);
    bool isSpinning() const;

    // The sentence under a page's wait that lasts.
    static QString slowText();
    static constexpr std::chrono::milliseconds slowNoteDelay{3000};
    // Whether a wait that lasts says so (a page's wait by default; a splash sets its own).
    void setSlowNote(bool enabled);
    // The sentence shown now beneath the wheel; empty while none is.
    QString slowNote() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitSize();

    QTimer* timer_;
    QElapsedTimer turning_;
    bool slowNote_;
    bool noteShown_ = false;
    QColor color_;
    int diameter_;
    qreal lineWidth_;
    int angle_ = 0;
};

} // namespace korvane::ui
