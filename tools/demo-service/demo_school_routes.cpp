// The dashboard, the establishment, the academic years and the unread announcements.

#include "demo-service/demo_access.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_statistiques.h"

#include <QRegularExpression>

#include <cmath>

namespace korvane::demo {

namespace school_routes {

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
    QString etablissementId = call.request.queryValue(QStringLiteral("etablissementId")).value_or(QString());
    if (!etablissementId.isEmpty()) {
        if (!call.school.findRecord(etablissements, etablissementId))
            return DemoReply::notFound(QStringLiteral("Établissement introuvable."));
        if (!mayRead(*call.caller, etablissementId))
            return DemoReply::forbidden(QStringLiteral("Accès refusé à cet établissement."));
    } else if (call.caller->etablissementId) {
        etablissementId = *call.caller->etablissementId;
    }

    // The figures of the establishment, or of the whole network for a user above establishments,
    // worked out as the payment statistics work them out, so the two pages agree.
    qint64 inscrits = 0, net = 0, encaisse = 0, reste = 0, encaisseMois = 0;
    for (const DemoRecord& record : call.school.records(etablissements)) {
        if (!etablissementId.isEmpty() && record.id() != etablissementId)
            continue;
        const StatistiquesDemo s = statistiquesDemo(call.school, record.id(), annee, call.now);
        inscrits += s.elevesInscrits;
        net += s.net;
        encaisse += s.encaisse;
        reste += s.reste;
        encaisseMois += s.encaisseMois;
    }
    const bool ecole = etablissementId.isEmpty() || etablissementId == DemoSchool::etablissementId;

    // Each role gets what it may see; the figures it may not are left out, which the dashboard
    // shows as zero. The parent sees only their own unread announcements.
    Json figures = Json::object();
    const bool personnel = !estParent(*call.caller);
    const bool finances =
        hasRole(*call.caller, {"super_admin", "directeur_etablissement", "comptable", "caissier"});
    if (personnel)
        figures["elevesInscrits"] = inscrits;
    if (finances)
        // The statistics' rate to one decimal of a percent, as a fraction: 41.5 % is 0.415.
        figures["tauxRecouvrement"] =
            net > 0 ? std::round(double(encaisse) * 1000.0 / double(net)) / 1000.0 : 0.0;
    if (personnel)
        figures["tauxPresence"] = ecole ? call.school.tauxPresence(annee) : 0.0;
    figures["alertesNonLues"] = call.school.nonLues(*call.caller);
    if (finances) {
        figures["recettesMois"] = encaisseMois;
        figures["resteARecouvrer"] = reste;
    }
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

} // namespace school_routes

void addSchoolRoutes(DemoRouter& router) {
    using namespace school_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/dashboard/snapshot"), A::SignedIn, snapshot);
    router.add(QStringLiteral("GET"), QStringLiteral("/etablissements/{id}"), A::SignedIn, etablissement);
    router.add(QStringLiteral("GET"), QStringLiteral("/annees-academiques"), A::SignedIn, anneesAcademiques);
}

} // namespace korvane::demo
