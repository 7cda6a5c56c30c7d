// The floor a generated document is measured against: its laid-out texts painted straight onto
// a QPdfWriter in one font, at the places the layout gave them, page after page.
#pragma once

#include "framework/pdf/fonts.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/page_format.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <cstddef>
#include <vector>

namespace korvane::bench {

using PageTexts = std::vector<std::vector<pdf::TextItem>>;

inline PageTexts pageTexts(const pdf::LaidOutDocument& document) {
    PageTexts pages;
    for (const pdf::LaidOutPage& page : document.pages)
        pages.push_back(page.textItems());
    return pages;
}

inline QByteArray paintTextsRaw(const PageTexts& pages, const QFont& font, const pdf::PageFormat& format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(format.pageLayout());
    QPainter painter(&writer);
    painter.setFont(font);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (const pdf::TextItem& item : pages[i])
            painter.drawText(item.rect.bottomLeft(), item.text);
    }
    painter.end();
    return bytes;
}

} // namespace korvane::bench
