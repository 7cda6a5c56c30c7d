/*
 * Reads the online fee schedules and the classes of an establishment from the web service, and
 * offers them through providers. The data source awaits a response, then maps its JSON objects
 * with the fromJson functions and lets errors out as exceptions. The schedule list passes that
 * task through remoteCall, which turns an error into a failure described by grillesFailures. The
 * class list doesn't, so its errors remain errors of the provider's value.
 */
#include "features/frais/grilles/data/grilles_data.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/remote_call.h"
#include "framework/json/json_reading.h"

#include <algorithm>
#include <limits>

namespace korvane::grilles_online {

namespace {

using json::Json;

const QString kGrilles = QStringLiteral("/frais/grilles");

// The error's own message exists only for errors that skipped the error interceptor.
const FailureTable grillesFailures{
    {
        {onAnyHttpError(), FailureKind::Server, Wording::ErrorMessage, QStringLiteral("Erreur reseau")},
        {onOtherError(), FailureKind::Unknown, Wording::Description, QStringLiteral("Erreur inconnue")},
    },
    QStringLiteral("Échec du chargement des grilles tarifaires"),
};

} // namespace

LigneFrais LigneFrais::fromJson(const Json& json) {
    LigneFrais l;
    l.id = json::requiredText(json, "id");
    l.type = json::requiredText(json, "type");
    l.libelle = json::requiredText(json, "libelle");
    l.montant = json::requiredInt64(json, "montant", json::Fraction::Drop);
    l.dateEcheance = json::optionalDateTime(json, "dateEcheance");
    // A line without this flag counts as compulsory, and one without a rank gets 0.
    l.obligatoire = json::optionalBool(json, "obligatoire").value_or(true);
    const qint64 ordre = json::optionalInt64(json, "ordre", json::Fraction::Drop).value_or(0);
    // Clamped before narrowing, since an out-of-range qint64 would turn into an unrelated int:
    // 3000000000 becomes 2147483647. The qint64 is spelled out because the bounds are int and the
    // template argument couldn't be deduced.
    l.ordre =
        int(std::clamp<qint64>(ordre, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return l;
}

// The JSON type keeps insertion order, so the keys are written in the order of these assignments.
Json LigneFrais::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["type"] = type.toStdString();
    j["libelle"] = libelle.toStdString();
    j["montant"] = montant.francs();
    // The day of the date as written, without its time.
    j["dateEcheance"] =
        dateEcheance ? Json(dateEcheance->toString(Qt::ISODate).left(10).toStdString()) : Json(nullptr);
    j["obligatoire"] = obligatoire;
    j["ordre"] = ordre;
    return j;
}

Montant GrilleTarifaire::total() const {
    MontantSum somme;
    for (const LigneFrais& l : lignes)
        somme += l.montant;
    return somme.value();
}

GrilleTarifaire GrilleTarifaire::fromJson(const Json& json) {
    json::object(json, "Grille tarifaire");
    GrilleTarifaire g;
    g.id = json::requiredText(json, "id");
    g.classeId = json::requiredText(json, "classeId");
    g.anneeAcademique = json::requiredText(json, "anneeAcademique");
    g.etablissementId = json::requiredText(json, "etablissementId");
    // Stays unset when the key is missing, which keeps "not told" apart from false; a line's
    // obligatoire has a default instead.
    g.actif = json::optionalBool(json, "actif");
    g.lignes = json::objectList(json, "lignes", LigneFrais::fromJson);
    return g;
}

ClasseLegere ClasseLegere::fromJson(const Json& json) {
    ClasseLegere c;
    c.id = json::requiredText(json, "id");
    c.nom = json::requiredText(json, "nom");
    c.anneeAcademique = json::requiredText(json, "anneeAcademique");
    return c;
}

GrillesDataSource::GrillesDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<std::vector<GrilleTarifaire>> GrillesDataSource::lister() {
    // A copy in the coroutine's frame: the client outlives the await even if this data source is
    // released meanwhile.
    const auto api = api_;
    auto requete = api->client().get(kGrilles);
    const http::Response reponse = co_await std::move(requete);
    if (reponse.data.is_null())
        co_return std::vector<GrilleTarifaire>();
    co_return json::mapObjects(reponse.data, "Grilles tarifaires", GrilleTarifaire::fromJson);
}

QCoro::Task<std::vector<ClasseLegere>> GrillesDataSource::listerClasses(QString etablissementId) {
    const auto api = api_;
    http::RequestParams params;
    params.query = {{QStringLiteral("etablissementId"), etablissementId}};
    auto requete = api->client().get(QStringLiteral("/classes"), std::move(params));
    const http::Response reponse = co_await std::move(requete);
    if (reponse.data.is_null())
        co_return std::vector<ClasseLegere>();
    co_return json::mapObjects(reponse.data, "Classes", ClasseLegere::fromJson);
}

const state::Provider<std::shared_ptr<GrillesDataSource>> grillesDataSourceProvider([](state::Ref& ref) {
    return std::make_shared<GrillesDataSource>(ref.watch(apiClientProvider));
});

namespace {

QCoro::Task<Result<std::vector<GrilleTarifaire>>> listerGrilles(state::Ref& ref) {
    // Held in the frame until the awaited call ends, so the source can't disappear under its own
    // task.
    const auto source = ref.watch(grillesDataSourceProvider);
    auto liste = remoteCall(grillesFailures, source->lister());
    co_return co_await std::move(liste);
}

} // namespace

const state::FutureProvider<Result<std::vector<GrilleTarifaire>>> grillesListeProvider(listerGrilles);

const state::Family<state::FutureProvider<std::vector<ClasseLegere>>, QString>
    classesParEtablissementProvider(
        [](state::Ref& ref, const QString& etablissementId) -> QCoro::Task<std::vector<ClasseLegere>> {
            // The lambda captures nothing, and must stay so while it is a coroutine: captures live
            // in the closure, not in the frame. The id arrives by reference but is copied into
            // listerClasses before the first suspension.
            const auto source = ref.watch(grillesDataSourceProvider);
            auto classes = source->listerClasses(etablissementId);
            co_return co_await std::move(classes);
        },
        state::Options{.lifetime = state::Lifetime::AutoDispose});

} // namespace korvane::grilles_online
