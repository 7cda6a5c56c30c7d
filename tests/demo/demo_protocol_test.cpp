/*
 * Talks to the demonstration service over HTTP, from sign-in to the sync of queued operations, and
 * checks both the raw answers and what the client makes of them. Two clients take part: client()
 * works with the stored session and renews its token, while raw is used where a test supplies the
 * token itself or none. Each signIn changes the account that later client() calls are answered
 * for, so the order of sign-ins matters. Token expiry and the "since" filter follow the fixture's
 * clock, which the tests move forward instead of waiting.
 */
#include "core/pdf/en_tete_etablissement.h"
#include "demo-service/demo_school.h"

#include "demo_fixture.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString etab = demo::DemoSchool::etablissementId;

// Without a second argument the demo school is asked for. Passing nullopt leaves the parameter out
// of the query altogether, which is how the super administrator asks for the whole network.
http::Query snapshotQuery(const QString& annee, std::optional<QString> etablissementId = etab) {
    http::Query query{{QStringLiteral("anneeAcademique"), annee}};
    if (etablissementId)
        query.emplace_back(QStringLiteral("etablissementId"), *etablissementId);
    return query;
}

} // namespace

class DemoProtocolTest : public DemoFixture {
protected:
    // The instant `seconds` after the clock's current second.
    QDateTime inSeconds(qint64 seconds) const {
        // Token expiries are whole seconds, so the milliseconds are dropped before adding: at
        // 08:00:00.750, inSeconds(900) gives 08:15:00.000, which can be compared for equality.
        return QDateTime::fromSecsSinceEpoch(clock.nowUtc().toSecsSinceEpoch() + seconds, Qt::UTC);
    }
};

TEST_F(DemoProtocolTest, SignInThenMeThenSnapshotInTheClientsFormats) {
    // The address is typed with spaces around it and capitals; the account must still be found,
    // and its address comes back trimmed and in lower case.
    const Json login = signIn("  Directeur@Korvane.test ");

    // The user object as the client's transfer object reads it: ten keys, in its order.
    const Json& user = login["user"];
    // The expected list is not alphabetical, so this comparison also requires Json to keep the
    // order in which the keys arrived.
    std::vector<std::string> keys;
    for (const auto& item : user.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "email", "nom", "prenom", "role", "etablissementId",
                                              "telephone", "photoUrl", "actif", "derniereConnexion"}));
    EXPECT_EQ(user["email"], "directeur@korvane.test");
    EXPECT_EQ(user["role"], "directeur_etablissement");
    EXPECT_EQ(user["etablissementId"], etab.toStdString());
    EXPECT_EQ(user["actif"], true);
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(user["derniereConnexion"]), Qt::ISODateWithMs)
                    .isValid());

    // The access token's claims as the client decodes them: subject and a 15-minute expiry.
    const QString access = QString::fromStdString(login["tokens"]["accessToken"]);
    // Fatal, since the next line dereferences the decoded payload.
    ASSERT_TRUE(JwtUtils::decodePayload(access));
    EXPECT_EQ((*JwtUtils::decodePayload(access))["sub"], user["id"]);
    EXPECT_EQ(JwtUtils::extractExpiry(access), inSeconds(900));
    EXPECT_TRUE(login["tokens"]["refreshToken"].is_string());

    // "/auth/me" with the stored token, through the client's interceptors.
    const auto me = run(client().get("/auth/me"));
    EXPECT_EQ(me.data, user);
    // The test sets no header itself; the request kept with the response shows that the client
    // added the token of this sign-in.
    EXPECT_EQ(me.request.headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + access);

    // The head of establishment gets the six figures; their agreement with the statistics is
    // checked with the dashboard's own tests.
    const auto snapshot = run(client().get("/dashboard/snapshot", {.query = snapshotQuery(anneeCourante())}));
    std::vector<std::string> figures;
    for (const auto& item : snapshot.data.items())
        figures.push_back(item.key());
    EXPECT_EQ(figures, (std::vector<std::string>{"elevesInscrits", "tauxRecouvrement", "tauxPresence",
                                                 "alertesNonLues", "recettesMois", "resteARecouvrer"}));
    EXPECT_GT(snapshot.data["elevesInscrits"].get<qint64>(), 400);
    EXPECT_EQ(snapshot.data["tauxPresence"], 0.937);
    EXPECT_EQ(snapshot.data["alertesNonLues"], 4);
    const auto previous =
        run(client().get("/dashboard/snapshot", {.query = snapshotQuery(anneePrecedente())}));
    EXPECT_EQ(previous.data["tauxPresence"], 0.952);
    // A year the school holds nothing for reads as zeros; the alerts are still the user's.
    const int loin = anneeCourante().left(4).toInt() + 4;
    // With 2026-2027 as the current year, this asks for 2030-2031.
    const auto later = run(client().get(
        "/dashboard/snapshot", {.query = snapshotQuery(QStringLiteral("%1-%2").arg(loin).arg(loin + 1))}));
    // Comparing the dumped text also fixes the number types: the two rates stay 0.0 and the counts
    // and amounts stay 0, which a comparison by value would not tell apart.
    EXPECT_EQ(later.data.dump(), R"({"elevesInscrits":0,"tauxRecouvrement":0.0,"tauxPresence":0.0,)"
                                 R"("alertesNonLues":4,"recettesMois":0,"resteARecouvrer":0})");
}

