#pragma once

#include <QAnyStringView>
#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace korvane::ui {

// The text roles of every page. A page says which role a text plays; the installed TextTheme
// says how it looks (font and colour). Labels are plain text: what comes from the web service,
// the store or the user is shown as its characters, never read as markup.
enum class Text { Title, Section, Body, Caption, Figure };

// The colour of a text, by what it stands on and how much it matters.
enum class Tone {
    Normal,         // main text on a surface
    Muted,          // secondary lines, labels of figures
    OnPrimary,      // on the primary colour (bars, profile bands)
    OnPrimaryMuted, // secondary lines on the primary colour
    Error,
};

enum class TextSize { Small, Regular, Large };

struct TextLook {
    Tone tone = Tone::Normal;
    TextSize size = TextSize::Regular;
    // One weight step heavier than the role's own.
    bool strong = false;
    // A named colour of the palette or of a feature; when valid it replaces the tone's.
    QColor color = {};
};

// Sizes in logical pixels per role (Small, Regular, Large), the roles' weights and the tones'
// colours. The application's theme installs its own at start-up.
struct TextTheme {
    QString family = QStringLiteral("Roboto");
    int sizes[5][3] = {{18, 22, 24}, {15, 17, 20}, {12, 14, 16}, {11, 13, 14}, {16, 20, 24}};
    int weights[5] = {700, 600, 400, 400, 700};
    QColor tones[5] = {QColor(0x11, 0x18, 0x27), QColor(0x4B, 0x55, 0x63), QColor(Qt::white),
                       QColor(255, 255, 255, 217), QColor(0xDC, 0x26, 0x26)};
};

void setTextTheme(const TextTheme& theme);
const TextTheme& textTheme();

QFont textFont(Text role, TextSize size = TextSize::Regular, bool strong = false);
QColor textColor(const TextLook& look);

// A plain-text label in `role`'s font and colour. Call setTextFormat(Qt::RichText) only for
// text the application composes itself from escaped pieces.
QLabel* makeText(Text role, const QString& text = {}, const TextLook& look = {}, QWidget* parent = nullptr);
// The same with an object name, by which pages and tests find the label.
QLabel* makeText(Text role, const QString& text, const TextLook& look, QAnyStringView objectName,
                 QWidget* parent = nullptr);
// Gives an existing label the role's look (a row turning red, a label made elsewhere).
void setTextLook(QLabel* label, Text role, const TextLook& look = {});

} // namespace korvane::ui
