/*
 * Sends the exam requests through ApiClient and turns the answers into entities with ExamenMapper.
 * The list calls share one coroutine, listeExamensRemote, which takes a path and the mapper
 * function for one element. The calls that act on an exam post or patch, then map the single
 * object they get back. Nothing is cached or caught here, so errors travel to the awaiting caller.
 */
#include "features/examens/data/datasources/examens_remote_data_source.h"

#include "core/network/api_client.h"
#include "features/examens/data/models/examen_mapper.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QString kExamens = QStringLiteral("/examens");

// The suffix is appended as it stands and must bring its own leading slash: id "exam_1" with
// "/statut" gives "/examens/exam_1/statut". The id goes through http::pathSegment first, unlike
// the suffix.
QString examen(const QString& id, const char* suite = "") {
    return kExamens + QLatin1Char('/') + http::pathSegment(id) + QLatin1String(suite);
}

// The element type of the result follows from what lire returns. The client and the path are taken
// by value because the coroutine frame must own them while the request is pending; quoi is a bare
// pointer, so pass a literal.
template <typename Read>
QCoro::Task<std::vector<std::invoke_result_t<Read, const Json&>>>
listeExamensRemote(std::shared_ptr<ApiClient> api, QString chemin, const char* quoi, Read lire) {
    auto requete = api->client().get(chemin);
    const http::Response reponse = co_await std::move(requete);
    co_return json::mapObjects(ExamenMapper::_asList(reponse.data), quoi, lire);
}

} // namespace

ExamensRemoteDataSourceImpl::ExamensRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

// Not a coroutine itself: it returns the helper's task, whose frame holds a copy of api_, so the
// pending request does not depend on this object.
QCoro::Task<std::vector<Examen>> ExamensRemoteDataSourceImpl::lister() {
    return listeExamensRemote(api_, kExamens, "Examens", ExamenMapper::fromJson);
}

QCoro::Task<Examen> ExamensRemoteDataSourceImpl::creer(CreateExamenPayload payload) {
    // The local copy keeps the client alive if this data source is destroyed during the await. No
    // member may be used after the suspension, and the methods below follow the same pattern.
    const auto api = api_;
    auto requete = api->client().post(kExamens, payload.toJson());
    const http::Response reponse = co_await std::move(requete);
    co_return ExamenMapper::fromJson(reponse.data);
}

// The body carries the new status alone, and the exam returned is built from the answer rather
// than from the arguments.
QCoro::Task<Examen> ExamensRemoteDataSourceImpl::changerStatut(QString id, QString statut) {
    const auto api = api_;
    Json corps = Json::object();
    corps["statut"] = statut.toStdString();
    auto requete = api->client().patch(examen(id, "/statut"), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return ExamenMapper::fromJson(reponse.data);
}

QCoro::Task<Examen> ExamensRemoteDataSourceImpl::publierNotes(QString id) {
    const auto api = api_;
    auto requete = api->client().post(examen(id, "/publier-notes"));
    const http::Response reponse = co_await std::move(requete);
    co_return ExamenMapper::fromJson(reponse.data);
}

// Shares its path with listerConvocations: a POST generates the convocations, a GET lists them.
// The answer is a summary of counts, and a null one is accepted by the mapper.
QCoro::Task<ConvocationRun> ExamensRemoteDataSourceImpl::genererConvocations(QString id) {
    const auto api = api_;
    auto requete = api->client().post(examen(id, "/convocations"));
    const http::Response reponse = co_await std::move(requete);
    co_return ExamenMapper::convocationRunFromJson(reponse.data);
}

QCoro::Task<std::vector<ConvocationExamen>> ExamensRemoteDataSourceImpl::listerConvocations(QString id) {
    return listeExamensRemote(api_, examen(id, "/convocations"), "Convocations", ExamenMapper::convocationFromJson);
}

// This and the look-ups below read resources outside /examens, so their paths are written in full.
QCoro::Task<std::vector<examens::EtablissementLeger>> ExamensRemoteDataSourceImpl::listerEtablissements() {
    return listeExamensRemote(api_, QStringLiteral("/etablissements"), "Établissements", ExamenMapper::etabFromJson);
}

QCoro::Task<std::vector<examens::ClasseLegere>> ExamensRemoteDataSourceImpl::listerClasses() {
    return listeExamensRemote(api_, QStringLiteral("/classes"), "Classes", ExamenMapper::classeFromJson);
}

QCoro::Task<std::vector<examens::MatiereLegere>> ExamensRemoteDataSourceImpl::listerMatieres() {
    return listeExamensRemote(api_, QStringLiteral("/bulletins/matieres"), "Matières", ExamenMapper::matiereFromJson);
}

QCoro::Task<std::vector<examens::PeriodeLegere>> ExamensRemoteDataSourceImpl::listerPeriodes() {
    return listeExamensRemote(api_, QStringLiteral("/bulletins/periodes"), "Périodes", ExamenMapper::periodeFromJson);
}

QCoro::Task<std::vector<examens::SalleLegere>> ExamensRemoteDataSourceImpl::listerSalles() {
    return listeExamensRemote(api_, QStringLiteral("/edt/salles"), "Salles", ExamenMapper::salleFromJson);
}

} // namespace korvane
