#pragma once

// The application's looks for one test, installed as the shell installs them, and the plain
// application put back afterwards so that later tests of the program are not restyled.

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

namespace korvane::test {

class ScopedAppTheme {
public:
    ScopedAppTheme()
        : style_(QApplication::style()->name())
        , palette_(QApplication::palette())
        , font_(QApplication::font()) {
        AppTheme::light().applyTo(*qApp);
    }
    ~ScopedAppTheme() {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    ScopedAppTheme(const ScopedAppTheme&) = delete;
    ScopedAppTheme& operator=(const ScopedAppTheme&) = delete;

private:
    QString style_;
    QPalette palette_;
    QFont font_;
};

} // namespace korvane::test
