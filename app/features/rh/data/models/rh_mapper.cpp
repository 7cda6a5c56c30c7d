/*
 * Translates the JSON answers of the payroll service into domain records, key by key. The record
 * builders first require an object through json::object, then read text strictly and figures
 * through _toInt and _toDouble, which fall back to a default. Nested records reuse the same
 * builders: a payslip reads its employee, who in turn reads the active contract. Lists pass
 * through _asList, and the open-ended amounts of the payroll book through _entiers. The functions
 * keep no state, so they can be called in any order.
 */
#include "features/rh/data/models/rh_mapper.h"

#include "framework/json/json_reading.h"
#include "framework/text/decimal_text.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Gives null both for a missing key and for a value that isn't an object. Callers therefore skip
// an optional nested record of the wrong shape instead of failing.
const Json* objetSous(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    return value && value->is_object() ? value : nullptr;
}

// Both callers check that the value is a number first, so the exception caught below stands for a
// figure that doesn't fit and not for a wrong type.
std::optional<qint64> arrondi(const Json& object, const char* key) {
    try {
        return json::optionalInt64(object, key, json::Fraction::Round);
    } catch (const json::JsonShapeError&) {
        // Beyond 64 bits (or NaN): no whole number.
        return std::nullopt;
    }
}

// A payslip without "lignes" is valid and gives an empty list.
std::vector<LignePaie> lignesPaie(const Json& json) {
    const Json* lignes = json::optionalKey(json, "lignes");
    if (!lignes)
        return {};
    return json::mapObjects(RhMapper::_asList(*lignes), "Lignes de paie", RhMapper::lignePaie);
}

} // namespace

qint64 RhMapper::_toInt(const Json& object, const char* key) {
    const Json* value = json::optionalKey(object, key);
    if (!value)
        return 0;
    if (value->is_number())
        return arrondi(object, key).value_or(0);
    // Amounts sent as text are accepted too: "1500" gives 1500, while a text that isn't a whole
    // number gives 0.
    if (value->is_string())
        return text::readWholeNumber(QString::fromStdString(value->get_ref<const std::string&>()))
            .value_or(0);
    return 0;
}

// The default covers both a missing key and an unreadable value, so the caller can't tell the two
// apart.
double RhMapper::_toDouble(const Json& object, const char* key, double defaut) {
    const Json* value = json::optionalKey(object, key);
    if (!value)
        return defaut;
    return json::lenientReal(*value).value_or(defaut);
}

EtablissementLeger RhMapper::etablissementLeger(const Json& json) {
    EtablissementLeger e;
    e.id = json::textOr(json, "id");
    // Falling back to the id keeps an unnamed establishment identifiable in a list.
    e.nom = json::optionalText(json, "nom").value_or(e.id);
    return e;
}

// Returns a reference that may point into the argument, so the argument must outlive its use.
const Json& RhMapper::_asList(const Json& json) {
    return json::arrayOrItems(json);
}

// Entries keep the order of the answer, because Json is an ordered_json. For example
// {"nomComplet": "A", "brutFcfa": 1000.6} gives the single pair brutFcfa, 1001.
MontantsParCle RhMapper::_entiers(const Json& json) {
    MontantsParCle montants;
    if (!json.is_object())
        return montants;
    montants.reserve(json.size());
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it->is_number())
            continue;
        // A number beyond 64 bits drops its entry here, whereas _toInt would report 0.
        if (const auto valeur = arrondi(json, it.key().c_str()))
            montants.emplace_back(QString::fromStdString(it.key()), *valeur);
    }
    return montants;
}

Employe RhMapper::employe(const Json& source) {
    const Json& json = json::object(source, "Employé");
    Employe e;
    e.id = json::textOr(json, "id");
    e.matricule = json::textOr(json, "matricule");
    e.nom = json::textOr(json, "nom");
    e.prenoms = json::textOr(json, "prenoms");
    e.fonction = json::textOr(json, "fonction");
    e.sexe = json::optionalText(json, "sexe");
    e.cnss = json::optionalText(json, "cnss");
    e.telephone = json::optionalText(json, "telephone");
    e.adresse = json::optionalText(json, "adresse");
    e.rib = json::optionalText(json, "rib");
    e.categorie = json::optionalText(json, "categorie");
    e.service = json::optionalText(json, "service");
    e.situationMatrimoniale = json::optionalText(json, "situationMatrimoniale");
    e.nombreEnfants = _toInt(json, "nombreEnfants");
    e.tauxAbattementFamille = _toDouble(json, "tauxAbattementFamille");
    const Json* declare = json::optionalKey(json, "declareCnss");
    // Only an explicit boolean false turns the declaration off. A missing key, or a value of
    // another type such as the text "false", leaves it on.
    e.declareCnss = !(declare && declare->is_boolean() && !declare->get<bool>());
    e.dateEmbauche = json::optionalText(json, "dateEmbauche");
    e.etablissementId = json::optionalText(json, "etablissementId");
    // An employee without a usable contract object keeps contratActif unset.
    if (const Json* contrat = objetSous(json, "contratActif"))
        e.contratActif = RhMapper::contrat(*contrat);
    return e;
}

ContratEmploi RhMapper::contrat(const Json& source) {
    const Json& json = json::object(source, "Contrat");
    ContratEmploi c;
    c.type = json::optionalText(json, "type").value_or(QStringLiteral("cdi"));
    c.salaireBaseFcfa = _toInt(json, "salaireBaseFcfa");
    // Every allowance keeps its label, in order, even when its amount can't be read and becomes 0.
    // _entiers would skip such an entry.
    if (const Json* indemnites = objetSous(json, "indemnitesFixes")) {
        c.indemnitesFixes.reserve(indemnites->size());
        for (auto it = indemnites->begin(); it != indemnites->end(); ++it)
            c.indemnitesFixes.emplace_back(QString::fromStdString(it.key()),
                                           _toInt(*indemnites, it.key().c_str()));
    }
    c.dateDebut = json::optionalText(json, "dateDebut");
    return c;
}

