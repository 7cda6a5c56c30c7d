#pragma once

#include "core/errors/result.h"
#include "framework/state/provider.h"

#include <vector>

namespace korvane {

// A list already read that shows `record` otherwise than it is now (`same` compares every field,
// where the record's == compares ids) reads again; a list nobody read is left alone.
template <typename T, typename Same>
void rereadListShowingOtherwise(state::Ref& ref, const state::FutureProvider<Result<std::vector<T>>>& list,
                                const T& record, Same same) {
    if (!ref.scope().contains(list))
        return;
    const auto value = ref.read(list);
    if (!value.hasValue() || !value.value().isSuccess())
        return;
    for (const T& shown : value.value().value())
        if (shown.id == record.id && !same(shown, record)) {
            ref.invalidate(list);
            return;
        }
}

} // namespace korvane
