/*
 * Turns text into a school level and lists the levels of each group. The groups are slices of the
 * enumeration between two bounds, so they rest on the order in which its values are declared.
 */
#include "core/school_register/niveau_scolaire.h"

namespace korvane {

namespace {

// Both bounds are included: range(ci, cm2) gives ci, cp, ce1, ce2, cm1 and cm2. A value declared
// between two bounds joins that group without any change here.
std::vector<NiveauScolaire> range(NiveauScolaire::Value first, NiveauScolaire::Value last) {
    std::vector<NiveauScolaire> list;
    for (int i = first; i <= last; ++i)
        list.push_back(static_cast<NiveauScolaire::Value>(i));
    return list;
}

} // namespace

NiveauScolaire NiveauScolaire::fromString(const QString& text) {
    // No level's name is another level's code, so the order of the two readings does not matter.
    if (auto niveau = fromName(text))
        return *niveau;
    if (auto niveau = fromCode(text))
        return *niveau;
    if (text == QLatin1String("doctorat"))
        return master2;
    return sixieme;
}

std::vector<NiveauScolaire> NiveauScolaire::maternelle() {
    return range(prescolaire, prescolaire);
}
std::vector<NiveauScolaire> NiveauScolaire::primaire() {
    return range(ci, cm2);
}
std::vector<NiveauScolaire> NiveauScolaire::college() {
    return range(sixieme, troisieme);
}
std::vector<NiveauScolaire> NiveauScolaire::lycee() {
    return range(seconde, terminale);
}
std::vector<NiveauScolaire> NiveauScolaire::formation() {
    return range(elementaire, moyen);
}
std::vector<NiveauScolaire> NiveauScolaire::superieur() {
    return range(licence1, master2);
}

} // namespace korvane
