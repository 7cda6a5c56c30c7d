// Draws KORVANE's two marks: an open book under a mortarboard.
//   logo_icone.png   the icon: the mark in white and gold on a brand-green rounded square
//   logo_symbole.png the splash symbol: the mark alone, white with a gold tassel, on transparency
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor kGreen(0x00, 0x6B, 0x3C);
const QColor kGreenLight(0x00, 0x7D, 0x47);
const QColor kGreenDark(0x00, 0x58, 0x31);
const QColor kGold(0xD4, 0xA0, 0x17);
constexpr int kSide = 256;

// The two pages of an open book, spine on x = 128, on a 256 grid.
QPainterPath book() {
    QPainterPath left;
    left.moveTo(123, 146);
    left.quadTo(92, 122, 44, 128);
    left.lineTo(44, 196);
    left.quadTo(92, 190, 123, 212);
    left.closeSubpath();

    QPainterPath right;
    right.moveTo(133, 146);
    right.quadTo(164, 122, 212, 128);
    right.lineTo(212, 196);
    right.quadTo(164, 190, 133, 212);
    right.closeSubpath();
    return left.united(right);
}

// The mortarboard above the book: the board and the cap under it.
QPainterPath mortarboard() {
    QPainterPath board;
    board.moveTo(128, 34);
    board.lineTo(202, 66);
    board.lineTo(128, 98);
    board.lineTo(54, 66);
    board.closeSubpath();

    QPainterPath cap;
    cap.moveTo(88, 88);
    cap.lineTo(128, 106);
    cap.lineTo(168, 88);
    cap.lineTo(168, 108);
    cap.quadTo(128, 128, 88, 108);
    cap.closeSubpath();
    return board.united(cap);
}

QPainterPath tassel() {
    QPainterPath path;
    path.addRect(QRectF(193, 68, 5, 34));
    path.addRoundedRect(QRectF(188, 98, 15, 20), 4, 4);
    return path;
}

QImage canvas() {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage icon() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, kSide);
    shade.setColorAt(0, kGreenLight);
    shade.setColorAt(0.5, kGreen);
    shade.setColorAt(1, kGreenDark);
    QPainterPath square;
    const qreal radius = kSide * 16.2 / 72.0;
    square.addRoundedRect(QRectF(0, 0, kSide, kSide), radius, radius);
    p.fillPath(square, shade);
    p.fillPath(book(), Qt::white);
    p.fillPath(mortarboard(), kGold);
    p.fillPath(tassel(), kGold);
    // A gold rule under the book.
    p.fillRect(QRectF(76, 222, 104, 6), kGold);
    return image;
}

QImage symbol() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred: the mark spans y 34..212 on the grid.
    p.translate(0, 5);
    p.fillPath(book(), Qt::white);
    p.fillPath(mortarboard(), Qt::white);
    p.fillPath(tassel(), kGold);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = icon().save(out.filePath(QStringLiteral("logo_icone.png")));
    ok = symbol().save(out.filePath(QStringLiteral("logo_symbole.png"))) && ok;
    if (!ok)
        std::fprintf(stderr, "draw_logos: could not write into %s\n", qPrintable(out.absolutePath()));
    return ok ? 0 : 1;
}
