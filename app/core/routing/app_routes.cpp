/*
 * Builds the routes that carry an identifier, passing each one through `http::pathSegment` before
 * it joins the path. The class and enrolment sub-pages extend their detail route, so a change to
 * `classeDetail` or `inscriptionsDetail` moves them as well.
 */
#include "core/routing/app_routes.h"

#include "framework/http/path_segment.h"

#include <QUrl>

namespace korvane {

QString AppRoutes::classeDetail(const QString& id) {
    return classes + QLatin1Char('/') + http::pathSegment(id);
}

QString AppRoutes::classeModifier(const QString& id) {
    return classeDetail(id) + QStringLiteral("/modifier");
}

QString AppRoutes::classeAffectation(const QString& id) {
    return classeDetail(id) + QStringLiteral("/affectation");
}

QString AppRoutes::inscriptionsDetail(const QString& id) {
    return inscriptions + QLatin1Char('/') + http::pathSegment(id);
}

QString AppRoutes::inscriptionsModifier(const QString& id) {
    return inscriptionsDetail(id) + QStringLiteral("/modifier");
}

QString AppRoutes::lmdInscriptionNotes(const QString& inscriptionId) {
    return lmd + QStringLiteral("/inscriptions/") + http::pathSegment(inscriptionId);
}

QString AppRoutes::lmdProgramme(const QString& id, const QString& code) {
    // The code travels in the query, so it is percent-encoded: "A&B" becomes "?code=A%26B", where
    // a bare ampersand would start another parameter.
    return lmd + QStringLiteral("/programmes/") + http::pathSegment(id) + QStringLiteral("?code=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QString AppRoutes::fraisDossier(const QString& id) {
    return QStringLiteral("/frais/dossier/") + http::pathSegment(id);
}

QString AppRoutes::fraisGrilleModifier(const QString& id) {
    return fraisGrilles + QLatin1Char('/') + http::pathSegment(id) + QStringLiteral("/modifier");
}

} // namespace korvane
