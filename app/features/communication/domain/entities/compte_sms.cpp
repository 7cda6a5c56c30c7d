/*
 * Reads the SMS account from a JSON answer into a CompteSms. Missing values fall back to a
 * default, and a null answer reads as an empty object.
 */
#include "features/communication/domain/entities/compte_sms.h"

#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// A missing count reads as 0; a fraction is dropped, so 12.9 gives 12.
qint64 entierCompte(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop).value_or(0);
}

// The type is tested before get<bool>(), which throws on a non-boolean; 1 and "true" therefore
// read as false.
bool vrai(const Json& json, const char* key) {
    const Json* valeur = json::optionalKey(json, key);
    return valeur && valeur->is_boolean() && valeur->get<bool>();
}

} // namespace

CompteSms CompteSms::fromJson(const Json& source) {
    // The conditional yields a value, not a reference; binding it to a const reference keeps it
    // alive to the end of the function.
    const Json& json = source.is_null() ? Json::object() : json::object(source, "Compte SMS");
    CompteSms c;
    if (const Json* id = json::optionalKey(json, "etablissementId"))
        c.etablissementId = json::textForm(*id);
    c.mode = json::optionalText(json, "mode").value_or(QStringLiteral("passerelle"));
    c.solde = entierCompte(json, "solde");
    c.expediteur = json::optionalText(json, "expediteur");
    if (!c.expediteur)
        c.expediteur = json::optionalText(json, "expediteurParDefaut");
    c.fournisseur = json::optionalText(json, "fournisseur");
    c.consommesMois = entierCompte(json, "consommesMois");
    c.recusMois = entierCompte(json, "recusMois");
    // Entries that are not objects are skipped, and a mouvements value that is not an array leaves
    // the list empty: neither fails the read.
    if (const Json* mouvements = json::optionalKey(json, "mouvements"); mouvements && mouvements->is_array())
        for (const Json& m : *mouvements)
            if (m.is_object())
                c.mouvements.push_back(m);
    c.whatsappDisponible = vrai(json, "whatsappDisponible");
    c.whatsappActif = vrai(json, "whatsappActif");
    c.whatsappEnvoyesMois = entierCompte(json, "whatsappEnvoyesMois");
    c.whatsappLusMois = entierCompte(json, "whatsappLusMois");
    c.parentsAccord = entierCompte(json, "parentsAccord");
    c.parentsTotal = entierCompte(json, "parentsTotal");
    return c;
}

} // namespace korvane
