/*
 * Turns each operation on contracts, sessions, monthly states and payments into one HTTP request
 * and its answer into entities. A method builds the query or JSON body, awaits the request made
 * through the shared ApiClient, then hands the answer to VacataireMapper or reads a single key of
 * it. Nothing is cached or retried here, and errors thrown while awaiting pass straight to the
 * caller. Lists and action answers tolerate a missing body, whereas answers read as one object do
 * not.
 */
#include "features/vacataires/data/datasources/vacataires_remote_data_source.h"

#include "core/network/api_client.h"
#include "features/vacataires/data/models/vacataire_mapper.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"

namespace korvane::vacataires {

namespace {

using Json = nlohmann::ordered_json;

const QString kContrats = QStringLiteral("/vacataires/contrats");
const QString kSeances = QStringLiteral("/vacataires/seances");
const QString kEtat = QStringLiteral("/vacataires/etat-mensuel");
const QString kPaiements = QStringLiteral("/vacataires/paiements");

// The id goes through http::pathSegment before it joins the path, while fixed endings are added by
// the caller afterwards. If the id p1 passes unchanged, sous(kPaiements, "p1") + "/annuler" gives
// /vacataires/paiements/p1/annuler.
QString sous(const QString& chemin, const QString& id) {
    return chemin + QLatin1Char('/') + http::pathSegment(id);
}

// Without a choice the key is left out altogether; it is not sent as null.
void etablissementSiChoisi(Json& corps, const std::optional<QString>& etablissementId) {
    if (etablissementId)
        corps["etablissementId"] = etablissementId->toStdString();
}

// The count or list key of an action's answer; no body reads as nothing.
const Json* cleDeReponse(const Json& data, const char* key) {
    // A body that is null, a list or a plain value has no keys to look up. The pointer returned
    // otherwise leads into data, so the response must outlive its use.
    if (!data.is_object())
        return nullptr;
    return json::optionalKey(data, key);
}

// Shared by payerEtat, which passes one key of its answer, and quittancesContrat, which passes the
// whole body.
std::vector<PaiementVacation> paiements(const Json& liste, const char* what) {
    return json::mapObjects(VacataireMapper::liste(liste), what, VacataireMapper::paiementFromJson);
}

} // namespace

VacatairesRemoteDataSourceImpl::VacatairesRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<ContratVacation>> VacatairesRemoteDataSourceImpl::listerContrats() {
    // The local copy lives in the coroutine frame and keeps the client alive while the request is
    // pending, even if this data source is destroyed meanwhile. After the await no member is
    // touched; the other methods follow the same pattern, and new ones should too.
    const auto api = api_;
    auto requete = api->client().get(kContrats);
    const http::Response reponse = co_await std::move(requete);
    // VacataireMapper::liste accepts a bare array or an object with an items array; any other body
    // ends as an empty result, not an error.
    co_return json::mapObjects(VacataireMapper::liste(reponse.data), "Contrats", VacataireMapper::contratFromJson);
}

QCoro::Task<ContratVacation> VacatairesRemoteDataSourceImpl::creerContrat(CreateContratPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kContrats, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    // The whole body must be a contract object, so an answer without one raises an error here,
    // unlike in the list methods.
    co_return VacataireMapper::contratFromJson(reponse.data);
}

QCoro::Task<std::vector<EnseignantLeger>> VacatairesRemoteDataSourceImpl::listerEnseignants() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/vacataires/enseignants"));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(VacataireMapper::liste(reponse.data), "Enseignants",
                               VacataireMapper::enseignantFromJson);
}

