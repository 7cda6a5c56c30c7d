#pragma once

#include <QString>

#include <variant>

namespace korvane::vacataires {

// No adjunct-teacher write running, or the last outcome was shown.
struct VacIdle {
    friend bool operator==(const VacIdle&, const VacIdle&) = default;
};
struct VacSubmitting {
    friend bool operator==(const VacSubmitting&, const VacSubmitting&) = default;
};
struct VacSuccess {
    QString message;
    friend bool operator==(const VacSuccess&, const VacSuccess&) = default;
};

// No error state: every failure goes back to the caller of the action.
class VacActionState {
public:
    using Variant = std::variant<VacIdle, VacSubmitting, VacSuccess>;

    VacActionState(VacIdle s = {})
        : state_(s) {}
    VacActionState(VacSubmitting s)
        : state_(s) {}
    VacActionState(VacSuccess s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const VacActionState&, const VacActionState&) = default;

private:
    Variant state_;
};

} // namespace korvane::vacataires
