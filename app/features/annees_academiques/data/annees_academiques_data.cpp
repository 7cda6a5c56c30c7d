#include "features/annees_academiques/data/annees_academiques_data.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "framework/http/http_error.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_error.h"

#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

QString texteRequis(const Json& json, const char* cle) {
    const auto it = json.find(cle);
    if (it == json.end() || !it->is_string())
        throw json::JsonShapeError(std::string("academic year: key \"") + cle + "\" must be a string, got " +
                                   (it == json.end() ? "nothing" : it->type_name()));
    return QString::fromStdString(it->get<std::string>());
}

// A date alone is midnight local time; a date-time keeps its zone designator when it has one.
QDateTime dateIso(const Json& json, const char* cle) {
    const QString texte = texteRequis(json, cle);
    QDateTime date;
    if (texte.size() == 10) {
        const QDate jour = QDate::fromString(texte, Qt::ISODate);
        if (jour.isValid())
            date = jour.startOfDay();
    } else {
        date = QDateTime::fromString(texte, Qt::ISODateWithMs);
    }
    if (!date.isValid())
        throw json::JsonShapeError(std::string("academic year: key \"") + cle +
                                   "\" is not an ISO-8601 date: " + texte.toStdString());
    return date;
}

} // namespace

AnneeAcademique AnneeAcademique::fromJson(const Json& json) {
    if (!json.is_object())
        throw json::JsonShapeError(std::string("academic year: expected an object, got ") + json.type_name());
    AnneeAcademique annee;
    annee.id = texteRequis(json, "id");
    texteRequis(json, "etablissementId");
    annee.libelle = texteRequis(json, "libelle");
    annee.dateDebut = dateIso(json, "dateDebut");
    annee.dateFin = dateIso(json, "dateFin");
    return annee;
}

AnneesAcademiquesDataSource::AnneesAcademiquesDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<AnneeAcademique>> AnneesAcademiquesDataSource::lister() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/annees-academiques"));
    const http::Response answer = co_await std::move(requete);
    std::vector<AnneeAcademique> annees;
    if (answer.data.is_null())
        co_return annees;
    if (!answer.data.is_array())
        throw json::JsonShapeError(std::string("academic years: expected an array, got ") +
                                   answer.data.type_name());
    annees.reserve(answer.data.size());
    for (const Json& element : answer.data)
        annees.push_back(AnneeAcademique::fromJson(element));
    co_return annees;
}

namespace {

const QString kChemin = QStringLiteral("/annees-academiques");

// The day as the ISO-8601 text of the date-time starts with.
std::string jourIso(const QDateTime& date) { return date.toString(Qt::ISODate).left(10).toStdString(); }

AnneeAcademique anneeRecue(const http::Response& reponse) { return AnneeAcademique::fromJson(reponse.data); }

} // namespace

QCoro::Task<AnneeAcademique> AnneesAcademiquesDataSource::creer(QString libelle, QDateTime dateDebut,
                                                                QDateTime dateFin,
                                                                std::optional<QString> etablissementId) {
    Json corps = Json::object();
    corps["libelle"] = libelle.toStdString();
    corps["dateDebut"] = jourIso(dateDebut);
    corps["dateFin"] = jourIso(dateFin);
    if (etablissementId)
        corps["etablissementId"] = etablissementId->toStdString();
    const auto api = api_;
    auto requete = api->client().post(kChemin, std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return anneeRecue(reponse);
}

QCoro::Task<AnneeAcademique> AnneesAcademiquesDataSource::modifier(QString id, QString libelle,
                                                                   std::optional<QDateTime> dateDebut,
                                                                   std::optional<QDateTime> dateFin) {
    Json corps = Json::object();
    corps["libelle"] = libelle.toStdString();
    if (dateDebut)
        corps["dateDebut"] = jourIso(*dateDebut);
    if (dateFin)
        corps["dateFin"] = jourIso(*dateFin);
    const auto api = api_;
    auto requete = api->client().put(kChemin + QLatin1Char('/') + http::pathSegment(id), std::move(corps));
    const http::Response reponse = co_await std::move(requete);
    co_return anneeRecue(reponse);
}

QCoro::Task<> AnneesAcademiquesDataSource::supprimer(QString id) {
    const auto api = api_;
    auto requete = api->client().del(kChemin + QLatin1Char('/') + http::pathSegment(id));
    co_await std::move(requete);
}

const state::Provider<std::shared_ptr<AnneesAcademiquesDataSource>>
    anneesAcademiquesDataSourceProvider([](state::Ref& ref) {
        return std::make_shared<AnneesAcademiquesDataSource>(ref.watch(apiClientProvider));
    });

namespace {

QCoro::Task<Result<std::vector<AnneeAcademique>>> listerAnnees(state::Ref& ref) {
    using Liste = std::vector<AnneeAcademique>;
    const auto source = ref.watch(anneesAcademiquesDataSourceProvider);
    FailurePtr echec;
    try {
        Liste annees = co_await source->lister();
        co_return Result<Liste>::success(std::move(annees));
    } catch (const http::HttpError& e) {
        echec = ServerFailure::make(e.message().value_or(QStringLiteral("Erreur reseau")));
    } catch (const std::exception& e) {
        echec = UnknownFailure::make(QString::fromUtf8(e.what()));
    } catch (...) {
        echec = UnknownFailure::make(QStringLiteral("Erreur inconnue"));
    }
    co_return Result<Liste>::failure(std::move(echec));
}

} // namespace

const state::FutureProvider<Result<std::vector<AnneeAcademique>>>
    anneesAcademiquesListeProvider(listerAnnees);

} // namespace korvane
