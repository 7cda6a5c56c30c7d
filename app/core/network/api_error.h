#pragma once

#include "core/errors/exceptions.h"
#include "framework/http/http_error.h"

namespace korvane {

// The AppException behind an error of ApiClient's client, or nothing for an error that did not
// pass the error interceptor (the bare client's).
inline const AppException* appException(const http::HttpError& error) {
    return error.causeAs<AppException>();
}

} // namespace korvane
