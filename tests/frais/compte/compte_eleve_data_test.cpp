/*
 * Checks how an account is decoded from JSON, what the data source sends to the service, and which
 * message an error ends up with. The decoding tests alter a copy of compteJson() and hand it to
 * CompteEleve::fromJson, with one table for input that is read and one for input that is refused.
 * The source tests script an answer on the fake server, run the call to its end, then inspect the
 * requests the server recorded. The last test goes through the provider and holds an answer back
 * to observe the state during a reload.
 */
#include "compte_eleve_fixture.h"

#include "core/errors/exceptions.h"
#include "framework/json/json_error.h"

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

// One input that must be read: changer edits a valid account in place, verifier looks at the
// result. verifier returns void, which the ASSERT macros require; a failed ASSERT leaves that
// lambda and the table goes on with the next case.
struct CasLecture {
    const char* nom;
    std::function<void(Json&)> changer;
    std::function<void(const CompteEleve&)> verifier;
};

const std::vector<CasLecture> kLectures = {
    {"complet", [](Json&) {},
     [](const CompteEleve& c) {
         // The fixture sends the name as "Diallo": nomComplet puts the first names first and the
         // family name in capitals.
         EXPECT_EQ(c.nomComplet, "Awa DIALLO");
         EXPECT_EQ(c.etablissementId, "etab-1");
         EXPECT_EQ(c.classeNom, "6e A");
         ASSERT_EQ(c.echeances.size(), 2u);
         EXPECT_EQ(c.echeances[0].dateEcheance.date(), QDate(2025, 10, 15));
         ASSERT_TRUE(c.prochaineEcheance && c.prochaineEcheance->dateEcheance);
         EXPECT_EQ(c.prochaineEcheance->reste, 12500);
         ASSERT_EQ(c.paiements.size(), 1u);
         EXPECT_EQ(c.paiements[0].datePaiement, QDateTime(QDate(2025, 9, 20), QTime(9, 0), Qt::UTC));
     }},
    {"sans prochaineEcheance", [](Json& j) { j.erase("prochaineEcheance"); },
     [](const CompteEleve& c) { EXPECT_FALSE(c.prochaineEcheance); }},
    {"prochaineEcheance nulle", [](Json& j) { j["prochaineEcheance"] = nullptr; },
     [](const CompteEleve& c) { EXPECT_FALSE(c.prochaineEcheance); }},
    {"sans matricule", [](Json& j) { j["eleve"].erase("matricule"); },
     [](const CompteEleve& c) { EXPECT_EQ(c.matricule, ""); }},
    {"sans echeances", [](Json& j) { j.erase("echeances"); },
     [](const CompteEleve& c) { EXPECT_TRUE(c.echeances.empty()); }},
    {"date de la prochaine illisible", [](Json& j) { j["prochaineEcheance"]["dateEcheance"] = "bientôt"; },
     [](const CompteEleve& c) {
         // An unreadable date costs the next instalment its date and nothing else. The same fault
         // in the echeances list refuses the whole account, as kRefus shows.
         ASSERT_TRUE(c.prochaineEcheance);
         EXPECT_EQ(c.prochaineEcheance->numeroTranche, 1);
         EXPECT_FALSE(c.prochaineEcheance->dateEcheance);
     }},
    {"date de paiement illisible", [](Json& j) { j["paiements"][0]["datePaiement"] = "hier"; },
     [](const CompteEleve& c) { EXPECT_FALSE(c.paiements[0].datePaiement); }},
    {"total réel tronqué", [](Json& j) { j["totaux"]["brut"] = 1500.9; },
     [](const CompteEleve& c) { EXPECT_EQ(c.brut, 1500); }},
    {"total absent ou nul",
     [](Json& j) {
         // An absent total and a null one take the same path and both read as 0.
         j["totaux"].erase("paye");
         j["totaux"]["reste"] = nullptr;
     },
     [](const CompteEleve& c) {
         EXPECT_EQ(c.paye, 0);
         EXPECT_EQ(c.reste, 0);
     }},
    {"réduction complète",
     [](Json& j) {
         j["reductions"][0] = Json::parse(R"({"id": "br_2", "categorie": "bourse", "type": "etat",
             "pourcentage": 12.5, "montant": 2000.7, "montantCalcule": 9000,
             "limitesAuxTypes": ["scolarite", "cantine"], "organismeFinanceur": "État"})");
     },
     [](const CompteEleve& c) {
         // The percentage keeps its fraction, while the amount is cut to whole francs without
         // rounding: 2000.7 gives 2000.
         const ReductionCompte& r = c.reductionsAccordees.at(0);
         EXPECT_EQ(r.pourcentage, 12.5);
         EXPECT_EQ(r.montant, 2000);
         EXPECT_EQ(r.limitesAuxTypes, QStringList({"scolarite", "cantine"}));
         EXPECT_EQ(r.organismeFinanceur, "État");
     }},
};

// One input that must be refused. cle is the JSON key the error text has to name, so that the
// faulty field can be found from the message.
struct CasRefus {
    const char* nom;
    std::function<void(Json&)> changer;
    const char* cle;
};

