/*
 * Measures a table once for a given width, then builds fragments that each paint a chosen list of
 * its rows. layRows does the measuring: column widths first, then the cells at their column's
 * inner width, then the row height from the highest cell. layout puts every row into one fragment,
 * while flow returns the row heights and a callback that builds a fragment for a range of rows,
 * with the head in front when asked. These fragments share the laid rows through a pointer to
 * const, so a repeated head is not laid out again.
 */
#include "framework/pdf/table.h"

#include "framework/log/logger.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::pdf {

namespace {

// Positions inside a row are relative to its top left corner, so one row can be painted at
// different heights, as a repeated head is.
struct LaidRow {
    double height = 0;
    std::optional<QColor> fill;
    // Cell fragments with their offset inside the row, and each cell's own fill.
    std::vector<GroupFragment::Child> cells;
    std::vector<std::pair<QRectF, QColor>> cellFills;
};

// Some consecutive rows of a laid-out table, framed as a table of their own.
class TableChunkFragment final : public Fragment {
public:
    // The base class is built before the members, so heightOf reads the parameter `rows` while it
    // still holds the pointer; the move into rows_ comes after.
    TableChunkFragment(double width, std::shared_ptr<const std::vector<LaidRow>> rows,
                       std::vector<int> indexes, std::vector<double> columnEdges, TableBorder border)
        : Fragment(QSizeF(width, heightOf(*rows, indexes)))
        , rows_(std::move(rows))
        , indexes_(std::move(indexes))
        , edges_(std::move(columnEdges))
        , border_(std::move(border)) {}

    // Order decides what covers what: row fill, cell fills, then content. The grid waits until
    // every row is done, or the next row's fill would hide the lower half of the line between
    // them.
    void paint(QPainter& painter, QPointF at) const override {
        double y = 0;
        for (int index : indexes_) {
            const LaidRow& row = (*rows_)[index];
            const QPointF origin = at + QPointF(0, y);
            if (row.fill)
                painter.fillRect(QRectF(origin, QSizeF(width(), row.height)), *row.fill);
            for (const auto& [rect, color] : row.cellFills)
                painter.fillRect(rect.translated(origin), color);
            for (const GroupFragment::Child& cell : row.cells)
                cell.fragment->paint(painter, origin + cell.offset);
            y += row.height;
        }
        paintGrid(painter, at);
    }

    // Steps through the rows with the same offsets as paint; a change to one must be made in the
    // other, or the reported text positions drift from the painted ones.
    void collectText(QPointF at, std::vector<TextItem>& out) const override {
        double y = 0;
        for (int index : indexes_) {
            const LaidRow& row = (*rows_)[index];
            for (const GroupFragment::Child& cell : row.cells)
                cell.fragment->collectText(at + QPointF(0, y) + cell.offset, out);
            y += row.height;
        }
    }

private:
    static double heightOf(const std::vector<LaidRow>& rows, const std::vector<int>& indexes) {
        double h = 0;
        for (int i : indexes)
            h += rows[i].height;
        return h;
    }

    void paintGrid(QPainter& painter, QPointF at) const {
        const QRectF box(at, size());
        auto band = [&](const QRectF& r, const BorderSide& side) {
            if (side.visible())
                painter.fillRect(r, side.color);
        };
        // Inside lines are centred on the cell edges; the frame lies inside the table.
        const BorderSide& h = border_.horizontalInside;
        double y = box.top();
        // The last row gets no line below it, since that edge belongs to the frame. Heights follow
        // indexes_, so a repeated head also gets its line.
        for (size_t i = 0; i + 1 < indexes_.size(); ++i) {
            y += (*rows_)[indexes_[i]].height;
            band(QRectF(box.left(), y - h.width / 2, box.width(), h.width), h);
        }
        const BorderSide& v = border_.verticalInside;
        for (size_t i = 1; i + 1 < edges_.size(); ++i)
            band(QRectF(box.left() + edges_[i] - v.width / 2, box.top(), v.width, box.height()), v);
        // The frame comes after the inside lines and covers their ends; left and right come last
        // and own the corners.
        band(QRectF(box.left(), box.top(), box.width(), border_.top.width), border_.top);
        band(QRectF(box.left(), box.bottom() - border_.bottom.width, box.width(), border_.bottom.width),
             border_.bottom);
        band(QRectF(box.left(), box.top(), border_.left.width, box.height()), border_.left);
        band(QRectF(box.right() - border_.right.width, box.top(), border_.right.width, box.height()),
             border_.right);
    }

    std::shared_ptr<const std::vector<LaidRow>> rows_;
    std::vector<int> indexes_;
    std::vector<double> edges_;
    TableBorder border_;
};

class TableElement final : public Element {
public:
    explicit TableElement(TableSpec spec)
        : spec_(std::move(spec)) {
        // Keeps the head count between 0 and the number of rows, so flow never reports more head
        // rows than there are heights.
        spec_.headerRows = std::clamp(spec_.headerRows, 0, int(spec_.rows.size()));
    }

    // A bounded table takes all the width offered. Without a bound there is no rest for flexible
    // columns to share, so only the fixed widths count.
    double naturalWidth(double maxWidth) const override {
        if (std::isfinite(maxWidth))
            return maxWidth;
        double fixed = 0;
        for (const TableColumn& c : spec_.columns)
            fixed += c.fixed;
        return fixed;
    }

    // Both height arguments are ignored: the table is as high as its rows add up to.
    FragmentPtr layout(double width, double, double) const override {
        const Laid laid = layRows(width);
        std::vector<int> all(laid.rows->size());
        std::iota(all.begin(), all.end(), 0);
        return chunk(width, laid, std::move(all), spec_.border);
    }

