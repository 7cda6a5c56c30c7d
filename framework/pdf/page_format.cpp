/*
 * Sheet sizes in points and their conversion to Qt page layouts.
 */
#include "framework/pdf/page_format.h"

#include <QPageSize>

#include <cmath>

namespace korvane::pdf {

namespace {
// An inch is 72 points or 25.4 mm, so A4 comes to about 595.28 × 841.89 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
}

PageFormat PageFormat::a4() {
    return {QSizeF(210 * kPointsPerMm, 297 * kPointsPerMm)};
}

PageFormat PageFormat::a5() {
    return {QSizeF(148 * kPointsPerMm, 210 * kPointsPerMm)};
}

PageFormat PageFormat::landscape() const {
    // A square sheet does not count as landscape and is merely transposed onto itself.
    return isLandscape() ? *this : PageFormat{size.transposed()};
}

PageFormat PageFormat::portrait() const {
    return isLandscape() ? PageFormat{size.transposed()} : *this;
}

QPageLayout PageFormat::pageLayout() const {
    // QPageLayout wants the upright sheet plus an orientation: 297 × 210 mm is passed as 210 × 297
    // with Landscape.
    const QSizeF upright = portrait().size;
    // A fuzzy match names the standard sheets (A4, A5) so printers pick the right paper.
    const QPageSize pageSize(QSizeF(upright.width() / kPointsPerMm, upright.height() / kPointsPerMm),
                             QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(pageSize, isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

bool PageFormat::operator==(const PageFormat& other) const {
    // The tolerance absorbs rounding from the millimetre conversion.
    return std::abs(size.width() - other.size.width()) < 0.01 &&
           std::abs(size.height() - other.size.height()) < 0.01;
}

} // namespace korvane::pdf
