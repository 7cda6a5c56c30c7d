#pragma once

#include "core/errors/failures.h"
#include "core/network/remote_call.h"

namespace korvane {

// How the student and class repositories turn a web-service error into a Failure: by the kind
// of the AppException the error carries; any other kind gives UnknownFailure's standard text.
const FailureTable& elevesFailures();

} // namespace korvane
