#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace korvane {

// Which financial file the cash desk asks for: one student, one academic year.
struct DossierEleveKey {
    QString eleveId;
    QString anneeAcademique;

    friend bool operator==(const DossierEleveKey&, const DossierEleveKey&) = default;
    friend size_t qHash(const DossierEleveKey& k, size_t seed = 0) {
        return qHashMulti(seed, k.eleveId, k.anneeAcademique);
    }
};

} // namespace korvane

template <> struct std::hash<korvane::DossierEleveKey> {
    std::size_t operator()(const korvane::DossierEleveKey& k) const noexcept { return qHash(k); }
};
