#pragma once

#include "core/errors/failures.h"

#include <QString>

#include <variant>

namespace korvane {

// No action running, or the last outcome was shown.
struct ExamIdle {
    friend bool operator==(const ExamIdle&, const ExamIdle&) = default;
};
struct ExamSubmitting {
    friend bool operator==(const ExamSubmitting&, const ExamSubmitting&) = default;
};
struct ExamSuccess {
    QString message;
    friend bool operator==(const ExamSuccess&, const ExamSuccess&) = default;
};
// A cancellation, a publication or a convocation run failed; a failed creation stays with the form.
struct ExamError {
    FailurePtr failure;
    friend bool operator==(const ExamError&, const ExamError&) = default;
};

class ExamActionState {
public:
    using Variant = std::variant<ExamIdle, ExamSubmitting, ExamSuccess, ExamError>;

    ExamActionState(ExamIdle s = {})
        : state_(s) {}
    ExamActionState(ExamSubmitting s)
        : state_(s) {}
    ExamActionState(ExamSuccess s)
        : state_(std::move(s)) {}
    ExamActionState(ExamError s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const ExamActionState&, const ExamActionState&) = default;

private:
    Variant state_;
};

} // namespace korvane
