/*
 * Checks how the transcript service turns JSON answers into typed values, typed values into
 * request bodies, and failures into messages for the user. The usual path is to set a rule for a
 * method and route on the test server, run the service's task to its end, then compare the result
 * or the request the server recorded. The rule must be set before the call, and setting the same
 * route again changes the answer for later calls. Absent fields are filled with defaults, whereas
 * certain values of the wrong kind make the whole answer unreadable. The message test closes the
 * server near its end, so only checks that need no answer can follow.
 */
#include "releve_modules_fixture.h"

#include "framework/http/http_error.h"

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// The trailing underscore keeps the fixture's name apart from the ReleveModulesService type, which
// a test below names directly.
class ReleveModulesService_ : public ReleveModulesFixture {
protected:
    // Sets the whole bundle answer and reads it through the service, so each case goes through the
    // real request and not only the parser.
    RelevesModules lire(const Json& reponse) {
        server.on("GET", "/releves-modules", Reply::json(reponse));
        return run(service().releves("cls_1", "2025-2026"));
    }
};

} // namespace

// Each case pairs an answer with its own checks. Together they fix which gaps and odd values are
// tolerated and what replaces them.
TEST_F(ReleveModulesService_, BundlesReadTheirDefaultsAndFallbacks) {
    struct Cas {
        const char* nom;
        Json reponse;
        std::function<void(const RelevesModules&)> verifier;
    };
    const std::vector<Cas> cas{
        {"sans etablissement", {{"classe", {{"nom", "Tle C"}}}},
         [](const RelevesModules& r) {
             EXPECT_EQ(r.ecole, "");
             // The signatory has a default text, while the school name falls back to an empty
             // string and the system, motto and town stay unset.
             EXPECT_EQ(r.signataire, "DE LA DIRECTRICE DES ETUDES");
             EXPECT_TRUE(r.tutelles.empty() && r.coordonnees.empty());
             EXPECT_FALSE(r.systeme || r.devise || r.ville);
             EXPECT_EQ(r.classe, "Tle C");
             EXPECT_EQ(r.filiere, "Tle C"); // without "filiere", the class name
             EXPECT_EQ(r.modele, "releve");
             EXPECT_FALSE(r.estBulletin());
         }},
        {"rien du tout", Json::object(),
         [](const RelevesModules& r) {
             // The programme falls back to the class name, which is itself empty here.
             EXPECT_EQ(r.filiere, "");
             EXPECT_EQ(r.classe, "");
         }},
        {"ecole par nom, listes en texte",
         {{"modele", "bulletin"},
          {"filiere", "Comptabilité"},
          {"etablissement", {{"nom", "LP Dosso"}, {"tutelles", {"MEN", 7}}, {"coordonnees", "pas une liste"}}}},
         [](const RelevesModules& r) {
             EXPECT_TRUE(r.estBulletin());
             EXPECT_EQ(r.filiere, "Comptabilité");
             EXPECT_EQ(r.ecole, "LP Dosso");
             // List items are turned into text, so the number 7 becomes "7". A text in place of a
             // list, as in "coordonnees", gives an empty list and no error.
             EXPECT_EQ(r.tutelles, (std::vector<QString>{"MEN", "7"}));
             EXPECT_TRUE(r.coordonnees.empty());
         }},
        {"coefficients et totaux en texte",
         {{"modules", {{{"matiereClasseId", "a"}, {"coefficient", "1,5"}},
                       {{"matiereClasseId", "b"}, {"coefficient", "1.5"}},
                       {{"coefficient", nullptr}}}},
          {"eleves", {{{"totalCoefficients", "1,5"}, {"totalNotes", " 1.5 "}, {"moyenne", 13}}}}},
         [](const RelevesModules& r) {
             ASSERT_EQ(r.modules.size(), 3u);
             // Numbers sent as text are read with a point only. "1,5" is not a number and falls
             // back to the default coefficient 1, while "1.5" is read as 1.5.
             EXPECT_EQ(r.modules[0].coefficient, 1);
             EXPECT_EQ(r.modules[1].coefficient, 1.5);
             EXPECT_EQ(r.modules[2].coefficient, 1);
             // An absent id becomes the text "null" and not an empty string.
             EXPECT_EQ(r.modules[2].matiereClasseId, "null");
             ASSERT_EQ(r.eleves.size(), 1u);
             // A total has no default: the unreadable "1,5" leaves it unset, unlike a module's
             // coefficient. Spaces around " 1.5 " do no harm.
             EXPECT_FALSE(r.eleves[0].totalCoefficients);
             EXPECT_EQ(r.eleves[0].totalNotes, 1.5);
             EXPECT_EQ(r.eleves[0].eleveId, "null");
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        c.verifier(lire(c.reponse));
    }
}

// Reads one student directly from JSON, without a request. A numeric id becomes text, and a grade
// may come as a number or as text.
TEST_F(ReleveModulesService_, StudentsReadGradesDatesAndTheInternship) {
    const Json eleve = {{"eleveId", 42},
                        {"nomComplet", "Awa"},
                        {"dateNaissance", "2008-04-03T00:00:00.000Z"},
                        {"stageValide", false},
                        {"complet", "true"},
                        {"observationCalculee", "ADMIS(E)"},
                        {"modules", {{{"matiereClasseId", "a"}, {"note", 12}, {"libelle", "x"}},
                                     {{"matiereClasseId", "b"}, {"note", nullptr}},
                                     {{"matiereClasseId", "c"}, {"note", "14.5"}, {"observation", "VALIDE"}}}}};
    const EleveReleve e = EleveReleve::fromJson(eleve);
    EXPECT_EQ(e.eleveId, "42");
    // The day is the one written in the text, 3 April. Converting midnight UTC to local time would
    // give 2 April west of Greenwich.
    EXPECT_EQ(e.dateNaissance, QDate(2008, 4, 3));
    EXPECT_EQ(e.stageValide, false);
    EXPECT_FALSE(e.complet); // a flag is only the boolean true
    // Two grades count: 12 and "14.5". The module whose note is null is known but not graded.
    EXPECT_EQ(e.notesSaisies(), 2);
    ASSERT_TRUE(e.noteDe("c"));
    EXPECT_EQ(e.noteDe("c")->observation, "VALIDE");
    EXPECT_FALSE(e.noteDe("z"));
    // A date in another format gives no date and does not make the student unreadable.
    EXPECT_FALSE(EleveReleve::fromJson({{"dateNaissance", "03/04/2008"}}).dateNaissance);
    // Null means not entered yet, which must stay distinct from the false checked above.
    EXPECT_FALSE(EleveReleve::fromJson({{"stageValide", nullptr}}).stageValide);
}

// These fields are strict, unlike those of the tests above. The text "true" for "stageValide" is
// an error, while for "complet" it just reads as false, and a numeric "matricule" is refused
// although a numeric id is accepted. A single fault deep in one entry rejects the whole bundle.
TEST_F(ReleveModulesService_, AWrongKindMakesTheBundleUnreadable) {
    const std::vector<Json> fautes{
        {{"eleves", {{{"stageValide", "true"}}}}},
        {{"eleves", {{{"observationCalculee", 3}}}}},
        {{"eleves", {{{"matricule", 12}}}}},
        {{"modules", {{{"ordre", "1"}}}}},
        {{"modules", {"pas un objet"}}},
        {{"etablissement", {{"devise", true}}}},
        {{"etablissement", "texte"}},
        Json::array(),
    };
    for (const Json& faute : fautes) {
        SCOPED_TRACE(faute.dump());
        server.on("GET", "/releves-modules", Reply::json(faute));
        const auto erreur = raised(service().releves("cls_1", "2025-2026"));
        // Makes sure there is an exception before it is turned into a message.
        ASSERT_TRUE(erreur);
        EXPECT_EQ(messageReleve(erreur), "Erreur inattendue.");
    }
}

// Classes are sorted by year, latest first, then by name: 1ère A, 2nde A and Tle C of 2025-2026
// come before Tle C of 2024-2025. The input has them in the reverse order, so an unsorted result
// would fail.
TEST_F(ReleveModulesService_, ClassesComeFromAListOrItsDataMemberLatestYearFirst) {
    const Json liste = Json::array({{{"id", "c1"}, {"nom", "Tle C"}, {"anneeAcademique", "2024-2025"}},
                                    {{"id", "c2"}, {"nom", "Tle C"}, {"anneeAcademique", "2025-2026"}},
                                    {{"id", "c3"}, {"nom", "2nde A"}, {"anneeAcademique", "2025-2026"}},
                                    {{"id", "c4"}, {"nom", "1ère A"}, {"anneeAcademique", "2025-2026"}}});
    const std::vector<QString> attendu{"c4", "c3", "c2", "c1"};
    for (const Json& reponse : {liste, Json{{"data", liste}}}) {
        server.on("GET", "/classes", Reply::json(reponse));
        std::vector<QString> ids;
        for (const ClasseReleve& c : run(service().classes()))
            ids.push_back(c.id);
        EXPECT_EQ(ids, attendu) << reponse.dump();
    }
    EXPECT_TRUE(server.requestsTo("GET", "/classes").back().query.isEmpty());
    // Only a bare list or a "data" member is understood. Any other wrapper gives no classes and no
    // error.
    server.on("GET", "/classes", Reply::json({{"items", liste}}));
    EXPECT_TRUE(run(service().classes()).empty());

    // The provider runs the same reading while a page listens, and lets go afterwards.
    server.on("GET", "/classes", Reply::json(liste));
    // The returned handle must be kept, as it is what holds the provider in use during the wait.
    auto ecoute = scope->listen(classesReleveProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return !scope->read(classesReleveProvider).isLoading(); }));
    const auto valeur = scope->read(classesReleveProvider);
    ASSERT_TRUE(valeur.isData());
    EXPECT_EQ(valeur.value().front().id, "c4");

    // Released once unwatched: the next page asks the service again.
    const auto avant = server.requestsTo("GET", "/classes").size();
    ecoute.cancel();
    // Gives the release its turn in the event loop before a new listener arrives.
    drainEvents();
    auto encore = scope->listen(classesReleveProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return !scope->read(classesReleveProvider).isLoading(); }));
    EXPECT_EQ(server.requestsTo("GET", "/classes").size(), avant + 1);
}

