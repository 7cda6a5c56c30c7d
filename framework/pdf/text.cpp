/*
 * Breaks paragraphs into lines with QTextLayout and wraps the result in fragments that paint it
 * and report its text. TextElement joins its runs into one string, and shape breaks that string at
 * a width through shapeSpans, which reuses a result from the thread's shape cache when it can and
 * otherwise calls shapeUncached. When a height must be respected, layout swaps the result for a
 * shortened one made by fitted. Shaped results are shared between elements, fragments and caches,
 * so they must not change once built; alignment is therefore kept in the fragment.
 */
#include "framework/pdf/text.h"

#include "framework/pdf/fonts.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvane::pdf {

namespace {

constexpr double kScale = kLayoutScale;

// A paragraph broken into lines at some width. The lines keep their glyph positions, so the
// painted text is exactly the measured one on every device. Layout units are points times
// kScale; everything outside this file is in points.
struct ShapedText {
    std::shared_ptr<QTextLayout> layout;
    // The text as given: the layout's may hold non-breaking blanks in its place.
    QString text;
    // Pen colour for text without a format of its own; it is the first run's colour.
    QColor color;
    // Width in points the lines were broken at, possibly infinite. With naturalWidth, the widest
    // line, it bounds the widths for which these lines can be reused.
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
        // Offsets are in layout units. In a width of 100 points, a centred line of 60 starts at 20
        // points; a line wider than the box starts at 0 instead of left of it.
        for (int i = 0; i < layout.lineCount(); ++i)
            offsets_.push_back(
                std::max(0.0, (size.width() * kScale - layout.lineAt(i).naturalTextWidth()) * factor));
    }

    void paint(QPainter& painter, QPointF at) const override {
        const QTextLayout& layout = *shaped_->layout;
        // The scale and the pen would otherwise leak into whatever is painted next.
        painter.save();
        painter.translate(at);
        painter.scale(1 / kScale, 1 / kScale);
        painter.setPen(shaped_->color);
        // The line already carries its y from setPosition, so only the horizontal shift is added
        // here.
        for (int i = 0; i < layout.lineCount(); ++i)
            layout.lineAt(i).draw(&painter, QPointF(offsets_[i], 0));
        painter.restore();
    }

    void collectText(QPointF at, std::vector<TextItem>& out) const override {
        const QTextLayout& layout = *shaped_->layout;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Reads the text as given, not the layout's, so held blanks come out as ordinary ones.
            // A line's length includes the separator that ended it, which is taken out.
            out.push_back(
                {shaped_->text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator),
                 QRectF(at.x() + offsets_[i] / kScale, at.y() + line.y() / kScale,
                        line.naturalTextWidth() / kScale, line.height() / kScale)});
        }
    }

private:
    std::shared_ptr<const ShapedText> shaped_;
    std::vector<double> offsets_;
};

// What makes two one-style paragraphs shape alike.
struct ShapeKey {
    QString content;
    double size;
    int flags;
    QRgb color;
    double letterSpacing;
    double lineSpacing;
    int maxLines;
    double maxWidth;
    bool operator==(const ShapeKey&) const = default;
};

size_t qHash(const ShapeKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, k.content, k.size, k.flags, k.color, k.letterSpacing, k.lineSpacing, k.maxLines,
                      k.maxWidth);
}

using ShapeCache = QHash<ShapeKey, std::shared_ptr<ShapedText>>;
// Null while no ShapingScope lives on this thread, in which case nothing is shared between
// elements.
thread_local ShapeCache* currentShapes = nullptr;

std::shared_ptr<ShapedText> shapeUncached(const std::vector<Span>& spans, const QString& content,
                                          double lineSpacing, int maxLines, double maxWidth);

// Breaks `content` (the runs of `spans` end to end) into lines at most `maxWidth` wide.
std::shared_ptr<ShapedText> shapeSpans(const std::vector<Span>& spans, const QString& content,
                                       double lineSpacing, int maxLines, double maxWidth) {
    // The key describes a single style, so paragraphs of several runs are broken anew.
    if (!currentShapes || spans.size() != 1)
        return shapeUncached(spans, content, lineSpacing, maxLines, maxWidth);
    const TextStyle& style = spans.front().style;
    // The four switches take one bit each: bold with underline gives 1 + 4 = 5.
    ShapeKey key{content,
                 style.size,
                 int(style.bold) | int(style.italic) << 1 | int(style.underline) << 2 | int(style.strikeOut) << 3,
                 style.color.rgba(),
                 style.letterSpacing,
                 lineSpacing,
                 maxLines,
                 maxWidth};
    auto found = currentShapes->constFind(key);
    if (found != currentShapes->cend())
        return *found;
    auto shaped = shapeUncached(spans, content, lineSpacing, maxLines, maxWidth);
    currentShapes->insert(std::move(key), shaped);
    return shaped;
}

