/*
 * Paints a rounded square logo over a blurred green shadow, falling back to a white mortarboard on
 * green when the image can't be loaded. The constructor loads the image once through a loader
 * shared by all logos, so a replacement must be set before the logo is built. rebuild then
 * prepares the scaled image and the shadow, which paintEvent draws without computing them again;
 * it must run after each change of size_.
 */
#include "core/widgets/app_logo.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// Proportions of the 72-pixel logo, kept at every size.
constexpr qreal kRadiusRatio = 16.2 / 72.0;
constexpr qreal kShadowBlurRatio = 12.0 / 72.0;
constexpr qreal kShadowOffsetRatio = 4.0 / 72.0;
constexpr qreal kIconRatio = 36.0 / 72.0;
constexpr int kShadowAlpha = 51; // 20 %

const QColor kBrandGreen(0x00, 0x6B, 0x3C);

AppLogo::ImageLoader& currentLoader() {
    static AppLogo::ImageLoader loader;
    return loader;
}

QImage loadImage(const QString& path) {
    const auto& loader = currentLoader();
    return loader ? loader(path) : QImage(path);
}

// One pass of a running-sum box blur along rows (or columns), in place.
void boxBlur(std::vector<int>& values, int width, int height, int radius, bool horizontal) {
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int window = 2 * radius + 1;
    std::vector<int> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> int& { return horizontal ? values[l * width + i] : values[i * width + l]; };
        // Works from a copy, because at(i) overwrites samples that the window still has to
        // subtract.
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= line[out];
            if (in < length)
                sum += line[in];
        }
    }
}

// The shadow of a rounded square of `side` pixels: a green blur whose opacity peaks at 20 %.
// Three box blurs approximate the Gaussian of the given blur radius.
QImage shadowImage(int side, qreal radius, qreal blur, int padding) {
    const int extent = side + 2 * padding;
    QImage mask(extent, extent, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(padding, padding, side, side), radius, radius);
    }
    std::vector<int> coverage(static_cast<size_t>(extent) * extent);
    for (int y = 0; y < extent; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < extent; ++x)
            coverage[static_cast<size_t>(y) * extent + x] = qAlpha(row[x]);
    }
    const qreal sigma = blur * 0.57735 + 0.5;
    // A box of width 2r + 1 has variance ((2r + 1)² - 1) / 12; three of them add up to sigma² for
    // this r. At size 72 the blur is 12, sigma about 7.43 and the radius 7.
    const int boxRadius = std::max(1, qRound((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(coverage, extent, extent, boxRadius, true);
        boxBlur(coverage, extent, extent, boxRadius, false);
    }
    QImage shadow(extent, extent, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < extent; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < extent; ++x) {
            // Full coverage, 255, gives alpha 51. The colour channels are scaled by the same alpha
            // because the format is premultiplied.
            const int a = coverage[static_cast<size_t>(y) * extent + x] * kShadowAlpha / 255;
            row[x] = qRgba(kBrandGreen.red() * a / 255, kBrandGreen.green() * a / 255,
                           kBrandGreen.blue() * a / 255, a);
        }
    }
    return shadow;
}

// A mortarboard drawn on a 24-unit grid: the board, the cap under it and the tassel.
QPainterPath schoolIcon() {
    QPainterPath board;
    board.moveTo(12, 3);
    board.lineTo(23, 9);
    board.lineTo(12, 15);
    board.lineTo(1, 9);
    board.closeSubpath();

    QPainterPath cap;
    cap.moveTo(5.5, 12.8);
    cap.lineTo(12, 16.4);
    cap.lineTo(18.5, 12.8);
    cap.lineTo(18.5, 16.6);
    cap.quadTo(12, 21.5, 5.5, 16.6);
    cap.closeSubpath();

    QPainterPath tassel;
    tassel.addRect(QRectF(20.6, 9.6, 1.2, 6.6));
    tassel.addRoundedRect(QRectF(19.9, 15.8, 2.6, 3.2), 0.8, 0.8);

    QPainterPath icon = board.united(cap).united(tassel);
    icon.setFillRule(Qt::WindingFill);
    return icon;
}

} // namespace

AppLogo::AppLogo(int size, QWidget* parent)
    : QWidget(parent)
    , size_(std::max(1, size)) {
    // Must come before rebuild, which scales image_. The unscaled picture is kept so that a later
    // size starts from it and not from a reduced copy.
    image_ = loadImage(kImagePath);
    rebuild();
}

// Returns the former loader so the caller can put it back; an empty one restores plain reading
// from the path. Logos already built keep their image.
AppLogo::ImageLoader AppLogo::setImageLoader(ImageLoader loader) {
    ImageLoader previous = std::move(currentLoader());
    currentLoader() = std::move(loader);
    return previous;
}

void AppLogo::setLogoSize(int size) {
    size = std::max(1, size);
    if (size == size_)
        return;
    size_ = size;
    rebuild();
    updateGeometry();
    update();
}

int AppLogo::margin() const {
    // Room for the blur and the downward offset: 12 + 4 = 16 pixels at size 72, which makes the
    // widget 104 pixels wide.
    return qCeil(size_ * (kShadowBlurRatio + kShadowOffsetRatio));
}

qreal AppLogo::cornerRadius() const {
    return size_ * kRadiusRatio;
}

QRect AppLogo::squareRect() const {
    const QSize whole = sizeHint();
    // Centres the logo if the widget's size ever differs from the hint; when they are equal, the
    // square simply starts at the margin.
    return QRect((width() - whole.width()) / 2 + margin(), (height() - whole.height()) / 2 + margin(), size_,
                 size_);
}

QSize AppLogo::sizeHint() const {
    return QSize(size_ + 2 * margin(), size_ + 2 * margin());
}

void AppLogo::rebuild() {
    setFixedSize(sizeHint());
    scaled_ = image_.isNull() ? QImage()
                              : image_.scaled(size_, size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const qreal blur = size_ * kShadowBlurRatio;
    // Three sigmas on each side let the blur fade out: 23 pixels at size 72. That exceeds the
    // margin of 16, so the faint outer edge falls outside the widget and isn't shown.
    const int padding = qCeil(3 * (blur * 0.57735 + 0.5));
    shadow_ = shadowImage(size_, cornerRadius(), blur, padding);
    // Relative to the square's top-left corner: the padding is taken back, then the shadow is
    // lowered, by 4 pixels at size 72.
    shadowOrigin_ = QPoint(-padding, -padding + qRound(size_ * kShadowOffsetRatio));
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRect square = squareRect();
    p.drawImage(square.topLeft() + shadowOrigin_, shadow_);

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(square), cornerRadius(), cornerRadius());

    if (!scaled_.isNull()) {
        // Set only after the shadow is drawn, since this clip would cut away everything outside
        // the rounded square.
        p.setClipPath(rounded);
        p.drawImage(square.topLeft(), scaled_);
        return;
    }

    p.fillPath(rounded, kBrandGreen);
    const qreal iconSide = size_ * kIconRatio;
    const QPointF iconOrigin = QRectF(square).center() - QPointF(iconSide / 2, iconSide / 2);
    // Translating before scaling keeps the origin in widget pixels. At size 72 the icon is 36
    // pixels wide, so one grid unit covers 1.5 pixels.
    p.translate(iconOrigin);
    p.scale(iconSide / 24.0, iconSide / 24.0);
    p.fillPath(schoolIcon(), Qt::white);
}

} // namespace korvane