LignePaie RhMapper::lignePaie(const Json& source) {
    const Json& json = json::object(source, "Ligne de paie");
    return {json::textOr(json, "libelle"), _toInt(json, "montantFcfa")};
}

FichePaie RhMapper::fiche(const Json& source) {
    const Json& json = json::object(source, "Fiche de paie");
    FichePaie f;
    f.id = json::textOr(json, "id");
    f.numero = json::textOr(json, "numero");
    f.employeId = json::textOr(json, "employeId");
    f.moisPaie = json::textOr(json, "moisPaie");
    f.brutFcfa = _toInt(json, "brutFcfa");
    f.netFcfa = _toInt(json, "netFcfa");
    f.statut = json::optionalText(json, "statut").value_or(QStringLiteral("prepare"));
    f.salaireBaseFcfa = _toInt(json, "salaireBaseFcfa");
    // A payslip that doesn't state its days counts as a full month of 30.
    f.joursTravailles = _toDouble(json, "joursTravailles", 30);
    f.avantagesNatureFcfa = _toInt(json, "avantagesNatureFcfa");
    f.cnssSalarieFcfa = _toInt(json, "cnssSalarieFcfa");
    f.rbgFcfa = _toInt(json, "rbgFcfa");
    f.abattement1Fcfa = _toInt(json, "abattement1Fcfa");
    f.abattement2Fcfa = _toInt(json, "abattement2Fcfa");
    f.rbgiFcfa = _toInt(json, "rbgiFcfa");
    f.abattement3Fcfa = _toInt(json, "abattement3Fcfa");
    f.rniFcfa = _toInt(json, "rniFcfa");
    // "irppFcfa" is read only when "itsFcfa" is missing. The choice depends on presence, not on
    // value: with itsFcfa at 0 and irppFcfa at 900 the result is 0.
    f.itsFcfa = json::optionalKey(json, "itsFcfa") ? _toInt(json, "itsFcfa") : _toInt(json, "irppFcfa");
    f.avancesFcfa = _toInt(json, "avancesFcfa");
    f.autresRetenuesFcfa = _toInt(json, "autresRetenuesFcfa");
    f.modeVersement = json::optionalText(json, "modeVersement");
    f.referenceVersement = json::optionalText(json, "referenceVersement");
    f.dateVersement = json::optionalText(json, "dateVersement");
    f.motifAnnulation = json::optionalText(json, "motifAnnulation");
    f.etablissementId = json::optionalText(json, "etablissementId");
    f.lignes = lignesPaie(json);
    // The employee is embedded only in some shapes of the answer; when it isn't an object, the
    // field stays unset and employeId remains the link.
    if (const Json* employe = objetSous(json, "employe"))
        f.employe = RhMapper::employe(*employe);
    return f;
}

EtablissementPaie RhMapper::etablissement(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    EtablissementPaie e;
    e.nom = json::textOr(json, "nom");
    e.adresse = json::optionalText(json, "adresse");
    e.telephone = json::optionalText(json, "telephone");
    e.numeroEmployeur = json::optionalText(json, "numeroEmployeur");
    e.sousTitre = json::optionalText(json, "sousTitre");
    e.email = json::optionalText(json, "email");
    e.siteWeb = json::optionalText(json, "siteWeb");
    return e;
}

LigneLivre RhMapper::ligneLivre(const Json& source) {
    const Json& json = json::object(source, "Ligne du livre de paie");
    LigneLivre l;
    l.nomComplet = json::textOr(json, "nomComplet");
    l.joursTravailles = _toDouble(json, "joursTravailles", 30);
    // Collects every numeric entry of the line, so a numeric "joursTravailles" appears here as
    // well, rounded: 22.5 stays 22.5 above but becomes 23 in valeurs.
    l.valeurs = _entiers(json);
    return l;
}

LivrePaie RhMapper::livre(const Json& source) {
    const Json& json = json::object(source, "Livre de paie");
    LivrePaie l;
    // Uses optionalKey, not objetSous: an establishment that is present but isn't an object raises
    // an error instead of being ignored.
    if (const Json* etablissement = json::optionalKey(json, "etablissement"))
        l.etablissement = RhMapper::etablissement(*etablissement);
    l.moisPaie = json::textOr(json, "moisPaie");
    l.groupe = json::optionalText(json, "groupe").value_or(QStringLiteral("declares"));
    if (const Json* lignes = json::optionalKey(json, "lignes"))
        l.lignes = json::mapObjects(_asList(*lignes), "Lignes du livre de paie", ligneLivre);
    // Totals and summary are tolerant: a value that isn't an object gives an empty list of
    // amounts.
    if (const Json* totaux = json::optionalKey(json, "totaux"))
        l.totaux = _entiers(*totaux);
    if (const Json* recap = json::optionalKey(json, "recapitulatif"))
        l.recapitulatif = _entiers(*recap);
    return l;
}

// Unlike the other record builders, doesn't demand an object, so a batch whose answer has no body
// still counts as answered.
PayslipBatch RhMapper::lot(const Json& json) {
    PayslipBatch lot;
    if (!json.is_object())
        return lot;
    lot.generees = _toInt(json, "nbGenerees");
    lot.dejaFaites = _toInt(json, "dejaFaites");
    if (const Json* sansContrat = json::optionalKey(json, "sansContrat")) {
        for (const Json& item : _asList(*sansContrat))
            lot.sansContrat.append(json::textForm(item));
    }
    return lot;
}

} // namespace korvane
