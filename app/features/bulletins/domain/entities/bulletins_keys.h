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

// The report card of one student for one period.
struct BulletinKey {
    QString eleveId{};
    QString periodeId{};

    friend bool operator==(const BulletinKey&, const BulletinKey&) = default;
};

// The ranking of one class for one period.
struct ClassementKey {
    QString classeId{};
    QString periodeId{};

    friend bool operator==(const ClassementKey&, const ClassementKey&) = default;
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
template <> struct std::hash<korvane::BulletinKey> {
    std::size_t operator()(const korvane::BulletinKey& k) const noexcept {
        return qHashMulti(0, k.eleveId, k.periodeId);
    }
};
template <> struct std::hash<korvane::ClassementKey> {
    std::size_t operator()(const korvane::ClassementKey& k) const noexcept {
        return qHashMulti(0, k.classeId, k.periodeId);
    }
};
