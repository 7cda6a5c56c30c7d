#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstddef>
#include <optional>
#include <variant>

namespace korvane::sql {

// A value as SQLite stores it: NULL, a 64-bit integer, a real, a text or a blob. Field values
// convert into it by their stored form: a boolean is 1 or 0, a date-time its whole Unix seconds
// (an invalid date-time is NULL), an empty optional NULL.
class SqlValue {
public:
    using Variant = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) SqlValue(I v)
        : v_(static_cast<qint64>(v)) {}
    SqlValue(bool v)
        : v_(qint64(v ? 1 : 0)) {}
    SqlValue(double v)
        : v_(v) {}
    SqlValue(QString v)
        : v_(std::move(v)) {}
    SqlValue(const char* v)
        : v_(QString::fromUtf8(v)) {}
    SqlValue(QByteArray v)
        : v_(std::move(v)) {}
    SqlValue(const QDateTime& v);
    template <typename T> SqlValue(const std::optional<T>& v) {
        if (v)
            *this = SqlValue(*v);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<qint64>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<QString>(v_); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(v_); }

    qint64 integer() const { return std::get<qint64>(v_); }
    double real() const { return std::get<double>(v_); }
    const QString& text() const { return std::get<QString>(v_); }
    const QByteArray& blob() const { return std::get<QByteArray>(v_); }
    const Variant& variant() const { return v_; }

    // For messages and text forms: NULL prints as "NULL", texts between single quotes.
    QString toDebugString() const;

    bool operator==(const SqlValue&) const = default;

private:
    Variant v_;
};

} // namespace korvane::sql
