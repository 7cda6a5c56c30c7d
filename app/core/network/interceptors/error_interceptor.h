#pragma once

#include "core/errors/exceptions.h"
#include "core/errors/failures.h"
#include "framework/http/interceptor.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace korvane {

// The last link of the chain: every error leaves it as a new HttpError whose cause is an
// AppException (read it with appException()); one whose session the service ended keeps the
// SessionEndedException the auth link gave it.
class ErrorInterceptor : public http::Interceptor {
public:
    QCoro::Task<http::ErrorStep> onError(http::HttpError error) override;

    static std::shared_ptr<const AppException> mapToException(const http::HttpError& error);
    static std::shared_ptr<const AppException> mapHttpError(const std::optional<http::Response>& response);

    // Readers of the web service's error body. A value that is not text counts as absent.
    static std::optional<QString> extractMessage(const nlohmann::ordered_json& body);
    static std::optional<QString> extractCode(const nlohmann::ordered_json& body);
    static std::optional<FieldErrors> extractFieldErrors(const nlohmann::ordered_json& body);
};

} // namespace korvane
