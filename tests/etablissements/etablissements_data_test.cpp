/*
 * Runs the establishments repository against a local HTTP server whose replies each test scripts,
 * and checks both directions of the exchange. On the way in, replies become lists, establishments
 * or failures, with the kind and the French text of the failure fixed by a table. On the way out,
 * the bodies of creations and modifications are read back from the requests the server recorded. A
 * rule has to be registered before the repository call it answers, and run() gives the call's
 * outcome. The mapper, the failure table and localisation() are also called directly, without the
 * server.
 */
#include "etablissements_fixture.h"
#include "features/etablissements/data/models/etablissement_mapper.h"
#include "framework/json/json_error.h"

#include <QRegularExpression>

using namespace korvane;
using namespace korvane::test;

namespace {

class EtablissementsData : public EtablissementsFixture {};

// Values picked so that each cleaning rule shows in the body sent: nom and sousTitre have outer
// spaces to lose, telephone and devise are empty, siteWeb holds only spaces, and tutelles has an
// inner line break that must survive.
ModifierEtablissementPayload modification() {
    return {.nom = "  Lycée de la Paix ",
            .sousTitre = "  Groupe scolaire privé  ",
            .adresse = "BP 12",
            .telephone = "",
            .email = "contact@paix.ne",
            .siteWeb = "   ",
            .numeroEmployeur = "CNSS 1",
            .directeur = "M. Issa",
            .tutelles = "Ministère A\nMinistère B",
            .devise = "",
            .releveTutelles = "Ministère C",
            .releveEcole = "KORVANE",
            .releveSignataire = "LE DIRECTEUR"};
}

} // namespace

TEST_F(EtablissementsData, TransportErrorsFollowTheEstablishmentsTable) {
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* genre;
        const char* message;
    };
    // The failing statuses come first. The last three rows pass no status: there the body itself
    // has the wrong shape, and the failure comes from reading it. For a 409 the text is looked for
    // in the first detail, then in the message, then in the table's default, so {"code":
    // "CONFLICT"} alone ends at "Code établissement déjà utilisé."
    const Cas cas[] = {
        {"409 without message", Reply::json(409, {{"code", "CONFLICT"}}), "ValidationFailure",
         "Code établissement déjà utilisé."},
        {"first detail in the answer's order",
         Reply::text(409, R"({"message":"m","details":{"zeta":["Ce code existe déjà"],"alpha":["autre"]}})",
                     "application/json"),
         "ValidationFailure", "Ce code existe déjà"},
        {"an empty first detail falls back to the message",
         Reply::json(409, {{"message", "Message du service"}, {"details", {{"code", Json::array()}}}}),
         "ValidationFailure", "Message du service"},
        {"a detail given as text", Reply::json(422, {{"details", {{"nom", "Nom trop long"}}}}),
         "ValidationFailure", "Nom trop long"},
        {"a details array is ignored", Reply::json(409, {{"details", Json::array({"x"})}}),
         "ValidationFailure", "Code établissement déjà utilisé."},
        {"401 keeps its own text", Reply::json(401, {{"message", "Jeton invalide"}}), "UnauthorizedFailure",
         "Votre session a pris fin : veuillez vous reconnecter."},
        {"403 without message", Reply::json(403, Json::object()), "ForbiddenFailure",
         "Accès réservé au super administrateur."},
        {"403 with message", Reply::json(403, {{"message", "Interdit ici"}}), "ForbiddenFailure",
         "Interdit ici"},
        {"404", Reply::empty(404), "NotFoundFailure", "Établissement introuvable."},
        {"400", Reply::json(400, {{"code", "X"}}), "ValidationFailure", "Données invalides."},
        {"422", Reply::text(422, "pas du JSON"), "ValidationFailure", "Données invalides."},
        {"500", Reply::json(500, {{"error", "boom"}}), "ServerFailure",
         "Erreur serveur. Veuillez réessayer."},
        {"503 with message", Reply::json(503, {{"message", "Maintenance"}}), "ServerFailure", "Maintenance"},
        {"a telephone as a number",
         Reply::json(Json::array({etablissementJson("e1", "A", {{"telephone", 20735566}})})),
         "UnknownFailure", "Une erreur inattendue est survenue."},
        {"an element that is no object", Reply::json(Json::array({"e1"})), "UnknownFailure",
         "Une erreur inattendue est survenue."},
        {"logoUrl of the wrong type",
         Reply::json(Json::array({etablissementJson("e1", "A", {{"logoUrl", 3}})})), "UnknownFailure",
         "Une erreur inattendue est survenue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Rules from the previous row are dropped so that only this row's reply can answer.
        server.clearRules();
        server.on("GET", "/etablissements", c.reponse);
        const auto resultat = run(repository()->lister());
        // A fatal check, because the lines below dereference the failure. It ends the whole test,
        // so the rows after a failing one are not run.
        ASSERT_TRUE(resultat.isFailure());
        EXPECT_EQ(resultat.failure()->kindName(), c.genre);
        EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.message));
        // Only the ValidationFailure rows enter here. Even when the reply had details, they end up
        // in the message and not as errors per field.
        if (const auto* v = resultat.failure()->as<ValidationFailure>()) {
            EXPECT_FALSE(v->fieldErrors());
        }
    }
}

