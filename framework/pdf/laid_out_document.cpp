/*
 * Paints pages that are already laid out and turns them into text, PDF bytes or a file. saveAs
 * goes through writePdf, which goes through toPdf; that one paints into a memory buffer with
 * QPdfWriter, then appends the information dictionary to the finished bytes. Positions are in
 * points from the sheet's corner, and paint scales them to the device's resolution.
 */
#include "framework/pdf/laid_out_document.h"

#include <QBuffer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

namespace korvane::pdf {

void LaidOutPage::paint(QPainter& painter) const {
    for (const PlacedFragment& item : items)
        item.fragment->paint(painter, item.position);
}

std::vector<TextItem> LaidOutPage::textItems() const {
    std::vector<TextItem> out;
    for (const PlacedFragment& item : items)
        item.fragment->collectText(item.position, out);
    return out;
}

QString LaidOutPage::text() const {
    QStringList lines;
    for (const TextItem& item : textItems())
        lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A PDF text string: UTF-16BE with its byte order mark, in hexadecimal.
QByteArray pdfString(const QString& text) {
    // The explicit length makes these two raw bytes. An "é" (U+00E9) then comes out as <FEFF00E9>;
    // characters beyond 16 bits go out as their two surrogates.
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// QPdfWriter only records a title and a creator. The full information dictionary is added
// as an incremental update: a new version of the information object, an xref section for
// it and a trailer pointing back to the writer's own. Bytes of an unexpected shape are
// returned unchanged.
QByteArray withInformation(const QByteArray& pdf, const DocumentInfo& info) {
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (trailerAt < 0)
        return pdf;
    // Latin-1 maps each byte to one character, so binary bytes cannot upset the conversion.
    const QString tail = QString::fromLatin1(pdf.mid(trailerAt));
    static const QRegularExpression sizeRx(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression infoRx(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression rootRx(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression startRx(QStringLiteral("startxref\\s+(\\d+)"));
    const auto size = sizeRx.match(tail);
    const auto infoObject = infoRx.match(tail);
    const auto root = rootRx.match(tail);
    const auto start = startRx.match(tail);
    if (!size.hasMatch() || !infoObject.hasMatch() || !root.hasMatch() || !start.hasMatch())
        return pdf;
    // Reusing the writer's object number makes the new dictionary replace the old one, and /Size
    // can stay as it was.
    const int objectNumber = infoObject.captured(1).toInt();

    QByteArray dictionary = "<<\n";
    // Empty values get no entry at all.
    auto entry = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            dictionary += QByteArray("/") + key + ' ' + pdfString(value) + '\n';
    };
    entry("Title", info.title);
    entry("Author", info.author);
    entry("Subject", info.subject);
    entry("Creator", info.creator);
    entry("Producer", QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    // The replacement hides the writer's whole dictionary, so its creation date has to be carried
    // over. If none is found in the first 4096 bytes, the entry is left out.
    static const QRegularExpression dateRx(QStringLiteral("/CreationDate\\s*\\((D:[0-9Z+\\-']+)\\)"));
    if (const auto date = dateRx.match(QString::fromLatin1(pdf.left(4096))); date.hasMatch())
        dictionary += "/CreationDate (" + date.captured(1).toLatin1() + ")\n";
    dictionary += ">>";

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    // Offsets in the xref section count from the start of the file, so each is taken just before
    // its part is appended.
    const qsizetype objectAt = out.size();
    out += QByteArray::number(objectNumber) + " 0 obj\n" + dictionary + "\nendobj\n";
    const qsizetype xrefAt = out.size();
    // An xref entry must be exactly 20 bytes: ten digits of offset, five of generation, the letter
    // n, and the separators, including the space before the line feed.
    out += "xref\n" + QByteArray::number(objectNumber) + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev takes the offset of the writer's own xref section, through which readers find the
    // objects not replaced here.
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Info " +
           QByteArray::number(objectNumber) + " 0 R\n/Root " + root.captured(1).toLatin1() + " 0 R\n/Prev " +
           start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

constexpr int kWriterResolution = 1200;

} // namespace

void LaidOutDocument::paint(QPagedPaintDevice& device) const {
    // The first page exists as soon as the painter begins, so its sheet must be set before that.
    if (!pages.empty())
        device.setPageLayout(pages.front().format.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        throw PdfError("Impossible de dessiner le document sur la sortie demandée.");
    painter.setRenderHint(QPainter::Antialiasing);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // The layout takes effect on the page started next, so it is changed before newPage,
            // and only when the format differs.
            if (!(pages[i].format == pages[i - 1].format))
                device.setPageLayout(pages[i].format.pageLayout());
            if (!device.newPage())
                throw PdfError("Impossible de commencer une nouvelle page du document.");
        }
        // Saving and restoring around each page keeps the scale from compounding.
        painter.save();
        // At 1200 dots per inch, one point becomes 1200 / 72, about 16.67 device units.
        painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
        pages[i].paint(painter);
        painter.restore();
    }
    // Ended explicitly rather than by the destructor, so that a failure can be reported.
    if (!painter.end())
        throw PdfError("Le dessin du document n'a pas abouti.");
}

void LaidOutDocument::writePdf(QIODevice& device) const {
    // The whole file is built in memory first, so a painting error leaves the device untouched.
    const QByteArray bytes = toPdf();
    if (device.write(bytes) != bytes.size())
        throw PdfError("Impossible d'écrire le document : " + device.errorString().toStdString());
}

QByteArray LaidOutDocument::toPdf() const {
    QByteArray bytes;
    {
        // The inner scope destroys the writer, then the buffer it writes to, before the bytes are
        // read.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kWriterResolution);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        paint(writer);
    }
    return withInformation(bytes, info);
}

void LaidOutDocument::saveAs(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PdfError("Impossible d'ouvrir " + path.toStdString() + " : " +
                       file.errorString().toStdString());
    // If this throws, the file is never committed and QSaveFile leaves any existing file at the
    // path as it was.
    writePdf(file);
    if (!file.commit())
        throw PdfError("Impossible d'enregistrer " + path.toStdString() + " : " +
                       file.errorString().toStdString());
}

} // namespace korvane::pdf
