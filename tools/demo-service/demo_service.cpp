/*
 * Serves the demo over HTTP on the loopback address. The server turns each incoming request into a
 * DemoRequest, State::answer matches it to a route, checks the bearer token where the route needs
 * one and runs the handler, and the server writes the DemoReply back. The service and its server
 * share one State, which holds the options, school, tokens and routes, so replacing the server
 * loses none of them.
 */
#include "demo-service/demo_service.h"

#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_tokens.h"
#include "loopback-http/method_name.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <cstdio>
#include <exception>

namespace korvane::demo {

namespace {

DemoRequest toDemoRequest(const QHttpServerRequest& request) {
    DemoRequest r;
    r.method = loopback::methodName(request.method());
    // The path stays percent-encoded until it is split, so an encoded slash remains inside its
    // segment: "/etablissements/a%2Fb" gives "etablissements" and "a/b". Empty parts are skipped,
    // so a trailing slash changes nothing.
    r.path = request.url().path(QUrl::FullyEncoded);
    for (const QString& segment : r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        r.segments.push_back(QUrl::fromPercentEncoding(segment.toLatin1()));
    r.query = request.query();
    for (const auto& [name, value] : request.headers())
        r.headers.emplace_back(name, value);
    r.body = request.body();
    // The client sends PATCH as POST with the real method in this header.
    if (r.method == QLatin1String("POST")) {
        if (const auto override = r.header("X-HTTP-Method-Override"))
            r.method = QString::fromLatin1(*override).trimmed().toUpper();
    }
    return r;
}

} // namespace

struct DemoService::State {
    explicit State(DemoServiceOptions o)
        : options(std::move(o))
        , school(options.now())
        , tokens(options.signingKey, options.accessTtl, options.refreshTtl) {
        addAuthRoutes(router);
        addSchoolRoutes(router);
        addEtablissementsRoutes(router);
        addSyncRoutes(router);
        addUsersRoutes(router);
        addElevesRoutes(router);
        addClassesRoutes(router);
        addFraisRoutes(router);
        addStatistiquesRoutes(router);
        addCompteEleveRoutes(router);
        addSituationComptableRoutes(router);
        addJournalRoutes(router);
        addBulletinsRoutes(router);
        addRelevesModulesRoutes(router);
        addRhRoutes(router);
        addLmdRoutes(router);
        addVacatairesRoutes(router);
        addExamensRoutes(router);
        addCertificatsRoutes(router);
        addCommunicationRoutes(router);
    }

    // `account` is the signed-in caller's e-mail, left empty for an anonymous request.
    DemoReply answer(const DemoRequest& request, QString& account) {
        const auto match = router.match(request.method, request.segments);
        if (!match.route)
            return DemoReply::notFound(
                QStringLiteral("Ressource introuvable : %1 %2").arg(request.method, request.path));
        // One reading of the clock serves both the token check and the handler, so they agree on
        // the time within a request.
        const QDateTime now = options.now().toUTC();
        DemoUser* caller = nullptr;
        if (match.route->access == DemoRouter::Access::SignedIn) {
            // A missing header becomes an empty array, which fails the prefix test below and gets
            // the same 401 as another scheme.
            const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
            if (!authorization.startsWith("Bearer "))
                return DemoReply::unauthorized(QStringLiteral("Authentification requise."));
            const auto verified =
                tokens.verifyAccess(QString::fromLatin1(authorization.mid(7).trimmed()), now);
            if (verified.check == DemoTokens::Check::Expired)
                return DemoReply::unauthorized(QStringLiteral("Session expirée. Veuillez vous reconnecter."));
            // The account is looked up again on each request, so deactivating a user takes effect
            // at once, even while their token is still valid.
            caller =
                verified.check == DemoTokens::Check::Valid ? school.findUserById(verified.subject) : nullptr;
            if (!caller || !caller->actif)
                return DemoReply::unauthorized(QStringLiteral("Jeton invalide."));
            // Set before the handler runs, so the log and onRequest still name the caller when the
            // handler throws.
            account = caller->email;
        }
        // The caller is null unless the route is SignedIn; a handler that dereferences it must be
        // registered with that access.
        DemoCall call{request, match.params, caller, school, tokens, now};
        return match.route->handler(call);
    }

    // Must stay the first member: members are initialised in declaration order, and the school and
    // tokens are built from these options.
    DemoServiceOptions options;
    DemoSchool school;
    DemoTokens tokens;
    DemoRouter router;
};

class DemoService::Server : public QAbstractHttpServer {
public:
    explicit Server(std::shared_ptr<State> state)
        : state_(std::move(state)) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        const DemoRequest demoRequest = toDemoRequest(request);
        DemoReply reply;
        QString account;
        try {
            reply = state_->answer(demoRequest, account);
        } catch (const std::exception&) {
            // A fault of the demo itself: answer like a service, keep serving.
            reply = DemoReply::error(500, "INTERNAL_SERVER_ERROR", QStringLiteral("Erreur serveur"));
        }
        if (state_->options.logRequests)
            std::fprintf(stderr, "demo-service: %s %s -> %d%s\n", qPrintable(demoRequest.method),
                         qPrintable(demoRequest.path), reply.status,
                         account.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(account)));
        // Called before the response is written, so a test that has received its answer finds the
        // request already counted.
        if (state_->options.onRequest)
            state_->options.onRequest(demoRequest.method, demoRequest.path, reply.status, account);

        auto responder = makeResponder(request, socket);
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        // A null body sends the status alone, without JSON content.
        if (reply.body.is_null())
            responder.write(status);
        else
            responder.write(QByteArray::fromStdString(reply.body.dump()), "application/json; charset=utf-8",
                            status);
        // Unknown paths already have their 404 from answer(), so each request counts as handled
        // and missingHandler has nothing to do.
        return true;
    }

    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    std::shared_ptr<State> state_;
};

DemoService::DemoService(DemoServiceOptions options)
    : state_(std::make_shared<State>(std::move(options)))
    , server_(std::make_unique<Server>(state_)) {}

// Defined here because destroying the server needs the complete Server type, which the header only
// declares.
DemoService::~DemoService() = default;

quint16 DemoService::listen(quint16 port) {
    port_ = server_->listen(QHostAddress::LocalHost, port);
    return port_;
}

void DemoService::stop() {
    // Destroying the old server closes its port; the new one does not listen until listen() is
    // called. port_ keeps its last value, so that the same port can be asked for again.
    server_ = std::make_unique<Server>(state_);
}

QString DemoService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port_);
}

DemoSchool& DemoService::school() {
    return state_->school;
}

} // namespace korvane::demo