    FlowSequence flow(double width) const override {
        auto laid = std::make_shared<const Laid>(layRows(width));
        FlowSequence sequence;
        for (const LaidRow& row : *laid->rows)
            sequence.heights.push_back(row.height);
        sequence.headerBlocks = spec_.headerRows;
        sequence.repeatHeader = spec_.repeatHeader && spec_.headerRows > 0;
        const int headerRows = spec_.headerRows;
        // The callback holds the laid table and copies of what it needs, not `this`, so it does
        // not depend on the element staying alive.
        sequence.assemble = [width, laid, headerRows, border = spec_.border](int first, int last,
                                                                             bool withHeader) {
            std::vector<int> indexes;
            if (withHeader)
                for (int i = 0; i < headerRows && i < first; ++i)
                    indexes.push_back(i);
            for (int i = first; i < last; ++i)
                indexes.push_back(i);
            return chunk(width, *laid, std::move(indexes), border);
        };
        return sequence;
    }

private:
    struct Laid {
        std::shared_ptr<const std::vector<LaidRow>> rows;
        std::vector<double> edges; // left edge of each column, then the right edge of the table
    };

    // Column widths: fixed ones first, flexible ones share the rest by weight.
    std::vector<double> columnWidths(double width) const {
        double fixed = 0;
        double weights = 0;
        for (const TableColumn& c : spec_.columns) {
            fixed += c.fixed;
            weights += c.flex;
        }
        const double free = std::max(0.0, width - fixed);
        std::vector<double> widths;
        // A positive weight takes precedence over a fixed width. At width 500 with one column
        // fixed at 100 and weights 1 and 3, 400 is left and the widths are 100, 100 and 300. If
        // nothing is left, flexible columns get 0.
        for (const TableColumn& c : spec_.columns)
            widths.push_back(c.flex > 0 && weights > 0 ? free * c.flex / weights : c.fixed);
        return widths;
    }

    Laid layRows(double width) const {
        const std::vector<double> widths = columnWidths(width);
        Laid laid;
        // There is one more edge than there are columns: widths 100, 100 and 300 give 0, 100, 200
        // and 500.
        laid.edges.push_back(0);
        for (double w : widths)
            laid.edges.push_back(laid.edges.back() + w);

        auto rows = std::make_shared<std::vector<LaidRow>>();
        rows->reserve(spec_.rows.size());
        for (const TableRow& row : spec_.rows) {
            LaidRow laidRow;
            laidRow.fill = row.fill;
            struct Placed {
                FragmentPtr fragment;
                EdgeInsets padding;
                double valign;
            };
            std::vector<Placed> placed;
            double height = row.minHeight;
            // A row with fewer cells than columns leaves the remaining ones blank, showing just
            // the row fill.
            const size_t columns = std::min(row.cells.size(), widths.size());
            if (row.cells.size() > widths.size())
                log::logger().w(
                    QStringLiteral("PDF table: row has more cells than columns; extra cells dropped"));
            // Two passes are needed: a cell's vertical place depends on the final row height,
            // known only after all its cells are measured.
            for (size_t c = 0; c < columns; ++c) {
                const TableCell& cell = row.cells[c];
                const EdgeInsets pad = cell.padding.value_or(spec_.cellPadding);
                const double inner = std::max(0.0, widths[c] - pad.horizontal());
                // The height is unbounded, so the row grows to the content. A cell without content
                // still counts its padding towards the row height.
                FragmentPtr fragment = cell.content ? cell.content->layout(inner, 0, kUnbounded)
                                                    : emptyFragment(QSizeF(inner, 0));
                height = std::max(height, fragment->height() + pad.vertical());
                placed.push_back(
                    {std::move(fragment), pad, cell.verticalAlign.value_or(spec_.verticalAlign)});
            }
            laidRow.height = height;
            for (size_t c = 0; c < placed.size(); ++c) {
                const Placed& p = placed[c];
                const double free = height - p.padding.vertical() - p.fragment->height();
                // In a row 40 high, with padding 5 above and below and content 10 high, `free` is
                // 20: y is 5 for -1, 15 for 0 and 25 for 1.
                const double y = p.padding.top + Alignment::place(p.valign, free, 0);
                laidRow.cells.push_back({QPointF(laid.edges[c] + p.padding.left, y), p.fragment});
                // The fill covers the whole cell, padding included, at the full row height rather
                // than the content's.
                if (row.cells[c].fill)
                    laidRow.cellFills.push_back(
                        {QRectF(laid.edges[c], 0, widths[c], height), *row.cells[c].fill});
            }
            rows->push_back(std::move(laidRow));
        }
        laid.rows = std::move(rows);
        return laid;
    }

    static FragmentPtr chunk(double width, const Laid& laid, std::vector<int> indexes,
                             const TableBorder& border) {
        return std::make_shared<TableChunkFragment>(width, laid.rows, std::move(indexes), laid.edges, border);
    }

    TableSpec spec_;
};

} // namespace

TableCell textCell(QString content, TextStyle style, TextAlign align) {
    // The three empty options are fill, padding and vertical place; the last two then come from
    // the TableSpec.
    return TableCell{text(std::move(content), style, {.align = align}), std::nullopt, std::nullopt,
                     std::nullopt};
}

ElementPtr table(TableSpec spec) {
    return std::make_shared<TableElement>(std::move(spec));
}

} // namespace korvane::pdf
