/*
 * Converts the web service's JSON into the communication entities. The entity readers insist on an
 * object and then fill the fields one by one, with defaults or empty optionals where a key is
 * missing. The answer readers first replace a null body with an empty object or array, so that an
 * empty answer yields zeros and empty lists. Dates and string lists are read leniently: a value of
 * the wrong type counts as missing and raises no error.
 */
#include "features/communication/data/models/communication_mapper.h"

#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"
#include "framework/text/decimal_text.h"


namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// Range-checked before conversion: 1e300 fails the read instead of wrapping.
std::optional<qint64> entierCommunicationMapper(const Json& json, const char* key) {
    return json::optionalInt64(json, key, json::Fraction::Drop);
}

std::optional<QDateTime> dateCommunicationMapper(const Json& json, const char* key) {
    return CommunicationMapper::_parseDate(json::optionalKey(json, key));
}

// A count of an answer: absent, null or an empty body read 0.
const Json& reponseObjet(const Json& reponse, const char* quoi) {
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const Json vide = Json::object();
    if (reponse.is_null())
        return vide;
    return json::object(reponse, quoi);
}

} // namespace

// A missing key, a value that is not a string, an empty text and an unreadable date all give
// nullopt, so one bad date does not lose the whole entity.
std::optional<QDateTime> CommunicationMapper::_parseDate(const Json* value) {
    if (!value || !value->is_string())
        return std::nullopt;
    const QString t = QString::fromStdString(value->get<std::string>());
    if (t.isEmpty())
        return std::nullopt;
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid())
        return std::nullopt;
    // A text with a zone or an offset is normalised to UTC: "2024-05-01T10:00:00+02:00" becomes
    // 08:00 UTC. A text without one is parsed as local time and stays so, since nothing in it
    // tells the offset.
    if (d.timeSpec() != Qt::LocalTime)
        d = d.toUTC();
    return d;
}

QStringList CommunicationMapper::_toStringList(const Json* value) {
    QStringList liste;
    // Anything but an array reads as an empty list.
    if (!value || !value->is_array())
        return liste;
    liste.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& element : *value)
        liste.append(json::textForm(element));
    return liste;
}

Annonce CommunicationMapper::annonceFromJson(const Json& source) {
    // The variable may share the namespace's name: before ::, the compiler looks up only
    // namespaces and types, so json::textOr still resolves.
    const Json& json = json::object(source, "Annonce");
    Annonce a;
    a.id = json::textOr(json, "id");
    a.titre = json::textOr(json, "titre");
    a.contenu = json::textOr(json, "contenu");
    // An announcement without a type or status reads as an "information" in the state "brouillon".
    a.type = json::textOr(json, "type", QStringLiteral("information"));
    a.statut = json::textOr(json, "statut", QStringLiteral("brouillon"));
    a.canaux = _toStringList(json::optionalKey(json, "canaux"));
    a.auteurNom = json::optionalText(json, "auteurNom");
    a.etablissementId = json::optionalText(json, "etablissementId");
    a.publierLe = dateCommunicationMapper(json, "publierLe");
    a.publieeLe = dateCommunicationMapper(json, "publieeLe");
    a.expireLe = dateCommunicationMapper(json, "expireLe");
    a.createdAt = dateCommunicationMapper(json, "createdAt");
    // No default here, nor for the two counts below, so a missing value stays distinct from false
    // or 0.
    a.lu = json::optionalBool(json, "lu");
    a.luLe = dateCommunicationMapper(json, "luLe");
    a.nbDestinataires = entierCommunicationMapper(json, "nbDestinataires");
    a.nbLus = entierCommunicationMapper(json, "nbLus");
    return a;
}

TemplateSms CommunicationMapper::templateFromJson(const Json& source) {
    const Json& json = json::object(source, "Modèle SMS");
    TemplateSms t;
    t.id = json::textOr(json, "id");
    t.code = json::textOr(json, "code");
    t.libelle = json::textOr(json, "libelle");
    t.contenu = json::textOr(json, "contenu");
    t.isAuto = json::optionalBool(json, "isAuto").value_or(false);
    t.description = json::optionalText(json, "description");
    t.variablesAttendues = _toStringList(json::optionalKey(json, "variablesAttendues"));
    // The two flags default in opposite ways: a template that says nothing is not automatic, but
    // it is active.
    t.actif = json::optionalBool(json, "actif").value_or(true);
    t.etablissementId = json::optionalText(json, "etablissementId");
    return t;
}

