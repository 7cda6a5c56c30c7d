// The follow-up service: programme model, structure creation, enrolments, tracks and error texts.

#include "features/lmd/data/lmd_suivi_service.h"
#include "features/lmd/presentation/providers/parcours_lmd_provider.h"
#include "framework/async/settle.h"
#include "support/app_scope.h"

#include <QRegularExpression>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the follow-up service against a scripted server. A test installs replies, drives one
// coroutine call to its end, then checks the value decoded or the requests recorded. Structure
// creation is checked as text: envois() flattens the request log into lines, and niveau() and
// semestre() build the expected lines in the same format. Failures pass through erreurDe(), whose
// exception messageApi() turns into the sentence shown to the user. Rules and log last for a whole
// test, so a test that counts requests again clears the log first. The final test covers the
// student-to-track map, first as a plain function and then through its provider.
class LmdSuivi : public AppScopeFixture {
protected:
    std::shared_ptr<LmdSuiviService> service() { return read(lmdSuiviProvider); }

    // Every body sent, as "<path> <body>".
    std::vector<std::string> envois() const {
        // Each body is parsed and dumped again, so spacing on the wire does not matter, but the
        // order of requests and of keys does.
        std::vector<std::string> lignes;
        for (const RecordedRequest& r : server.requests())
            lignes.push_back(r.path.toStdString() + ' ' + r.json().dump());
        return lignes;
    }

    // settle() turns a throw into a stored error, so run() returns normally. The result is null
    // when the task succeeds, which is why callers check it before reading a message from it.
    template <typename T> std::exception_ptr erreurDe(QCoro::Task<T> tache) {
        auto settled = run(async::settle(std::move(tache)));
        return settled.error;
    }
};

// Expected line for one level creation. The programme id is fixed to "P", the id that programme()
// sets, and the keys must stand in the order the service writes them because the comparison is on
// text.
std::string niveau(const char* id, const char* code, int ordre) {
    return "/lmd/niveaux " + Json{{"id", id}, {"programmeId", "P"}, {"niveau", code}, {"ordre", ordre}}.dump();
}
// The semester id comes from the programme and the number, not from the level: semestre("X", 2)
// expects id "P_s2" under niveauId "X".
std::string semestre(const char* niveauId, int numero) {
    return "/lmd/semestres " + Json{{"id", "P_s" + std::to_string(numero)},
                                    {"niveauId", niveauId},
                                    {"numero", numero},
                                    {"libelle", "Semestre " + std::to_string(numero)}}
                                   .dump();
}

// Sets just the id, the cycle and the existing levels; the other fields keep their defaults.
ProgrammeDetail programme(const char* cycle, std::vector<NiveauMaquette> niveaux = {}) {
    ProgrammeDetail p;
    p.id = "P";
    p.cycle = cycle;
    p.niveaux = std::move(niveaux);
    return p;
}

} // namespace

TEST_F(LmdSuivi, ProgrammeDetailReadsItsRules) {
    // Hours come once as a number and once as text, the coefficient has a fraction, and no type is
    // given, so that each reading rule below has a case.
    const Json ec = {{"id", "ec1"}, {"libelle", "Algo"}, {"heuresCm", 20}, {"heuresTd", "10"}, {"coefficient", 4.9}};
    Json ue = {{"code", "UE1"}, {"ects", 22.5}, {"ecs", Json::array({ec})}};
    Json detail = {{"id", "P"},
                   {"code", "M-SP"},
                   {"cycle", "master"},
                   {"modeleReleve", "bulletin"},
                   {"dureeAnnees", "2"},
                   {"niveaux", Json::array({{{"id", "P_m1"},
                                             {"niveau", "m1"},
                                             {"semestres", Json::array({{{"id", "P_s1"},
                                                                         {"numero", 1},
                                                                         {"libelle", "Semestre 1"},
                                                                         {"ues", Json::array({ue, ue})}}})}}})}};
    server.on("GET", "/lmd/programmes/P", Reply::json(detail));
    // The reply has no "arrondi" key, so the "troncature" expected below is the default.
    const ProgrammeDetail lu = run(service()->programme("P"));
    EXPECT_TRUE(lu.estBulletin());
    EXPECT_EQ(lu.arrondi, "troncature");
    ASSERT_EQ(lu.niveaux.size(), 1u);
    EXPECT_EQ(lu.niveaux[0].libelle(), "M1");
    const SemestreMaquette& s1 = lu.niveaux[0].semestres.at(0);
    // The same unit stands twice in the semester and both copies count: 22.5 + 22.5 = 45.
    EXPECT_DOUBLE_EQ(s1.credits(), 45.0);
    // Lecture and tutorial hours are added, whatever their JSON type: 20 + "10" = 30.
    EXPECT_EQ(s1.ues[0].ecs.at(0).heures, 30);
    // The fraction is cut, not rounded: 4.9 reads as 4.
    EXPECT_EQ(s1.ues[0].ecs[0].coefficient, 4);
    EXPECT_EQ(s1.ues[0].ecs[0].type, "cm");

    // Text is accepted as a number with a point and surrounding spaces. A decimal comma makes the
    // whole value unreadable, so "22,5" gives 0 rather than 22, and null gives 0 as well.
    const std::pair<Json, double> ects[] = {{Json(22.5), 22.5}, {Json("22.5"), 22.5}, {Json("22,5"), 0.0},
                                            {Json(" 7 "), 7.0},  {Json(nullptr), 0.0}};
    for (const auto& [valeur, attendu] : ects) {
        SCOPED_TRACE(valeur.dump());
        // detail holds its own copies of the unit, so changing this one leaves the programme used
        // further down intact.
        ue["ects"] = valeur;
        EXPECT_DOUBLE_EQ(UeMaquette::fromJson(ue).ects, attendu);
    }

    // Numbers are read leniently, but a label that is not text fails the whole programme, even
    // this deep in the tree.
    Json mauvais = detail;
    mauvais["niveaux"][0]["semestres"][0]["libelle"] = 1;
    server.on("GET", "/lmd/programmes/P", Reply::json(mauvais));
    const auto lectureRatee = erreurDe(service()->programme("P"));
    ASSERT_TRUE(lectureRatee);
    // The failure arose while reading a successful answer, so there are no server words to show
    // and the general sentence is used.
    EXPECT_EQ(LmdSuiviService::messageApi(lectureRatee), "Erreur inattendue.");
    // A success without a body is an error too, not an empty programme.
    server.on("GET", "/lmd/programmes/P", Reply::empty(200));
    EXPECT_TRUE(erreurDe(service()->programme("P")));
}

