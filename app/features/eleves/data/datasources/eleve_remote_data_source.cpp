/*
 * Turns the student operations into HTTP requests and their answers into DTOs. Each operation
 * holds its own copy of the shared client pointer, which keeps the client alive while a request is
 * pending. Errors of the client and of the JSON reading pass through to the caller, except for the
 * 404 that `enregistrerParents` uses to choose between updating and creating. The small body
 * builders serve both those direct requests and the parent changes prepared for the queue, so the
 * two carry the same fields.
 */
#include "features/eleves/data/datasources/eleve_remote_data_source.h"

#include "core/school_register/dto_json.h"
#include "core/school_register/statut_eleve.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

using Json = nlohmann::ordered_json;

namespace {

QString elevePath(const QString& id) {
    return QStringLiteral("/eleves/") + http::pathSegment(id);
}

// A list answer: an array of objects; no body reads as an empty list.
template <typename Dto> std::vector<Dto> elevesListOf(const http::Response& answer, const char* what) {
    if (!answer.hasBody())
        return {};
    return json::mapObjects(answer.data, what, Dto::fromJson);
}

// Unlike a list, a single record has no empty form, so an answer without a body is an error.
// `what` holds accented UTF-8 text, hence fromUtf8: "élève" gives "élève : réponse vide".
template <typename Dto> Dto recordOf(const http::Response& answer, const char* what) {
    if (!answer.hasBody())
        throw json::JsonShapeError(QStringLiteral("%1 : réponse vide").arg(QString::fromUtf8(what)));
    return Dto::fromJson(answer.data);
}

// Holds neither the parent's id nor the link: a PUT has the id in its path, and the other callers
// add what they need.
Json parentBody(const ParentDto& parent) {
    Json body = Json::object();
    body["nom"] = dto_json::text(parent.nom);
    body["prenoms"] = dto_json::text(parent.prenoms);
    body["telephone"] = dto_json::text(parent.telephone);
    // An absent email and an empty one both become null; the key itself is present in every case.
    body["email"] = parent.email && !parent.email->isEmpty() ? dto_json::text(*parent.email) : Json(nullptr);
    body["adresse"] = dto_json::textOrNull(parent.adresse);
    body["profession"] = dto_json::textOrNull(parent.profession);
    return body;
}

Json lienBody(const QString& eleveId, const ParentDto& parent) {
    Json lien = Json::object();
    lien["eleveId"] = dto_json::text(eleveId);
    // The DTO's kinship is converted to the server's code here, so callers pass the parent as it
    // is.
    lien["lien"] = dto_json::text(LienParente::fromString(parent.lien).codeServeur());
    lien["estPrincipal"] = parent.estPrincipal;
    return lien;
}

} // namespace

// The two bodies share no key, so neither `update` overwrites anything, and the ordered JSON keeps
// the id first. A new field in either builder also changes what the queue carries.
Json parentChangeJson(const QString& eleveId, const ParentDto& parent) {
    Json change = Json::object();
    change["id"] = dto_json::text(parent.id);
    change.update(parentBody(parent));
    change.update(lienBody(eleveId, parent));
    return change;
}

// Only `q` is dropped when empty; the other filters are sent as soon as they are set, even to an
// empty text. With `q` "", `classeId` "c1" and the default limit, the query is classeId=c1,
// limit=1000.
http::Query EleveSearchQuery::toQueryParameters() const {
    http::Query query;
    if (q && !q->isEmpty())
        query.emplace_back(QStringLiteral("q"), *q);
    if (classeId)
        query.emplace_back(QStringLiteral("classeId"), *classeId);
    if (statut)
        query.emplace_back(QStringLiteral("statut"), *statut);
    if (sexe)
        query.emplace_back(QStringLiteral("sexe"), *sexe);
    query.emplace_back(QStringLiteral("limit"), QString::number(limit));
    return query;
}

EleveRemoteDataSourceImpl::EleveRemoteDataSourceImpl(std::shared_ptr<ApiClient> apiClient)
    : apiClient_(std::move(apiClient)) {}

QCoro::Task<std::vector<EleveDto>> EleveRemoteDataSourceImpl::rechercher(EleveSearchQuery query) {
    auto api = apiClient_;
    http::RequestParams params;
    params.query = query.toQueryParameters();
    auto awaited1 = api->client().get(QStringLiteral("/eleves"), std::move(params));
    const http::Response answer = co_await std::move(awaited1);
    co_return elevesListOf<EleveDto>(answer, "élèves");
}

QCoro::Task<EleveDto> EleveRemoteDataSourceImpl::obtenirParId(QString id) {
    auto api = apiClient_;
    auto awaited2 = api->client().get(elevePath(id));
    const http::Response answer = co_await std::move(awaited2);
    co_return recordOf<EleveDto>(answer, "élève");
}

// The caller receives the record as the service answered it, not the DTO that was sent.
QCoro::Task<EleveDto> EleveRemoteDataSourceImpl::creer(EleveDto eleve) {
    auto api = apiClient_;
    auto awaited3 = api->client().post(QStringLiteral("/eleves"), eleve.toJson());
    const http::Response answer = co_await std::move(awaited3);
    co_return recordOf<EleveDto>(answer, "élève");
}

QCoro::Task<EleveDto> EleveRemoteDataSourceImpl::modifier(EleveDto eleve) {
    auto api = apiClient_;
    auto awaited4 = api->client().put(elevePath(eleve.id), eleve.toJson());
    const http::Response answer = co_await std::move(awaited4);
    co_return recordOf<EleveDto>(answer, "élève");
}

// Uses the same address as `modifier` but sends the status alone. The answer is not read, so an
// empty one is accepted here.
QCoro::Task<void> EleveRemoteDataSourceImpl::archiver(QString id, QString statut) {
    auto api = apiClient_;
    Json body = Json::object();
    body["statut"] = dto_json::text(statut);
    auto awaited5 = api->client().put(elevePath(id), std::move(body));
    co_await std::move(awaited5);
}

QCoro::Task<void> EleveRemoteDataSourceImpl::enregistrerParents(QString eleveId,
                                                                std::vector<ParentDto> parents) {
    auto api = apiClient_;
    // Parents are sent strictly one after another, and the first failure ends the loop: those
    // before it stay saved on the service, those after it are not sent. For a parent p1 unknown to
    // the service, the requests are PUT /parents/p1 (404), POST /parents, then POST
    // /parents/p1/eleves.
    for (const ParentDto& parent : parents) {
        const QString parentPath = QStringLiteral("/parents/") + http::pathSegment(parent.id);
        const Json body = parentBody(parent);
        // C++ forbids co_await inside a catch handler, so the handler only notes the 404 and the
        // creation is awaited after it.
        bool inconnu = false;
        try {
            auto awaited6 = api->client().put(parentPath, body);
            co_await std::move(awaited6);
        } catch (const http::HttpError& error) {
            if (error.statusCode() != 404)
                throw;
            inconnu = true;
        }
        if (inconnu) {
            // The creation reuses the refused PUT's fields and adds the id, which the path no
            // longer carries.
            Json creation = Json::object();
            creation["id"] = dto_json::text(parent.id);
            creation.update(body);
            auto awaited7 = api->client().post(QStringLiteral("/parents"), std::move(creation));
            co_await std::move(awaited7);
        }
        // Comes last because the link's address names the parent, who must exist by then. It is
        // sent after an update as well as after a creation.
        auto awaited8 = api->client().post(parentPath + QStringLiteral("/eleves"), lienBody(eleveId, parent));
        co_await std::move(awaited8);
    }
}

} // namespace korvane
