#include "framework/pdf/text.h"

#include "framework/pdf/fonts.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvane::pdf {

namespace {

constexpr double kScale = kLayoutScale;

// A paragraph broken into lines at some width. The lines keep their glyph positions, so the
// painted text is exactly the measured one on every device. Layout units are points times
// kScale; everything outside this file is in points.
struct ShapedText {
    std::shared_ptr<QTextLayout> layout;
    QColor color;
    double brokenAt = 0;
    double naturalWidth = 0;
    double height = 0;
};

class TextFragment final : public Fragment {
public:
    TextFragment(QSizeF size, std::shared_ptr<const ShapedText> shaped, TextAlign align)
        : Fragment(size)
        , shaped_(std::move(shaped)) {
        const double factor = align == TextAlign::Left ? 0 : align == TextAlign::Center ? 0.5 : 1;
        const QTextLayout& layout = *shaped_->layout;
        offsets_.reserve(layout.lineCount());
        for (int i = 0; i < layout.lineCount(); ++i)
            offsets_.push_back(
                std::max(0.0, (size.width() * kScale - layout.lineAt(i).naturalTextWidth()) * factor));
    }

    void paint(QPainter& painter, QPointF at) const override {
        const QTextLayout& layout = *shaped_->layout;
        painter.save();
        painter.translate(at);
        painter.scale(1 / kScale, 1 / kScale);
        painter.setPen(shaped_->color);
        for (int i = 0; i < layout.lineCount(); ++i)
            layout.lineAt(i).draw(&painter, QPointF(offsets_[i], 0));
        painter.restore();
    }

    void collectText(QPointF at, std::vector<TextItem>& out) const override {
        const QTextLayout& layout = *shaped_->layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            out.push_back(
                {layout.text().mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator),
                 QRectF(at.x() + offsets_[i] / kScale, at.y() + line.y() / kScale,
                        line.naturalTextWidth() / kScale, line.height() / kScale)});
        }
    }

private:
    std::shared_ptr<const ShapedText> shaped_;
    std::vector<double> offsets_;
};

class TextElement final : public Element {
public:
    TextElement(std::vector<Span> spans, TextOptions options)
        : spans_(std::move(spans))
        , options_(options) {
        if (spans_.empty())
            spans_.push_back({});
        for (Span& span : spans_) {
            // Line feeds in data (observations, addresses) start new lines.
            span.text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QChar::LineSeparator);
            content_ += span.text;
            lineSpacing_ = std::max(lineSpacing_, span.style.lineSpacing);
        }
    }

    double naturalWidth(double maxWidth) const override { return shape(maxWidth)->naturalWidth; }

    FragmentPtr layout(double width, double, double) const override {
        auto shaped = shape(width);
        return std::make_shared<TextFragment>(QSizeF(width, shaped->height), shaped, options_.align);
    }

private:
    std::shared_ptr<const ShapedText> shape(double maxWidth) const {
        // Any width between the widest line and the width the lines were broken at gives the
        // same lines, so a measured paragraph is laid out without breaking it again.
        constexpr double kSlack = 0.01;
        if (cache_ && maxWidth <= cache_->brokenAt + kSlack && maxWidth + kSlack >= cache_->naturalWidth)
            return cache_;

        auto shaped = std::make_shared<ShapedText>();
        shaped->color = spans_.front().style.color;
        shaped->brokenAt = maxWidth;
        shaped->layout =
            std::make_shared<QTextLayout>(content_, documentFont(spans_.front().style), layoutDevice());
        QTextLayout& layout = *shaped->layout;
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        if (spans_.size() > 1) {
            QList<QTextLayout::FormatRange> ranges;
            int start = 0;
            for (const Span& span : spans_) {
                QTextLayout::FormatRange range;
                range.start = start;
                range.length = int(span.text.size());
                range.format.setFont(documentFont(span.style));
                range.format.setForeground(span.style.color);
                ranges.append(range);
                start += range.length;
            }
            layout.setFormats(ranges);
        }

        const double lineWidth = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) * kScale : 1e9;
        double y = 0;
        double natural = 0;
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            if (lines > 0)
                y += lineSpacing_ * kScale;
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, line.naturalTextWidth());
            if (++lines == options_.maxLines)
                break;
        }
        layout.endLayout();
        shaped->naturalWidth = std::min(natural, lineWidth) / kScale;
        shaped->height = y / kScale;
        cache_ = shaped;
        return shaped;
    }

    std::vector<Span> spans_;
    TextOptions options_;
    QString content_;
    double lineSpacing_ = 0;
    // Documents are built and laid out on one thread.
    mutable std::shared_ptr<const ShapedText> cache_;
};

} // namespace

ElementPtr text(QString content, TextStyle style, TextOptions options) {
    return std::make_shared<TextElement>(std::vector<Span>{{std::move(content), style}}, options);
}

ElementPtr richText(std::vector<Span> spans, TextOptions options) {
    return std::make_shared<TextElement>(std::move(spans), options);
}

} // namespace korvane::pdf
