#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

namespace korvane::filter_bar {

// The parts the list filter bars (students, classes) share: a search field over a row of chips.

// A frameless dropdown that fits its items, named `name`.
QComboBox* dropdown(const QString& name);
// The search icon at the start, `placeholder`, and the field's own clear icon.
void setUpSearch(QLineEdit* field, const QString& placeholder);
// The red "Effacer" text button that resets every criterion.
void setUpClear(QPushButton* button);
// A chip's pill in `rect`, green when its criterion is set; returns the pill.
QRectF paintChip(QPainter& p, const QRect& rect, bool set);
// The bar's white rounded card.
void paintBar(QPainter& p, const QRect& rect);
// The icon colour of a chip.
QColor chipIconColour(bool set);
// The search field, the chips under it, left-aligned.
void layOut(QWidget* bar, QWidget* search, std::initializer_list<QWidget*> chips);

// A pill around one criterion's dropdown; its border and fill tell whether the criterion is set.
class ChipBox : public QWidget {
    Q_OBJECT
public:
    ChipBox(const QString& icon, QComboBox* dropdown, QWidget* parent = nullptr);
    void setSet(bool set);
    bool isSet() const { return set_; }
    QComboBox* dropdown() const { return dropdown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QLabel* iconLabel_;
    QComboBox* dropdown_;
    bool set_ = false;
};

} // namespace korvane::filter_bar
