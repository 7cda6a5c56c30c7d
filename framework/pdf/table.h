#pragma once

#include "framework/pdf/element.h"
#include "framework/pdf/text.h"

#include <optional>
#include <vector>

namespace korvane::pdf {

// A column of fixed width, or a share of what the fixed columns leave.
struct TableColumn {
    double fixed = 0;
    double flex = 0;

    static TableColumn fixedWidth(double points) { return {points, 0}; }
    static TableColumn flexible(double weight = 1) { return {0, weight}; }
};

struct TableBorder {
    BorderSide left{};
    BorderSide top{};
    BorderSide right{};
    BorderSide bottom{};
    BorderSide horizontalInside{};
    BorderSide verticalInside{};

    static TableBorder all(double width, QColor color) {
        BorderSide s{width, color};
        return {s, s, s, s, s, s};
    }
};

// Vertical place of a cell's content: -1 top, 0 middle, 1 bottom.
struct TableCell {
    ElementPtr content{};
    std::optional<QColor> fill{};
    std::optional<EdgeInsets> padding{};
    std::optional<double> verticalAlign{};
};

struct TableRow {
    std::vector<TableCell> cells{};
    std::optional<QColor> fill{};
    double minHeight = 0;
};

struct TableSpec {
    std::vector<TableColumn> columns{};
    std::vector<TableRow> rows{};
    TableBorder border{};
    // Inner margin of every cell that sets none.
    EdgeInsets cellPadding{};
    double verticalAlign = -1;
    // The first rows form the head of the table.
    int headerRows = 0;
    // In a multi-page body, the head is printed again above the rows continued on a new page.
    bool repeatHeader = true;
};

// A cell holding one paragraph.
TableCell textCell(QString content, TextStyle style = {}, TextAlign align = TextAlign::Left);

// A grid whose cells take the full width of their column and whose rows are as high as
// their highest cell. Placed directly in a multi-page body it breaks between rows, never
// inside one; the head never ends a page alone.
ElementPtr table(TableSpec spec);

} // namespace korvane::pdf
