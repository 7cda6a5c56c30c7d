#pragma once

#include "framework/pdf/element.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace korvane::pdf {

// The dark and light modules of a QR code, row by row.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark{};

    bool at(int x, int y) const { return dark[size_t(y) * size + x]; }
};

// Encodes `data` with error correction level M; throws PdfError when the data cannot be
// encoded (too long).
QrMatrix encodeQr(const QByteArray& data);

// A square QR code of `size` points holding the UTF-8 bytes of `data`, with `quietZone`
// light modules around it (inside the size). Built when the element is made, so an
// impossible code fails there.
ElementPtr qrCode(const QString& data, double size, QColor color = Qt::black, int quietZone = 0);

} // namespace korvane::pdf