TEST_F(EtablissementsData, NetworkKindsWinOverAnyAnswer) {
    // A short time-out against a service that never answers.
    auto lent = std::shared_ptr<ApiClient>(makeApi(150ms));
    // A repository of its own over the impatient client; the one from the scope keeps its usual
    // time-out for the last part of the test.
    EtablissementsRepository repo(std::make_shared<EtablissementsRemoteDataSourceImpl>(lent));
    server.on("GET", "/etablissements", Reply::noAnswer());
    const auto resultat = run(repo.lister());
    ASSERT_TRUE(resultat.isFailure());
    EXPECT_TRUE(resultat.failure()->is<NetworkFailure>());
    EXPECT_EQ(resultat.failure()->message(), "Problème de connexion. Vérifiez votre réseau.");

    // A connection time-out that somehow carries an answer still reads as the network's fault;
    // a send time-out has no row of its own.
    http::Response reponse;
    reponse.statusCode = 409;
    reponse.data = {{"message", "Conflit"}};
    // Puts the same 409 answer into an error of the given kind. If the status were looked at
    // first, these errors would come out as a ValidationFailure saying "Conflit".
    const auto echec = [&](http::ErrorKind genre) {
        return failureFor(etablissementsFailures, http::HttpError(genre, {}, reponse));
    };
    EXPECT_TRUE(echec(http::ErrorKind::ConnectionTimeout)->is<NetworkFailure>());
    EXPECT_TRUE(echec(http::ErrorKind::ConnectionError)->is<NetworkFailure>());
    EXPECT_EQ(echec(http::ErrorKind::ReceiveTimeout)->message(),
              "Problème de connexion. Vérifiez votre réseau.");
    // Built without an answer, so neither a status nor a message can decide: the result is the
    // general server failure, not the network one.
    const auto envoi = failureFor(etablissementsFailures, http::HttpError(http::ErrorKind::SendTimeout, {}));
    EXPECT_TRUE(envoi->is<ServerFailure>());
    EXPECT_EQ(envoi->message(), "Erreur serveur. Veuillez réessayer.");

    // A closed port.
    server.close();
    const auto ferme = run(repository()->lister());
    ASSERT_TRUE(ferme.isFailure());
    EXPECT_TRUE(ferme.failure()->is<NetworkFailure>());
}

