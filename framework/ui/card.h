#pragma once

#include <QColor>
#include <QFrame>

namespace korvane::ui {

// A raised surface with rounded corners. The style sheet gives its colour and radius through the
// object name "card"; the card adds the shadow and an optional accent band along its top edge,
// drawn inside the rounded shape.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setAccent(const QColor& color, int thickness);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent_;
    int accentThickness_ = 0;
    int radius_ = 12;
};

} // namespace korvane::ui
