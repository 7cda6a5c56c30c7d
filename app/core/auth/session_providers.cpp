/*
 * The defaults are independent: without overrides no user id is given, yet the reader may read
 * everything.
 */
#include "core/auth/session_providers.h"

namespace korvane {

const state::Provider<std::optional<QString>>
    sessionUserIdProvider([](state::Ref&) -> std::optional<QString> { return std::nullopt; });

const state::Provider<RecordReader> recordReaderProvider([](state::Ref&) {
    return RecordReader::everything();
});

} // namespace korvane
