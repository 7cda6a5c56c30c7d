/*
 * Turns a text role and a look into a label's font and colour, using one theme shared by the whole
 * process. `makeText` creates the label and `setTextLook` applies the values computed at that
 * moment. Labels do not follow a later `setTextTheme`, so the theme has to be installed before
 * they are made.
 */
#include "framework/ui/text.h"

#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace korvane::ui {

namespace {

TextTheme& installed() {
    static TextTheme theme;
    return theme;
}

} // namespace

void setTextTheme(const TextTheme& theme) {
    installed() = theme;
}

const TextTheme& textTheme() {
    return installed();
}

QFont textFont(Text role, TextSize size, bool strong) {
    const TextTheme& theme = installed();
    // Roles, sizes and tones index the theme's arrays by their enum value: reordering an enum
    // means reordering its array.
    const int r = int(role);
    QFont font(theme.family);
    // The family when installed, else the system's sans-serif one.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(theme.sizes[r][int(size)]);
    // Strong turns 400 into 500; the cap keeps a role already at 900 from reaching 1000.
    font.setWeight(QFont::Weight(std::min(900, theme.weights[r] + (strong ? 100 : 0))));
    return font;
}

QColor textColor(const TextLook& look) {
    return look.color.isValid() ? look.color : installed().tones[int(look.tone)];
}

void setTextLook(QLabel* label, Text role, const TextLook& look) {
    label->setFont(textFont(role, look.size, look.strong));
    QPalette palette = label->palette();
    const QColor color = textColor(look);
    // Set in all three groups, so the text keeps its colour in an inactive window or when
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* makeText(Text role, const QString& text, const TextLook& look, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    setTextLook(label, role, look);
    return label;
}

QLabel* makeText(Text role, const QString& text, const TextLook& look, QAnyStringView objectName,
                 QWidget* parent) {
    QLabel* label = makeText(role, text, look, parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace korvane::ui
