#include "core/auth/user_role.h"

#include <utility>

namespace korvane {

namespace {

struct RoleText {
    const char* code;
    const char* name;
    const char* label;
};

// Indexed by UserRole::Value.
constexpr RoleText roleTexts[] = {
    {"super_admin", "superAdmin", "Super Administrateur"},
    {"ministre", "ministre", "Ministre"},
    {"inspecteur", "inspecteur", "Inspecteur"},
    {"directeur_etablissement", "directeurEtablissement", "Directeur d'établissement"},
    {"censeur", "censeur", "Censeur"},
    {"surveillant_general", "surveillantGeneral", "Surveillant général"},
    {"enseignant", "enseignant", "Enseignant"},
    {"comptable", "comptable", "Comptable"},
    {"caissier", "caissier", "Caissier"},
    {"parent", "parent", "Parent"},
};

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

QString UserRole::code() const {
    return QString::fromUtf8(roleTexts[value_].code);
}

QString UserRole::label() const {
    return QString::fromUtf8(roleTexts[value_].label);
}

QString UserRole::name() const {
    return QString::fromUtf8(roleTexts[value_].name);
}

QString UserRole::toString() const {
    return QStringLiteral("UserRole.") + name();
}

UserRole UserRole::fromString(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const auto& [alias, role] : aliases)
        if (trimmed == QLatin1String(alias))
            return role;
    for (Value role : values) {
        const RoleText& t = roleTexts[role];
        if (trimmed == QLatin1String(t.code) || trimmed == QLatin1String(t.name))
            return role;
    }
    return parent;
}

} // namespace korvane
