#include "core/auth/session_providers.h"

namespace korvane {

const state::Provider<std::optional<QString>>
    sessionUserIdProvider([](state::Ref&) -> std::optional<QString> { return std::nullopt; });

} // namespace korvane
