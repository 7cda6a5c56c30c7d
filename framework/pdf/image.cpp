/*
 * Elements that show a picture and work out how much room it takes. naturalWidth proposes a width
 * from the options or the picture's proportions, layout turns the width finally granted into a
 * box, and the fragment centres the picture in that box when painting. The element and its
 * fragments share one QImage, so laying out again copies no pixels.
 */
#include "framework/pdf/image.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

class ImageFragment final : public Fragment {
public:
    ImageFragment(QSizeF size, std::shared_ptr<const QImage> picture)
        : Fragment(size)
        , picture_(std::move(picture)) {}

    void paint(QPainter& painter, QPointF at) const override {
        if (picture_->isNull() || width() <= 0 || height() <= 0)
            return;
        // The largest size with the picture's proportions that fits the box: a 400 × 200 picture
        // in a 100 × 100 box becomes 100 × 50, painted 25 below the top.
        QSizeF fitted = QSizeF(picture_->size()).scaled(size(), Qt::KeepAspectRatio);
        const QPointF offset((width() - fitted.width()) / 2, (height() - fitted.height()) / 2);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(at + offset, fitted), *picture_);
        painter.restore();
    }

private:
    std::shared_ptr<const QImage> picture_;
};

class ImageElement final : public Element {
public:
    ImageElement(QImage picture, ImageOptions options)
        : picture_(std::make_shared<const QImage>(std::move(picture)))
        , options_(options) {}

    double naturalWidth(double maxWidth) const override {
        if (options_.width)
            return std::min(*options_.width, maxWidth);
        // A 400 × 200 picture has aspect 0.5, so a given height of 50 asks for a width of 100.
        if (options_.height && aspect() > 0)
            return std::min(*options_.height / aspect(), maxWidth);
        // An unbounded offer would give an infinite box, so it counts as 0.
        return std::isfinite(maxWidth) ? maxWidth : 0;
    }

    FragmentPtr layout(double width, double, double) const override {
        double height = 0;
        if (options_.height)
            height = *options_.height;
        else if (aspect() > 0)
            height = width * aspect();
        return std::make_shared<ImageFragment>(QSizeF(width, height), picture_);
    }

private:
    // Height over width, 0 for a null picture.
    double aspect() const { return picture_->isNull() ? 0 : double(picture_->height()) / picture_->width(); }

    std::shared_ptr<const QImage> picture_;
    ImageOptions options_;
};

} // namespace

ElementPtr image(QImage picture, ImageOptions options) {
    return std::make_shared<ImageElement>(std::move(picture), options);
}

ElementPtr imageFromBytes(const QByteArray& bytes, ImageOptions options) {
    return image(QImage::fromData(bytes), options);
}

} // namespace korvane::pdf
