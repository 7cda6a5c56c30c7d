/*
 * Checks the data side of the exams feature from both ends: the requests that repository calls
 * send, and the objects or failures that replies become. The fixture tests go through a repository
 * and remote data source to a scripted server, then inspect the recorded requests or the returned
 * result. The reader tests skip the server and hand JSON straight to ExamenMapper. Tables of named
 * cases drive most checks, so a failing row is identified by its name in the assertion message.
 */
#include "core/utils/record_id.h"
#include "features/examens/data/models/examen_mapper.h"
#include "features/examens/data/repositories/examens_repository.h"
#include "framework/json/json_error.h"
#include "support/app_scope.h"

#include <QRegularExpression>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using Json = nlohmann::ordered_json;

class ExamensData : public AppScopeFixture {
protected:
    // Builds a new repository at each call over the fixture's api(), so its requests land on the
    // server object the tests script and inspect.
    std::shared_ptr<ExamensRepository> repository() {
        return std::make_shared<ExamensRepository>(std::make_shared<ExamensRemoteDataSourceImpl>(api()));
    }

    // Replaces the id source for as long as the fixture lives, which makes the creation body
    // predictable. The expected id keeps the first 12 characters of this text after its prefix:
    // exam_1a2b3c4d-5e6.
    RecordId::ScopedSource uuids{[] { return QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"); }};
};

// The values are matched to the payload's fields by position. Many neighbours are plain strings,
// so reordering the fields could swap two values and still compile; the expected creation body
// below would then differ.
CreateExamenPayload compoMaths() {
    return {"Compo Maths T1", "composition", {"cls_1"}, "mat_1", "per_1", "2026-03-05",
            "08:00",          "10:00",       {"sal_1"}, "2025-2026", "etab_1"};
}

// The marker keeps an absent value distinct from a present but empty string.
QString texte(const std::optional<QString>& valeur) {
    return valeur.value_or(QStringLiteral("<absent>"));
}

} // namespace

TEST_F(ExamensData, EachCallSendsItsMethodPathAndBody) {
    // One reply answers the GET and POST calls alike. It does not have the shape of a list, which
    // is harmless here because the results are discarded and only the requests are examined.
    server.onPrefix("*", "/", Reply::json({{"id", "x"}, {"libelle", "L"}}));
    const auto repo = repository();
    struct Case {
        const char* name;
        // The call is stored, not made, so building the table sends nothing. Each request goes out
        // inside the loop, after the record has been cleared.
        std::function<void()> call;
        const char* method;
        const char* path;
        QString body;
    };
    // The id "a/b c" must arrive as a%2Fb%20c: an unescaped slash would add a path segment and
    // address another route.
    const std::vector<Case> cases{
        {"list", [&] { run(repo->lister()); }, "GET", "/examens", ""},
        {"creation", [&] { run(repo->creer(compoMaths())); }, "POST", "/examens",
         R"({"id":"exam_1a2b3c4d-5e6","libelle":"Compo Maths T1","type":"composition","classesIds":["cls_1"],)"
         R"("matiereId":"mat_1","periodeId":"per_1","dateExamen":"2026-03-05","heureDebut":"08:00",)"
         R"("heureFin":"10:00","sallesIds":["sal_1"],"anneeAcademique":"2025-2026","etablissementId":"etab_1"})"},
        {"status, id kept one segment", [&] { run(repo->changerStatut("a/b c", "annule")); }, "POST",
         "/examens/a%2Fb%20c/statut", R"({"statut":"annule"})"},
        {"publication", [&] { run(repo->publierNotes("ex_1")); }, "POST", "/examens/ex_1/publier-notes", ""},
        {"convocation run", [&] { run(repo->genererConvocations("ex_1")); }, "POST",
         "/examens/ex_1/convocations", ""},
        {"convocations", [&] { run(repo->listerConvocations("ex_1")); }, "GET", "/examens/ex_1/convocations",
         ""},
        {"establishments", [&] { run(repo->listerEtablissements()); }, "GET", "/etablissements", ""},
        {"classes", [&] { run(repo->listerClasses()); }, "GET", "/classes", ""},
        {"subjects", [&] { run(repo->listerMatieres()); }, "GET", "/bulletins/matieres", ""},
        {"periods", [&] { run(repo->listerPeriodes()); }, "GET", "/bulletins/periodes", ""},
        {"rooms", [&] { run(repo->listerSalles()); }, "GET", "/edt/salles", ""},
    };
    for (const Case& c : cases) {
        // Clearing first means that the single request counted below belongs to this case.
        server.clearRequests();
        c.call();
        const auto requetes = server.requests();
        // Stops the test before the indexing below if nothing was sent, and also catches a call
        // that sends more than one request.
        ASSERT_EQ(requetes.size(), 1u) << c.name;
        EXPECT_EQ(requetes[0].method, c.method) << c.name;
        EXPECT_EQ(requetes[0].path, c.path) << c.name;
        EXPECT_EQ(requetes[0].query, "") << c.name;
        // Bodies are compared as text, so key order and spacing count. The empty expectation means
        // that no body is sent at all, not even {}.
        EXPECT_EQ(QString::fromUtf8(requetes[0].body), c.body) << c.name;
    }
    // A status change travels as a POST that names PATCH in a header. It is checked apart because
    // the table has no column for headers.
    server.clearRequests();
    run(repo->changerStatut("ex_1", "annule"));
    EXPECT_EQ(server.requests().at(0).header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
}

// This is a plain TEST, so the fixture's fixed id source is not installed. Both ids come from the
// same payload object, which shows that the id is drawn inside toJson and not stored: serialising
// twice yields two different exams.
TEST(ExamensIds, EachSerialisationDrawsAFreshIdOfSeventeenCharacters) {
    const CreateExamenPayload payload = compoMaths();
    // Five characters of prefix, eight hex digits, a dash and three more digits give the 17
    // characters checked below.
    const QRegularExpression forme(QStringLiteral("^exam_[0-9a-f]{8}-[0-9a-f]{3}$"));
    const QString premier = QString::fromStdString(payload.toJson()["id"].get<std::string>());
    const QString second = QString::fromStdString(payload.toJson()["id"].get<std::string>());
    EXPECT_TRUE(forme.match(premier).hasMatch()) << premier.toStdString();
    EXPECT_TRUE(forme.match(second).hasMatch()) << second.toStdString();
    EXPECT_EQ(premier.size(), 17);
    EXPECT_NE(premier, second);
}

TEST(ExamensReaders, DefaultsAndConversions) {
    const Examen nu = ExamenMapper::fromJson({{"id", "ex_1"}, {"libelle", "Compo"}});
    EXPECT_EQ(nu.type, "");
    EXPECT_EQ(nu.statut, "planifie");
    // These optionals are tested for presence, not value: a coefficient read as 0 instead of
    // absent would fail here.
    EXPECT_FALSE(nu.dateExamen || nu.heureDebut || nu.heureFin || nu.coefficient || nu.matiereId);
    EXPECT_TRUE(nu.classesIds.isEmpty() && nu.sallesIds.isEmpty() && nu.surveillances.empty());
    EXPECT_FALSE(nu.notesSaisies || nu.notesPubliees || nu.estPublie() || nu.estAnnule());
    EXPECT_EQ(nu.nbConvocations, 0);

    struct Case {
        const char* name;
        Json json;
        // Each reader reduces the field under test to text, so results of different types fit one
        // table and one comparison.
        std::function<QString(const Json&)> read;
        QString expected;
    };
    // Starts from a minimal exam and lays the case's keys over it, so a row states only what it
    // varies. An empty object leaves the minimal exam as it is.
    const auto examen = [](const Json& extra) {
        Json j = {{"id", "ex_1"}, {"libelle", "Compo"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            j[it.key()] = it.value();
        return ExamenMapper::fromJson(j);
    };
    const auto classes = [&](const Json& j) { return examen(j).classesIds.join('|'); };
    const auto coefficient = [&](const Json& j) {
        const auto c = examen(j).coefficient;
        return c ? QString::number(*c) : QStringLiteral("<absent>");
    };
    const auto convocations = [&](const Json& j) { return QString::number(examen(j).nbConvocations); };
    // Joins the label and the capacity, with "-" for an absent capacity, so one row checks both: a
    // room with only a code reads "S1/40".
    const auto salle = [](const Json& j) {
        const auto s = ExamenMapper::salleFromJson(j);
        return s.libelle + '/' + (s.capacite ? QString::number(*s.capacite) : QStringLiteral("-"));
    };
    const auto etab = [](const Json& j) { return ExamenMapper::etabFromJson(j).nom; };
    const auto ouverte = [](const Json& j) {
        return ExamenMapper::periodeFromJson(j).estOuverte() ? QStringLiteral("open") : QStringLiteral("shut");
    };
    const auto run = [](const Json& j) {
        const ConvocationRun r = ExamenMapper::convocationRunFromJson(j);
        return QStringLiteral("%1,%2,%3").arg(r.generees).arg(r.sansPlace).arg(r.total);
    };
    const auto convocation = [](const Json& j) {
        const auto c = ExamenMapper::convocationFromJson(j);
        return c.statut + '/' + texte(c.salle) + '/' +
               (c.numeroPlace ? QString::number(*c.numeroPlace) : QStringLiteral("-"));
    };
    // These rows are the tolerated inputs. A scalar where an array belongs gives an empty list,
    // 3.9 convocations become 3, and a run that reports only 4 generated takes 4 as its total as
    // well. A null body gives a run of zeros, whereas a null exam throws in the next test.
    const std::vector<Case> cases{
        {"classes of a number and a text", {{"classesIds", Json::array({12, "a"})}}, classes, "12|a"},
        {"classes not an array", {{"classesIds", "cls_1"}}, classes, ""},
        {"coefficient as a number", {{"coefficient", 2}}, coefficient, "2"},
        {"coefficient as text with a point", {{"coefficient", "2.5"}}, coefficient, "2.5"},
        {"coefficient absent", Json::object(), coefficient, "<absent>"},
        {"convocations truncated", {{"nbConvocations", 3.9}}, convocations, "3"},
        {"room with a code only", {{"id", "s"}, {"code", "S1"}, {"capacite", 40}}, salle, "S1/40"},
        {"room with neither", {{"id", "s"}}, salle, "/-"},
        {"room prefers its libelle", {{"libelle", "Amphi"}, {"code", "A"}}, salle, "Amphi/-"},
        {"establishment without name", {{"id", "etab_1"}}, etab, "etab_1"},
        {"period locked", {{"statut", "verrouillee"}}, ouverte, "shut"},
        {"period closed", {{"statut", "cloturee"}}, ouverte, "shut"},
        {"period open", {{"statut", "ouverte"}}, ouverte, "open"},
        {"period without status", Json::object(), ouverte, "open"},
        {"run in full", {{"generees", 5}, {"sansPlace", 0}, {"total", 12}}, run, "5,0,12"},
        {"run with generees alone", {{"generees", 4}}, run, "4,0,4"},
        {"run without body", nullptr, run, "0,0,0"},
        {"convocation without seat", {{"nomComplet", "Awa"}}, convocation, "convoque/<absent>/-"},
        {"convocation seated", {{"salle", "Salle 1"}, {"numeroPlace", 7}}, convocation, "convoque/Salle 1/7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(c.json), c.expected) << c.name;
}

// Marks the limit of that tolerance: "2.5" as text is read as a coefficient, but "2,5", "NaN" and
// "inf" are refused. 1e300 is far above the 64-bit maximum of about 9.2e18, so it cannot be
// truncated the way 3.9 is.
TEST(ExamensReaders, AMalformedValueFailsTheRead) {
    const std::vector<std::pair<const char*, Json>> cases{
        {"coefficient with a comma", {{"coefficient", "2,5"}}},
        {"coefficient NaN", {{"coefficient", "NaN"}}},
        {"coefficient inf", {{"coefficient", "inf"}}},
        {"convocations as text", {{"nbConvocations", "3"}}},
        {"convocations beyond 64 bits", {{"nbConvocations", 1e300}}},
        {"libelle as a number", {{"libelle", 12}}},
        {"not an object", Json::array()},
        {"no body", nullptr},
    };
    for (const auto& [name, json] : cases)
        EXPECT_THROW(ExamenMapper::fromJson(json), json::JsonShapeError) << name;
}

// A list is read from a bare array or from under "items". Under another key such as "data" it
// counts as empty and still succeeds, so a renamed wrapper would show up as no exams, not as an
// error.
TEST_F(ExamensData, ListsReadBareOrUnderItemsAndOneBadElementFailsThem) {
    const auto repo = repository();
    const Json deux = Json::array({{{"id", "a"}, {"libelle", "A"}}, {{"id", "b"}, {"libelle", "B"}}});
    server.on("GET", "/examens", Reply::json({{"items", deux}}));
    EXPECT_EQ(run(repo->lister()).value().size(), 2u);
    server.on("GET", "/examens", Reply::json({{"data", deux}}));
    EXPECT_TRUE(run(repo->lister()).value().empty());
    // Elements are not skipped one by one: the second entry's coefficient cannot be read, and the
    // whole list becomes a failure with the general message.
    server.on("GET", "/examens", Reply::json(Json::array({{{"id", "a"}}, {{"id", "b"}, {"coefficient", "2,5"}}})));
    const auto echec = run(repo->lister());
    ASSERT_TRUE(echec.isFailure());
    EXPECT_EQ(echec.failureOrNull()->message(), "Une erreur inattendue est survenue.");
}

// Shows which text wins when several are available: a field detail, then the server's message,
// then a fixed text for the status.
TEST_F(ExamensData, FailuresCarryTheFeatureTexts) {
    const auto repo = repository();
    struct Case {
        const char* name;
        Reply reply;
        QString message;
    };
    std::vector<Case> cases;
    cases.push_back({"409 with a message", Reply::json(409, {{"message", "Notes déjà publiées."}}),
                     "Notes déjà publiées."});
    cases.push_back({"409 without body", Reply::empty(409), "Conflit (déjà publié ?)."});
    // The detail "Salle inconnue." beats the message "Invalide". With an empty detail array, as in
    // the next case, the message is used.
    cases.push_back({"400 detail array",
                     Reply::json(400, {{"message", "Invalide"}, {"details", {{"salle", {"Salle inconnue."}}}}}),
                     "Salle inconnue."});
    cases.push_back({"400 empty detail array",
                     Reply::json(400, {{"message", "Invalide"}, {"details", {{"salle", Json::array()}}}}),
                     "Invalide"});
    // An empty detail text counts as no detail, and there is no message either, so the fixed text
    // for the status appears.
    cases.push_back({"422 empty detail text", Reply::json(422, {{"details", {{"salle", Json::array({""})}}}}),
                     "Données invalides."});
    cases.push_back({"403", Reply::empty(403), "Accès refusé."});
    cases.push_back({"404", Reply::empty(404), "Examen introuvable."});
    cases.push_back({"500 without body", Reply::empty(500), "Erreur serveur. Veuillez réessayer."});
    cases.push_back({"connection dropped", Reply::dropConnection(), "Problème de connexion. Vérifiez votre réseau."});
    for (const Case& c : cases) {
        // Scripting the route again replaces the previous reply, so each round sees only its own
        // case.
        server.on("POST", "/examens/ex_1/publier-notes", c.reply);
        const auto resultat = run(repo->publierNotes("ex_1"));
        ASSERT_TRUE(resultat.isFailure()) << c.name;
        EXPECT_EQ(resultat.failureOrNull()->message(), c.message) << c.name;
    }
}
