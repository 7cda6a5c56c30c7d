#pragma once

// Academic years: the record, the data source over the web service and the providers.

#include "core/errors/result.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class ApiClient;

// A named period of an establishment; its label ("2025-2026") is the year key of the whole system.
struct AnneeAcademique {
    QString id;
    QString libelle;
    QDateTime dateDebut;
    QDateTime dateFin;

    // Requires "id", "etablissementId" (not kept), "libelle", "dateDebut" and "dateFin", each
    // text; the dates are ISO-8601, a date alone or with a time. Throws json::JsonShapeError.
    static AnneeAcademique fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const AnneeAcademique&, const AnneeAcademique&) = default;
};

// Raises the HTTP client's errors and mapping errors unchanged; callers catch them.
class AnneesAcademiquesDataSource {
public:
    explicit AnneesAcademiquesDataSource(std::shared_ptr<ApiClient> api);

    // GET "/annees-academiques": a JSON array of objects in the web service's order; an empty
    // body is an empty list.
    QCoro::Task<std::vector<AnneeAcademique>> lister();

    // POST "/annees-academiques" with "libelle", "dateDebut", "dateFin" (yyyy-MM-dd) and
    // "etablissementId" only when given.
    QCoro::Task<AnneeAcademique> creer(QString libelle, QDateTime dateDebut, QDateTime dateFin,
                                       std::optional<QString> etablissementId);
    // PUT "/annees-academiques/<id>" with "libelle", then each date only when given.
    QCoro::Task<AnneeAcademique> modifier(QString id, QString libelle, std::optional<QDateTime> dateDebut,
                                          std::optional<QDateTime> dateFin);
    // DELETE "/annees-academiques/<id>"; the answer is ignored.
    QCoro::Task<> supprimer(QString id);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<AnneesAcademiquesDataSource>>
    anneesAcademiquesDataSourceProvider;

// The years of the web service, or a ServerFailure ("Erreur reseau" when the error has no
// message of its own) for an HTTP error and an UnknownFailure for any other. Kept until invalidated.
extern const state::FutureProvider<Result<std::vector<AnneeAcademique>>> anneesAcademiquesListeProvider;

} // namespace korvane
