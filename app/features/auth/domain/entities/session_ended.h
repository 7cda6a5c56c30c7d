#pragma once

#include "core/auth/session_end.h"
#include "core/errors/failures.h"

#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// The service refused the session saved on this computer: why (SessionEnd::reason()), and the
// e-mail of its account when this computer knows it, for the sign-in page to fill in.
class SessionEndedFailure final : public UnauthorizedFailure {
public:
    explicit SessionEndedFailure(std::optional<QString> email)
        : UnauthorizedFailure(SessionEnd::reason())
        , email_(std::move(email)) {}
    const std::optional<QString>& email() const { return email_; }
    static std::shared_ptr<const SessionEndedFailure> make(std::optional<QString> email) {
        return std::make_shared<const SessionEndedFailure>(std::move(email));
    }

private:
    std::optional<QString> email_;
};

} // namespace korvane
