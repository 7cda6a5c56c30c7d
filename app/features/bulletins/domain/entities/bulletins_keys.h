#pragma once

// The keys of the grades' provider families.

#include <QHash>
#include <QString>

#include <functional>

namespace korvane {

// The subject assignments of one class for one academic year.
struct AffectationsClasseKey {
    QString classeId{};
    QString anneeAcademique{};

    friend bool operator==(const AffectationsClasseKey&, const AffectationsClasseKey&) = default;
};

// The grades of one subject assignment for one period.
struct NotesAffectationKey {
    QString matiereClasseId{};
    QString periodeId{};

    friend bool operator==(const NotesAffectationKey&, const NotesAffectationKey&) = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AffectationsClasseKey> {
    std::size_t operator()(const korvane::AffectationsClasseKey& k) const noexcept {
        return qHashMulti(0, k.classeId, k.anneeAcademique);
    }
};
template <> struct std::hash<korvane::NotesAffectationKey> {
    std::size_t operator()(const korvane::NotesAffectationKey& k) const noexcept {
        return qHashMulti(0, k.matiereClasseId, k.periodeId);
    }
};
