/*
 * Loads a PDF from memory and gives back its text, its words with their places, its metadata and
 * rendered pages. The constructor either ends with an open document or throws, so the other
 * methods use it without testing it. Page numbers count from 0 and must stay below pageCount().
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <poppler/qt6/poppler-qt6.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace korvane::test {

struct PdfWord {
    QString text;
    QRectF box; // points, from the page's top-left corner
};

// A PDF read back with poppler, as a reader would see it.
class PdfReader {
public:
    explicit PdfReader(const QByteArray& bytes)
        : document_(Poppler::Document::loadFromData(bytes)) {
        // A locked document loads, but needs a password before its pages can be read.
        if (!document_ || document_->isLocked())
            throw std::runtime_error("poppler cannot read the PDF");
    }

    int pageCount() const { return document_->numPages(); }
    QString text(int page) const { return document_->page(page)->text(QRectF()); }
    QSizeF pageSize(int page) const { return document_->page(page)->pageSizeF(); }
    QString info(const QString& key) const { return document_->info(key); }

    std::vector<PdfWord> words(int page) const {
        std::vector<PdfWord> out;
        for (const auto& box : document_->page(page)->textList())
            out.push_back({box->text(), box->boundingBox()});
        return out;
    }

    // All the words equal to `text` on a page.
    std::vector<PdfWord> find(int page, const QString& text) const {
        std::vector<PdfWord> out;
        for (PdfWord& w : words(page))
            if (w.text == text)
                out.push_back(std::move(w));
        return out;
    }

    QImage render(int page, double dpi) const {
        // Without smoothing, the edges of shapes keep their own colour, which suits counting
        // pixels. At 72 dpi one point is one pixel.
        document_->setRenderHint(Poppler::Document::Antialiasing, false);
        return document_->page(page)->renderToImage(dpi, dpi);
    }

private:
    std::unique_ptr<Poppler::Document> document_;
};

} // namespace korvane::test