TEST_F(LmdSuivi, CreerStructureSendsWhatIsMissingInOrder) {
    server.on("POST", "/lmd/niveaux", Reply::json(201, Json::object()));
    server.on("POST", "/lmd/semestres", Reply::json(201, Json::object()));

    // With no level present, each level is posted before its own two semesters, which refer to it
    // by id. Level n gets semesters 2n-1 and 2n, so l3 gets 5 and 6.
    run(service()->creerStructure(programme("licence")));
    EXPECT_EQ(envois(), (std::vector<std::string>{niveau("P_l1", "l1", 1), semestre("P_l1", 1), semestre("P_l1", 2),
                                                  niveau("P_l2", "l2", 2), semestre("P_l2", 3), semestre("P_l2", 4),
                                                  niveau("P_l3", "l3", 3), semestre("P_l3", 5),
                                                  semestre("P_l3", 6)}));

    // Empties the log but keeps the rules, so the two POST routes still answer.
    server.clearRequests();
    // Just the number is set: that is enough for the semester to count as present.
    SemestreMaquette s1;
    s1.numero = 1;
    // The existing m1 is not posted again, and its missing semester 2 is attached to its real id
    // "X", not to the "P_m1" a new level would get.
    run(service()->creerStructure(programme("master", {{.id = "X", .niveau = "m1", .semestres = {s1}}})));
    EXPECT_EQ(envois(), (std::vector<std::string>{semestre("X", 2), niveau("P_m2", "m2", 2), semestre("P_m2", 3),
                                                  semestre("P_m2", 4)}));

    // The level code is compared exactly; an unknown cycle counts as a licence.
    server.clearRequests();
    run(service()->creerStructure(programme("bts", {{.id = "L", .niveau = "L1"}})));
    // "L1" does not match "l1", so nothing counts as present: 3 levels + 6 semesters = 9 requests.
    ASSERT_EQ(server.requests().size(), 9u);
    EXPECT_EQ(envois()[0], niveau("P_l1", "l1", 1));

    server.clearRequests();
    // The two one-time replies are used in order before the lasting rule: the first semester is
    // accepted and the second is refused.
    server.once("POST", "/lmd/semestres", Reply::json(201, Json::object()));
    server.once("POST", "/lmd/semestres", Reply::json(409, {{"message", "Semestre déjà là"}}));
    const auto erreur = erreurDe(service()->creerStructure(programme("doctorat")));
    ASSERT_TRUE(erreur);
    EXPECT_EQ(LmdSuiviService::messageApi(erreur), "Semestre déjà là");
    // Level, semester 1, refused semester 2. The refusal ends the run: no later level is posted,
    // and no request undoes the two that went through.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(LmdSuivi, ModifierProgrammeSendsEveryKeyAndMaquetteWrapsTheUnits) {
    server.on("PUT", "/lmd/programmes/P", Reply::json(Json::object()));
    // Fields left unset here must still travel, as empty strings, so the expected body has seven
    // keys for three values given.
    run(service()->modifierProgramme("P", {.libelle = "Licence", .modeleReleve = "releve", .arrondi = "arrondi"}));
    EXPECT_EQ(server.requests().back().json().dump(),
              R"({"libelle":"Licence","specialite":"","departement":"","signataire":"","modeleReleve":"releve","entete":"","arrondi":"arrondi"})");

    // An empty 204 is a success here, unlike the empty 200 when a programme is read.
    server.on("PUT", "/lmd/semestres/P_s1/maquette", Reply::empty(204));
    run(service()->definirMaquette("P_s1", Json::array({{{"code", "UE1"}}})));
    EXPECT_EQ(server.requests().back().json().dump(), R"({"ues":[{"code":"UE1"}]})");
}

