/*
 * Encodes data as a QR matrix and paints it as one vector shape. The element builds the path once,
 * in module units with the quiet zone included, and shares it with its fragments; each fragment
 * only scales and centres it.
 */
#include "framework/pdf/qr_code.h"

#include "framework/pdf/laid_out_document.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace korvane::pdf {

QrMatrix encodeQr(const QByteArray& data) {
    // Version 0 lets the library choose the smallest symbol that fits. The unique_ptr frees the
    // code on every way out, exceptions included.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        throw PdfError("Impossible de coder le QR code (" + std::to_string(data.size()) + " octets).");
    QrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(size_t(code->width) * code->width);
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

namespace {

class QrFragment final : public Fragment {
public:
    QrFragment(QSizeF size, std::shared_ptr<const QPainterPath> modules, int span, QColor color)
        : Fragment(size)
        , modules_(std::move(modules))
        , span_(span)
        , color_(color) {}

    void paint(QPainter& painter, QPointF at) const override {
        const double side = std::min(width(), height());
        // A 21-module code with a quiet zone of 4 spans 29 units, so a side of 58 points gives 2
        // points per module.
        const double scale = side / span_;
        painter.save();
        painter.translate(at + QPointF((width() - side) / 2, (height() - side) / 2));
        painter.scale(scale, scale);
        painter.fillPath(*modules_, color_);
        painter.restore();
    }

private:
    std::shared_ptr<const QPainterPath> modules_;
    int span_;
    QColor color_;
};

class QrElement final : public Element {
public:
    QrElement(const QrMatrix& matrix, double size, QColor color, int quietZone)
        : size_(size)
        , span_(matrix.size + 2 * quietZone)
        , color_(color) {
        // One rectangle per run of dark modules in a row, merged into one shape: no seams
        // between modules whatever the scale.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (int y = 0; y < matrix.size; ++y) {
            int x = 0;
            while (x < matrix.size) {
                if (!matrix.at(x, y)) {
                    ++x;
                    continue;
                }
                // With a quiet zone of 4, a first row starting dark, dark, light, dark, light
                // gives rectangles at x = 4, width 2, and x = 7, width 1, both at y = 4.
                const int start = x;
                while (x < matrix.size && matrix.at(x, y))
                    ++x;
                path.addRect(QRectF(start + quietZone, y + quietZone, x - start, 1));
            }
        }
        modules_ = std::make_shared<const QPainterPath>(path.simplified());
    }

    double naturalWidth(double maxWidth) const override { return std::min(size_, maxWidth); }

    FragmentPtr layout(double width, double, double) const override {
        // The height stays size_ even when less width is granted; the fragment then fits the code
        // to the narrower side.
        return std::make_shared<QrFragment>(QSizeF(width, size_), modules_, span_, color_);
    }

private:
    double size_;
    int span_;
    QColor color_;
    std::shared_ptr<const QPainterPath> modules_;
};

} // namespace

ElementPtr qrCode(const QString& data, double size, QColor color, int quietZone) {
    // A negative quiet zone counts as none.
    return std::make_shared<QrElement>(encodeQr(data.toUtf8()), size, color, std::max(0, quietZone));
}

} // namespace korvane::pdf
