#pragma once

#include <QColor>
#include <QWidget>

namespace korvane {

// The product name as a large extra-bold title whose letters pass from one colour to another,
// left to right: green to gold on light surfaces, white to gold on the green splash.
class BrandTitle : public QWidget {
    Q_OBJECT
public:
    BrandTitle(const QColor& from, const QColor& to, int pixelSize, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QColor from() const { return from_; }
    QColor to() const { return to_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor from_;
    QColor to_;
};

} // namespace korvane
