#pragma once

// The online fee schedules of the older schedule page: records read from the web service, the data
// source over "/frais/grilles" and "/classes", and its providers. Nothing here touches the local
// store: the page's creations are the fees' own schedules and go through their repository's write
// path (the dialog). A namespace of its own keeps these apart from the offline-capable schedule of
// the same names.

#include "core/errors/result.h"
#include "core/utils/montant.h"
#include "framework/state/family.h"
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

namespace grilles_online {

struct LigneFrais {
    QString id;
    QString type; // the fee code, such as "scolarite"
    QString libelle;
    Montant montant;
    std::optional<QDateTime> dateEcheance;
    bool obligatoire = true;
    int ordre = 0;

    // Throws json::JsonShapeError, a malformed due date included.
    static LigneFrais fromJson(const nlohmann::ordered_json& json);
    // "id", "type", "libelle", "montant", "dateEcheance" (yyyy-MM-dd or null), "obligatoire", "ordre".
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const LigneFrais&, const LigneFrais&) = default;
};

struct GrilleTarifaire {
    QString id;
    QString classeId;
    QString anneeAcademique;
    QString etablissementId;
    std::optional<bool> actif;
    std::vector<LigneFrais> lignes;

    // Every line, compulsory or not.
    Montant total() const;

    static GrilleTarifaire fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const GrilleTarifaire&, const GrilleTarifaire&) = default;
};

// A class as the schedule dialog lists it.
struct ClasseLegere {
    QString id;
    QString nom;
    QString anneeAcademique;

    static ClasseLegere fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ClasseLegere&, const ClasseLegere&) = default;
};

// Lets the HTTP client's errors and reading errors through to its callers.
class GrillesDataSource {
public:
    explicit GrillesDataSource(std::shared_ptr<ApiClient> api);

    // GET "/frais/grilles" without query; a null body is an empty list.
    QCoro::Task<std::vector<GrilleTarifaire>> lister();
    // GET "/classes" with "etablissementId"; a null body is an empty list.
    QCoro::Task<std::vector<ClasseLegere>> listerClasses(QString etablissementId);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<GrillesDataSource>> grillesDataSourceProvider;

// Every schedule the web service answers, kept until invalidated: an HTTP error gives a
// ServerFailure (the error's own message, else "Erreur reseau"), anything else an UnknownFailure
// with the error's text.
extern const state::FutureProvider<Result<std::vector<GrilleTarifaire>>> grillesListeProvider;

// The classes of an establishment, released once nothing watches them; errors are the value's error.
extern const state::Family<state::FutureProvider<std::vector<ClasseLegere>>, QString>
    classesParEtablissementProvider;

} // namespace grilles_online
} // namespace korvane
