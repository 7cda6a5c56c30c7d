#include "core/widgets/app_logo.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

const QColor kBrandGreen(0x00, 0x6B, 0x3C);

// What a user sees: the logo painted over a white card.
QImage onWhite(AppLogo& logo) {
    QImage image(logo.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    logo.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage solidImage(QColor color) {
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(LogoAssets, CompiledInAsResources) {
    for (const char* path : {":/assets/images/logo_icone.png", ":/assets/images/logo_symbole.png"}) {
        const QImage image{QString::fromLatin1(path)};
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), image.height()) << path;
        EXPECT_GE(image.width(), 128) << path;
    }
    EXPECT_EQ(AppLogo::kImagePath, QStringLiteral(":/assets/images/logo_icone.png"));
}

TEST(AppLogoView, ShowsTheIconAssetInARoundedSquare) {
    QString requested;
    AppLogo::ScopedImageLoader loader([&requested](const QString& path) {
        requested = path;
        return solidImage(Qt::red);
    });
    AppLogo logo;
    EXPECT_EQ(requested, AppLogo::kImagePath);
    EXPECT_EQ(logo.logoSize(), 72);
    const QRect square = logo.squareRect();
    EXPECT_EQ(square.size(), QSize(72, 72));
    EXPECT_TRUE(logo.rect().contains(square));

    const QImage seen = onWhite(logo);
    EXPECT_TRUE(near(seen.pixelColor(square.center()), Qt::red));
    EXPECT_TRUE(near(seen.pixelColor(square.left() + 2, square.center().y()), Qt::red));
    // The corners are cut round (radius 16.2): the very corner shows the card, not the image.
    const QColor corner = seen.pixelColor(square.topLeft() + QPoint(1, 1));
    EXPECT_GT(corner.green(), 200);
    EXPECT_GT(corner.blue(), 200);
}

TEST(AppLogoView, CastsASoftGreenShadowBelow) {
    AppLogo::ScopedImageLoader loader([](const QString&) { return solidImage(Qt::red); });
    AppLogo logo;
    const QImage seen = onWhite(logo);
    const QRect square = logo.squareRect();

    // Shifted down by 4: stronger under the square than above it, and green-tinted.
    const QColor below = seen.pixelColor(square.center().x(), square.bottom() + 3);
    const QColor above = seen.pixelColor(square.center().x(), square.top() - 3);
    EXPECT_LT(below.red(), 250);
    EXPECT_GT(below.green(), below.red());
    EXPECT_LT(below.red(), above.red());
    // Soft: even right under the edge, no more than 20 % of the brand green.
    EXPECT_GE(below.red(), 255 * 8 / 10 - 2);
    // And it fades out before the widget's edge.
    EXPECT_TRUE(near(seen.pixelColor(square.center().x(), logo.height() - 1), Qt::white, 6));
}

TEST(AppLogoView, FallsBackToGreenSquareWithWhiteSchoolIcon) {
    AppLogo::ScopedImageLoader loader([](const QString&) { return QImage(); });
    AppLogo logo;
    const QImage seen = onWhite(logo);
    const QRect square = logo.squareRect();

    // The icon (36 of 72) sits in the middle, white on brand green.
    EXPECT_TRUE(near(seen.pixelColor(square.center()), Qt::white));
    EXPECT_TRUE(near(seen.pixelColor(square.left() + 6, square.center().y()), kBrandGreen));
    EXPECT_TRUE(near(seen.pixelColor(square.center().x(), square.top() + 6), kBrandGreen));
    EXPECT_TRUE(near(seen.pixelColor(square.center().x(), square.bottom() - 6), kBrandGreen));

    int white = 0;
    QRect iconBox(0, 0, 36, 36);
    iconBox.moveCenter(square.center());
    // Inside the rounded square (off its anti-aliased rim), white only where the icon is.
    QPainterPath inside;
    inside.addRoundedRect(QRectF(square).adjusted(2, 2, -2, -2), 15, 15);
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            if (inside.contains(QPointF(x + 0.5, y + 0.5)) && near(seen.pixelColor(x, y), Qt::white, 10)) {
                ++white;
                EXPECT_TRUE(iconBox.adjusted(-1, -1, 1, 1).contains(x, y)) << x << "," << y;
            }
    // A real mark, not a dot: a good part of its box.
    EXPECT_GT(white, 36 * 36 / 4);
}

TEST(AppLogoView, LoadsTheCompiledInAssetByDefault) {
    AppLogo logo;
    const QImage seen = onWhite(logo);
    const QImage asset =
        QImage(AppLogo::kImagePath).scaled(72, 72, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_FALSE(asset.isNull());
    const QRect square = logo.squareRect();
    // Away from the rounded corners, every sampled pixel is the asset's.
    for (int y = 17; y < 72 - 17; y += 4)
        for (int x = 17; x < 72 - 17; x += 4)
            EXPECT_TRUE(near(seen.pixelColor(square.topLeft() + QPoint(x, y)), asset.pixelColor(x, y), 6))
                << x << "," << y;
}

TEST(AppLogoView, ScalesWithItsSize) {
    AppLogo::ScopedImageLoader loader([](const QString&) { return QImage(); });
    AppLogo logo(144);
    EXPECT_EQ(logo.squareRect().size(), QSize(144, 144));
    logo.setLogoSize(48);
    EXPECT_EQ(logo.squareRect().size(), QSize(48, 48));
    EXPECT_TRUE(logo.rect().contains(logo.squareRect()));
    EXPECT_EQ(logo.sizeHint(), logo.size());
    const QImage seen = onWhite(logo);
    EXPECT_TRUE(near(seen.pixelColor(logo.squareRect().center()), Qt::white));
}
