/*
 * Turns each payroll operation into one HTTP request and its answer into domain records. Every
 * method is a coroutine that follows the same path: copy the client pointer, build the request
 * from a payload or a small JSON body, await the response, then hand its data to RhMapper or a
 * json reader. Nothing is caught here, so errors from the client or the mapper reach whoever
 * awaits the task. The methods share no state but api_, and calls need no particular order.
 */
#include "features/rh/data/datasources/rh_remote_data_source.h"

#include "core/network/api_client.h"
#include "features/rh/data/models/rh_mapper.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kEmployes = QStringLiteral("/rh/employes");
const QString kFiches = QStringLiteral("/rh/fiches-paie");

// Appends an id to a collection path as a single segment: "/rh/fiches-paie" with the id "fp_1"
// gives "/rh/fiches-paie/fp_1". The id goes through http::pathSegment first, so don't concatenate
// ids by hand.
QString sous(const QString& chemin, const QString& id) {
    return chemin + QLatin1Char('/') + http::pathSegment(id);
}

} // namespace

RhRemoteDataSourceImpl::RhRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<Employe>> RhRemoteDataSourceImpl::listerEmployes() {
    // The local copy lives in the coroutine frame and keeps the client alive while the request is
    // pending, even if this object is destroyed meanwhile. For the same reason no member is
    // touched after the co_await. The other methods here do likewise.
    const auto api = api_;
    auto requete = api->client().get(kEmployes);
    const http::Response reponse = co_await std::move(requete);
    // The list may come as a bare array or under "items"; _asList accepts both, and each element
    // then becomes one record.
    co_return json::mapObjects(RhMapper::_asList(reponse.data), "Employés", RhMapper::employe);
}

QCoro::Task<Employe> RhRemoteDataSourceImpl::creerEmploye(EmployePayload payload) {
    const auto api = api_;
    // toJson draws a new record id on each call, so calling this method twice sends two different
    // ids.
    auto requete = api->client().post(kEmployes, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::employe(reponse.data);
}

QCoro::Task<Employe> RhRemoteDataSourceImpl::modifierEmploye(QString id, EmployePayload payload) {
    const auto api = api_;
    // Sends champs() rather than toJson(): the id is already in the path, and the body carries
    // neither a fresh id nor the establishment.
    auto requete = api->client().put(sous(kEmployes, id), payload.champs());
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::employe(reponse.data);
}

QCoro::Task<QString> RhRemoteDataSourceImpl::creerContrat(CreateContratEmploiPayload payload) {
    const auto api = api_;
    auto requete = api->client().post(QStringLiteral("/rh/contrats-emploi"), payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    // The contract may have been created even when the body isn't an object, so that case yields
    // an empty id instead of an error. Callers must be ready for an empty string.
    if (!reponse.data.is_object())
        co_return QString();
    co_return json::optionalText(reponse.data, "id").value_or(QString());
}

QCoro::Task<std::vector<FichePaie>> RhRemoteDataSourceImpl::listerFiches(QString moisPaie, bool details) {
    const auto api = api_;
    http::RequestParams params;
    params.query.emplace_back(QStringLiteral("moisPaie"), moisPaie);
    // The parameter is present only when details are wanted; otherwise it is left out rather than
    // sent as "0".
    if (details)
        params.query.emplace_back(QStringLiteral("details"), QStringLiteral("1"));
    auto requete = api->client().get(kFiches, std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(RhMapper::_asList(reponse.data), "Fiches de paie", RhMapper::fiche);
}

QCoro::Task<FichePaie> RhRemoteDataSourceImpl::detailFiche(QString id) {
    const auto api = api_;
    auto requete = api->client().get(sous(kFiches, id));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::fiche(reponse.data);
}

QCoro::Task<FichePaie> RhRemoteDataSourceImpl::genererFiche(GenererFichePayload payload) {
    const auto api = api_;
    auto requete = api->client().post(kFiches, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::fiche(reponse.data);
}

QCoro::Task<PayslipBatch> RhRemoteDataSourceImpl::genererLot(QString moisPaie, QString etablissementId) {
    const auto api = api_;
    Json corps = Json::object();
    corps["moisPaie"] = moisPaie.toStdString();
    corps["etablissementId"] = etablissementId.toStdString();
    // Targets "/rh/fiches-paie/lot". The answer is a summary of the batch, not the payslips, so
    // the slips themselves have to be listed afterwards.
    auto requete = api->client().post(kFiches + QStringLiteral("/lot"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::lot(reponse.data);
}

QCoro::Task<FichePaie> RhRemoteDataSourceImpl::verserFiche(QString id, QString modeVersement,
                                                           QString reference) {
    const auto api = api_;
    Json corps = Json::object();
    corps["modeVersement"] = modeVersement.toStdString();
    // An empty reference means none was given, and its key is then missing from the body instead
    // of holding an empty text.
    if (!reference.isEmpty())
        corps["referenceVersement"] = reference.toStdString();
    auto requete = api->client().post(sous(kFiches, id) + QStringLiteral("/verser"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::fiche(reponse.data);
}

QCoro::Task<FichePaie> RhRemoteDataSourceImpl::annulerFiche(QString id, QString motif) {
    const auto api = api_;
    Json corps = Json::object();
    corps["motif"] = motif.toStdString();
    // The reason is sent as received, even when empty; no check is made on this side.
    auto requete = api->client().post(sous(kFiches, id) + QStringLiteral("/annuler"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::fiche(reponse.data);
}

QCoro::Task<LivrePaie> RhRemoteDataSourceImpl::livrePaie(QString moisPaie, QString etablissementId,
                                                         QString groupe) {
    const auto api = api_;
    http::RequestParams params;
    // All three filters are sent every time, including empty ones, unlike the optional "details"
    // of listerFiches.
    params.query = {{QStringLiteral("moisPaie"), moisPaie},
                    {QStringLiteral("etablissementId"), etablissementId},
                    {QStringLiteral("groupe"), groupe}};
    auto requete = api->client().get(QStringLiteral("/rh/livre-paie"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::livre(reponse.data);
}

QCoro::Task<EtablissementPaie> RhRemoteDataSourceImpl::etablissement(QString id) {
    const auto api = api_;
    auto requete = api->client().get(sous(QStringLiteral("/etablissements"), id));
    const http::Response reponse = co_await std::move(requete);
    co_return RhMapper::etablissement(reponse.data);
}

QCoro::Task<std::vector<EtablissementLeger>> RhRemoteDataSourceImpl::listerEtablissements() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/etablissements"));
    const http::Response reponse = co_await std::move(requete);
    // Reads only the id and name of each establishment, whereas etablissement() reads the fuller
    // record used for payroll.
    co_return json::mapObjects(RhMapper::_asList(reponse.data), "Établissements", RhMapper::etablissementLeger);
}

} // namespace korvane