// Bodies are compared as exact text, so the order of keys and the wording of messages are part of
// what is checked. The second half sends similar requests through client() to see which exception
// each refusal becomes.
TEST_F(DemoProtocolTest, RefusalsCarryTheServiceErrorBody) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and
        // receive the client as their argument.
        QCoro::Task<http::Response> (*send)(http::HttpClient&);
        int status;
        const char* body;
    };
    // A wrong password and an unknown account must get the same answer, so the reply does not
    // reveal which addresses have an account.
    const Case cases[] = {
        {"wrong password",
         [](http::HttpClient& c) {
             return c.post("/auth/login", {{"email", "directeur@korvane.test"}, {"motDePasse", "demo2025"}});
         },
         401, R"({"code":"UNAUTHORIZED","message":"Identifiants incorrects."})"},
        {"unknown account",
         [](http::HttpClient& c) {
             return c.post("/auth/login", {{"email", "personne@korvane.test"}, {"motDePasse", "demo2026"}});
         },
         401, R"({"code":"UNAUTHORIZED","message":"Identifiants incorrects."})"},
        {"no password",
         [](http::HttpClient& c) {
             return c.post("/auth/login", {{"email", "directeur@korvane.test"}});
         },
         400,
         R"({"code":"VALIDATION_ERROR","message":"Email et mot de passe requis.",)"
         R"("details":{"motDePasse":"Le mot de passe est requis."}})"},
        {"unknown path", [](http::HttpClient& c) { return c.get("/inconnu/chemin"); }, 404,
         R"({"code":"NOT_FOUND","message":"Ressource introuvable : GET /inconnu/chemin"})"},
        {"known path, unknown method", [](http::HttpClient& c) { return c.del("/auth/me"); }, 404,
         R"({"code":"NOT_FOUND","message":"Ressource introuvable : DELETE /auth/me"})"},
        {"no token", [](http::HttpClient& c) { return c.get("/auth/me"); }, 401,
         R"({"code":"UNAUTHORIZED","message":"Authentification requise."})"},
        {"not a token",
         [](http::HttpClient& c) { return c.get("/annonces/non-lues", bearer("abc.def.ghi")); }, 401,
         R"({"code":"UNAUTHORIZED","message":"Jeton invalide."})"},
        {"unknown refresh token",
         [](http::HttpClient& c) {
             return c.post("/auth/refresh", {{"refreshToken", "inconnu"}});
         },
         401, R"({"code":"UNAUTHORIZED","message":"Session expirée. Veuillez vous reconnecter."})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sent with raw, so that the "no token" case really goes out without one and the bad token
        // reaches the service as written.
        const auto [status, body] = refusal(c.send(*raw));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body.dump(), c.body);
    }

    // What the client makes of them.
    const auto wrong = clientFailure(
        client().post("/auth/login", {{"email", "caissier@korvane.test"}, {"motDePasse", "x"}}));
    // Fatal, because the message is read through this pointer next.
    ASSERT_TRUE(dynamic_cast<const UnauthorizedException*>(wrong.get()));
    EXPECT_STREQ(wrong->what(), "UnauthorizedException: Identifiants incorrects.");
    const auto invalid = clientFailure(client().post("/auth/login", {{"motDePasse", "x"}}));
    const auto* validation = dynamic_cast<const ValidationException*>(invalid.get());
    ASSERT_TRUE(validation);
    // The "details" object of the body turns into the exception's field errors, here for the
    // missing address only.
    EXPECT_EQ(validation->fieldErrors(), (FieldErrors{{"email", "L'email est requis."}}));
    const auto missing = clientFailure(client().get("/inconnu"));
    EXPECT_TRUE(dynamic_cast<const NotFoundException*>(missing.get()));
}

