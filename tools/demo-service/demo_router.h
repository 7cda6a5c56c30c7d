#pragma once

#include "demo-service/demo_http.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace korvane::demo {

class DemoSchool;
class DemoTokens;
struct DemoUser;

// What a route's handler is given.
struct DemoCall {
    const DemoRequest& request;
    std::map<QString, QString> params; // the "{name}" segments of the route, decoded
    DemoUser* caller;                  // the signed-in user; null on public routes
    DemoSchool& school;
    DemoTokens& tokens;
    QDateTime now; // UTC

    QString param(const QString& name) const;
};

using DemoHandler = std::function<DemoReply(DemoCall&)>;

// The operations the service knows, by method and path pattern ("/etablissements/{id}").
class DemoRouter {
public:
    enum class Access { Public, SignedIn };

    struct Route {
        QString method;
        QStringList pattern;
        Access access;
        DemoHandler handler;
    };

    struct Match {
        const Route* route = nullptr;
        std::map<QString, QString> params;
    };

    void add(const QString& method, const QString& pattern, Access access, DemoHandler handler);
    Match match(const QString& method, const QStringList& segments) const;

private:
    std::vector<Route> routes_;
};

// Each area's operations; later areas add theirs the same way (see README.md here).
void addAuthRoutes(DemoRouter& router);
void addSchoolRoutes(DemoRouter& router);
void addEtablissementsRoutes(DemoRouter& router);
void addSyncRoutes(DemoRouter& router);
void addUsersRoutes(DemoRouter& router);
void addElevesRoutes(DemoRouter& router);
void addClassesRoutes(DemoRouter& router);
void addFraisRoutes(DemoRouter& router);
void addStatistiquesRoutes(DemoRouter& router);
void addCompteEleveRoutes(DemoRouter& router);
void addSituationComptableRoutes(DemoRouter& router);
void addJournalRoutes(DemoRouter& router);
void addBulletinsRoutes(DemoRouter& router);
void addRelevesModulesRoutes(DemoRouter& router);
void addRhRoutes(DemoRouter& router);
void addLmdRoutes(DemoRouter& router);
void addVacatairesRoutes(DemoRouter& router);
void addExamensRoutes(DemoRouter& router);
void addCertificatsRoutes(DemoRouter& router);
void addCommunicationRoutes(DemoRouter& router);

} // namespace korvane::demo