communication::EtablissementLeger CommunicationMapper::etabFromJson(const Json& source) {
    const Json& json = json::object(source, "Établissement");
    communication::EtablissementLeger e;
    e.id = json::textOr(json, "id");
    // The first key with a value supplies the name. Without "nom", "raisonSociale" is used, and
    // failing that the id, so the establishment can still be told apart in a list.
    for (const char* cle : {"nom", "raisonSociale", "id"}) {
        if (const auto nom = json::optionalText(json, cle)) {
            e.nom = *nom;
            break;
        }
    }
    return e;
}

MessageSmsLigne CommunicationMapper::messageFromJson(const Json& source) {
    const Json& json = json::object(source, "Message");
    json::optionalText(json, "id"); // checked, not kept
    MessageSmsLigne m;
    m.numero = json::textOr(json, "numero");
    m.canal = json::textOr(json, "canal", QStringLiteral("sms"));
    m.luLe = dateCommunicationMapper(json, "luLe");
    m.contenu = json::textOr(json, "contenu");
    // A message without a status counts as "en_attente", and one without a channel as "sms".
    m.statut = json::textOr(json, "statut", QStringLiteral("en_attente"));
    m.eleveNom = json::optionalText(json, "eleveNom");
    m.modeleLibelle = json::optionalText(json, "modeleLibelle");
    m.annonceId = json::optionalText(json, "annonceId");
    m.erreur = json::optionalText(json, "erreur");
    m.createdAt = dateCommunicationMapper(json, "createdAt");
    return m;
}

// The result refers into reponse or to the static empty array, so reponse must outlive its use. A
// body that is neither null nor an array is left to json::array to reject.
const Json& CommunicationMapper::liste(const Json& reponse, const char* quoi) {
    static const Json vide = Json::array();
    if (reponse.is_null())
        return vide;
    return json::array(reponse, quoi);
}

PublicationAnnonce CommunicationMapper::publicationFromJson(const Json& reponse) {
    const Json& json = reponseObjet(reponse, "Publication");
    // The values are positional, so their order must follow the fields of PublicationAnnonce.
    // These keys use underscores, unlike "nbDestinataires" in an announcement.
    return {entierCommunicationMapper(json, "nb_destinataires").value_or(0), entierCommunicationMapper(json, "nb_sms").value_or(0)};
}

RelanceRetards CommunicationMapper::relanceFromJson(const Json& reponse) {
    const Json& json = reponseObjet(reponse, "Relances");
    // Positional again: the four counts must stay in the field order of RelanceRetards. Each
    // missing one reads 0 on its own.
    return {entierCommunicationMapper(json, "elevesEnRetard").value_or(0), entierCommunicationMapper(json, "smsCrees").value_or(0),
            entierCommunicationMapper(json, "sansNumero").value_or(0), entierCommunicationMapper(json, "dejaRelances").value_or(0)};
}

QStringList CommunicationMapper::creesFromJson(const Json& reponse) {
    const Json& json = reponseObjet(reponse, "SMS automatiques");
    return _toStringList(json::optionalKey(json, "crees"));
}

QString CommunicationMapper::templateIdFromJson(const Json& reponse) {
    // A null answer and an object without "id" give the same result, the default of textOr.
    return json::textOr(reponseObjet(reponse, "Modèle SMS"), "id");
}

HistoriqueSms CommunicationMapper::historiqueFromJson(const Json& reponse) {
    const Json& json = reponseObjet(reponse, "Historique SMS");
    HistoriqueSms h;
    const Json* totaux = json::optionalKey(json, "totaux");
    // Totals that are missing or not an object leave the map empty, and the messages are still
    // read.
    if (totaux && totaux->is_object()) {
        for (const auto& [cle, valeur] : totaux->items()) {
            qint64 n = 0;
            // A number is read again by its key to pass the same range check as the other counts.
            // A string such as "12" becomes 12, and one that is not a whole number becomes 0.
            if (valeur.is_number())
                n = json::optionalInt64(*totaux, cle.c_str(), json::Fraction::Drop).value_or(0);
            else if (valeur.is_string())
                n = text::readWholeNumber(QString::fromStdString(valeur.get<std::string>())).value_or(0);
            // The key is stored whatever its value was, so a null or boolean total appears as 0
            // instead of vanishing.
            h.totaux[QString::fromStdString(cle)] = n;
        }
    }
    h.messages = json::objectList(json, "messages", messageFromJson);
    return h;
}

} // namespace korvane