TEST_F(DemoProtocolTest, BrokenBodiesAreRefusedAndTheServiceGoesOn) {
    // The request is built by hand because the client takes a Json value, which cannot express a
    // body cut off in the middle.
    QNetworkRequest request(QUrl(service().baseUrl() + QStringLiteral("auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QByteArray(R"({"email": "directeur@korvane.test", )"));
    ASSERT_TRUE(spinUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    EXPECT_EQ(Json::parse(reply->readAll().toStdString())["code"], "VALIDATION_ERROR");
    reply->deleteLater();

    signIn("directeur@korvane.test");
    // This body is valid JSON of the wrong shape: a string stands where the list should be. It
    // must be refused by the operation's own check, with the field named.
    const auto [status, body] = refusal(client().post("/sync/push", {{"operations", "pas une liste"}}));
    EXPECT_EQ(status, 400);
    EXPECT_EQ(body["details"], Json({{"operations", "Une liste d'opérations est attendue."}}));
    // The session still works after both refusals.
    EXPECT_EQ(run(client().get("/auth/me")).statusCode, 200);
}

TEST_F(DemoProtocolTest, ExpiredTokensAreRefusedAndTheClientRefreshesThem) {
    const Json login = signIn("comptable@korvane.test");
    const QString firstAccess = QString::fromStdString(login["tokens"]["accessToken"]);
    const QString firstRefresh = QString::fromStdString(login["tokens"]["refreshToken"]);

    // A token whose claims were changed no longer matches its signature.
    QStringList parts = firstAccess.split(QLatin1Char('.'));
    // The header and the signature are left as issued and only the claims are replaced. They are
    // encoded as base64url without padding, as the parts of a JWT are, so the refusal is not due
    // to a malformed part.
    parts[1] =
        QString::fromLatin1(QByteArray(R"({"sub":"usr_admin","exp":9999999999})")
                                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The message differs from the one for an expired token, so the two refusals can be told
    // apart.
    EXPECT_EQ(refusal(raw->get("/auth/me", bearer(parts.join(QLatin1Char('.'))))).second["message"],
              "Jeton invalide.");

    // One second past the 900-second life of the access token.
    clock.advanceMs(901'000);
    // Sent with raw, because client() would renew the token first and the refusal would never be
    // seen.
    const auto [status, body] = refusal(raw->get("/auth/me", bearer(firstAccess)));
    EXPECT_EQ(status, 401);
    EXPECT_EQ(body["message"], "Session expirée. Veuillez vous reconnecter.");

    // The client sees the expiry coming, refreshes, and goes on with the new pair.
    EXPECT_EQ(run(client().get("/auth/me")).data["id"], "usr_comptable");
    // The new pair must have been written back to the token store, otherwise later calls would
    // present a refresh token that is already spent.
    const QString secondAccess = *run(tokens->readAccessToken());
    const QString secondRefresh = *run(tokens->readRefreshToken());
    EXPECT_NE(secondAccess, firstAccess);
    EXPECT_NE(secondRefresh, firstRefresh);
    // The expiry counts from the advanced clock, not from the first sign-in.
    EXPECT_EQ(JwtUtils::extractExpiry(secondAccess), inSeconds(900));

    // A refresh token serves once; sign-out ends the current one.
    EXPECT_EQ(refusal(raw->post("/auth/refresh", {{"refreshToken", firstRefresh.toStdString()}})).first, 401);
    // Signing out names the refresh token to end. It is the one still valid, so the refusal that
    // follows is due to the sign-out and not to an earlier use.
    EXPECT_EQ(run(client().post("/auth/logout", {{"refreshToken", secondRefresh.toStdString()}})).statusCode,
              200);
    EXPECT_EQ(refusal(raw->post("/auth/refresh", {{"refreshToken", secondRefresh.toStdString()}})).first,
              401);

    // A refresh token lasts a week.
    const Json again = signIn("comptable@korvane.test");
    // Exactly seven days, 604,800,000 ms, with nothing added: the token is already refused at the
    // limit itself.
    clock.advanceMs(7LL * 24 * 3600 * 1000);
    EXPECT_EQ(refusal(raw->post("/auth/refresh", {{"refreshToken", again["tokens"]["refreshToken"]}})).first,
              401);
}

TEST_F(DemoProtocolTest, EstablishmentAndYearsReadAsTheClientReadsThem) {
    signIn("censeur@korvane.test");
    const auto answer = run(client().get("/etablissements/" + etab));
    // Each of these must be present as a string; a null or a missing field fails under the name of
    // its key.
    for (const char* key : {"id", "nom", "code", "region", "adresse", "telephone", "email", "departement",
                            "commune", "directeur", "sousTitre", "siteWeb", "numeroEmployeur", "tutelles",
                            "devise", "releveTutelles", "releveEcole", "releveSignataire"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(answer.data[key].is_string());
    }
    // The answer goes through the application's own parser, so a renamed key would show up here as
    // a wrong or empty heading.
    const auto enTete = EnTeteEtablissement::fromJson(answer.data);
    EXPECT_EQ(enTete.nom, "Complexe scolaire Les Palmiers");
    EXPECT_EQ(enTete.sousTitre, "Établissement privé d'enseignement général");
    EXPECT_EQ(enTete.ligneContacts(),
              "BP 2417, quartier Plateau   -   Tél : 20 73 41 52   -   "
              "E-mail : contact@lespalmiers.test   -   Site web : www.lespalmiers.test");

    // The slash is encoded, so the identifier stays one segment of the path. The answer is about
    // an unknown establishment, not the "Ressource introuvable" given for an unknown path.
    const auto missing = refusal(client().get("/etablissements/etab%2Fautre"));
    EXPECT_EQ(missing.first, 404);
    EXPECT_EQ(missing.second["message"], "Établissement introuvable.");

    const auto years = run(client().get("/annees-academiques")).data;
    ASSERT_TRUE(years.is_array());
    ASSERT_EQ(years.size(), 2u);
    const int avant = anneePrecedente().left(4).toInt();
    // The older year comes first. For 2025-2026, avant is 2025, and the dates run from 2025-09-01
    // to 2026-07-31; %1 fills both the identifier and the label.
    EXPECT_EQ(years[0].dump(),
              QStringLiteral(R"({"id":"ann_%1","etablissementId":"etab_lespalmiers",)"
                             R"("libelle":"%1","dateDebut":"%2-09-01","dateFin":"%3-07-31"})")
                  .arg(anneePrecedente())
                  .arg(avant)
                  .arg(avant + 1)
                  .toStdString());
    EXPECT_EQ(years[1]["libelle"], anneeCourante().toStdString());

    // A single year is not accepted: the parameter must have the two-year form, and the error
    // names it.
    const auto badYear =
        refusal(client().get("/dashboard/snapshot", {.query = snapshotQuery(QStringLiteral("2026"))}));
    EXPECT_EQ(badYear.first, 400);
    EXPECT_EQ(badYear.second["details"], Json({{"anneeAcademique", "Format attendu : 2025-2026."}}));
    // Another establishment's identifier is answered with 404 for this account.
    EXPECT_EQ(
        refusal(client().get("/dashboard/snapshot", {.query = snapshotQuery(anneeCourante(), "etab_autre")}))
            .first,
        404);
}

TEST_F(DemoProtocolTest, UnreadAnnouncementsDependOnTheRole) {
    // The same unread count is asked for under six accounts, so a wrong figure points to a role
    // through the trace.
    const std::pair<const char*, int> expected[] = {
        {"admin@korvane.test", 2},    {"directeur@korvane.test", 4}, {"enseignant@korvane.test", 3},
        {"caissier@korvane.test", 3}, {"parent@korvane.test", 3},    {"censeur@korvane.test", 3},
    };
    for (const auto& [email, count] : expected) {
        SCOPED_TRACE(email);
        signIn(email);
        EXPECT_EQ(run(client().get("/annonces/non-lues")).data, Json({{"nonLues", count}}));
    }
    // The super administrator reads the network's figures, with no establishment asked for: the
    // demo school's, and the five students of the other two schools, still without a class.
    signIn("directeur@korvane.test");
    // The school's own figures are read first, as the base for comparing those of the network.
    const auto ecole = run(client().get("/dashboard/snapshot", {.query = snapshotQuery(anneeCourante())}));
    signIn("admin@korvane.test");
    const auto snapshot =
        run(client().get("/dashboard/snapshot", {.query = snapshotQuery(anneeCourante(), std::nullopt)}));
    EXPECT_EQ(snapshot.data["elevesInscrits"], ecole.data["elevesInscrits"].get<qint64>() + 5);
    // The five extra students add nothing to what is owed, so the two amounts are equal although
    // the numbers of students differ.
    EXPECT_EQ(snapshot.data["resteARecouvrer"], ecole.data["resteARecouvrer"]);
    EXPECT_EQ(snapshot.data["alertesNonLues"], 2);
}

// One batch mixes good and bad operations. Each is judged on its own and answered at its own
// place: queue_8 succeeds although the four before it fail.
TEST_F(DemoProtocolTest, PushAppliesEachOperationAndChangesListWhatChanged) {
    signIn("directeur@korvane.test");
    // Builds an operation as the client queues it; localOpId comes back in the result and ties the
    // answer to its operation.
    const auto op = [](const char* id, const char* ressource, const char* operation, const char* entite,
                       Json payload) {
        return Json{{"localOpId", id},
                    {"ressource", ressource},
                    {"operation", operation},
                    {"entiteId", entite},
                    {"payload", std::move(payload)},
                    {"clientUpdatedAt", "2026-12-14T08:00:00.000Z"}};
    };
    const Json eleve = {{"id", "el_1"},       {"nom", "Issa"},
                        {"prenoms", "Amina"}, {"dateNaissance", "2019-03-02"},
                        {"sexe", "F"},        {"etablissementId", etab.toStdString()}};
    // Differs from the creation by the name only, so the name in the change list later tells
    // whether the update was applied.
    Json modifie = eleve;
    modifie["nom"] = "Issa Garba";
    const std::string annee = anneeCourante().toStdString();
    // Only the establishment varies between the two payments. The single allocation equals the
    // total of 25000, and for 2026-2027 its fee line is grl_cls_lp_cp_2026_can.
    const auto paiement = [&](const char* etablissement) {
        return Json{{"eleveId", "eleve_lp_0014"},
                    {"anneeAcademique", annee},
                    {"etablissementId", etablissement},
                    {"montantTotal", 25000},
                    {"mode", "especes"},
                    {"encaissePar", "usr_directeur"},
                    {"allocations",
                     Json::array({{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.substr(0, 4) + "_can"},
                                   {"montant", 25000}}})}};
    };
    const Json operations = Json::array({
        op("queue_1", "eleve", "create", "el_1", eleve),
        op("queue_2", "eleve", "create", "el_1", eleve),
        op("queue_3", "eleve", "update", "el_1", modifie),
        op("queue_4", "inconnu", "create", "x_1", Json::object()),
        op("queue_5", "paiement", "create", "pmt_1", nullptr),
        op("queue_6", "paiement", "delete", "pmt_1", Json::object()),
        op("queue_7", "paiement", "create", "pmt_2", paiement("etab_autre")),
        op("queue_8", "paiement", "create", "pmt_3", paiement(etab.toUtf8().constData())),
        // The direct endpoint's checks, in its words.
        op("queue_9", "eleve", "create", "el_2", {{"nom", "Bako"}, {"etablissementId", etab.toStdString()}}),
    });
    const auto answer = run(client().post("/sync/push", {{"operations", operations}}));
    // A payment created without a receipt number gets the next one of its year.
    Json results = answer.data;
    // Index 7 is queue_8, the only payment of the batch that is accepted.
    const std::string numero = results["results"][7].value("numeroRecu", std::string());
    EXPECT_EQ(QString::fromStdString(numero).left(9), "REC-" + anneeCourante().left(4) + "-") << numero;
    // The number depends on the seeded payments, so it is checked by its prefix and then removed,
    // which lets the rest be compared as one text.
    results["results"][7].erase("numeroRecu");
    // The last piece uses the delimiter j because its text contains a closing parenthesis followed
    // by a quote, which would end a plain raw string.
    EXPECT_EQ(
        results.dump(),
        R"({"results":[{"localOpId":"queue_1","status":"success"},)"
        R"({"localOpId":"queue_2","status":"success"},)"
        R"({"localOpId":"queue_3","status":"success"},)"
        R"({"localOpId":"queue_4","status":"error","error":"Ressource inconnue : inconnu"},)"
        R"({"localOpId":"queue_5","status":"error","error":"Données de l'opération invalides."},)"
        R"({"localOpId":"queue_6","status":"error","error":"Opération inconnue : delete"},)"
        R"({"localOpId":"queue_7","status":"error","error":"Cet enregistrement appartient à un autre établissement."},)"
        R"({"localOpId":"queue_8","status":"success"},)"
        R"j({"localOpId":"queue_9","status":"error","error":"Données invalides. (prenoms : Ce champ est requis.)"}]})j");

    const auto all = run(client().get("/sync/changes", {.query = {{"etablissementId", etab}}})).data;
    // The school's 486 demo students, then the one pushed, numbered by the service, with no parent
    // linked yet.
    ASSERT_EQ(all["eleves"].size(), 487u);
    // The record carries the updated name. In 2026-2027 its number is 26-0487: two digits of the
    // starting year, then its rank after the 486 seeded students.
    EXPECT_EQ(all["eleves"].back().dump(),
              R"({"id":"el_1","nom":"Issa Garba","prenoms":"Amina","dateNaissance":"2019-03-02","sexe":"F",)"
              R"("etablissementId":"etab_lespalmiers","parents":[],"matricule":")" +
                  anneeCourante().mid(2, 2).toStdString() + R"(-0487"})");
    // The fees seeded for the school, and the payment pushed.
    const auto seeded = [&](const char* collection) {
        // Counts the service's records at the moment of the call, so the payment pushed above is
        // included without adding one.
        std::size_t n = 0;
        for (const demo::DemoRecord& record : service().school().records(QString::fromLatin1(collection)))
            n += record.data["etablissementId"] == etab.toStdString() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(all["paiements"].size(), seeded("paiements"));
    EXPECT_EQ(all["grilles"].size(), 27u); // none yet for Tle C this year
    EXPECT_EQ(all["boursesRemises"].size(), seeded("boursesRemises"));
    EXPECT_EQ(all["etablissements"].size(), 1u);
    // The fourteen classes of the current year and the two archived classes of the year before.
    EXPECT_EQ(all["classes"].size(), 16u);
    EXPECT_FALSE(all["parents"].empty());
    for (const Json& parent : all["parents"])
        EXPECT_EQ(parent["etablissementId"], etab.toStdString());
    // The grades: ten subjects, three terms of each of the two years, the assignments of the
    // fourteen classes in both years, the first-term grades of two classes.
    EXPECT_EQ(all["matieres"].size(), 10u);
    EXPECT_EQ(all["periodes"].size(), 6u);
    // Compared with the service's full collection, without a filter by school: the assignments all
    // belong to this establishment.
    EXPECT_EQ(all["matieresClasses"].size(),
              service().school().records(QStringLiteral("matieresClasses")).size());
    // Both years hold the same assignments, so the total must be even.
    EXPECT_EQ(all["matieresClasses"].size() % 2, 0u);
    EXPECT_EQ(all["notes"].size(), service().school().records(QStringLiteral("notes")).size());
    EXPECT_FALSE(all["notes"].empty());
    // Another establishment's staff sees none of them.
    signIn("direction@lyceedufleuve.test");
    // No establishment is given, so the signed-in account alone decides what is listed.
    const auto ailleurs = run(client().get("/sync/changes")).data;
    for (const char* key : {"matieres", "matieresClasses", "periodes", "notes"})
        EXPECT_EQ(ailleurs[key], Json::array()) << key;
    signIn("directeur@korvane.test");

    // "since" is local time without a zone, to the second, as the client sends it.
    clock.advanceMs(60'000);
    // The clock has just moved on by a minute, so the earlier push is older than this instant. The
    // milliseconds are written as literal zeros, not taken from the clock.
    const QString sinceNow = clock.nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000"));
    run(client().post("/sync/push",
                      {{"operations", Json::array({op("queue_10", "classe", "create", "cl_1",
                                                      {{"nom", "CI C"},
                                                       {"niveau", "primaire_ci"},
                                                       {"anneeAcademique", annee},
                                                       {"etablissementId", etab.toStdString()}})})}}));
    const auto since = run(client().get("/sync/changes", {.query = {{"since", sinceNow}}})).data;
    // Only the class pushed after the instant is listed; the student pushed before it is left out.
    EXPECT_EQ(since["classes"].size(), 1u);
    EXPECT_EQ(since["eleves"], Json::array());
    EXPECT_EQ(refusal(client().get("/sync/changes", {.query = {{"since", "hier"}}})).first, 400);
}

// Covers a client that loses the answer and sends its queue again. The same operations must give
// the same answers without touching the records, even when those have changed in between.
TEST_F(DemoProtocolTest, ARepeatedPushIsAppliedOnceAndAnsweredAlike) {
    signIn("caissier@korvane.test");
    const auto op = [](const char* id, const char* operation, const char* entite, Json payload) {
        return Json{{"localOpId", id},
                    {"ressource", "paiement"},
                    {"operation", operation},
                    {"entiteId", entite},
                    {"payload", std::move(payload)},
                    {"clientUpdatedAt", "2026-12-14T08:00:00.000Z"}};
    };
    const std::string annee = anneeCourante().toStdString();
    const Json paiement = {
        {"numeroRecu", "PROV-1790000000000003"},
        {"eleveId", "eleve_lp_0014"},
        {"anneeAcademique", annee},
        {"etablissementId", etab.toStdString()},
        {"montantTotal", 25000},
        {"mode", "especes"},
        {"statut", "enregistre"},
        {"encaissePar", "usr_caissier"},
        {"allocations", Json::array({{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.substr(0, 4) + "_can"},
                                      {"montant", 25000}}})}};
    const Json validation = {{"statut", "valide"}, {"validePar", "usr_caissier"}};
    // queue_2 creates the same payment as queue_1 under another operation id, and queue_3 then
    // validates it.
    const Json batch = {{"operations", Json::array({op("queue_1", "create", "pmt_1", paiement),
                                                    op("queue_2", "create", "pmt_1", paiement),
                                                    op("queue_3", "update", "pmt_1", validation)})}};
    const Json first = run(client().post("/sync/push", batch)).data;
    EXPECT_EQ(first["results"][0]["status"], "success");
    // A creation of a record the service holds as sent is a repeat whose answer was lost.
    EXPECT_EQ(first["results"][1]["status"], "success");
    // Both answers carry one receipt number, so the second creation did not take a new one.
    EXPECT_EQ(first["results"][1]["numeroRecu"], first["results"][0]["numeroRecu"]);
    EXPECT_EQ(first["results"][2]["status"], "success");

    // Changed meanwhile by another operation: the batch sent again must not apply anything again.
    const Json annulation = {{"statut", "annule"},
                             {"motifAnnulation", "Erreur de saisie du montant"},
                             {"annulePar", "usr_caissier"}};
    // The cancellation has its own id and is not part of the batch, so sending the batch again
    // would undo it if the validation were applied a second time.
    run(client().post("/sync/push",
                      {{"operations", Json::array({op("queue_4", "update", "pmt_1", annulation)})}}));
    const Json again = run(client().post("/sync/push", batch)).data;
    // Equality covers queue_3 too: it is still answered with success, although a new validation of
    // the cancelled payment is refused, as shown further down.
    EXPECT_EQ(again, first);
    // Gives a null value when the payment is not listed, which fails the comparison instead of
    // passing unnoticed.
    const auto statutDe = [&](const Json& changes) {
        for (const Json& p : changes["paiements"])
            if (p["id"] == "pmt_1")
                return p["statut"];
        return Json();
    };
    const auto paiements = run(client().get("/sync/changes", {.query = {{"etablissementId", etab}}})).data;
    EXPECT_EQ(statutDe(paiements), "annule");

    // A known id carrying another operation (another device, a reinstalled client) is decided anew.
    const Json other =
        run(client().post(
                "/sync/push",
                {{"operations", Json::array({op("queue_3", "update", "pmt_1",
                                                {{"statut", "valide"}, {"validePar", "usr_comptable"}})})}}))
            .data;
    // The id queue_3 is known, but validePar is now usr_comptable instead of usr_caissier. The id
    // alone therefore does not bring back the earlier success: the operation is checked against
    // the payment as it stands, which is cancelled.
    EXPECT_EQ(
        other["results"][0],
        (Json{{"localOpId", "queue_3"}, {"status", "error"}, {"error", "Ce paiement est déjà annulé."}}));
    // The refused validation must leave the payment cancelled.
    EXPECT_EQ(statutDe(run(client().get("/sync/changes")).data), "annule");
}
