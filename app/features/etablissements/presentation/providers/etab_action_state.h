#pragma once

#include "core/errors/failures.h"

#include <QString>

#include <variant>

namespace korvane {

// No action running, or the last result was consumed.
struct EtabIdle {
    friend bool operator==(const EtabIdle&, const EtabIdle&) = default;
};
// A creation or modification is running.
struct EtabSubmitting {
    friend bool operator==(const EtabSubmitting&, const EtabSubmitting&) = default;
};
// The last action succeeded; `message` is shown to the user.
struct EtabSuccess {
    QString message;
    friend bool operator==(const EtabSuccess&, const EtabSuccess&) = default;
};
// The last creation failed.
struct EtabError {
    FailurePtr failure;
    friend bool operator==(const EtabError&, const EtabError&) = default;
};

class EtabActionState {
public:
    using Variant = std::variant<EtabIdle, EtabSubmitting, EtabSuccess, EtabError>;

    EtabActionState(EtabIdle s = {})
        : state_(s) {}
    EtabActionState(EtabSubmitting s)
        : state_(s) {}
    EtabActionState(EtabSuccess s)
        : state_(std::move(s)) {}
    EtabActionState(EtabError s)
        : state_(std::move(s)) {}

    template <typename S> bool is() const { return std::holds_alternative<S>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename S> const S* as() const& { return std::get_if<S>(&state_); }
    template <typename S> const S* as() const&& = delete;

    friend bool operator==(const EtabActionState&, const EtabActionState&) = default;

private:
    Variant state_;
};

} // namespace korvane
