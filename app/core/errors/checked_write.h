#pragma once

#include "core/errors/failures.h"
#include "core/errors/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvane {

// A use case's write behind its checks: with field errors it is refused as a ValidationFailure
// worded `text`, and `write` is not called; otherwise it is what `write()` gives.
template <typename T, typename Write>
QCoro::Task<Result<T>> checkedWrite(FieldErrors errors, QString text, Write write) {
    if (!errors.empty())
        co_return fail(ValidationFailure::make(std::move(text), std::move(errors)));
    auto ecriture = write();
    co_return co_await std::move(ecriture);
}

} // namespace korvane
