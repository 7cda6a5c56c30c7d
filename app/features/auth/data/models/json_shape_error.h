#pragma once

// An answer of the web service that does not have the expected shape: a required key missing,
// a value of another type, a date that does not parse. Not an HTTP-client error. One type for
// the whole application.
#include "framework/json/json_error.h"

namespace korvane {

using json::JsonShapeError;

} // namespace korvane
