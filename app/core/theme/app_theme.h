#pragma once

#include "framework/ui/text.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace korvane {

// Colours by role. The first block does not depend on the brightness.
struct AppColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor shadow;

    QColor surface;                 // cards, dialogs
    QColor onSurface;               // text
    QColor surfaceContainerHighest; // page background, chips
    QColor onSurfaceVariant;        // secondary text, field labels
    QColor outline;                 // borders, dividers
    QColor inputFill;
};

enum class TextRole {
    DisplayLarge,
    DisplayMedium,
    HeadlineLarge,
    HeadlineMedium,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
};

struct AppTextStyle {
    int size;             // logical pixels
    int weight;           // 100..900
    double height;        // line height as a multiple of the size
    double letterSpacing; // logical pixels
};

// The look of every screen: a palette, fonts and a style sheet built from one recipe for either
// brightness. The application always shows the light theme.
//
// Pages state text roles (ui::makeText) and named colours (core/theme/palette.h); the looks stay here.
// Style sheet hooks: QPushButton[variant="outlined"], QPushButton[variant="text"],
// QPushButton[variant="link"] (text without side padding), QPushButton[variant="danger"] (red),
// QPushButton[variant="prominent"] (the one large action of a form), a QComboBox inside the app bar,
// QLabel[textRole="titleLarge"] (any TextRole name in lower camel case), QLabel[chip="true"],
// QLineEdit[error="true"], and the object names appBar, appBarTitle, card, fieldError.
class AppTheme {
public:
    enum class Brightness { Light, Dark };

    static AppTheme light();
    static AppTheme dark();
    static AppTheme build(Brightness brightness);

    static QString fontFamily() { return QStringLiteral("Roboto"); }
    static AppTextStyle textStyle(TextRole role);
    static QString textRoleName(TextRole role);

    Brightness brightness() const { return brightness_; }
    const AppColorScheme& colors() const { return colors_; }
    QFont font(TextRole role = TextRole::BodyMedium) const;
    QPalette palette() const;
    QString styleSheet() const;
    // The looks of the text roles (ui::makeText): the theme's fonts and its colours per tone.
    ui::TextTheme textTheme() const;

    // Sets the style, palette, font, text roles and style sheet of the whole application.
    void applyTo(QApplication& app) const;

private:
    AppTheme(Brightness brightness, AppColorScheme colors)
        : brightness_(brightness)
        , colors_(colors) {}

    Brightness brightness_;
    AppColorScheme colors_;
};

} // namespace korvane