TEST_F(EtablissementsData, TheListIsReadFromAnArrayOrItemsAndNothingElse) {
    // The first element adds a commune and a logo, the second replaces the fixture's default code
    // with null. The two are not in alphabetical order, so a sort on reading would show.
    const Json liste =
        Json::array({etablissementJson("e2", "Collège B", {{"commune", "Dosso"}, {"logoUrl", "x.png"}}),
                     etablissementJson("e1", "Lycée A", {{"code", nullptr}})});
    // Each reply serves one request. The same list is given bare and then wrapped in "items", and
    // both readings must be equal.
    server.once("GET", "/etablissements", Reply::json(liste));
    server.once("GET", "/etablissements", Reply::json({{"items", liste}, {"total", 2}}));
    const auto tableau = run(repository()->lister());
    const auto items = run(repository()->lister());
    ASSERT_FALSE(tableau.isFailure());
    ASSERT_FALSE(items.isFailure());
    EXPECT_EQ(tableau.value(), items.value());
    ASSERT_EQ(tableau.value().size(), 2u);
    EXPECT_EQ(tableau.value()[0].nom, "Collège B");
    EXPECT_EQ(tableau.value()[0].commune, "Dosso");
    // A null code is read as an empty string, not as an error.
    EXPECT_EQ(tableau.value()[1].code, "");
    // The list is asked for with a fixed limit in the query string.
    EXPECT_EQ(server.requests().front().query, "limit=200");

    // An unknown wrapper key, an empty body, "items" holding a string, and plain text: all four
    // count as a successful empty list. This differs from an array with a malformed element, which
    // the first test expects to fail.
    for (const Reply& autre : {Reply::json({{"etablissements", liste}}), Reply::empty(200),
                               Reply::json({{"items", "non"}}), Reply::text(200, "texte")}) {
        server.once("GET", "/etablissements", autre);
        const auto vide = run(repository()->lister());
        ASSERT_FALSE(vide.isFailure());
        EXPECT_TRUE(vide.value().empty());
    }
}

TEST_F(EtablissementsData, MappingIsStrictAboutTypes) {
    // Null and missing are treated alike for required texts: nom is null and region is absent, and
    // both become "". An optional text such as sousTitre stays unset instead.
    const Etablissement e = EtablissementMapper::fromJson({{"id", "e1"},
                                                           {"nom", nullptr},
                                                           {"sousTitre", nullptr},
                                                           {"siteWeb", "www.x.ne"},
                                                           {"logoUrl", nullptr}});
    EXPECT_EQ(e.nom, "");
    EXPECT_EQ(e.region, "");
    EXPECT_FALSE(e.sousTitre);
    EXPECT_EQ(e.siteWeb, "www.x.ne");
    // A value of the wrong type is never converted: a number for id, a boolean for devise and a
    // null in place of the object all throw. Through the repository, such bodies surface as
    // UnknownFailure.
    EXPECT_THROW(EtablissementMapper::fromJson({{"id", 3}}), json::JsonShapeError);
    EXPECT_THROW(EtablissementMapper::fromJson({{"devise", true}}), json::JsonShapeError);
    EXPECT_THROW(EtablissementMapper::fromJson(nullptr), json::JsonShapeError);
}

TEST_F(EtablissementsData, LocalisationJoinsWhatIsThere) {
    Etablissement e;
    // The parts are joined in the order commune, departement, region. An unset or empty
    // departement is skipped together with its separator.
    e.region = "Niamey";
    EXPECT_EQ(e.localisation(), "Niamey");
    e.commune = "Niamey III";
    EXPECT_EQ(e.localisation(), "Niamey III, Niamey");
    e.departement = "";
    EXPECT_EQ(e.localisation(), "Niamey III, Niamey");
    e.departement = "Niamey";
    e.region = "";
    // The region is joined even when empty, so the text ends with a comma and a space.
    EXPECT_EQ(e.localisation(), "Niamey III, Niamey, ");
}