TEST_F(LmdSuivi, MessageApiPrefersTheServersWords) {
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* message;
    };
    // The order of choice: the first entry of "details" (the first item if it is a list, or the
    // text itself), then "message", then a fixed sentence. An empty list is passed over, but a
    // "message" that is present wins even when it is empty.
    const Cas cas[] = {
        {"first detail", Reply::json(409, {{"details", {{"a", Json::array({"D1", "D2"})}, {"b", "E"}}}, {"message", "M"}}),
         "D1"},
        {"detail as text", Reply::json(422, {{"details", {{"a", "Texte"}}}}), "Texte"},
        {"empty list falls back", Reply::json(409, {{"details", {{"a", Json::array()}}}, {"message", "M"}}), "M"},
        {"empty message kept", Reply::json(500, {{"message", ""}}), ""},
        {"no body", Reply::empty(500), "Erreur inattendue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Drops the previous case's reply so that each case is answered by its own.
        server.clearRules();
        server.on("GET", "/lmd/programmes/P", c.reponse);
        EXPECT_EQ(LmdSuiviService::messageApi(erreurDe(service()->programme("P"))), QString::fromUtf8(c.message));
    }

    // A client with a 150 ms limit meets a server that stays silent. Running out of time gives the
    // general sentence, not the one about the connection.
    LmdSuiviService lent(std::shared_ptr<ApiClient>(makeApi(150ms)));
    server.on("GET", "/lmd/programmes/P", Reply::noAnswer());
    EXPECT_EQ(LmdSuiviService::messageApi(erreurDe(lent.programme("P"))), "Erreur inattendue.");
    // Closing comes last because nothing can be answered afterwards. An unreachable server has its
    // own message.
    server.close();
    EXPECT_EQ(LmdSuiviService::messageApi(erreurDe(service()->programme("P"))), "Pas de connexion au serveur.");
}

TEST_F(LmdSuivi, EnrolmentsAndSearchHitsReadTheirRules) {
    // The first record tests the fallbacks: no student name, an average as text, credits too large
    // for an integer and a validation flag given as text. The second is well formed, apart from
    // credits given as text.
    server.on("GET", "/lmd/inscriptions",
              Reply::json(Json::array({{{"id", "i1"}, {"anneeAcademique", "2024-2025"}, {"moyenneAnnuelle", "12.5"},
                                        {"ectsObtenus", 1e300}, {"anneeValidee", "true"}},
                                       {{"id", "i2"}, {"etudiantNom", "Awa"}, {"niveau", "l2"},
                                        {"anneeValidee", true}, {"ectsObtenus", "48"}}})));
    const auto liste = run(service()->inscriptions("P"));
    EXPECT_EQ(server.requests().back().query, "programmeId=P");
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].etudiantNom, "?");
    EXPECT_EQ(liste[0].moyenneAnnuelle, 12.5);
    // 1e300 does not fit the integer field and reads as 0.
    EXPECT_EQ(liste[0].ectsObtenus, 0);
    // The text "true" does not count; the JSON boolean in the second record does.
    EXPECT_FALSE(liste[0].anneeValidee);
    EXPECT_EQ(liste[1].ectsObtenus, 48);
    EXPECT_TRUE(liste[1].anneeValidee);

    // The first hit has no first names, to show that the full name then ends without a trailing
    // space. Both names are put in capitals.
    const Json hits = Json::array({{{"id", "e1"}, {"nom", "Diallo"}}, {{"id", "e2"}, {"nom", "Sow"}, {"prenoms", "Awa Binta"}, {"matricule", "24-0015"}}});
    server.on("GET", "/eleves", Reply::json({{"items", hits}}));
    const auto trouves = run(service()->rechercherEtudiants("Di"));
    EXPECT_EQ(server.requests().back().query, "recherche=Di&limit=30");
    ASSERT_EQ(trouves.size(), 2u);
    EXPECT_EQ(trouves[0].nomComplet, "DIALLO");
    EXPECT_EQ(trouves[1].nomComplet, "SOW AWA BINTA");
    EXPECT_EQ(trouves[1].matricule, "24-0015");
    // An answer without "items" gives an empty list, not an error.
    server.on("GET", "/eleves", Reply::json({{"total", 2}}));
    EXPECT_TRUE(run(service()->rechercherEtudiants("Di")).empty());

    server.on("POST", "/lmd/inscriptions", Reply::json(201, Json::object()));
    // The same enrolment is sent twice on purpose, so that the two generated ids can be compared.
    run(service()->inscrire("P", "e1", "P_l1", "2025-2026"));
    run(service()->inscrire("P", "e1", "P_l1", "2025-2026"));
    const auto posts = server.requestsTo("POST", "/lmd/inscriptions");
    ASSERT_EQ(posts.size(), 2u);
    // A copy, because the id is removed from it below.
    Json corps = posts[0].json();
    const QString id = QString::fromStdString(corps["id"]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ins_[0-9a-f]{8}-[0-9a-f]{3}$")).match(id).hasMatch()) << corps.dump();
    EXPECT_NE(posts[1].json()["id"], corps["id"]);
    // The id differs on each call, so it is taken out before the rest of the body is compared as
    // text.
    corps.erase("id");
    EXPECT_EQ(corps.dump(), R"({"etudiantId":"e1","programmeId":"P","niveauId":"P_l1","anneeAcademique":"2025-2026"})");
}