// Templates and document models are read by their own rules. An order of 1.5 is accepted here,
// whereas the text "1" made a bundle unreadable above.
TEST_F(ReleveModulesService_, TemplatesAndDocumentModelsRead) {
    server.on("GET", "/releves-modules/maquette",
              Reply::json(Json::array({{{"matiereClasseId", "a"}, {"libelle", "Hygiène"}, {"aDesNotes", true},
                                        {"sansBilan", true}, {"ordre", 1.5}}})));
    const auto maquette = run(service().maquette("cls_1", "2025-2026"));
    ASSERT_EQ(maquette.size(), 1u);
    EXPECT_TRUE(maquette[0].aDesNotes && maquette[0].sansBilan);
    const auto requete = server.requestsTo("GET", "/releves-modules/maquette").back();
    EXPECT_EQ(requete.queryItems.queryItemValue("classeId"), "cls_1");
    EXPECT_EQ(requete.queryItems.queryItemValue("anneeAcademique"), "2025-2026");
    // Unlike the classes, a template is not looked for under "data", so this answer gives an empty
    // list.
    server.on("GET", "/releves-modules/maquette", Reply::json({{"data", Json::array({{{"libelle", "x"}}})}}));
    EXPECT_TRUE(run(service().maquette("cls_1", "2025-2026")).empty());

    server.on("GET", "/releves-modules/modele",
              Reply::json({{"modele", "bulletin"}, {"personnalise", {{"ecole", "LP"}, {"signataire", ""}}}}));
    const ModeleReleve m = run(service().modele("cls_1"));
    EXPECT_EQ(m.modele, "bulletin");
    EXPECT_EQ(m.ecole, "LP");
    // An empty signatory is a value in its own right and is kept, while the absent programme stays
    // unset.
    EXPECT_EQ(m.signataire, "");
    EXPECT_FALSE(m.filiere);
    server.on("GET", "/releves-modules/modele", Reply::json(Json::object()));
    // Without a model in the answer the "releve" layout applies.
    EXPECT_EQ(run(service().modele("cls_1")).modele, "releve");
}

