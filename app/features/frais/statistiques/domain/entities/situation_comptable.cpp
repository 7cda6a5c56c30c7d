/*
 * Reads the accounting statement from JSON, leniently for amounts and strictly for structure.
 * Every amount, in the totals, the classes and the student lines, goes through lireMontant, which
 * turns whatever it can't read into 0. Objects, lists and texts go through the json helpers, which
 * throw when the kind is wrong. Totals are copied as received; only the number of student lines is
 * computed here.
 */
#include "features/frais/statistiques/domain/entities/situation_comptable.h"

#include <cmath>
#include <limits>

namespace korvane {

namespace {

using json::Json;

// A plain decimal integer: an optional sign and digits, nothing else.
qint64 entierDecimal(const QString& texte) {
    qsizetype i = 0;
    if (!texte.isEmpty() && (texte[0] == QLatin1Char('-') || texte[0] == QLatin1Char('+')))
        i = 1;
    // An empty text or a lone sign has no digits and reads 0.
    if (i == texte.size())
        return 0;
    // One foreign character refuses the whole text instead of keeping its leading digits: "12 500"
    // and "12.5" both read 0.
    for (qsizetype k = i; k < texte.size(); ++k)
        if (texte[k] < QLatin1Char('0') || texte[k] > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const qint64 valeur = texte.toLongLong(&ok);
    // Digits alone may still exceed 64 bits; the conversion then fails and the amount reads 0.
    return ok ? valeur : 0;
}

// The values must follow the field order of LigneSituation: the amounts share one type, so
// swapping two would compile unnoticed.
LigneSituation ligneSituationComptable(const Json& j) {
    return {json::optionalText(j, "nomComplet").value_or(QString()),
            SituationComptable::lireMontant(j, "scolarite"), SituationComptable::lireMontant(j, "dejaPaye"),
            SituationComptable::lireMontant(j, "solde")};
}

// Field order matters here as well; the student lines are read in the second place.
ClasseSituation classeSituationComptable(const Json& j) {
    return {json::optionalText(j, "classe").value_or(QString()),
            json::objectList(j, "eleves", ligneSituationComptable),
            SituationComptable::lireMontant(j, "scolarite"),
            SituationComptable::lireMontant(j, "dejaPaye"),
            SituationComptable::lireMontant(j, "solde"),
            SituationComptable::lireMontant(j, "moyenneScolarite")};
}

} // namespace

Montant SituationComptable::lireMontant(const Json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end())
        return 0;
    const Json& valeur = *it;
    // An unsigned value above the signed maximum would turn negative when converted:
    // 9223372036854775808 reads 0 instead.
    if (valeur.is_number_integer())
        return valeur.is_number_unsigned() &&
                       valeur.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? 0
                   : valeur.get<qint64>();
    if (valeur.is_number_float()) {
        // Cuts toward zero, so -12.9 gives -12. The bound below stays just under the 64-bit limit,
        // about 9.22e18, beyond which the cast would be undefined.
        const double entier = std::trunc(valeur.get<double>());
        // Beyond 64 bits an amount means nothing: read like any unreadable value.
        if (!std::isfinite(entier) || std::abs(entier) >= 9.2e18)
            return 0;
        return qint64(entier);
    }
    if (valeur.is_string())
        return entierDecimal(QString::fromStdString(valeur.get<std::string>()));
    return 0;
}

SituationComptable SituationComptable::fromJson(const Json& json) {
    const Json& racine = json::object(json, "Situation comptable");
    SituationComptable s;
    // Without "totaux" the five amounts keep their defaults; they are not rebuilt from the
    // classes.
    if (const Json* totaux = json::optionalKey(racine, "totaux")) {
        const Json& t = json::object(*totaux, "Clé « totaux »");
        s.scolarite_ = lireMontant(t, "scolarite");
        s.dejaPaye_ = lireMontant(t, "dejaPaye");
        s.solde_ = lireMontant(t, "solde");
        s.moyenneScolarite_ = lireMontant(t, "moyenneScolarite");
        s.tropPercu_ = lireMontant(t, "tropPercu");
    }
    if (const Json* etablissement = json::optionalKey(racine, "etablissement"))
        s.etablissement_ = EnTeteEtablissement::fromJson(*etablissement);
    s.anneeAcademique_ = json::optionalText(racine, "anneeAcademique").value_or(QString());
    s.groupes_ = json::objectList(racine, "groupes", classeSituationComptable);
    return s;
}

// Counts lines, not distinct students: one listed in two classes counts twice.
int SituationComptable::effectif() const {
    int total = 0;
    for (const ClasseSituation& c : groupes_)
        total += int(c.eleves.size());
    return total;
}

} // namespace korvane
