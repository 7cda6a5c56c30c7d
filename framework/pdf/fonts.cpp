#include "framework/pdf/fonts.h"

#include "framework/log/logger.h"

#include <QFontDatabase>
#include <QImage>
#include <QTextLayout>

// Resources of a static library are linked in only when initialised by name.
static void initPdfFontResources() {
    Q_INIT_RESOURCE(pdf_fonts);
}

namespace korvane::pdf {

namespace {

QString registerBundledFaces() {
    initPdfFontResources();
    static const char* const kFaces[] = {
        ":/korvane/pdf/fonts/DejaVuSans.ttf",
        ":/korvane/pdf/fonts/DejaVuSans-Bold.ttf",
        ":/korvane/pdf/fonts/DejaVuSans-Oblique.ttf",
        ":/korvane/pdf/fonts/DejaVuSans-BoldOblique.ttf",
    };
    QString family;
    for (const char* face : kFaces) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            log::logger().w(QStringLiteral("PDF: bundled font face could not be registered"),
                            QString::fromLatin1(face));
            continue;
        }
        if (family.isEmpty())
            family = families.first();
    }
    return family.isEmpty() ? QStringLiteral("DejaVu Sans") : family;
}

double advance(const QFont& font, const QString& text) {
    QTextLayout layout(text, font, layoutDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    return line.naturalTextWidth();
}

// Device pixels added per character for one unit of absolute letter spacing. Qt scales the
// value with the device's resolution, so it is measured rather than assumed.
double letterSpacingUnit() {
    static const double unit = [] {
        QFont font(documentFontFamily());
        font.setPointSizeF(10);
        font.setStyleStrategy(QFont::PreferNoShaping);
        const QString probe = QStringLiteral("MMMMMMMMMM");
        const double plain = advance(font, probe);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 10);
        const double spaced = (advance(font, probe) - plain) / (10.0 * probe.size());
        return spaced > 0 ? spaced : 1.0;
    }();
    return unit;
}

} // namespace

QString documentFontFamily() {
    static const QString family = registerBundledFaces();
    return family;
}

QFont documentFont(const TextStyle& style) {
    QFont font(documentFontFamily());
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing,
                              style.letterSpacing * kLayoutScale / letterSpacingUnit());
    font.setHintingPreference(QFont::PreferNoHinting);
    // Latin text needs no shaping; without it no ligature glyphs reach the file, so the text
    // reads back (and searches) as it was written.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

const QPaintDevice* layoutDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(72 * kLayoutScale / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

} // namespace korvane::pdf
