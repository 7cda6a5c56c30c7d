/*
 * Fetches the parents' WhatsApp consents and the replies received, and converts the JSON into the
 * entities the pages show. Both providers watch the API client and the chosen school, so a new
 * choice fetches again; the parents' list also follows the search text. The parsers are lenient
 * about optional fields, and a null body gives an empty result. `ligneAccord` then words a
 * parent's consent from the parsed fields.
 */
#include "features/communication/presentation/providers/whatsapp_providers.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// A missing, empty or unparsable date gives none, so one bad date does not cost the whole row.
std::optional<QDateTime> dateWhatsappProviders(const Json& json, const char* key) {
    const auto texte = json::optionalText(json, key);
    if (!texte || texte->isEmpty())
        return std::nullopt;
    const QDateTime d = QDateTime::fromString(*texte, Qt::ISODateWithMs);
    return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt;
}

// Only "id" is read as a required key, since updates and row lookups rest on it; the other fields
// may be absent.
ParentWhatsApp parentFromJson(const Json& json) {
    ParentWhatsApp p;
    p.id = json::textForm(json::requiredKey(json, "id"));
    p.nom = json::optionalText(json, "nom").value_or(QString());
    p.telephone = json::optionalText(json, "telephone");
    p.whatsappNumero = json::optionalText(json, "whatsappNumero");
    const Json* ok = json::optionalKey(json, "whatsappOk");
    // Consent holds only for a JSON `true`. A missing key, null, the number 1 or the text "true"
    // all count as no consent.
    p.whatsappOk = ok && ok->is_boolean() && ok->get<bool>();
    if (const Json* enfants = json::optionalKey(json, "enfants"); enfants && enfants->is_array())
        for (const Json& e : *enfants)
            p.enfants << json::textForm(e);
    p.accordLe = dateWhatsappProviders(json, "accordLe");
    p.accordSource = json::optionalText(json, "accordSource");
    return p;
}

} // namespace

ParentsWhatsApp ParentsWhatsApp::fromJson(const Json& source) {
    ParentsWhatsApp r;
    if (source.is_null())
        return r;
    const Json& json = json::object(source, "Parents WhatsApp");
    r.parents = json::objectList(json, "parents", parentFromJson);
    // Both counters come from the answer and are not derived from `parents`: when absent they are
    // 0, even if rows were received.
    r.accords = json::optionalInt64(json, "accords", json::Fraction::Drop).value_or(0);
    r.total = json::optionalInt64(json, "total", json::Fraction::Drop).value_or(0);
    return r;
}

// The sender's name and the text stay optional, while a missing number or type becomes an empty
// string, so callers can tell an absent name from an empty one.
std::vector<RecuWhatsApp> RecuWhatsApp::listeFromJson(const Json& source) {
    if (source.is_null())
        return {};
    return json::mapObjects(json::array(source, "Réponses WhatsApp"), "Réponses WhatsApp", [](const Json& json) {
        RecuWhatsApp r;
        r.parent = json::optionalText(json, "parent");
        r.numero = json::optionalText(json, "numero").value_or(QString());
        r.recuLe = dateWhatsappProviders(json, "recuLe");
        r.texte = json::optionalText(json, "texte");
        r.type = json::optionalText(json, "type").value_or(QString());
        return r;
    });
}

// The source chooses the wording and `whatsappOk` its direction: "ecole" with false gives "retiré
// par l'école". An absent or different source gives none, even when consent is true.
std::optional<QString> ligneAccord(const ParentWhatsApp& p) {
    QString texte;
    if (p.accordSource == QStringLiteral("parent"))
        texte = p.whatsappOk ? QStringLiteral("a répondu OUI") : QStringLiteral("a répondu STOP");
    else if (p.accordSource == QStringLiteral("ecole"))
        texte = p.whatsappOk ? QStringLiteral("accord noté par l'école") : QStringLiteral("retiré par l'école");
    else
        return std::nullopt;
    // Converted to local time before formatting, as a moment late in the UTC evening may already
    // fall on the next day for the reader.
    if (p.accordLe)
        texte += QStringLiteral(" le ") + p.accordLe->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    return texte;
}

// Without a chosen school the query is empty, so the parameter is left out rather than sent blank.
http::Query _ecole(const std::optional<QString>& ecoleChoisie) {
    if (!ecoleChoisie)
        return {};
    return {{QStringLiteral("etablissementId"), *ecoleChoisie}};
}

const state::NotifierProvider<RechercheWhatsAppNotifier> _rechercheProvider;

const state::FutureProvider<ParentsWhatsApp>
    parentsWhatsAppProvider([](state::Ref& ref) -> QCoro::Task<ParentsWhatsApp> {
        const auto api = ref.watch(apiClientProvider);
        http::Query query = _ecole(ref.watch(ecoleSmsChoisieProvider));
        // Added in every case, so an empty search still sends "recherche" with an empty value.
        // Since it is watched, each change of the search text starts a new request.
        query.emplace_back(QStringLiteral("recherche"), ref.watch(_rechercheProvider));
        auto requete = api->client().get(QStringLiteral("/whatsapp/parents"), {.query = std::move(query)});
        const http::Response reponse = co_await std::move(requete);
        co_return ParentsWhatsApp::fromJson(reponse.data);
    });

// Does not watch the search text, so typing in the parents' search leaves the replies as they are.
const state::FutureProvider<std::vector<RecuWhatsApp>>
    recusWhatsAppProvider([](state::Ref& ref) -> QCoro::Task<std::vector<RecuWhatsApp>> {
        const auto api = ref.watch(apiClientProvider);
        auto requete = api->client().get(QStringLiteral("/whatsapp/recus"),
                                         {.query = _ecole(ref.watch(ecoleSmsChoisieProvider))});
        const http::Response reponse = co_await std::move(requete);
        co_return RecuWhatsApp::listeFromJson(reponse.data);
    });

} // namespace korvane
