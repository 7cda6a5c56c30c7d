/*
 * Builds the pieces laid over a coloured background: a fixed-width font, a translucent white
 * backing, a caption pill that combines both, and a disc of initials drawn with the caller's
 * painter.
 */
#include "core/widgets/header_parts.h"

#include "core/theme/palette.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QPainter>

namespace korvane {

QFont monospaceFont(QFont f) {
    f.setFamily(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

void fillTranslucent(QWidget* w) {
    // A plain child widget leaves its background unpainted by default; without this flag the
    // Window colour set below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, palette::whiteAt(56));
    w->setPalette(p);
}

QLabel* headerPill(const QString& text, bool strong, bool mono) {
    auto* l = ui::makeText(ui::Text::Caption, text, {.tone = ui::Tone::OnPrimary, .strong = strong});
    if (mono)
        l->setFont(monospaceFont(l->font()));
    l->setContentsMargins(10, 3, 10, 3);
    fillTranslucent(l);
    return l;
}

void paintInitialsDisc(QPainter* p, const QRectF& disc, const QColor& fill, const QFont& font,
                       const QString& initials) {
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawEllipse(disc);
    p->setPen(palette::white);
    p->setFont(font);
    p->drawText(disc, Qt::AlignCenter, initials);
}

} // namespace korvane
