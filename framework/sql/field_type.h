#pragma once

#include "framework/sql/schema.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <type_traits>

namespace korvane::sql {

template <ColumnKind K> struct KindValue;
template <> struct KindValue<ColumnKind::Text> { using type = QString; };
template <> struct KindValue<ColumnKind::Integer> { using type = qint64; };
template <> struct KindValue<ColumnKind::Real> { using type = double; };
template <> struct KindValue<ColumnKind::Boolean> { using type = bool; };
template <> struct KindValue<ColumnKind::DateTime> { using type = QDateTime; };

// The field type of a column: its kind's value, optional when the column is nullable.
template <ColumnKind K, Nullability N>
using FieldType = std::conditional_t<N == Nullability::Nullable, std::optional<typename KindValue<K>::type>,
                                     typename KindValue<K>::type>;

} // namespace korvane::sql
