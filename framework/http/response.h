#pragma once

#include "framework/http/headers.h"
#include "framework/http/request_options.h"

#include <nlohmann/json.hpp>

namespace korvane::http {

// An answer of the server. `data` is the decoded body: JSON when the answer says it is JSON,
// otherwise the body's text as a JSON string; null when there is no body.
struct Response {
    int statusCode = 0;
    QString statusMessage;
    Headers headers;
    nlohmann::ordered_json data;
    RequestOptions request;

    bool hasBody() const { return !data.is_null(); }
};

} // namespace korvane::http
