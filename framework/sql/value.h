#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

namespace korvane::sql {

struct Absent {
    explicit constexpr Absent() = default;
};
inline constexpr Absent absent{};

// One column slot of a companion: absent (the write leaves the column alone) or present with a
// value. For a nullable column T is an optional, so a present empty optional writes NULL.
template <typename T> class Value {
public:
    using value_type = T;

    constexpr Value() = default;
    constexpr Value(Absent) {}
    Value(const T& v)
        : present_(true)
        , value_(v) {}
    Value(T&& v)
        : present_(true)
        , value_(std::move(v)) {}
    template <typename U>
    requires(!std::same_as<std::remove_cvref_t<U>, Value> && !std::same_as<std::remove_cvref_t<U>, Absent> &&
             !std::same_as<std::remove_cvref_t<U>, T> && std::constructible_from<T, U&&>) Value(U&& v)
        : present_(true)
        , value_(std::forward<U>(v)) {}

    bool present() const { return present_; }
    // Only meaningful when present().
    const T& value() const { return value_; }

private:
    bool present_ = false;
    T value_{};
};

} // namespace korvane::sql
