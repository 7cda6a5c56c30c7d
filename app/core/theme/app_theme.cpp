/*
 * Turns one set of colours and one table of text styles into what Qt Widgets needs to draw the
 * application: a palette, a default font, an application style sheet, and the text theme of the ui
 * layer. build() picks the colours for light or dark, and the other methods derive their tints
 * from them without changing them. The style sheet comes from a template whose placeholders are
 * replaced by colours, followed by one label rule per text role. applyTo() installs the results in
 * an order that matters: the style first, then the palette and font, then the sheet.
 */
#include "core/theme/app_theme.h"

#include "framework/ui/resources.h"
#include "framework/ui/wheel_guard.h"

#include <QApplication>
#include <QMap>
#include <QStyleFactory>

namespace korvane {

namespace {

// Takes the colour by value, so the caller's own stays as it was. The opacity replaces the alpha
// the colour had rather than multiplying it, and must lie between 0 and 1.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// `over` laid at `opacity` on an opaque `base`, as an opaque colour.
QColor blend(const QColor& base, const QColor& over, double opacity) {
    // Moves each channel from a towards b by the opacity. The 0.5 makes the cast round to the
    // nearest whole number, as the sum is never negative for an opacity between 0 and 1. A green
    // of 107 under white at 0.08 gives 107 + 148 * 0.08 + 0.5 = 119.34, so 119. The alpha of both
    // colours is ignored.
    const auto mix = [&](int a, int b) { return int(a + (b - a) * opacity + 0.5); };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

// Writes a colour the way a Qt style sheet reads it, for styleSheet() to put in place of a
// placeholder.
QString css(const QColor& color) {
    // name() gives #rrggbb and drops the alpha, so only an opaque colour may take this way: an
    // overlay at 8 % would otherwise cover what it should tint.
    if (color.alpha() == 255)
        return color.name();
    // The alpha goes out on the same 0 to 255 scale as the channels. The primary colour at 0.08
    // has an alpha of 20 and becomes "rgba(0, 107, 60, 20)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The roles styleSheet() writes a label rule for. The compiler does not tie this list to the
// enumeration: a new role must be added here as well as in textStyle() and textRoleName(), or
// labels that carry its name get no size or weight from the sheet.
constexpr TextRole allRoles[] = {
    TextRole::DisplayLarge, TextRole::DisplayMedium, TextRole::HeadlineLarge, TextRole::HeadlineMedium,
    TextRole::TitleLarge,   TextRole::TitleMedium,   TextRole::TitleSmall,    TextRole::BodyLarge,
    TextRole::BodyMedium,   TextRole::BodySmall,     TextRole::LabelLarge,    TextRole::LabelMedium,
    TextRole::LabelSmall,
};

// Placeholders "@{name}" stand for colours; braces alone belong to the style sheet.
const char* const styleTemplate = R"css(
QPushButton {
    background-color: @{primary};
    color: @{onPrimary};
    border: none;
    border-radius: 8px;
    min-height: 48px;
    padding: 0px 24px;
    font-size: 14px;
    font-weight: 500;
}
QPushButton:hover { background-color: @{primaryHover}; }
QPushButton:pressed { background-color: @{primaryPressed}; }
QPushButton:disabled { background-color: @{disabledFill}; color: @{disabledText}; }
QPushButton[variant="outlined"] {
    background-color: transparent;
    color: @{primary};
    border: 1.5px solid @{primary};
    min-height: 45px;
}
QPushButton[variant="outlined"]:hover, QPushButton[variant="text"]:hover { background-color: @{primaryOverlayHover}; }
QPushButton[variant="outlined"]:pressed, QPushButton[variant="text"]:pressed { background-color: @{primaryOverlayPressed}; }
QPushButton[variant="outlined"]:disabled { border-color: @{disabledFill}; color: @{disabledText}; background-color: transparent; }
/* Filter chips (ui::Chip): outlined when off; on, filled, with the chip's check mark. */
QPushButton[variant="chip"] {
    background-color: @{surface};
    color: @{onSurfaceVariant};
    border: 1px solid @{chipOutline};
    border-radius: 16px;
    min-height: 32px;
    max-height: 32px;
    padding: 0px 12px;
    font-size: 13px;
    font-weight: 500;
}
QPushButton[variant="chip"]:hover { background-color: @{primaryOverlayHover}; }
QPushButton[variant="chip"]:pressed { background-color: @{primaryOverlayPressed}; }
QPushButton[variant="chip"]:checked {
    background-color: @{primary};
    color: @{onPrimary};
    border-color: @{primary};
    padding: 0px 12px 0px 8px;
}
QPushButton[variant="chip"]:checked:hover { background-color: @{primaryHover}; }
QPushButton[variant="chip"]:disabled { background-color: transparent; color: @{disabledText}; border-color: @{disabledFill}; }
QPushButton[variant="chip"]:checked:disabled { background-color: @{disabledFill}; }
QPushButton[variant="text"], QDialogButtonBox QPushButton {
    background-color: transparent;
    color: @{primary};
    border: none;
    min-height: 40px;
    padding: 0px 12px;
}
QPushButton[variant="text"]:disabled, QDialogButtonBox QPushButton:disabled { background-color: transparent; color: @{disabledText}; }
QPushButton[variant="link"] {
    background-color: transparent;
    color: @{primary};
    border: none;
    min-height: 40px;
    padding: 0px 2px;
}
QPushButton[variant="link"]:hover { background-color: @{primaryOverlayHover}; }
QPushButton[variant="link"]:disabled { background-color: transparent; color: @{disabledText}; }
QPushButton[variant="danger"] { background-color: @{error}; color: @{onError}; }
QPushButton[variant="danger"]:hover { background-color: @{errorHover}; }
QPushButton[variant="warning"] { background-color: @{warning}; color: @{onError}; }
QPushButton[variant="warning"]:hover { background-color: @{warningHover}; }
QPushButton[variant="warning"]:disabled { background-color: @{disabledFill}; color: @{disabledText}; }
QPushButton[variant="prominent"] { min-height: 50px; max-height: 50px; font-size: 15px; font-weight: 600; }
QPushButton[variant="prominent"]:disabled { background-color: @{primaryMuted}; color: @{onPrimary}; }
QDialogButtonBox QPushButton:hover { background-color: @{primaryOverlayHover}; }
QPushButton[variant="textWarning"] {
    background-color: transparent;
    color: @{warning};
    border: none;
    min-height: 40px;
    padding: 0px 12px;
}
QPushButton[variant="textWarning"]:hover { background-color: @{warningOverlay}; }
QPushButton[variant="textWarning"]:disabled { background-color: transparent; color: @{disabledText}; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QDateTimeEdit, QComboBox {
    background-color: @{inputFill};
    color: @{onSurface};
    border: 1px solid @{outline};
    border-radius: 8px;
    padding: 11px 12px;
    selection-background-color: @{primary};
    selection-color: @{onPrimary};
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QDateTimeEdit:focus, QComboBox:focus {
    border: 2px solid @{primary};
    padding: 10px 11px;
}
QLineEdit:disabled { color: @{onSurfaceVariant}; background-color: @{surfaceContainerHighest}; }
QComboBox::drop-down, QDateEdit::drop-down, QDateTimeEdit::drop-down { border: none; width: 32px; }
QComboBox::down-arrow, QDateEdit::down-arrow, QDateTimeEdit::down-arrow {
    image: url(:/korvane/ui/chevron_down.svg);
    width: 12px;
    height: 8px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { border: none; width: 24px; }
QAbstractSpinBox::up-arrow { image: url(:/korvane/ui/chevron_up.svg); width: 10px; height: 7px; }
QAbstractSpinBox::down-arrow { image: url(:/korvane/ui/chevron_down.svg); width: 10px; height: 7px; }
/* A plain list below the field: the menu-like popup measures its rows without the padding above and
   opened too short, with scroll arrows over two items. */
QComboBox { combobox-popup: 0; }
/* The field inside an editable drop-down (the print preview's zoom) is part of the box: without the
   padding and border of a field of its own, or its text is cut to a few pixels. */
QComboBox QLineEdit, QComboBox QLineEdit:focus { padding: 0px; border: none; background: transparent; }
QComboBox QAbstractItemView {
    background-color: @{surface};
    color: @{onSurface};
    border: 1px solid @{outline};
    selection-background-color: @{primaryOverlayPressed};
    selection-color: @{onSurface};
}
QComboBox QAbstractItemView::item { padding: 6px 12px; min-height: 24px; }
QLineEdit[error="true"], QPlainTextEdit[error="true"], QTextEdit[error="true"], QComboBox[error="true"] {
    border: 1.5px solid @{error};
}
QLabel#fieldError { color: @{error}; font-size: 12px; padding-left: 12px; }

QFrame#appBar { background-color: @{primary}; border: none; }
/* The bar's own labels; not those of a menu that opens from a button of the bar. */
QFrame#appBar > QLabel { color: @{onPrimary}; background: transparent; }
QLabel#appBarTitle { font-size: 18px; font-weight: 600; }
QFrame#appBar QToolButton, QFrame#appBar QPushButton {
    color: @{onPrimary};
    background-color: transparent;
    border: none;
    border-radius: 20px;
    min-height: 40px;
    min-width: 40px;
    padding: 0px 8px;
}
QFrame#appBar QToolButton:hover, QFrame#appBar QPushButton:hover { background-color: @{onPrimaryOverlayHover}; }
QFrame#appBar QToolButton::menu-indicator { image: none; width: 0px; }
/* The calendars' month bar is the primary colour: its arrows and its month and year stay light on it
   when pointed at, where the style drew a white button over the light arrow. */
QCalendarWidget QToolButton {
    color: @{onPrimary};
    background-color: transparent;
    border: none;
    border-radius: 4px;
    padding: 2px 6px;
}
QCalendarWidget QToolButton:hover { background-color: @{onPrimaryOverlayHover}; }
QCalendarWidget QToolButton:pressed { background-color: @{onPrimaryOverlayField}; }
QFrame#appBar QComboBox, QFrame#appBar QComboBox:focus {
    background-color: @{onPrimaryOverlayField};
    color: @{onPrimary};
    border: 1px solid @{onPrimaryOutline};
    border-radius: 8px;
    padding: 4px 8px 4px 12px;
    min-height: 26px;
    font-size: 14px;
    font-weight: 600;
    /* A plain list, drawn with the list's own colours below rather than with the selector's. */
    combobox-popup: 0;
}
QFrame#appBar QComboBox::drop-down { border: none; width: 26px; }
QFrame#appBar QComboBox::down-arrow { image: url(:/assets/icons/expand_more_blanc.svg); width: 16px; height: 16px; }
QFrame#appBar QComboBox QAbstractItemView {
    background-color: @{surface};
    color: @{onSurface};
    border: 1px solid @{outline};
    selection-background-color: @{primaryOverlayPressed};
    selection-color: @{onSurface};
}
QFrame#appBar QComboBox QAbstractItemView::item { padding: 6px 12px; min-height: 24px; }

/* Tabs under an app bar: the band runs the page's whole width, the pages below keep the page colour. */
QTabWidget { background-color: @{primary}; }
QTabWidget::pane { border: none; background-color: @{surfaceContainerHighest}; }
QTabBar { background-color: @{primary}; }
QTabBar::tab {
    background-color: @{primary};
    color: @{tabUnselected};
    border: none;
    border-bottom: 2px solid transparent;
    padding: 12px 16px;
    font-size: 14px;
    font-weight: 500;
}
QTabBar::tab:selected { color: @{onPrimary}; border-bottom: 2px solid @{onPrimary}; }

QFrame#card { background-color: @{surface}; border: none; border-radius: 12px; }

QFrame[frameShape="4"] { background-color: @{outline}; border: none; min-height: 1px; max-height: 1px; }
QFrame[frameShape="5"] { background-color: @{outline}; border: none; min-width: 1px; max-width: 1px; }

QLabel[chip="true"] {
    background-color: @{surfaceContainerHighest};
    border-radius: 16px;
    padding: 6px 12px;
    font-size: 12px;
    font-weight: 500;
}

QToolTip { background-color: @{onSurface}; color: @{surface}; border: none; padding: 4px 8px; }

/* Scroll bars: a grey handle on a groove of the page's colour. The style's own drew the handle in
   the white of the cards and the groove in grey, so the groove read as the handle. */
QScrollBar:vertical { background: @{surfaceContainerHighest}; width: 12px; margin: 0px; border: none; }
QScrollBar:horizontal { background: @{surfaceContainerHighest}; height: 12px; margin: 0px; border: none; }
QScrollBar::handle { background: @{scrollHandle}; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; margin: 2px 3px; }
QScrollBar::handle:horizontal { min-width: 32px; margin: 3px 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @{scrollHandleHover}; }
QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)css";

} // namespace

// Both factories go through build(), so the two themes differ only where build() asks for the
// brightness.
AppTheme AppTheme::light() {
    return build(Brightness::Light);
}

AppTheme AppTheme::dark() {
    return build(Brightness::Dark);
}

// Fills the colour scheme in two parts: the accent colours with the text laid on them, the same in
// both themes, then the grounds, texts and outlines, which depend on the brightness. palette(),
// styleSheet() and textTheme() all read the result, so a primary colour changed here reaches the
// buttons, the selection and the tinted states together.
AppTheme AppTheme::build(Brightness brightness) {
    const bool light = brightness == Brightness::Light;
    AppColorScheme c;
    c.primary = QColor(0x00, 0x6B, 0x3C);
    // White in both themes. styleSheet() relies on it: the field and outline of the app bar's
    // selector are written there as translucent white, not derived from this colour, and must be
    // changed along with it.
    c.onPrimary = QColor(Qt::white);
    c.secondary = QColor(0xE5, 0xB8, 0x2E);
    c.onSecondary = QColor(0x11, 0x18, 0x27);
    c.error = QColor(0xDC, 0x26, 0x26);
    c.onError = QColor(Qt::white);
    c.primaryContainer = QColor(0x2E, 0x8B, 0x57);
    c.onPrimaryContainer = QColor(Qt::white);
    c.secondaryContainer = QColor(0xF5, 0xD4, 0x64);
    c.onSecondaryContainer = QColor(0x11, 0x18, 0x27);
    c.tertiary = QColor(0x03, 0x69, 0xA1);
    c.onTertiary = QColor(Qt::white);
    // Black at 8 %, kept translucent so that it darkens what lies under it instead of hiding it.
    c.shadow = withAlpha(QColor(Qt::black), 0.08);

    // The ground of cards, lists and menus. In both themes it is lighter than
    // surfaceContainerHighest, which palette() uses for the page, so a card stands out without a
    // border: white on #F7F8FA in light, #1E293B on #0F172A in dark.
    c.surface = light ? QColor(Qt::white) : QColor(0x1E, 0x29, 0x3B);
    c.onSurface = light ? QColor(0x11, 0x18, 0x27) : QColor(0xF1, 0xF5, 0xF9);
    c.surfaceContainerHighest = light ? QColor(0xF7, 0xF8, 0xFA) : QColor(0x0F, 0x17, 0x2A);
    // The quieter text colour, for muted text and placeholders. It also feeds the scroll handles
    // and chip outlines, which blend or fade it, so a change here moves those too.
    c.onSurfaceVariant = light ? QColor(0x4B, 0x55, 0x63) : QColor(0x94, 0xA3, 0xB8);
    c.outline = light ? QColor(0xE5, 0xE7, 0xEB) : QColor(0x33, 0x41, 0x55);
    // The same values as surface in both themes: on a card, a field is told apart by its outline,
    // not by its fill.
    c.inputFill = light ? QColor(Qt::white) : QColor(0x1E, 0x29, 0x3B);
    return AppTheme(brightness, c);
}

// The single table of text sizes and weights. The first number is the size in pixels and the
// second the weight, and both font() and styleSheet() read them here, so a label styled by its
// role and a widget given the role's font agree.
AppTextStyle AppTheme::textStyle(TextRole role) {
    switch (role) {
    case TextRole::DisplayLarge:
        return {32, 700, 1.25, 0};
    case TextRole::DisplayMedium:
        return {28, 700, 1.28, 0};
    case TextRole::HeadlineLarge:
        return {24, 700, 1.33, 0};
    case TextRole::HeadlineMedium:
        return {20, 600, 1.4, 0};
    case TextRole::TitleLarge:
        return {18, 600, 1.44, 0};
    case TextRole::TitleMedium:
        return {16, 600, 1.5, 0};
    case TextRole::TitleSmall:
        return {14, 600, 1.43, 0};
    case TextRole::BodyLarge:
        return {16, 400, 1.5, 0};
    case TextRole::BodyMedium:
        return {14, 400, 1.43, 0};
    case TextRole::BodySmall:
        return {12, 400, 1.5, 0};
    case TextRole::LabelLarge:
        return {14, 500, 1.43, 0};
    case TextRole::LabelMedium:
        return {12, 500, 1.33, 0};
    case TextRole::LabelSmall:
        return {11, 500, 1.45, 0.5};
    }
    // Reached only by a value outside the enumerators, which then reads as BodyMedium. The switch
    // has no default, so a compiler that checks switches can point out a role left without a case.
    return {14, 400, 1.43, 0};
}

// These strings are a contract with the widgets: styleSheet() writes them into selectors such as
// QLabel[textRole="bodySmall"], and a label matches only when its textRole property holds the same
// text, case included. Qt does not apply such a rule again by itself when the property changes on
// a label already polished; its style must be unpolished and polished.
QString AppTheme::textRoleName(TextRole role) {
    switch (role) {
    case TextRole::DisplayLarge:
        return QStringLiteral("displayLarge");
    case TextRole::DisplayMedium:
        return QStringLiteral("displayMedium");
    case TextRole::HeadlineLarge:
        return QStringLiteral("headlineLarge");
    case TextRole::HeadlineMedium:
        return QStringLiteral("headlineMedium");
    case TextRole::TitleLarge:
        return QStringLiteral("titleLarge");
    case TextRole::TitleMedium:
        return QStringLiteral("titleMedium");
    case TextRole::TitleSmall:
        return QStringLiteral("titleSmall");
    case TextRole::BodyLarge:
        return QStringLiteral("bodyLarge");
    case TextRole::BodyMedium:
        return QStringLiteral("bodyMedium");
    case TextRole::BodySmall:
        return QStringLiteral("bodySmall");
    case TextRole::LabelLarge:
        return QStringLiteral("labelLarge");
    case TextRole::LabelMedium:
        return QStringLiteral("labelMedium");
    case TextRole::LabelSmall:
        return QStringLiteral("labelSmall");
    }
    return {};
}

// Builds the font of a role from textStyle(), for text that is set through QFont rather than
// through the sheet's textRole rules.
QFont AppTheme::font(TextRole role) const {
    const AppTextStyle style = textStyle(role);
    QFont font(fontFamily());
    // Roboto when installed, else the system's sans-serif family.
    font.setStyleHint(QFont::SansSerif);
    // Pixels, not points, to match the px sizes of the style sheet: a size in points would change
    // with the screen's resolution and drift away from the sheet.
    font.setPixelSize(style.size);
    // The table's weights are on QFont's own scale, so the cast needs no conversion: 400 is
    // Normal, 500 Medium, 600 DemiBold and 700 Bold.
    font.setWeight(QFont::Weight(style.weight));
    // The spacing is in pixels added between letters, as AbsoluteSpacing reads it. A role with 0
    // keeps the font's own setting. The label rules of styleSheet() state no spacing, so it comes
    // only through this font.
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

// Colours what the style draws without a rule of the sheet, from the same scheme, so that plain
// and styled widgets match. The page takes surfaceContainerHighest, while fields, lists and
// buttons take surface.
QPalette AppTheme::palette() const {
    const AppColorScheme& c = colors_;
    QPalette p;
    // Active and inactive get the same colours, so a selection does not change its look when its
    // window loses the focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.surfaceContainerHighest);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.surface);
        p.setColor(group, QPalette::AlternateBase, c.surfaceContainerHighest);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, c.onSurface);
        p.setColor(group, QPalette::BrightText, c.onError);
        // The general selection: light text on the primary colour. The lists of drop-downs do not
        // follow it, since the sheet gives them a faint tint of the primary colour and keeps the
        // normal text colour.
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.primary);
        // Tool tips are inverted, the text colour as ground and the surface as text. The QToolTip
        // rule of the sheet has the same pair; change both together.
        p.setColor(group, QPalette::ToolTipBase, c.onSurface);
        p.setColor(group, QPalette::ToolTipText, c.surface);
        // The roles from here to Shadow serve the edges and frames a style draws. They come from
        // the scheme's surface, outline and muted text, so lines drawn by the style stay close to
        // those of the sheet.
        p.setColor(group, QPalette::Light, c.surface);
        p.setColor(group, QPalette::Midlight, c.outline);
        p.setColor(group, QPalette::Mid, c.outline);
        p.setColor(group, QPalette::Dark, c.onSurfaceVariant);
        p.setColor(group, QPalette::Shadow, c.shadow);
    }
    // The same 0.38 as the disabledText colour of the sheet, so disabled text looks alike whether
    // the palette or a rule colours it.
    const QColor disabledText = withAlpha(c.onSurface, 0.38);
    // The grounds and the selection keep their enabled colours: in this group only the text fades.
    p.setColor(QPalette::Disabled, QPalette::Window, c.surfaceContainerHighest);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surface);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surface);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.primary);
    // Placeholders are included, so the hint of a disabled field fades along with its text.
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// Resolves the template for this theme. The template keeps sizes steady between states, which an
// edit must preserve: a field goes from a 1px border with 11px of padding to 2px with 10px on
// focus, 12px in all both times, and an outlined button has a height of 45 plus two borders of
// 1.5, the 48 of a filled one. A scroll handle is 12 - 3 - 3 = 6px wide, so its radius of 3 rounds
// the ends fully.
QString AppTheme::styleSheet() const {
    const AppColorScheme& c = colors_;
    // Each placeholder of the template and its colour. Hover and pressed states of filled buttons
    // are blended into opaque colours, because their background replaces the button's own;
    // overlays stay translucent, because they lie over whatever the widget stands on. The primary
    // colour, rgb(0, 107, 60), blended with white at 0.08 gives rgb(20, 119, 76). A name used in
    // the template needs an entry here.
    const QMap<QString, QColor> tokens{
        {QStringLiteral("primary"), c.primary},
        {QStringLiteral("onPrimary"), c.onPrimary},
        {QStringLiteral("primaryHover"), blend(c.primary, c.onPrimary, 0.08)},
        {QStringLiteral("primaryPressed"), blend(c.primary, c.onPrimary, 0.10)},
        {QStringLiteral("primaryOverlayHover"), withAlpha(c.primary, 0.08)},
        {QStringLiteral("primaryOverlayPressed"), withAlpha(c.primary, 0.10)},
        {QStringLiteral("onPrimaryOverlayHover"), withAlpha(c.onPrimary, 0.08)},
        {QStringLiteral("onPrimaryOverlayField"), QColor(255, 255, 255, 36)},
        {QStringLiteral("onPrimaryOutline"), QColor(255, 255, 255, 115)},
        {QStringLiteral("primaryMuted"), withAlpha(c.primary, 0.6)},
        {QStringLiteral("errorHover"), blend(c.error, c.onError, 0.08)},
        {QStringLiteral("onError"), c.onError},
        {QStringLiteral("disabledFill"), withAlpha(c.onSurface, 0.12)},
        {QStringLiteral("disabledText"), withAlpha(c.onSurface, 0.38)},
        {QStringLiteral("tabUnselected"), withAlpha(c.onPrimary, 0.65)},
        {QStringLiteral("error"), c.error},
        {QStringLiteral("surface"), c.surface},
        {QStringLiteral("onSurface"), c.onSurface},
        {QStringLiteral("surfaceContainerHighest"), c.surfaceContainerHighest},
        {QStringLiteral("outline"), c.outline},
        {QStringLiteral("chipOutline"), withAlpha(c.onSurfaceVariant, 0.45)},
        {QStringLiteral("inputFill"), c.inputFill},
        {QStringLiteral("onSurfaceVariant"), c.onSurfaceVariant},
        {QStringLiteral("scrollHandle"), blend(c.surface, c.onSurfaceVariant, 0.45)},
        {QStringLiteral("scrollHandleHover"), blend(c.surface, c.onSurfaceVariant, 0.65)},
        // The amber of warnings, as the warning snack bar has it.
        {QStringLiteral("warning"), QColor(0xD9, 0x77, 0x06)},
        {QStringLiteral("warningOverlay"), QColor(0xD9, 0x77, 0x06, 20)},
        {QStringLiteral("warningHover"), blend(QColor(0xD9, 0x77, 0x06), c.onError, 0.08)},
    };
    QString sheet = QString::fromUtf8(styleTemplate);
    // The search text includes the closing brace, so "@{primary}" never matches the start of
    // "@{primaryHover}" and the order of replacement does not matter. A name without an entry
    // would stay in the sheet as it is, which Qt cannot read as a colour.
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        sheet.replace(QStringLiteral("@{") + it.key() + QLatin1Char('}'), css(it.value()));

    // These rules come after the template, so they win over an earlier rule of equal weight: a
    // label with both chip="true" and a textRole takes the size of its role. A rule by object
    // name, such as QLabel#appBarTitle, still wins over them.
    for (const TextRole role : allRoles) {
        const AppTextStyle style = textStyle(role);
        // For TitleMedium this gives QLabel[textRole="titleMedium"] { font-size: 16px;
        // font-weight: 600; }. No colour is set, so the label keeps the one it has from elsewhere.
        sheet += QStringLiteral("QLabel[textRole=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
                     .arg(textRoleName(role))
                     .arg(style.size)
                     .arg(style.weight);
    }
    return sheet;
}

// Hands the ui layer the font family and the text colours of this theme, as it does not read the
// scheme itself.
ui::TextTheme AppTheme::textTheme() const {
    ui::TextTheme theme;
    theme.family = fontFamily();
    const AppColorScheme& c = colors_;
    // The value of each tone is its index in the array, so the array must have room for the
    // highest one, and a tone added to the enumeration needs its colour set here.
    theme.tones[int(ui::Tone::Normal)] = c.onSurface;
    theme.tones[int(ui::Tone::Muted)] = c.onSurfaceVariant;
    theme.tones[int(ui::Tone::OnPrimary)] = c.onPrimary;
    // Slightly see-through, so that secondary text on the primary colour takes on some of it and
    // reads softer than OnPrimary.
    theme.tones[int(ui::Tone::OnPrimaryMuted)] = withAlpha(c.onPrimary, 0.85);
    theme.tones[int(ui::Tone::Error)] = c.error;
    return theme;
}

// Installs the theme for the whole application. QApplication takes ownership of the style it is
// given; if Fusion cannot be created, the current style stays and the rest is still applied.
void AppTheme::applyTo(QApplication& app) const {
    // Comes before the sheet, whose arrows name images under :/korvane/ui/.
    ui::initResources();
    ui::setTextTheme(textTheme());
    // Fusion draws from the palette on every platform, so the system's dark mode has no say.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Must follow the change of style: switching styles can set the palette back to the default
    // colours, which would undo this one.
    QApplication::setPalette(palette());
    // The base font, 14px at weight 400, for widgets whose rules state no size or weight of their
    // own.
    QApplication::setFont(font(TextRole::BodyMedium));
    // Set last of the looks, so widgets are restyled over the final style, palette and font. It
    // replaces any sheet the application had, rather than adding to it.
    app.setStyleSheet(styleSheet());
    // The wheel scrolls pages; it changes only the field being worked in.
    ui::installWheelGuard(app);
}

} // namespace korvane
