#pragma once

#include "core/errors/failures.h"

#include <exception>

namespace korvane {

// Whether `error` is the store's refusal of a file written by a later version of the program: it is
// neither read nor changed, and every statement fails with it.
bool isLaterVersionStore(const std::exception_ptr& error);

// What a store error gives the user: CacheFailure's standard text, but for a file written by a
// later version, that it must be opened with that version.
FailurePtr storeFailure(const std::exception_ptr& error);

// Whether `failure` is storeFailure's for a file written by a later version: what the store holds
// cannot be read by this program, so it is neither empty nor to be created again.
bool isLaterVersionFailure(const FailurePtr& failure);

} // namespace korvane