// Bodies are compared as raw text, so the order of the keys and the form of the numbers count as
// well as the values.
TEST_F(ReleveModulesService_, RequestBodiesKeepTheServiceKeyOrder) {
    server.on("PUT", "/releves-modules/maquette", Reply::json(Json::object()));
    ModuleMaquette a;
    a.libelle = "Hygiène";
    a.coefficient = 1.5;
    a.sansBilan = true;
    // The id is set to check that it is not sent: the body identifies a template line by its
    // label.
    a.matiereClasseId = "mc_a";
    run(service().definirMaquette("cls_1", "2025-2026", {a}));
    EXPECT_EQ(server.requestsTo("PUT", "/releves-modules/maquette").back().json().dump(),
              R"({"classeId":"cls_1","anneeAcademique":"2025-2026",)"
              R"("modules":[{"libelle":"Hygiène","coefficient":1.5,"sansBilan":true}]})");

    server.on("PUT", "/releves-modules/modele", Reply::json(Json::object()));
    ModeleReleve modele;
    modele.modele = "bulletin";
    // Spaces, line breaks and empty texts must reach the service unchanged. This layer does no
    // trimming, so a page that wants clean text has to trim it first.
    modele.filiere = " Compta ";
    modele.tutelles = "MEN\nMFP";
    modele.ecole = "";
    modele.systeme = "";
    modele.coordonnees = "";
    modele.signataire = "DIRECTEUR ";
    run(service().definirModele("cls_1", modele));
    EXPECT_EQ(server.requestsTo("PUT", "/releves-modules/modele").back().json().dump(),
              R"({"classeId":"cls_1","modele":"bulletin","filiere":" Compta ","tutelles":"MEN\nMFP",)"
              R"("ecole":"","systeme":"","coordonnees":"","signataire":"DIRECTEUR "})");

    server.on("PUT", "/releves-modules/eleve", Reply::json({{"eleveId", "e1"}, {"observationGenerale", "ADMIS(E)"}}));
    ReleveModulesService::SaisieEleve saisie;
    // The fields are set in another order than the one expected in the body, so the order must
    // come from the service and not from this code.
    saisie.anneeAcademique = "2025-2026";
    saisie.classeId = "cls_1";
    saisie.eleveId = "e1";
    // Grades keep the order in which they were given, with mc_b before mc_a, and an unset grade is
    // written as null. The untouched internship and observation go out as null and as an empty
    // string.
    saisie.notes = {{"mc_b", 14.25}, {"mc_a", std::nullopt}};
    const EleveReleve retour = run(service().saisirEleve(saisie));
    EXPECT_EQ(retour.observationGenerale, "ADMIS(E)");
    EXPECT_EQ(server.requestsTo("PUT", "/releves-modules/eleve").back().json().dump(),
              R"({"eleveId":"e1","classeId":"cls_1","anneeAcademique":"2025-2026",)"
              R"("notes":{"mc_b":14.25,"mc_a":null},"stageValide":null,"observationGenerale":""})");

    // The answer to a save is read as a student, so an array fails even though the request itself
    // was answered.
    server.on("PUT", "/releves-modules/eleve", Reply::json(Json::array()));
    EXPECT_EQ(messageReleve(raised(service().saisirEleve(saisie))), "Erreur inattendue.");
}

