#include "core/auth/user_role.h"

#include <utility>

namespace korvane {

namespace {

// Older codes the web service still sends.
constexpr std::pair<const char*, UserRole::Value> aliases[] = {
    {"admin_etablissement", UserRole::directeurEtablissement},
    {"adminEtablissement", UserRole::directeurEtablissement},
    {"directeur_etudes", UserRole::censeur},
    {"directeurEtudes", UserRole::censeur},
    {"surveillant", UserRole::surveillantGeneral},
    {"etudiant_parent", UserRole::parent},
    {"etudiantParent", UserRole::parent},
};

} // namespace

UserRole UserRole::fromString(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const auto& [alias, role] : aliases)
        if (trimmed == QLatin1String(alias))
            return role;
    // No role's name is another role's code, so the order of the two readings does not matter.
    if (auto role = fromCode(trimmed))
        return *role;
    return fromName(trimmed).value_or(parent);
}

} // namespace korvane
