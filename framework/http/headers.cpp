/*
 * Keeps header fields in a flat list, searched from the front with a case-insensitive name
 * comparison. Construction and merging both go through set, so a name occurs at most once and a
 * lookup can stop at its first match.
 */
#include "framework/http/headers.h"

#include <algorithm>

namespace korvane::http {

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

Headers::Headers(std::initializer_list<Field> fields) {
    for (const auto& [name, value] : fields)
        set(name, value);
}

void Headers::set(const QString& name, const QString& value) {
    for (auto& field : fields_) {
        if (sameName(field.first, name)) {
            // Only the value changes: setting "accept" over a stored "Accept" keeps the old
            // spelling and position.
            field.second = value;
            return;
        }
    }
    fields_.emplace_back(name, value);
}

void Headers::remove(const QString& name) {
    std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
}

bool Headers::contains(const QString& name) const {
    return value(name).has_value();
}

std::optional<QString> Headers::value(const QString& name) const {
    for (const auto& field : fields_) {
        if (sameName(field.first, name))
            return field.second;
    }
    return std::nullopt;
}

void Headers::merge(const Headers& overrides) {
    for (const auto& [name, value] : overrides.fields_)
        set(name, value);
}

} // namespace korvane::http
