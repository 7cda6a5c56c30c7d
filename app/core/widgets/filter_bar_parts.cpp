/*
 * Provides the building blocks of a filter bar: functions that configure or paint its widgets, and
 * a chip that wraps a dropdown. The set or unset look comes from `paintChip` and `chipIconColour`,
 * which `ChipBox` combines, so a widget that paints its own chip through them matches it.
 */
#include "core/widgets/filter_bar_parts.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::filter_bar {

namespace {

const QColor chipSetFill(0xE6, 0xF2, 0xEC);
const QColor chipFill(0xF1, 0xF4, 0xF8);
const QColor chipBorder(0xE5, 0xE7, 0xEB);
const QColor grey(0x4B, 0x55, 0x63);

} // namespace

QComboBox* dropdown(const QString& name) {
    // Created without a parent: the caller owns it until a layout or a `ChipBox` adopts it.
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFrame(false);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

void setUpSearch(QLineEdit* field, const QString& placeholder) {
    field->setPlaceholderText(placeholder);
    field->addAction(icone(QStringLiteral("search"), grey, 18), QLineEdit::LeadingPosition);
    // The field's own clear icon shows while it holds any character, spaces included.
    field->setClearButtonEnabled(true);
}

void setUpClear(QPushButton* button) {
    button->setObjectName(QStringLiteral("effacer"));
    button->setProperty("variant", QStringLiteral("danger"));
    button->setFlat(true);
    button->setIcon(icone(QStringLiteral("filter_off"), palette::red, 18));
}

QRectF paintChip(QPainter& p, const QRect& rect, bool set) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = set ? 1.2 : 1.0;
    // The pen is centred on the path, so insetting by half its width keeps the border inside
    // `rect`. A set chip of 100 by 30 gives a pill of 98.8 by 28.8, and a radius of half the
    // height makes its ends round.
    const QRectF r = QRectF(rect).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(set ? palette::green : chipBorder, width));
    p.setBrush(set ? chipSetFill : chipFill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    return r;
}

// Like `paintChip`, this leaves its pen, brush and antialiasing on the painter, so set your own
// before drawing more.
void paintBar(QPainter& p, const QRect& rect) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chipBorder, 1));
    p.setBrush(palette::white);
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QColor chipIconColour(bool set) {
    return set ? palette::green : grey;
}

void layOut(QWidget* bar, QWidget* search, std::initializer_list<QWidget*> chips) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* chip : chips)
        row->addWidget(chip);
    // The stretch takes the spare width, which keeps the chips at the left.
    row->addStretch(1);

    // The layouts make the search field and chips children of `bar`, which must not have a layout
    // yet.
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(search);
    column->addLayout(row);
}

ChipBox::ChipBox(const QString& icon, QComboBox* box, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
    , iconLabel_(new QLabel)
    , dropdown_(box) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 8, 2);
    row->setSpacing(4);
    row->addWidget(iconLabel_);
    row->addWidget(dropdown_);
    // Also gives the label its first pixmap, which it lacks until then.
    setSet(false);
}

void ChipBox::setSet(bool set) {
    set_ = set;
    iconLabel_->setPixmap(pixmapIcone(icon_, chipIconColour(set), 16));
    // The label redraws itself when its pixmap changes, but the pill is painted by this widget and
    // needs its own repaint.
    update();
}

void ChipBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintChip(p, rect(), set_);
}

} // namespace korvane::filter_bar