// Totals are strict about type but not about fractions: "145000" as text is refused here, while
// the number 1500.9 is read as 1500 in the table above.
const std::vector<CasRefus> kRefus = {
    {"date d'échéance illisible", [](Json& j) { j["echeances"][1]["dateEcheance"] = "15/01/2026"; },
     "dateEcheance"},
    {"total en texte", [](Json& j) { j["totaux"]["net"] = "145000"; }, "net"},
    {"sans totaux", [](Json& j) { j.erase("totaux"); }, "totaux"},
    {"sans nom", [](Json& j) { j["eleve"].erase("nom"); }, "nom"},
    {"code de frais non texte",
     [](Json& j) {
         // The braces build a two-element array. One element that is not text is enough to refuse
         // the list; it is not skipped.
         j["reductions"][0]["limitesAuxTypes"] = {"scolarite", 3};
     },
     "limitesAuxTypes"},
};

} // namespace

TEST(CompteEleveLecture, TableOfCases) {
    for (const CasLecture& cas : kLectures) {
        SCOPED_TRACE(cas.nom);
        // Each case starts from a new account, so an edit cannot leak into the next case.
        Json j = compteJson();
        cas.changer(j);
        cas.verifier(CompteEleve::fromJson(j));
    }
    for (const CasRefus& cas : kRefus) {
        SCOPED_TRACE(cas.nom);
        Json j = compteJson();
        cas.changer(j);
        try {
            CompteEleve::fromJson(j);
            // Reached only when fromJson returned normally. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "lu sans erreur";
        } catch (const json::JsonShapeError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(cas.cle))) << e.what();
        }
    }
}