// French guillemets hold the words they enclose: the blank just inside one never breaks a line,
// so a "»" never starts a line alone. Same length as `content`, so positions stay valid.
QString guillemetsHeld(QString content) {
    // In "« un mot »" the blanks after « and before » are held, while the one between the words
    // can still break.
    for (qsizetype i = 0; i + 1 < content.size(); ++i) {
        if (content.at(i) == QChar(0x00AB) && content.at(i + 1) == QLatin1Char(' '))
            content[i + 1] = QChar::Nbsp;
        else if (content.at(i) == QLatin1Char(' ') && content.at(i + 1) == QChar(0x00BB))
            content[i] = QChar::Nbsp;
    }
    return content;
}

// Needs at least one span, since the first gives the base font and colour. The TextElement
// constructor and cutSpans both guarantee one.
std::shared_ptr<ShapedText> shapeUncached(const std::vector<Span>& spans, const QString& content,
                                       double lineSpacing, int maxLines, double maxWidth) {
    auto shaped = std::make_shared<ShapedText>();
    shaped->color = spans.front().style.color;
    shaped->brokenAt = maxWidth;
    shaped->text = content;
    shaped->layout =
        std::make_shared<QTextLayout>(guillemetsHeld(content), documentFont(spans.front().style), layoutDevice());
    QTextLayout& layout = *shaped->layout;
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the glyph data after endLayout, so that painting need not compute it again.
    layout.setCacheEnabled(true);
    // A single run is already covered by the layout's own font and the pen colour.
    if (spans.size() > 1) {
        QList<QTextLayout::FormatRange> ranges;
        int start = 0;
        for (const Span& span : spans) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = int(span.text.size());
            range.format.setFont(documentFont(span.style));
            range.format.setForeground(span.style.color);
            ranges.append(range);
            // Ranges follow each other without gaps: runs of 5 and 3 characters start at 0 and 5.
            // This relies on `content` being the exact concatenation of the runs.
            start += range.length;
        }
        layout.setFormats(ranges);
    }

    // An unbounded width becomes a huge finite one, and a negative width counts as 0.
    const double lineWidth = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) * kScale : 1e9;
    double y = 0;
    double natural = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // Spacing goes between lines, not after the last: three lines of 12 with a spacing of 2
        // make 40, not 42.
        if (lines > 0)
            y += lineSpacing * kScale;
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
        // The count is at least 1 when compared, so a limit of 0 never matches and means no limit.
        if (++lines == maxLines)
            break;
    }
    layout.endLayout();
    // Capped at the line width, as a character wider than the line can stick out. Otherwise shape
    // could refuse its own cached result at the very same width.
    shaped->naturalWidth = std::min(natural, lineWidth) / kScale;
    shaped->height = y / kScale;
    return shaped;
}

class TextElement final : public Element {
public:
    TextElement(std::vector<Span> spans, TextOptions options)
        : spans_(std::move(spans))
        , options_(options) {
        // Guarantees a first run, which shaping and fitting read without checking.
        if (spans_.empty())
            spans_.push_back({});
        // Done before the runs are joined, so run lengths keep matching positions in content_.
        // Dropping carriage returns makes a CR LF pair a single break.
        for (Span& span : spans_) {
            // Line feeds in data (observations, addresses) start new lines.
            span.text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QChar::LineSeparator);
            content_ += span.text;
            lineSpacing_ = std::max(lineSpacing_, span.style.lineSpacing);
        }
    }

    double naturalWidth(double maxWidth) const override { return shape(maxWidth)->naturalWidth; }

    FragmentPtr layout(double width, double, double maxHeight) const override {
        auto shaped = shape(width);
        // With an unbounded height this is never true, so the paragraph stays whole.
        if (options_.fitHeight && shaped->height > maxHeight + kSlack)
            shaped = fitted(width, maxHeight, shaped);
        return std::make_shared<TextFragment>(QSizeF(width, shaped->height), shaped, options_.align);
    }

