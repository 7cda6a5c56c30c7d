/*
 * Lays out a centred column on the primary colour: logo, title, tagline, spinner and waiting
 * message. The constructor does all the work; the one later change is a timer that reveals a
 * hidden line when the wait lasts. The delay lives in one variable for the whole process, which
 * ScopedSlowDelay replaces for its own lifetime. Each page reads it once, when built, so changing
 * it does not affect pages that already exist.
 */
#include "features/splash/presentation/pages/splash_page.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/brand_title.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace korvane {

namespace {

QLabel* whiteLine(const QString& text, int alpha, ui::TextSize size, QWidget* parent) {
    auto* label =
        ui::makeText(ui::Text::Body, text, {.size = size, .color = palette::whiteAt(alpha)}, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

std::chrono::milliseconds delaiLent = ui::Spinner::slowNoteDelay;

} // namespace

std::chrono::milliseconds SplashPage::slowDelay() {
    return delaiLent;
}

// Installs the new delay and keeps the old one in one step. Nested scopes must end in reverse
// order, each restoring the value that it found.
SplashPage::ScopedSlowDelay::ScopedSlowDelay(std::chrono::milliseconds delay)
    : previous_(std::exchange(delaiLent, delay)) {}

SplashPage::ScopedSlowDelay::~ScopedSlowDelay() {
    delaiLent = previous_;
}

SplashPage::SplashPage(state::ProviderScope&, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("splashPage"));
    const AppColorScheme colors = AppTheme::light().colors();
    // A child widget does not fill its background by default, so the Window colour set below would
    // not be painted without this.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors.primary);
    setPalette(pal);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setFixedSize(120, 120);
    logo->setAlignment(Qt::AlignCenter);
    // Read as the PNG it is: probing the format would load every image plug-in (and their
    // libraries) before the first frame.
    QImageReader reader(kLogoPath, "png");
    reader.setAutoDetectImageFormat(false);
    const QPixmap image = QPixmap::fromImage(reader.read());
    // If the image cannot be read the label stays empty but keeps its fixed 120 by 120, so the
    // column does not shift.
    if (!image.isNull()) {
        // Scaled in device pixels for a sharp image: at a ratio of 2 the box is 240 by 240, and
        // setting the ratio on the result brings it back to 120 by 120 on screen. Without that
        // second step the label would show only part of it.
        QPixmap scaled = image.scaled(QSize(120, 120) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(devicePixelRatioF());
        logo->setPixmap(scaled);
    }

    auto* title = new BrandTitle(colors.onPrimary, colors.secondary, 40, this);
    auto* tagline = whiteLine(QStringLiteral("Système Éducatif Intégré"), 217, ui::TextSize::Large, this);
    tagline->setObjectName(QStringLiteral("splashTagline"));

    auto* spinner = new ui::Spinner(32, 3, this);
    spinner->setObjectName(QStringLiteral("splashSpinner"));
    // The splash's own wait says what it waits for.
    spinner->setSlowNote(false);
    spinner->setColor(colors.onPrimary);

    auto* message =
        whiteLine(QStringLiteral("Vérification de la session\u2026"), 191, ui::TextSize::Regular, this);
    message->setObjectName(QStringLiteral("splashMessage"));

    // A check that lasts waits for the service (a restore asks it before the cached account
    // serves): the page says so, as every page's wait does.
    auto* lent = whiteLine(ui::Spinner::slowText(), 191, ui::TextSize::Regular, this);
    lent->setObjectName(QStringLiteral("splashLent"));
    // Hidden explicitly, so showing the page does not show it too.
    lent->hide();
    // The label is the timer's context: if the page is destroyed first, the callback is dropped
    // with it.
    QTimer::singleShot(slowDelay(), lent, [lent] { lent->show(); });

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    // Equal stretches above and below centre the column. The hidden line takes no height, so the
    // block moves up slightly when it appears.
    column->addStretch(1);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(lent, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace korvane
