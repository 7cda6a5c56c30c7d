// The dashboard, the establishment, the academic years and the unread announcements.

#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>

namespace korvane::demo {

namespace {

const QString etablissements = QStringLiteral("etablissements");

bool isYearLabel(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{4})$"));
    const auto match = pattern.match(text);
    return match.hasMatch() && match.captured(2).toInt() == match.captured(1).toInt() + 1;
}

// A user of an establishment sees only that one; a user above establishments sees them all.
bool mayRead(const DemoUser& caller, const QString& etablissementId) {
    return !caller.etablissementId || caller.etablissementId->isEmpty() ||
           *caller.etablissementId == etablissementId;
}

DemoReply snapshot(DemoCall& call) {
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique")).value_or(QString());
    if (!isYearLabel(annee))
        return DemoReply::validation(QStringLiteral("Année académique invalide."),
                                     {{"anneeAcademique", "Format attendu : 2025-2026."}});
    const QString etablissementId =
        call.request.queryValue(QStringLiteral("etablissementId")).value_or(QString());
    if (!etablissementId.isEmpty()) {
        if (!call.school.findRecord(etablissements, etablissementId))
            return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
        if (!mayRead(*call.caller, etablissementId))
            return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    }
    // A year the school has no figures for shows zeros, as a school starts a new year.
    Json figures = call.school.snapshot(annee).value_or(Json{{"elevesInscrits", 0},
                                                             {"tauxRecouvrement", 0.0},
                                                             {"tauxPresence", 0.0},
                                                             {"alertesNonLues", 0},
                                                             {"recettesMois", 0.0},
                                                             {"resteARecouvrer", 0.0}});
    figures["alertesNonLues"] = call.school.nonLues(*call.caller);
    return DemoReply::ok(std::move(figures));
}

DemoReply etablissement(DemoCall& call) {
    const QString id = call.param(QStringLiteral("id"));
    const DemoRecord* record = call.school.findRecord(etablissements, id);
    if (!record)
        return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
    if (!mayRead(*call.caller, id))
        return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    return DemoReply::ok(record->data);
}

DemoReply anneesAcademiques(DemoCall& call) {
    Json list = Json::array();
    for (const DemoRecord& record : call.school.records(QStringLiteral("anneesAcademiques"))) {
        if (mayRead(*call.caller, textOf(record.data, "etablissementId").value_or(QString())))
            list.push_back(record.data);
    }
    return DemoReply::ok(std::move(list));
}

} // namespace

void addSchoolRoutes(DemoRouter& router) {
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/dashboard/snapshot"), A::SignedIn, snapshot);
    router.add(QStringLiteral("GET"), QStringLiteral("/etablissements/{id}"), A::SignedIn, etablissement);
    router.add(QStringLiteral("GET"), QStringLiteral("/annees-academiques"), A::SignedIn, anneesAcademiques);
    router.add(QStringLiteral("GET"), QStringLiteral("/annonces/non-lues"), A::SignedIn, [](DemoCall& call) {
        return DemoReply::ok({{"nonLues", call.school.nonLues(*call.caller)}});
    });
}

} // namespace korvane::demo
