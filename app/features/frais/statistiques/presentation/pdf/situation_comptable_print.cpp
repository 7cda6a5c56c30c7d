/*
 * Runs the whole print action as one coroutine: it loads the situation of a year, generates the
 * PDF and awaits its preview. An HTTP error during the loading ends it early with a text for the
 * user. A finished preview ends it with no value.
 */
#include "features/frais/statistiques/presentation/pdf/situation_comptable_print.h"

#include "core/core_providers.h"
#include "core/pdf/pdf_service.h"
#include "features/frais/statistiques/data/datasources/situation_comptable_service.h"
#include "features/frais/statistiques/presentation/pdf/situation_comptable_pdf_generator.h"
#include "framework/http/http_error.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

QString messageDe(const http::HttpError& erreur) {
    if (const auto& reponse = erreur.response())
        if (auto message = json::lenientText(reponse->data, "message"))
            return *message;
    return QStringLiteral("Impossible de charger la situation (connexion ?).");
}

QString nomTache(const QString& anneeAcademique) {
    return QStringLiteral("Situation comptable détaillée ") + anneeAcademique;
}

} // namespace

QCoro::Task<std::optional<QString>> imprimerSituationComptable(state::ProviderScope& scope,
                                                               QString anneeAcademique) {
    // Read once, before any wait: the scope may be gone by the time the answer arrives.
    std::shared_ptr<ApiClient> api = scope.read(apiClientProvider);
    std::optional<SituationComptable> situation;
    std::optional<QString> erreur;
    try {
        // anneeAcademique is passed without a move because the task name needs it again after the
        // wait.
        auto chargement = chargerSituationComptable(std::move(api), anneeAcademique);
        situation = co_await std::move(chargement);
    } catch (const http::HttpError& e) {
        erreur = messageDe(e);
    }
    // Past this test situation holds a value, because the one handler that absorbs an exception
    // also sets erreur. The dereference below relies on that.
    if (erreur)
        co_return erreur;
    PdfService service;
    auto impression = service.previsualiser(SituationComptablePdfGenerator().generer(*situation),
                                            nomTache(anneeAcademique));
    co_await std::move(impression);
    co_return std::nullopt;
}

} // namespace korvane