TEST_F(EtablissementsData, ACreationSendsTheGivenKeysAndAFreshId) {
    server.on("POST", "/etablissements", Reply::json(201, etablissementJson("etab_x", "Lycée A")));
    // Only the three required fields are set; the optional ones must then be absent from the body,
    // not sent as null.
    const CreateEtablissementPayload minimal{.nom = "Lycée A", .code = "LYC-A", .region = "Niamey"};
    const auto resultat = run(repository()->creer(minimal));
    ASSERT_FALSE(resultat.isFailure()) << resultat.failure()->message().toStdString();
    EXPECT_EQ(resultat.value().nom, "Lycée A");
    // A second creation with some optional fields, which also gives a second id to compare with
    // the first.
    run(repository()->creer(
        {.nom = "B", .code = "C", .region = "R", .telephone = "9", .commune = "D", .directeur = "M"}));

    const auto corps = server.requestsTo("POST", "/etablissements");
    ASSERT_EQ(corps.size(), 2u);
    const Json premier = corps[0].json();
    std::vector<std::string> cles;
    // The keys are compared in the order they were sent, which is not alphabetical: id comes
    // first, then the fields in payload order.
    for (auto it = premier.begin(); it != premier.end(); ++it)
        cles.push_back(it.key());
    EXPECT_EQ(cles, (std::vector<std::string>{"id", "nom", "code", "region"}));
    EXPECT_EQ(premier["nom"], "Lycée A");
    // The id is made on the client: "etab_", eight lowercase hexadecimal digits, a hyphen and
    // three more, as in etab_0a1b2c3d-4e5.
    const QRegularExpression forme(QStringLiteral("^etab_[0-9a-f]{8}-[0-9a-f]{3}$"));
    const QString id1 = QString::fromStdString(premier["id"].get<std::string>());
    const QString id2 = QString::fromStdString(corps[1].json()["id"].get<std::string>());
    EXPECT_TRUE(forme.match(id1).hasMatch()) << id1.toStdString();
    EXPECT_TRUE(forme.match(id2).hasMatch()) << id2.toStdString();
    EXPECT_NE(id1, id2);
    // The id differs at each run, so the text is compared from "nom" onwards. As the id is the
    // first key, this still covers the rest of the body down to its closing brace.
    EXPECT_EQ(corps[1].json().dump().substr(corps[1].json().dump().find("\"nom\"")),
              R"("nom":"B","code":"C","region":"R","telephone":"9","commune":"D","directeur":"M"})");

    // An empty answer to a creation is not an establishment.
    server.on("POST", "/etablissements", Reply::empty(201));
    // The status 201 is not enough: without a body there is no establishment to return, so the
    // caller gets a failure.
    EXPECT_TRUE(run(repository()->creer(minimal)).failure()->is<UnknownFailure>());
}

TEST_F(EtablissementsData, AModificationSendsThirteenTrimmedKeysToOneEncodedSegment) {
    // The slash in the id "a/b" must travel as %2F; sent raw, it would split the id into two path
    // segments and miss this rule.
    server.on("PUT", "/etablissements/a%2Fb", Reply::json(etablissementJson("a/b", "Lycée de la Paix")));
    const auto resultat = run(repository()->modifier("a/b", modification()));
    ASSERT_FALSE(resultat.isFailure()) << resultat.failure()->message().toStdString();
    ASSERT_EQ(server.count("PUT", "/etablissements/a%2Fb"), 1);
    // Every key is present, unlike in a creation: a blank field is sent as null, so "   " for
    // siteWeb gives null. Outer spaces are gone, while the line break in tutelles remains, written
    // as the JSON escape \n.
    EXPECT_EQ(server.requests().back().json().dump(),
              R"({"nom":"Lycée de la Paix","sousTitre":"Groupe scolaire privé","adresse":"BP 12",)"
              R"("telephone":null,"email":"contact@paix.ne","siteWeb":null,"numeroEmployeur":"CNSS 1",)"
              R"("directeur":"M. Issa","tutelles":"Ministère A\nMinistère B","devise":null,)"
              R"("releveTutelles":"Ministère C","releveEcole":"KORVANE","releveSignataire":"LE DIRECTEUR"})");
}
