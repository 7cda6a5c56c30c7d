/*
 * Derives display names, a courtesy title and an age from the fields of a student or parent. None
 * of these results is stored, so they follow the fields at each call.
 */
#include "core/school_register/eleve.h"

#include "framework/async/clock.h"

namespace korvane {

QString ParentEleve::nomComplet() const {
    return prenoms + QLatin1Char(' ') + nom.toUpper();
}

QString ParentEleve::civilite() const {
    switch (lien) {
    case LienParente::pere:
    case LienParente::tuteur:
    case LienParente::grandPere:
    case LienParente::oncle:
    case LienParente::frere:
        return QStringLiteral("M.");
    case LienParente::mere:
    case LienParente::tutrice:
    case LienParente::grandMere:
    case LienParente::tante:
    case LienParente::soeur:
        return QStringLiteral("Mme");
    case LienParente::autre:
        break;
    }
    return {};
}

QString Eleve::nomComplet() const {
    return prenoms + QLatin1Char(' ') + nom.toUpper();
}

int Eleve::age() const {
    return ageAu(async::clock().nowLocal().date());
}

// Subtracts the years, then takes one off if the birthday is still to come. Born on 2010-09-15, a
// student is 14 on 2025-09-14 (15 - 1) and 15 the next day.
int Eleve::ageAu(const QDate& aujourdHui) const {
    const QDate naissance = dateNaissance.date();
    int age = aujourdHui.year() - naissance.year();
    if (aujourdHui.month() < naissance.month() ||
        (aujourdHui.month() == naissance.month() && aujourdHui.day() < naissance.day()))
        --age;
    return age;
}

// Replaces the list only: `parentPrincipalId` keeps its old value even if that parent is not in
// the new list.
Eleve Eleve::copyWith(std::vector<ParentEleve> nouveauxParents) const {
    Eleve copie = *this;
    copie.parents = std::move(nouveauxParents);
    return copie;
}

} // namespace korvane
