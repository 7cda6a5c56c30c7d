#include "core/auth/session_providers.h"

namespace korvane {

const state::Provider<std::optional<QString>>
    sessionUserIdProvider([](state::Ref&) -> std::optional<QString> { return std::nullopt; });

const state::Provider<bool> schoolRecordsReadableProvider([](state::Ref&) { return true; });

FailurePtr schoolRecordsRefusal() {
    static const FailurePtr refusal =
        ForbiddenFailure::make(QStringLiteral("Accès réservé au personnel de l'établissement."));
    return refusal;
}

} // namespace korvane