private:
    // Any width between the widest line and the width the lines were broken at gives the
    // same lines, so a measured paragraph is laid out without breaking it again.
    static constexpr double kSlack = 0.01;

    // Broken at 200 with a widest line of 150, the cached lines serve any width from 150 to 200,
    // while 140 or 210 breaks them again. Typically naturalWidth fills the cache and layout then
    // uses it. Only the latest result is kept.
    std::shared_ptr<const ShapedText> shape(double maxWidth) const {
        if (cache_ && maxWidth <= cache_->brokenAt + kSlack && maxWidth + kSlack >= cache_->naturalWidth)
            return cache_;
        cache_ = shapeSpans(spans_, content_, lineSpacing_, options_.maxLines, maxWidth);
        return cache_;
    }

    // The whole lines of `full` that fit in `maxHeight`, the last one shortened until it ends
    // with "…" on the same line.
    std::shared_ptr<const ShapedText> fitted(double width, double maxHeight,
                                             const std::shared_ptr<const ShapedText>& full) const {
        // Comparing pointers is enough for `full`: the cache entry keeps it alive, so its address
        // cannot pass to another text.
        if (fitCache_ && fitCache_->width == width && fitCache_->maxHeight == maxHeight &&
            fitCache_->full == full)
            return fitCache_->shaped;

        const QTextLayout& layout = *full->layout;
        int kept = 0;
        // With lines ending at 12, 24 and 36 points and a height of 30, two are kept.
        while (kept < layout.lineCount()) {
            const QTextLine line = layout.lineAt(kept);
            if ((line.y() + line.height()) / kScale > maxHeight + kSlack)
                break;
            ++kept;
        }
        // Breaks the shortened text again from its start, since adding "…" can move a word to the
        // next line. Allowing one line more than those kept is enough to detect an overflow.
        auto cutAt = [&](int end, int maxLines) {
            std::vector<Span> spans = cutSpans(end);
            QString content;
            for (const Span& span : spans)
                content += span.text;
            return shapeSpans(spans, content, lineSpacing_, maxLines, width);
        };
        std::shared_ptr<const ShapedText> result;
        // Not even one line fits: the result has no lines and no height, so its fragment paints
        // nothing.
        if (kept == 0) {
            auto nothing = std::make_shared<ShapedText>();
            nothing->color = spans_.front().style.color;
            nothing->brokenAt = width;
            nothing->layout = std::make_shared<QTextLayout>();
            nothing->layout->beginLayout();
            nothing->layout->endLayout();
            result = std::move(nothing);
        } else {
            // The longest start of the last line kept that leaves room for "…" on that line.
            const QTextLine last = layout.lineAt(kept - 1);
            int low = last.textStart();
            int high = last.textStart() + last.textLength();
            // Gives `result` a value even if no longer cut fits.
            result = cutAt(low, kept + 1);
            while (low < high) {
                // Rounds up so that the search always advances: with low 10 and high 11 it tries
                // 11, whereas rounding down would try 10 forever.
                const int middle = low + (high - low + 1) / 2;
                auto candidate = cutAt(middle, kept + 1);
                if (candidate->layout->lineCount() <= kept) {
                    low = middle;
                    result = std::move(candidate);
                } else {
                    high = middle - 1;
                }
            }
            // Even "…" alone wrapped: the lines beyond those kept go.
            if (result->layout->lineCount() > kept)
                result = cutAt(low, kept);
        }
        fitCache_ = FitCache{width, maxHeight, full, result};
        return result;
    }

    // The runs holding the first `end` characters without their trailing blanks, then "…"
    // in the style of the last run kept.
    std::vector<Span> cutSpans(int end) const {
        // Line separators count as blanks too, so "…" does not land alone after a forced break.
        // For runs "abc " and "def" cut at 4, the end moves back to 3 and the result is "abc…".
        while (end > 0 && content_.at(end - 1).isSpace())
            --end;
        std::vector<Span> out;
        int taken = 0;
        for (const Span& span : spans_) {
            // The first run is kept even when nothing of it remains, so out.back() below is valid.
            if (taken >= end && !out.empty())
                break;
            const int length = std::min(int(span.text.size()), end - taken);
            out.push_back({span.text.left(length), span.style});
            taken += length;
        }
        out.back().text += QChar(0x2026);
        return out;
    }

    struct FitCache {
        double width = 0;
        double maxHeight = 0;
        std::shared_ptr<const ShapedText> full;
        std::shared_ptr<const ShapedText> shaped;
    };

    std::vector<Span> spans_;
    TextOptions options_;
    QString content_;
    double lineSpacing_ = 0;
    // Documents are built and laid out on one thread.
    mutable std::shared_ptr<const ShapedText> cache_;
    mutable std::optional<FitCache> fitCache_;
};

} // namespace

ShapingScope::ShapingScope() {
    // Only the scope that finds no cache creates one and owns it; nested scopes use it and leave
    // it in place.
    if (!currentShapes) {
        currentShapes = new ShapeCache;
        owner_ = true;
    }
}

ShapingScope::~ShapingScope() {
    if (owner_) {
        // Fragments hold their own shared pointers, so the shapes they paint outlive the cache.
        // Resetting the pointer lets a later scope start afresh.
        delete currentShapes;
        currentShapes = nullptr;
    }
}

ElementPtr text(QString content, TextStyle style, TextOptions options) {
    return std::make_shared<TextElement>(std::vector<Span>{{std::move(content), style}}, options);
}

ElementPtr richText(std::vector<Span> spans, TextOptions options) {
    return std::make_shared<TextElement>(std::move(spans), options);
}

} // namespace korvane::pdf
