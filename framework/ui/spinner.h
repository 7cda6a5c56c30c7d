#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace korvane::ui {

// An indeterminate circular progress indicator. It turns only while it is visible.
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

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    QColor color_;
    int diameter_;
    qreal lineWidth_;
    int angle_ = 0;
};

} // namespace korvane::ui