QCoro::Task<std::vector<SeanceVacation>> VacatairesRemoteDataSourceImpl::listerSeances(QString contratId) {
    const auto api = api_;
    http::RequestParams params;
    // The contract is a query parameter here, not part of the path, so it does not go through
    // sous.
    params.query.emplace_back(QStringLiteral("contratId"), contratId);
    auto requete = api->client().get(kSeances, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(VacataireMapper::liste(reponse.data), "Séances", VacataireMapper::seanceFromJson);
}

QCoro::Task<qint64> VacatairesRemoteDataSourceImpl::saisirSeances(QString contratId, QString etablissementId,
                                                                  std::vector<SeanceItem> seances) {
    const auto api = api_;
    Json corps = Json::object();
    // toStdString yields UTF-8, the encoding the JSON library expects of its strings.
    corps["contratId"] = contratId.toStdString();
    corps["etablissementId"] = etablissementId.toStdString();
    Json items = Json::array();
    for (const auto& s : seances)
        items.push_back(s.toJson());
    corps["seances"] = std::move(items);
    auto requete = api->client().post(kSeances + QStringLiteral("/lot"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    const Json* saisies = cleDeReponse(reponse.data, "saisies");
    // A missing count is not a failure: the request itself succeeded, so the result is 0.
    if (!saisies)
        co_return 0;
    // Stricter than saisirEtat: the text "3" raises an error here, while saisirEtat hands it to
    // lenientInt64.
    if (!saisies->is_number())
        throw json::JsonShapeError(QStringLiteral("Clé « saisies » : nombre attendu"));
    // A number that cannot be read as a 64-bit integer counts as 0.
    co_return json::lenientInt64(*saisies).value_or(0);
}

QCoro::Task<void> VacatairesRemoteDataSourceImpl::supprimerSeance(QString seanceId) {
    const auto api = api_;
    auto requete = api->client().del(sous(kSeances, seanceId));
    // The answer is dropped; a failure reaches the caller only as the exception thrown by this
    // await.
    co_await std::move(requete);
}

QCoro::Task<EtatVacation> VacatairesRemoteDataSourceImpl::etatMensuel(QString moisPaie,
                                                                      std::optional<QString> etablissementId) {
    const auto api = api_;
    http::RequestParams params;
    params.query.emplace_back(QStringLiteral("moisPaie"), moisPaie);
    if (etablissementId)
        params.query.emplace_back(QStringLiteral("etablissementId"), *etablissementId);
    auto requete = api->client().get(kEtat, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return VacataireMapper::etatFromJson(reponse.data);
}

// Writes with PUT to the same path that etatMensuel reads with GET. The month travels in the body
// here and in the query there.
QCoro::Task<qint64> VacatairesRemoteDataSourceImpl::saisirEtat(QString moisPaie,
                                                               std::vector<SaisieLigneVacation> lignes,
                                                               std::optional<QString> etablissementId) {
    const auto api = api_;
    Json corps = Json::object();
    corps["moisPaie"] = moisPaie.toStdString();
    etablissementSiChoisi(corps, etablissementId);
    Json items = Json::array();
    for (const auto& l : lignes)
        items.push_back(toJson(l));
    corps["lignes"] = std::move(items);
    auto requete = api->client().put(kEtat, std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    const Json* enregistrees = cleDeReponse(reponse.data, "enregistrees");
    // A missing or unreadable count gives 0, so 0 does not prove that nothing was recorded.
    co_return enregistrees ? json::lenientInt64(*enregistrees).value_or(0) : 0;
}

QCoro::Task<QStringList> VacatairesRemoteDataSourceImpl::definirColonnes(QStringList colonnes,
                                                                         std::optional<QString> etablissementId) {
    const auto api = api_;
    Json corps = Json::object();
    Json labels = Json::array();
    for (const auto& c : colonnes)
        labels.push_back(c.toStdString());
    corps["colonnes"] = std::move(labels);
    etablissementSiChoisi(corps, etablissementId);
    auto requete = api->client().put(QStringLiteral("/vacataires/colonnes-etat"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    // The result is built from the answer, not from the labels sent, so the caller sees what the
    // service reports. Without a colonnes key it is empty.
    QStringList enVigueur;
    if (const Json* lues = cleDeReponse(reponse.data, "colonnes")) {
        // Takes as many labels as the answer holds, whereas etatFromJson stops at three.
        for (const Json& c : VacataireMapper::liste(*lues))
            enVigueur.push_back(json::textForm(c));
    }
    co_return enVigueur;
}

QCoro::Task<void> VacatairesRemoteDataSourceImpl::cloturerEtat(QString moisPaie,
                                                               std::optional<QString> etablissementId) {
    const auto api = api_;
    Json corps = Json::object();
    corps["moisPaie"] = moisPaie.toStdString();
    etablissementSiChoisi(corps, etablissementId);
    auto requete = api->client().post(kEtat + QStringLiteral("/cloture"), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<void> VacatairesRemoteDataSourceImpl::rouvrirEtat(QString moisPaie, QString motif,
                                                              std::optional<QString> etablissementId) {
    const auto api = api_;
    Json corps = Json::object();
    corps["moisPaie"] = moisPaie.toStdString();
    // The reason is sent as typed, neither trimmed nor checked for being empty.
    corps["motif"] = motif.toStdString();
    etablissementSiChoisi(corps, etablissementId);
    auto requete = api->client().post(kEtat + QStringLiteral("/reouverture"), std::move(corps));
    co_await std::move(requete);
}

QCoro::Task<std::vector<PaiementVacation>> VacatairesRemoteDataSourceImpl::payerEtat(
    QString moisPaie, std::optional<QStringList> contratIds, std::optional<QString> etablissementId, QString mode,
    QString referenceTransaction) {
    const auto api = api_;
    Json corps = Json::object();
    corps["moisPaie"] = moisPaie.toStdString();
    // Absent and empty differ: no value leaves the key out, which asks for every payable line,
    // while an empty list is sent as an empty array.
    if (contratIds) {
        Json ids = Json::array();
        for (const auto& id : *contratIds)
            ids.push_back(id.toStdString());
        corps["contratIds"] = std::move(ids);
    }
    corps["mode"] = mode.toStdString();
    // Blanks around the reference are cut, so "  AB 12 " is sent as "AB 12", and a reference made
    // only of blanks is left out.
    const QString reference = referenceTransaction.trimmed();
    if (!reference.isEmpty())
        corps["referenceTransaction"] = reference.toStdString();
    etablissementSiChoisi(corps, etablissementId);
    auto requete = api->client().post(kEtat + QStringLiteral("/payer"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    const Json* quittances = cleDeReponse(reponse.data, "quittances");
    // An answer without receipts gives an empty list, so the caller must not count on at least one
    // payment.
    if (!quittances)
        co_return std::vector<PaiementVacation>{};
    co_return paiements(*quittances, "quittances");
}

QCoro::Task<std::vector<PaiementVacation>> VacatairesRemoteDataSourceImpl::quittancesContrat(QString contratId) {
    const auto api = api_;
    auto requete = api->client().get(sous(kContrats, contratId) + QStringLiteral("/quittances"));
    const http::Response reponse = co_await std::move(requete);
    co_return paiements(reponse.data, "Quittances");
}

QCoro::Task<QuittanceVacation> VacatairesRemoteDataSourceImpl::quittanceDetail(QString paiementId) {
    const auto api = api_;
    // The ending is the singular /quittance below a payment; quittancesContrat uses the plural
    // below a contract.
    auto requete = api->client().get(sous(kPaiements, paiementId) + QStringLiteral("/quittance"));
    const http::Response reponse = co_await std::move(requete);
    co_return VacataireMapper::quittanceFromJson(reponse.data);
}

QCoro::Task<PaiementVacation> VacatairesRemoteDataSourceImpl::annulerPaiement(QString paiementId, QString motif) {
    const auto api = api_;
    Json corps = Json::object();
    corps["motif"] = motif.toStdString();
    auto requete = api->client().post(sous(kPaiements, paiementId) + QStringLiteral("/annuler"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    // The payment is rebuilt from the answer, so its status and cancellation reason are those the
    // service returned.
    co_return VacataireMapper::paiementFromJson(reponse.data);
}

QCoro::Task<std::vector<EtablissementLeger>> VacatairesRemoteDataSourceImpl::listerEtablissements() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/etablissements"));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(VacataireMapper::liste(reponse.data), "Établissements",
                               VacataireMapper::etabFromJson);
}

} // namespace korvane::vacataires