// The first text found under "details" wins, then "message", then a general sentence. An empty
// "message" is still taken as it is, so that case shows an empty text. Details without any text,
// such as a list holding 1, are passed over.
TEST_F(ReleveModulesService_, MessagesComeFromTheAnswerThenTheKind) {
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* attendu;
    };
    const std::vector<Cas> cas{
        {"liste de details", Reply::json(422, {{"message", "Refusé"}, {"details", {{"notes", {"Note hors bornes", "x"}}}}}),
         "Note hors bornes"},
        {"texte de details", Reply::json(422, {{"details", {{"a", "Premier"}, {"b", "Second"}}}}), "Premier"},
        {"details vides, message vide", Reply::json(400, {{"details", Json::object()}, {"message", ""}}), ""},
        {"details non textuels", Reply::json(409, {{"details", {{"a", {1}}}}, {"message", "Conflit"}}), "Conflit"},
        {"message", Reply::json(403, {{"message", "Accès refusé"}}), "Accès refusé"},
        {"sans corps", Reply::empty(500), "Erreur inattendue."},
        {"corps texte", Reply::text(502, "Bad gateway"), "Erreur inattendue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        server.on("GET", "/releves-modules/modele", c.reponse);
        EXPECT_EQ(messageReleve(raised(service().modele("cls_1"))), QString::fromUtf8(c.attendu));
    }

    // A client that gives up after 150 ms keeps the test short. A server that accepts the request
    // but stays silent gives the general message, not the one about the connection.
    auto lent = makeApi(150ms);
    server.on("GET", "/releves-modules/modele", Reply::noAnswer());
    // Ownership moves from lent to the service's shared pointer, so lent must not be used
    // afterwards.
    ReleveModulesService patient(std::shared_ptr<ApiClient>(lent.release()));
    EXPECT_EQ(messageReleve(raised(patient.modele("cls_1"))), "Erreur inattendue.");

    // From here on the server cannot be reached, which is the case that gets the connection
    // message.
    server.close();
    EXPECT_EQ(messageReleve(raised(service().modele("cls_1"))), "Pas de connexion au serveur.");

    http::RequestOptions requete;
    // Built by hand, so no network is needed. Failing to connect in time counts as having no
    // connection, unlike the slow answer above.
    EXPECT_EQ(messageReleve(std::make_exception_ptr(http::HttpError(http::ErrorKind::ConnectionTimeout, requete))),
              "Pas de connexion au serveur.");
    // An exception that does not come from HTTP gets the general sentence, and its own text is not
    // shown.
    EXPECT_EQ(messageReleve(std::make_exception_ptr(std::runtime_error("x"))), "Erreur inattendue.");
}
