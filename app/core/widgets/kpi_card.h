#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace korvane {

// A key figure on a diagonal gradient of its accent colour, in white. As a Tile (the dashboard's)
// the icon sits on a translucent square top left, the value (one line, scaled down to fit) above
// the label (one line, elided) at the bottom. Compact (a row of the day's figures) stacks the icon,
// the label and the value from the top, each on one line cut with an ellipsis, at a fixed height.
// With a tap action the whole card is pressable; without one it is inert.
class KpiCard : public QWidget {
    Q_OBJECT
public:
    enum class Shape { Tile, Compact };

    KpiCard(QString label, QString icone, QColor accent, Shape shape = Shape::Tile,
            QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString valeur() const { return valeur_; }
    void setValeur(const QString& valeur);
    QColor accent() const { return accent_; }
    Shape shape() const { return shape_; }
    void setOnTap(std::function<void()> action);
    bool isTappable() const;

    // The value's font size once fitted to the width (24 at most).
    qreal tailleValeur() const;
    // The second colour of the gradient: the accent, lighter and slightly greyer.
    static QColor teinteClaire(const QColor& accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTile(QPainter& p);
    void paintCompact(QPainter& p);

    QString label_;
    QString valeur_;
    QString icone_;
    QColor accent_;
    Shape shape_;
};

} // namespace korvane