// A net of 0 or less counts as fully paid, which also keeps the division away from zero. Above
// that the ratio is capped: 2500 of 1000 gives 1.0, and 250 of 1000 gives 0.25.
TEST(CompteEleveLecture, ProgressionIsFullWhenNothingIsDue) {
    CompteEleve c;
    c.net = 0;
    c.paye = 0;
    EXPECT_EQ(c.progression(), 1.0);
    c.net = -10;
    EXPECT_EQ(c.progression(), 1.0);
    c.net = 1000;
    c.paye = 2500;
    EXPECT_EQ(c.progression(), 1.0);
    c.paye = 250;
    EXPECT_DOUBLE_EQ(c.progression(), 0.25);
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class CompteEleveSource : public CompteEleveFixture {};

// The slash in the id must travel as %2F, since a bare one would split the path into two segments
// and miss the scripted route. The id read back is "e1" because it comes from the body and not
// from the argument.
TEST_F(CompteEleveSource, AsksForTheIdAsOnePathSegment) {
    server.on("GET", "/frais/comptes/e%2F1", Reply::json(compteJson()));
    const CompteEleve c = run(source().charger(QStringLiteral("e/1")));
    EXPECT_EQ(c.id, "e1");
    EXPECT_EQ(server.count("GET", "/frais/comptes/e%2F1"), 1);
}

// The body is compared as text, so the order of the keys counts too. That order is the one of the
// expected strings and differs from the order of the struct's fields, which the designated
// initializers have to follow.
TEST_F(CompteEleveSource, ReductionBodyKeepsItsKeyOrderAndLeavesOutWhatIsEmpty) {
    server.on("POST", "/frais/bourses-remises", Reply::json(201, Json::object()));
    NouvelleReduction complete{.anneeAcademique = "2025-2026",
                               .categorie = "bourse",
                               .eleveId = "e1",
                               .etablissementId = "etab-1",
                               .libelle = "Bourse d'État",
                               .limitesAuxTypes = {"scolarite", "inscription"},
                               .montant = 1500,
                               .organismeFinanceur = "Ministère",
                               .pourcentage = 12.5,
                               .type = "etat"};
    // The amount and the label are left unset and the financing body is an empty string; the three
    // are missing from the expected body.
    NouvelleReduction minimale{.anneeAcademique = "2025-2026",
                               .categorie = "remise",
                               .eleveId = "e1",
                               .etablissementId = "etab-1",
                               .organismeFinanceur = "",
                               .pourcentage = 10,
                               .type = "fratrie"};
    run(source().ajouterReduction(complete));
    run(source().ajouterReduction(minimale));
    const auto envois = server.requestsTo("POST", "/frais/bourses-remises");
    ASSERT_EQ(envois.size(), 2u);
    Json premier = envois[0].json();
    ASSERT_TRUE(premier["id"].get<std::string>().starts_with("br_"));
    // The id is generated, so it is replaced by a fixed value. Assigning to an existing key keeps
    // its place, and the comparison still proves that id comes first.
    premier["id"] = "br_x";
    EXPECT_EQ(premier.dump(),
              R"({"id":"br_x","categorie":"bourse","type":"etat","eleveId":"e1","etablissementId":"etab-1",)"
              R"("anneeAcademique":"2025-2026","libelle":"Bourse d'État","montant":1500,"pourcentage":12.5,)"
              R"("limitesAuxTypes":["scolarite","inscription"],"organismeFinanceur":"Ministère"})");
    Json second = envois[1].json();
    second.erase("id");
    // The percentage is a floating-point number, hence 10.0 in the text although 10 was given.
    EXPECT_EQ(second.dump(),
              R"({"categorie":"remise","type":"fratrie","eleveId":"e1","etablissementId":"etab-1",)"
              R"("anneeAcademique":"2025-2026","pourcentage":10.0})");
}

// Two reductions added while the clock stands still still carry distinct ids.
TEST_F(CompteEleveSource, ReductionIdsStayDistinctUnderAFrozenClock) {
    server.on("POST", "/frais/bourses-remises", Reply::json(201, Json::object()));
    NouvelleReduction r{.anneeAcademique = "2025-2026",
                        .categorie = "remise",
                        .eleveId = "e1",
                        .etablissementId = "etab-1",
                        .pourcentage = 10,
                        .type = "fratrie"};
    // The same value is sent twice, so nothing in the reduction itself can make the two ids
    // differ.
    run(source().ajouterReduction(r));
    run(source().ajouterReduction(r));
    const auto envois = server.requestsTo("POST", "/frais/bourses-remises");
    ASSERT_EQ(envois.size(), 2u);
    EXPECT_NE(envois[0].json()["id"], envois[1].json()["id"]);
}

// As for reading, the slash in the id is escaped. The service answers 204 without a body, which
// the call has to accept as success.
TEST_F(CompteEleveSource, RemovalSendsDeleteWithTheIdAsOneSegment) {
    server.on("DELETE", "/frais/bourses-remises/br%2F9", Reply::empty(204));
    run(source().supprimerReduction(QStringLiteral("br/9")));
    EXPECT_EQ(server.count("DELETE", "/frais/bourses-remises/br%2F9"), 1);
}

TEST_F(CompteEleveSource, ErrorMessagesInTheirOrder) {
    // Serves one answer, runs a load and returns the text messageErreur gives for whatever was
    // thrown. The final text stands for a load that did not throw, so a missing error shows up as
    // a failed comparison.
    auto erreurDe = [&](Reply reponse) {
        server.once("GET", "/frais/comptes/e1", std::move(reponse));
        try {
            run(source().charger(QStringLiteral("e1")));
        } catch (...) {
            return messageErreur(std::current_exception());
        }
        return QStringLiteral("aucune erreur");
    };
    // A reading error shows its own text.
    Json sansStatut = compteJson();
    sansStatut.erase("statut");
    EXPECT_EQ(erreurDe(Reply::json(sansStatut)), "Clé « statut » absente");
    // Through the error interceptor: the AppException's message.
    EXPECT_EQ(erreurDe(Reply::json(404, {{"message", "Élève introuvable"}})), "Élève introuvable");

    // Errors that skipped the interceptor: the body's "message", the error's own, then a fixed text.
    http::Response corps;
    corps.statusCode = 500;
    corps.data = {{"message", "Panne du service"}};
    // The errors from here on are built by hand and passed directly to messageErreur; no request
    // is made.
    EXPECT_EQ(
        messageErreur(std::make_exception_ptr(http::HttpError(http::ErrorKind::BadResponse, {}, corps))),
        "Panne du service");
    EXPECT_EQ(messageErreur(std::make_exception_ptr(
                  http::HttpError(http::ErrorKind::Unknown, {}, std::nullopt, QStringLiteral("Refusé")))),
              "Refusé");
    // Neither a response nor a text of its own, so the fixed text is what remains.
    EXPECT_EQ(messageErreur(std::make_exception_ptr(http::HttpError(http::ErrorKind::ConnectionError, {}))),
              "Erreur réseau");
}

TEST_F(CompteEleveSource, AReloadKeepsThePreviousAccountUntilTheNewOneArrives) {
    server.on("GET", "/frais/comptes/e1", Reply::json(compteJson()));
    const auto membre = compteEleveProvider(QStringLiteral("e1"));
    auto abonnement = scope->listen(membre, [](const auto&) {});
    // The first load must be finished before the route is scripted again, otherwise there would be
    // no earlier value to keep.
    ASSERT_TRUE(
        spinUntil([&] { return scope->read(membre).hasValue() && !scope->read(membre).isLoading(); }));

    auto porte = std::make_shared<AnswerGate>();
    Json autre = compteJson();
    autre["totaux"]["paye"] = 145000;
    server.on("GET", "/frais/comptes/e1", Reply::json(autre).heldBy(porte));
    scope->invalidate(membre);
    // Once a request is waiting at the gate, the reload has certainly begun and its answer cannot
    // have arrived. The old 60 000 is checked in that interval, and 145 000 after the release.
    ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
    EXPECT_TRUE(scope->read(membre).isReloading());
    EXPECT_EQ(scope->read(membre).value().paye, 60000);
    porte->release();
    ASSERT_TRUE(spinUntil([&] { return !scope->read(membre).isLoading(); }));
    EXPECT_EQ(scope->read(membre).value().paye, 145000);
}
