#pragma once

#include <QString>

#include <array>

namespace korvane {

// The ten roles a user can hold, in their fixed order. Reads like an enumeration
// (`UserRole::censeur`, `switch (role)`) and carries the wire code and the French label.
class UserRole {
public:
    enum Value {
        superAdmin,
        ministre,
        inspecteur,
        directeurEtablissement,
        censeur,
        surveillantGeneral,
        enseignant,
        comptable,
        caissier,
        parent,
    };

    constexpr UserRole(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The wire code, used in JSON and in the local users table ("super_admin").
    QString code() const;
    // What role pickers and filters show ("Super Administrateur").
    QString label() const;
    // The value's name ("superAdmin").
    QString name() const;
    // "UserRole.superAdmin"
    QString toString() const;

    // Reads a wire code, a value name or a known alias, after trimming; anything else
    // (the empty text, an upper-case code) reads as parent. Never fails.
    static UserRole fromString(const QString& text);

    static constexpr std::array<Value, 10> values{
        superAdmin, ministre, inspecteur, directeurEtablissement, censeur, surveillantGeneral, enseignant,
        comptable,  caissier, parent};

private:
    Value value_;
};

} // namespace korvane
