#pragma once

#include <QString>

#include <optional>

namespace korvane {

// Figures with a decimal comma (grades, averages, credits, hours), all rounded one way: the
// value's shortest round-trip decimal writing is rounded half away from zero on its decimal
// digits, so a figure reads the same on a page, in a document and in a rule that compares it
// (1.005, held as 1.00499…, gives "1,01"). No grouping; a result of zero has no minus sign;
// a value that is not finite gives the empty text and nothing.
class DecimalFormatter {
public:
    // "12,13", "8,00", "0,30".
    static QString twoDecimals(double value);
    // "6,3", "17,8".
    static QString oneDecimal(double value);
    // The two-decimal text without its trailing zeros, then without a trailing comma:
    // "30", "22,5", "7,25", "13,33".
    static QString upToTwoDecimals(double value);
    // The shortest round-trip writing with a decimal comma: "12,5", "2,5", "3".
    static QString shortest(double value);
    // The two-decimal figure as a whole number of hundredths (16.1 + 13.8 + 0.1 gives 3000), so
    // figures are compared exactly as they are printed; nothing beyond the 64-bit range.
    static std::optional<qint64> hundredths(double value);
};

} // namespace korvane
