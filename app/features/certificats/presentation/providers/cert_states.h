/*
 * Defines the states that the two certificate notifiers publish, one for issue and revocation and
 * one for verification. Each is a variant holding a single alternative, so a message, a failure or
 * a verdict exists only in the state it belongs to.
 */
#pragma once

#include "core/errors/failures.h"
#include "features/certificats/domain/entities/certificat_entities.h"

#include <QString>

#include <utility>
#include <variant>

namespace korvane {

struct CertIdle {
    friend bool operator==(const CertIdle&, const CertIdle&) = default;
};
struct CertSubmitting {
    friend bool operator==(const CertSubmitting&, const CertSubmitting&) = default;
};
struct CertSuccess {
    QString message;
    friend bool operator==(const CertSuccess&, const CertSuccess&) = default;
};
struct CertError {
    FailurePtr failure;
    friend bool operator==(const CertError&, const CertError&) = default;
};

struct VerifIdle {};
struct VerifLoading {};
struct VerifDone {
    VerificationCertificat verification;
};
struct VerifErreur {
    FailurePtr failure;
};

// A variant with the accessors the pages use.
template <typename... S> class EtatVariant {
public:
    using Variant = std::variant<S...>;

    template <typename T>
        requires(std::is_constructible_v<Variant, T &&>)
    EtatVariant(T&& s)
        : state_(std::forward<T>(s)) {}

    template <typename T> bool is() const { return std::holds_alternative<T>(state_); }
    // A pointer into this value: a temporary (a `scope.read(...)` result) would leave it dangling.
    template <typename T> const T* as() const& { return std::get_if<T>(&state_); }
    template <typename T> const T* as() const&& = delete;

private:
    // There is no default constructor, so a notifier's `build` has to name its first state.
    Variant state_;
};

class CertActionState : public EtatVariant<CertIdle, CertSubmitting, CertSuccess, CertError> {
public:
    using EtatVariant::EtatVariant;
};

class VerifState : public EtatVariant<VerifIdle, VerifLoading, VerifDone, VerifErreur> {
public:
    using EtatVariant::EtatVariant;
};

} // namespace korvane