TEST_F(LmdSuivi, TracksKeepEachStudentsLatestYear) {
    // Builds one enrolment. Passing autres replaces the default extras as a whole, so {{"niveau",
    // "l1"}} gives a record without a programme code.
    const auto ins = [](const char* etudiant, const char* annee, Json autres = {{"niveau", "l2"}, {"programmeCode", "INFO"}}) {
        Json j = {{"etudiantId", etudiant}, {"anneeAcademique", annee}};
        for (auto it = autres.begin(); it != autres.end(); ++it)
            j[it.key()] = it.value();
        return j;
    };
    struct Cas {
        const char* nom;
        Json corps;
        const char* parcours;
    };
    // The greatest academic year wins wherever it stands in the answer, and on a tie the later
    // record replaces the earlier. A missing part goes together with its separator, so no stray "
    // · " remains.
    const Cas cas[] = {
        {"later year last", Json::array({ins("e1", "2023-2024", {{"niveau", "l1"}}), ins("e1", "2024-2025")}),
         "L2 · INFO · 2024-2025"},
        {"later year first", Json::array({ins("e1", "2024-2025"), ins("e1", "2023-2024", {{"niveau", "l1"}})}),
         "L2 · INFO · 2024-2025"},
        {"same year: the later in the answer",
         Json::array({ins("e1", "2024-2025", {{"niveau", "l1"}, {"programmeCode", "X"}}), ins("e1", "2024-2025")}),
         "L2 · INFO · 2024-2025"},
        {"no programme code", Json::array({ins("e1", "2024-2025", {{"niveau", "l1"}})}), "L1 · 2024-2025"},
        {"no level", Json::array({ins("e1", "2024-2025", {{"programmeCode", "INFO"}})}), "INFO · 2024-2025"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto carte = parcoursDepuisInscriptions(c.corps);
        EXPECT_EQ(carte.size(), 1);
        EXPECT_EQ(carte.value("e1"), QString::fromUtf8(c.parcours));
    }
    // A record with an empty student id adds no entry.
    EXPECT_TRUE(parcoursDepuisInscriptions(Json::array({ins("", "2024-2025")})).isEmpty());

    // Over the provider: the request has no query, and any failure gives the empty map.
    const auto carteDuProvider = [&] {
        // The subscription is held until the lambda returns, so the provider stays in use while
        // its request is under way.
        auto abonnement = scope->listen(parcoursLmdProvider, [](const auto&) {});
        EXPECT_TRUE(spinUntil([&] { return !read(parcoursLmdProvider).isLoading(); }));
        const auto valeur = read(parcoursLmdProvider);
        EXPECT_FALSE(valeur.hasError());
        auto carte = valeur.valueOrNull() ? *valeur.valueOrNull() : QHash<QString, QString>{};
        // Drops the value so that the next call asks the server again; otherwise the cases below
        // would see the first map.
        scope->invalidate(parcoursLmdProvider);
        return carte;
    };
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array({ins("e1", "2024-2025")})));
    EXPECT_EQ(carteDuProvider().value("e1"), "L2 · INFO · 2024-2025");
    EXPECT_EQ(server.requests().back().query, "");
    // A refusal, then a successful answer whose item is not an object: the failure may come from
    // the status or from the reading.
    for (const Reply& r : {Reply::json(500, {{"message", "x"}}), Reply::json(Json::array({"pas un objet"}))}) {
        server.on("GET", "/lmd/inscriptions", r);
        EXPECT_TRUE(carteDuProvider().isEmpty());
    }
}
