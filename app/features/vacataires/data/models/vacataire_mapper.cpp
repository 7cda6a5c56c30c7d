/*
 * Converts the JSON answers of the web service into the entities for contracts, sessions,
 * payments, monthly states and receipts. Each public reader first insists on an object, then fills
 * its entity key by key through small helpers. The helpers are lenient: absent or unreadable
 * numbers become 0, and optional fields stay empty. Only a wrong kind in a place that needs an
 * object fails the read, so a structural error surfaces while a single odd value does not. Totals
 * are copied as sent and never recomputed.
 */
#include "features/vacataires/data/models/vacataire_mapper.h"

#include "framework/json/json_reading.h"
#include "framework/json/precise_date_time.h"

namespace korvane::vacataires {

namespace {

using Json = nlohmann::ordered_json;

// Numbers and texts go straight to the lenient reader; whatever it cannot read becomes 0.
qint64 entierDe(const Json& value) {
    if (value.is_null())
        return 0;
    if (value.is_number() || value.is_string())
        return json::lenientInt64(value).value_or(0);
    // Other kinds, such as a boolean, are first written as text and wrapped again as a JSON
    // string, because the lenient reader takes a JSON value.
    return json::lenientInt64(Json(json::textForm(value).toStdString())).value_or(0);
}

// Same steps as entierDe, for values that may have decimals such as hours and percentages.
double reelDe(const Json& value) {
    if (value.is_null())
        return 0;
    if (value.is_number() || value.is_string())
        return json::lenientReal(value).value_or(0);
    return json::lenientReal(Json(json::textForm(value).toStdString())).value_or(0);
}

// Keeps "not given" apart from zero: an absent or null key gives no value, while a key that is
// present but unreadable gives 0.
std::optional<qint64> entierOptionnel(const Json& json, const char* key) {
    if (!json::optionalKey(json, key))
        return std::nullopt;
    return VacataireMapper::entier(json, key);
}

// Fills exactly three slots by position. [4, 2.5] gives 4, 2.5, 0; a fourth entry is ignored, and
// an unreadable entry becomes 0 in its own slot without shifting the next ones. A value that is
// not an array leaves three zeros.
TroisReels troisReels(const Json& json, const char* key) {
    TroisReels out{};
    const Json* value = json::optionalKey(json, key);
    if (value && value->is_array()) {
        for (size_t i = 0; i < 3 && i < value->size(); ++i)
            out[i] = reelDe((*value)[i]);
    }
    return out;
}

// Follows the rules of troisReels, so slot i of the hours, rates and amounts of a line still
// belong together.
TroisEntiers troisEntiers(const Json& json, const char* key) {
    TroisEntiers out{};
    const Json* value = json::optionalKey(json, key);
    if (value && value->is_array()) {
        for (size_t i = 0; i < 3 && i < value->size(); ++i)
            out[i] = entierDe((*value)[i]);
    }
    return out;
}

// Absent or null counts as an empty object; any other kind fails the read.
const Json& objetOuVide(const Json& json, const char* key) {
    // Static because the function returns a reference, which would dangle on a local object.
    static const Json kVide = Json::object();
    const Json* value = json::optionalKey(json, key);
    if (!value)
        return kVide;
    return json::object(*value, key);
}

// An absent, empty or unreadable date gives no value instead of an error.
std::optional<QDateTime> dateLocale(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    const QString ecrit = value ? json::textForm(*value) : QString();
    if (ecrit.isEmpty())
        return std::nullopt;
    const auto lu = json::readIsoDateTime(ecrit);
    if (!lu || !lu->when.isValid())
        return std::nullopt;
    // Converts to the machine's time zone, which can change the day: 23:30 UTC becomes 00:30 of
    // the next day one hour further east.
    return lu->when.toLocalTime();
}

// The presence of the object is what counts: an empty object still gives an event, with no date,
// author or reason, while an absent key or another kind gives none.
std::optional<EvenementEtat> evenement(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    if (!value || !value->is_object())
        return std::nullopt;
    EvenementEtat e;
    e.le = dateLocale(*value, "le");
    e.par = json::optionalText(*value, "par");
    e.motif = json::optionalText(*value, "motif");
    return e;
}

LigneEtatVacation ligneEtat(const Json& json) {
    LigneEtatVacation l;
    l.contratId = json::textOr(json, "contratId");
    l.ligneId = json::optionalText(json, "ligneId");
    l.reference = json::optionalText(json, "reference");
    l.nomComplet = json::textOr(json, "nomComplet");
    l.discipline = json::optionalText(json, "discipline");
    l.tauxContratFcfa = VacataireMapper::entier(json, "tauxContratFcfa");
    l.heures = troisReels(json, "heures");
    l.taux = troisEntiers(json, "taux");
    l.montants = troisEntiers(json, "montants");
    l.cumulHeures = VacataireMapper::reel(json, "cumulHeures");
    l.brut = VacataireMapper::entier(json, "brut");
    l.tauxIsbPourcent = VacataireMapper::reel(json, "tauxIsbPourcent");
    l.isb = VacataireMapper::entier(json, "isb");
    l.avances = VacataireMapper::entier(json, "avances");
    l.autresRetenues = VacataireMapper::entier(json, "autresRetenues");
    l.autresRetenuesLibelle = json::optionalText(json, "autresRetenuesLibelle");
    l.cumulAutresRetenues = VacataireMapper::entier(json, "cumulAutresRetenues");
    l.net = VacataireMapper::entier(json, "net");
    l.heuresSeances = VacataireMapper::reel(json, "heuresSeances");
    const auto saisie = json.find("saisie");
    // Only a JSON true sets the flag; an absent key, null, 1 or the text "true" gives false. The
    // kind is tested before get<bool>, which throws on anything else.
    l.saisie = saisie != json.end() && saisie->is_boolean() && saisie->get<bool>();
    const Json* paiement = json::optionalKey(json, "paiement");
    // The test keeps a payment of another kind from failing the whole state, since
    // paiementFromJson raises an error on anything but an object.
    if (paiement && paiement->is_object())
        l.paiement = VacataireMapper::paiementFromJson(*paiement);
    return l;
}

LigneQuittance ligneQuittance(const Json& json) {
    LigneQuittance l;
    l.libelle = json::textOr(json, "libelle");
    l.heures = VacataireMapper::reel(json, "heures");
    // A row without a rate stays without one, so it can be told from a rate of 0.
    l.taux = entierOptionnel(json, "tauxFcfa");
    l.montant = VacataireMapper::entier(json, "montantFcfa");
    return l;
}

std::vector<LigneQuittance> lignesQuittance(const Json& json, const char* key) {
    const Json* value = json::optionalKey(json, key);
    if (!value)
        return {};
    return json::mapObjects(VacataireMapper::liste(*value), key, ligneQuittance);
}

} // namespace

// Finds the rows in both shapes of answer, a bare array or an object such as {"items": [...]}.
// Everything else, including a null body, counts as an empty list. The reference leads into the
// argument or to a static array, so the argument must outlive its use.
const Json& VacataireMapper::liste(const Json& json) {
    static const Json kVide = Json::array();
    if (json.is_array())
        return json;
    if (json.is_object()) {
        const auto items = json.find("items");
        if (items != json.end() && items->is_array())
            return *items;
    }
    return kVide;
}

// Absent and null both give 0; use entierOptionnel where that difference matters.
qint64 VacataireMapper::entier(const Json& object, const char* key) {
    const Json* value = json::optionalKey(object, key);
    return value ? entierDe(*value) : 0;
}

double VacataireMapper::reel(const Json& object, const char* key) {
    const Json* value = json::optionalKey(object, key);
    return value ? reelDe(*value) : 0;
}

// Throws if the source is not an object; within the object, missing keys fall back to defaults, so
// a contract may come out with an empty id.
ContratVacation VacataireMapper::contratFromJson(const Json& source) {
    const Json& json = json::object(source, "Contrat");
    ContratVacation c;
    c.id = json::textOr(json, "id");
    c.reference = json::textOr(json, "reference");
    c.enseignantId = json::textOr(json, "enseignantId");
    // A contract sent without a status is taken as active.
    c.statut = json::textOr(json, "statut", QStringLiteral("actif"));
    c.etablissementId = json::optionalText(json, "etablissementId");
    c.anneeAcademique = json::optionalText(json, "anneeAcademique");
    c.tauxHoraireFcfa = entier(json, "tauxHoraireFcfa");
    c.dateDebut = json::optionalText(json, "dateDebut");
    c.dateFin = json::optionalText(json, "dateFin");
    // Unlike the amounts around them, the planned and maximum hours may be unset, which must not
    // read as a limit of 0.
    c.heuresHebdoPrevu = entierOptionnel(json, "heuresHebdoPrevu");
    c.heuresMaxContrat = entierOptionnel(json, "heuresMaxContrat");
    c.observations = json::optionalText(json, "observations");
    c.enseignantNom = json::optionalText(json, "enseignantNom");
    c.heuresAPayer = reel(json, "heuresAPayer");
    c.montantAPayerFcfa = entier(json, "montantAPayerFcfa");
    c.heuresPayees = reel(json, "heuresPayees");
    c.montantVerseFcfa = entier(json, "montantVerseFcfa");
    c.discipline = json::optionalText(json, "discipline");
    c.tauxIsbPourcent = reel(json, "tauxIsbPourcent");
    return c;
}

SeanceVacation VacataireMapper::seanceFromJson(const Json& source) {
    const Json& json = json::object(source, "Séance");
    SeanceVacation s;
    s.id = json::textOr(json, "id");
    s.contratId = json::textOr(json, "contratId");
    s.heures = reel(json, "heures");
    s.type = json::textOr(json, "type");
    // A session without a status is taken as merely entered.
    s.statut = json::textOr(json, "statut", QStringLiteral("saisie"));
    s.date = json::optionalText(json, "date");
    s.description = json::optionalText(json, "description");
    s.paiementId = json::optionalText(json, "paiementId");
    return s;
}

EnseignantLeger VacataireMapper::enseignantFromJson(const Json& source) {
    const Json& json = json::object(source, "Enseignant");
    EnseignantLeger e;
    e.id = json::textOr(json, "id");
    e.nom = json::textOr(json, "nom");
    // Two spellings of the key are accepted; prenom wins when both are present, and prenoms is
    // read only without it.
    auto prenom = json::optionalText(json, "prenom");
    e.prenoms = prenom ? *prenom : json::textOr(json, "prenoms");
    return e;
}

EtablissementLeger VacataireMapper::etabFromJson(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    EtablissementLeger e;
    e.id = json::textOr(json, "id");
    // The id stands in for a missing name, so it must be read first.
    e.nom = json::optionalText(json, "nom").value_or(e.id);
    return e;
}

// Used for payments returned on their own, in lists and inside a line of the monthly state, so a
// change here affects all three.
PaiementVacation VacataireMapper::paiementFromJson(const Json& source) {
    const Json& json = json::object(source, "Paiement");
    PaiementVacation p;
    p.id = json::textOr(json, "id");
    p.numeroQuittance = json::textOr(json, "numeroQuittance");
    p.contratId = json::textOr(json, "contratId");
    p.enseignantId = json::textOr(json, "enseignantId");
    p.totalHeures = reel(json, "totalHeures");
    p.montantBrut = entier(json, "montantBrut");
    p.montantNet = entier(json, "montantNet");
    p.periodeDebut = json::optionalText(json, "periodeDebut");
    p.periodeFin = json::optionalText(json, "periodeFin");
    p.tauxHoraireFcfa = entier(json, "tauxHoraireFcfa");
    p.retenuesFcfa = entier(json, "retenuesFcfa");
    p.retenuesLibelle = json::optionalText(json, "retenuesLibelle");
    p.mode = json::optionalText(json, "mode");
    p.statut = json::optionalText(json, "statut");
    // The date stays the text that was sent, while quittanceFromJson turns the same key into a
    // local date and time.
    p.datePaiement = json::optionalText(json, "datePaiement");
    p.referenceTransaction = json::optionalText(json, "referenceTransaction");
    p.motifAnnulation = json::optionalText(json, "motifAnnulation");
    return p;
}

EtatVacation VacataireMapper::etatFromJson(const Json& source) {
    const Json& json = json::object(source, "État mensuel");
    EtatVacation e;
    // A missing establishment leaves its fields at their defaults, but one of another kind fails
    // the read.
    const Json& etab = objetOuVide(json, "etablissement");
    e.etablissementId = json::textOr(etab, "id");
    e.nom = json::textOr(etab, "nom");
    e.adresse = json::optionalText(etab, "adresse");
    e.telephone = json::optionalText(etab, "telephone");
    e.sousTitre = json::optionalText(etab, "sousTitre");
    e.email = json::optionalText(etab, "email");
    e.siteWeb = json::optionalText(etab, "siteWeb");
    e.moisPaie = json::textOr(json, "moisPaie");
    const Json* colonnes = json::optionalKey(json, "colonnes");
    if (colonnes && colonnes->is_array()) {
        // Labels beyond the third are ignored, and slots without an entry keep the value
        // EtatVacation gave them.
        for (size_t i = 0; i < 3 && i < colonnes->size(); ++i)
            e.colonnes[i] = json::textForm((*colonnes)[i]);
    }
    // Without the key, the state simply has no lines; a line that is not an object is not skipped
    // silently but left to mapObjects.
    if (const Json* lignes = json::optionalKey(json, "lignes"))
        e.lignes = json::mapObjects(liste(*lignes), "Lignes de l'état", ligneEtat);
    e.cloture = evenement(json, "cloture");
    e.derniereReouverture = evenement(json, "derniereReouverture");
    return e;
}

// Gathers one receipt from three levels: the payment object, the establishment object and the
// root. Either nested object may be missing, but neither may be of another kind.
QuittanceVacation VacataireMapper::quittanceFromJson(const Json& source) {
    const Json& json = json::object(source, "Quittance");
    QuittanceVacation q;
    const Json& paiement = objetOuVide(json, "paiement");
    const Json& etab = objetOuVide(json, "etablissement");
    q.numeroQuittance = json::textOr(paiement, "numeroQuittance");
    // A receipt without a status is taken as paid.
    q.statut = json::textOr(paiement, "statut", QStringLiteral("paye"));
    q.motifAnnulation = json::optionalText(paiement, "motifAnnulation");
    q.mode = json::optionalText(paiement, "mode");
    q.referenceTransaction = json::optionalText(paiement, "referenceTransaction");
    q.datePaiement = dateLocale(paiement, "datePaiement");
    q.nom = json::textOr(etab, "nom");
    q.adresse = json::optionalText(etab, "adresse");
    q.telephone = json::optionalText(etab, "telephone");
    q.sousTitre = json::optionalText(etab, "sousTitre");
    q.email = json::optionalText(etab, "email");
    q.siteWeb = json::optionalText(etab, "siteWeb");
    q.beneficiaire = json::textOr(json, "beneficiaire");
    q.discipline = json::optionalText(json, "discipline");
    q.reference = json::optionalText(json, "reference");
    q.periode = json::textOr(json, "periode");
    // Detail and deductions have the same row shape and share one reader; a missing key gives an
    // empty list.
    q.lignes = lignesQuittance(json, "detail");
    q.retenues = lignesQuittance(json, "retenues");
    // The totals come from the root of the answer, not from adding up the rows, so they may differ
    // from the rows' sum if the service sends them so.
    q.heures = reel(json, "heures");
    q.brut = entier(json, "brutFcfa");
    q.net = entier(json, "netFcfa");
    return q;
}

} // namespace korvane::vacataires
