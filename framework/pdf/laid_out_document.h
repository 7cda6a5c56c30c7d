#pragma once

#include "framework/pdf/fragment.h"
#include "framework/pdf/page_format.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace korvane::pdf {

// Writing or painting a document failed.
class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DocumentInfo {
    QString title{};
    QString author{};
    QString subject{};
    QString creator{};
};

struct PlacedFragment {
    QPointF position{};
    FragmentPtr fragment{};
};

class LaidOutPage {
public:
    PageFormat format{};
    std::vector<PlacedFragment> items{};

    // Paints the page with one unit per point, from the sheet's top-left corner.
    void paint(QPainter& painter) const;

    // The lines of text on the page, in painting order, with their place in points.
    std::vector<TextItem> textItems() const;
    // Those lines joined by line feeds.
    QString text() const;
};

// A document laid out once into pages; painting it never lays it out again, whatever the
// device. Copies are cheap: they share the laid-out pages.
class LaidOutDocument {
public:
    DocumentInfo info{};
    std::vector<LaidOutPage> pages{};

    int pageCount() const { return int(pages.size()); }

    // The PDF file, with the document's title, author, subject and creator. Throws PdfError.
    QByteArray toPdf() const;
    void writePdf(QIODevice& device) const;
    void saveAs(const QString& path) const;

    // Paints every page on a paged device (a QPdfWriter, a QPrinter), giving each page the
    // sheet of its own format. Throws PdfError when the device cannot be painted on.
    void paint(QPagedPaintDevice& device) const;
};

} // namespace korvane::pdf
