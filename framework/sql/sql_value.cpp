/*
 * Stores date-times as whole Unix seconds and prints values for messages.
 */
#include "framework/sql/sql_value.h"

namespace korvane::sql {

SqlValue::SqlValue(const QDateTime& v) {
    if (v.isValid())
        v_ = v.toSecsSinceEpoch();
}

QString SqlValue::toDebugString() const {
    if (isNull())
        return QStringLiteral("NULL");
    if (isInteger())
        return QString::number(integer());
    // 17 significant digits tell any two doubles apart: 0.1 prints as 0.10000000000000001.
    if (isReal())
        return QString::number(real(), 'g', 17);
    if (isText())
        return QLatin1Char('\'') + text() + QLatin1Char('\'');
    return QStringLiteral("<blob %1 bytes>").arg(blob().size());
}

} // namespace korvane::sql
