#pragma once

#include "framework/pdf/element.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace korvane::pdf {

struct ImageOptions {
    std::optional<double> width{};
    std::optional<double> height{};
};

// A picture fitted inside its box, keeping its proportions, centred. With one side given
// the other follows the picture; with none, it takes the width it is offered.
// A null image paints nothing and keeps its place.
ElementPtr image(QImage picture, ImageOptions options = {});

// The same from encoded bytes (PNG, JPEG, ...); bytes that do not decode give a null image.
ElementPtr imageFromBytes(const QByteArray& bytes, ImageOptions options = {});

} // namespace korvane::pdf
