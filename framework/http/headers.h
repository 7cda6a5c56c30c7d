#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace korvane::http {

// HTTP header fields in the order they were set. Names compare without regard to case, as HTTP
// wants; setting a name that is already there replaces its value in place.
class Headers {
public:
    using Field = std::pair<QString, QString>;

    Headers() = default;
    Headers(std::initializer_list<Field> fields);

    void set(const QString& name, const QString& value);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    std::optional<QString> value(const QString& name) const;

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    // The fields of `overrides` win over those already here.
    void merge(const Headers& overrides);

private:
    std::vector<Field> fields_;
};

} // namespace korvane::http
