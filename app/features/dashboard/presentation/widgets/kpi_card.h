#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace korvane {

// A key-figure tile: a diagonal gradient of the accent colour, the icon on a translucent
// square, the value (one line, scaled down to fit) and the label (one line, elided). With a
// tap action the whole tile is pressable; without one it is inert.
class KpiCard : public QWidget {
    Q_OBJECT
public:
    KpiCard(QString label, QString icone, QColor accent, QWidget* parent = nullptr);

    QString label() const { return label_; }
    QString valeur() const { return valeur_; }
    void setValeur(const QString& valeur);
    QColor accent() const { return accent_; }
    void setOnTap(std::function<void()> action);
    bool isTappable() const;

    // The value's font size once fitted to the width (24 at most).
    qreal tailleValeur() const;
    // The second colour of the gradient: the accent, lighter and slightly greyer.
    static QColor teinteClaire(const QColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    QString valeur_;
    QString icone_;
    QColor accent_;
};

} // namespace korvane
