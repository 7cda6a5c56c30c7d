/*
 * Checks both directions of the data layer: what each repository call sends, and what each answer
 * becomes once read. The fixture tests run a repository over the HTTP data source against the
 * fixture's server, which records requests and plays prepared replies. The plain tests skip the
 * server and hand JSON straight to VacataireMapper, or call toJson on a payload. Ids are pinned
 * inside the fixture alone, so its tests can compare whole bodies as text while the id test still
 * sees fresh draws. A reply has to be queued before the call that consumes it.
 */
#include "core/utils/record_id.h"
#include "features/vacataires/data/models/vacataire_mapper.h"
#include "features/vacataires/data/repositories/vacataires_repository.h"
#include "support/dashboard_fixture.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so no test inherits another's queued
// replies or recorded requests through these members.
class VacatairesData : public ScopeFixture {
protected:
    // Goes through the data source implementation rather than a fake, so encoding, serialisation
    // and error mapping are all exercised by the calls below.
    std::shared_ptr<VacatairesRepository> repo = std::make_shared<VacatairesRepository>(
        std::make_shared<VacatairesRemoteDataSourceImpl>(sharedApi));
    // Pins the UUID that new ids are cut from: a prefix plus its first twelve characters, giving
    // ctr_1a2b3c4d-5e6 and sea_1a2b3c4d-5e6. Two sessions in one batch therefore share an id here.
    // Without this the expected bodies below could not be written as fixed text.
    RecordId::ScopedSource uuids{[] { return QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"); }};
};

// Runs `lire` over `json`; the failure text when it throws, else nothing.
template <typename Read> std::optional<QString> echec(Read&& lire) {
    try {
        lire();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

// Bodies are compared as text, not as parsed JSON, so key order and number form count: hours print
// as 2.0 and amounts as 2500. Changing the order in which a payload adds its keys breaks this test
// even if the service would read the same data.
TEST_F(VacatairesData, EachCallSendsItsMethodPathQueryAndBody) {
    // One object answers every route, including those that return lists. The mismatch does no harm
    // because the results of the calls are dropped; the recorded request is what gets checked.
    server.onPrefix("*", "/", Reply::json({{"id", "x"}}));
    SaisieLigneVacation ligne;
    ligne.contratId = "c1";
    ligne.heures = {7.5, 0, 0};
    ligne.taux = {2500, 0, 0};
    ligne.montants = {18750, 0, 0};
    // A blank text is trimmed to nothing and its key is then left out, as the body of "statement
    // entry" shows. Advances, never set here, are still sent as 0.
    ligne.discipline = "   ";
    ligne.tauxIsbPourcent = 2;
    ligne.autresRetenuesLibelle = " ";
    // Copied before the changes, so both lines share contract, hours, rates and amounts and differ
    // in the optional texts and the deduction. " Maths " and " Prêt " must arrive trimmed.
    SaisieLigneVacation complete = ligne;
    complete.discipline = " Maths ";
    complete.autresRetenuesFcfa = 500;
    complete.autresRetenuesLibelle = " Prêt ";
    // The two absent figures and the blank discipline must leave no key in the body; the next
    // payload fills all three and must show them, with the discipline trimmed.
    CreateContratPayload contrat{"u1", "etab_1", "2025-2026", 2500, "2025-10-01", std::nullopt, std::nullopt, " "};
    CreateContratPayload contratComplet{"u1", "etab_1", "2025-2026", 2500, "2025-10-01", 6, 120, " Physique "};
    const std::vector<SeanceItem> seances{{"2026-03-02", 2, "cours_regulier"}, {"2026-03-03", 1.5, "remplacement"}};

    // The lambdas capture the payloads above by reference, which holds because they run inside
    // this same test body.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* path;
        QString query;
        QString body;
    };
    // A std::nullopt establishment drops its key, whereas the empty string given to the session
    // batch is sent as "". Ids placed in a path are encoded as one segment, so "sea/1 x" becomes
    // sea%2F1%20x and its slash cannot split the route. An empty column title is kept, since its
    // position in the list matters.
    const std::vector<Case> cases{
        {"contracts", [&] { run(repo->listerContrats()); }, "GET", "/vacataires/contrats", "", ""},
        {"new contract, bare", [&] { run(repo->creerContrat(contrat)); }, "POST", "/vacataires/contrats", "",
         R"({"id":"ctr_1a2b3c4d-5e6","enseignantId":"u1","etablissementId":"etab_1","anneeAcademique":"2025-2026",)"
         R"("tauxHoraireFcfa":2500,"dateDebut":"2025-10-01"})"},
        {"new contract, full", [&] { run(repo->creerContrat(contratComplet)); }, "POST", "/vacataires/contrats", "",
         R"({"id":"ctr_1a2b3c4d-5e6","enseignantId":"u1","etablissementId":"etab_1","anneeAcademique":"2025-2026",)"
         R"("tauxHoraireFcfa":2500,"dateDebut":"2025-10-01","heuresHebdoPrevu":6,"heuresMaxContrat":120,)"
         R"("discipline":"Physique"})"},
        {"teachers", [&] { run(repo->listerEnseignants()); }, "GET", "/vacataires/enseignants", "", ""},
        {"sessions", [&] { run(repo->listerSeances("c 1")); }, "GET", "/vacataires/seances", "contratId=c%201", ""},
        {"session batch, no establishment", [&] { run(repo->saisirSeances("c1", "", seances)); }, "POST",
         "/vacataires/seances/lot", "",
         R"({"contratId":"c1","etablissementId":"","seances":[{"id":"sea_1a2b3c4d-5e6","date":"2026-03-02",)"
         R"("heures":2.0,"type":"cours_regulier"},{"id":"sea_1a2b3c4d-5e6","date":"2026-03-03","heures":1.5,)"
         R"("type":"remplacement"}]})"},
        {"session removal, id one segment", [&] { run(repo->supprimerSeance("sea/1 x")); }, "DELETE",
         "/vacataires/seances/sea%2F1%20x", "", ""},
        {"statement", [&] { run(repo->etatMensuel("2026-03", std::nullopt)); }, "GET", "/vacataires/etat-mensuel",
         "moisPaie=2026-03", ""},
        {"statement of a chosen establishment", [&] { run(repo->etatMensuel("2026-03", "etab_2")); }, "GET",
         "/vacataires/etat-mensuel", "moisPaie=2026-03&etablissementId=etab_2", ""},
        {"statement entry", [&] { run(repo->saisirEtat("2026-03", {ligne}, std::nullopt)); }, "PUT",
         "/vacataires/etat-mensuel", "",
         R"({"moisPaie":"2026-03","lignes":[{"contratId":"c1","heures":[7.5,0.0,0.0],"taux":[2500,0,0],)"
         R"("montants":[18750,0,0],"tauxIsbPourcent":2.0,"avancesFcfa":0,"autresRetenuesFcfa":0}]})"},
        {"statement entry, full line and establishment",
         [&] { run(repo->saisirEtat("2026-03", {complete}, "etab_2")); }, "PUT", "/vacataires/etat-mensuel", "",
         R"({"moisPaie":"2026-03","etablissementId":"etab_2","lignes":[{"contratId":"c1","heures":[7.5,0.0,0.0],)"
         R"("taux":[2500,0,0],"montants":[18750,0,0],"discipline":"Maths","tauxIsbPourcent":2.0,"avancesFcfa":0,)"
         R"("autresRetenuesFcfa":500,"autresRetenuesLibelle":"Prêt"}]})"},
        {"columns", [&] { run(repo->definirColonnes({"A", "B", ""}, std::nullopt)); }, "PUT",
         "/vacataires/colonnes-etat", "", R"({"colonnes":["A","B",""]})"},
        {"columns of an establishment", [&] { run(repo->definirColonnes({"A", "B", "C"}, "etab_2")); }, "PUT",
         "/vacataires/colonnes-etat", "", R"({"colonnes":["A","B","C"],"etablissementId":"etab_2"})"},
        {"closing", [&] { run(repo->cloturerEtat("2026-03", std::nullopt)); }, "POST",
         "/vacataires/etat-mensuel/cloture", "", R"({"moisPaie":"2026-03"})"},
        {"reopening", [&] { run(repo->rouvrirEtat("2026-03", "Erreur d'heures", "etab_2")); }, "POST",
         "/vacataires/etat-mensuel/reouverture", "",
         R"({"moisPaie":"2026-03","motif":"Erreur d'heures","etablissementId":"etab_2"})"},
        {"whole statement paid, blank reference",
         [&] { run(repo->payerEtat("2026-03", std::nullopt, std::nullopt, "especes", "   ")); }, "POST",
         "/vacataires/etat-mensuel/payer", "", R"({"moisPaie":"2026-03","mode":"especes"})"},
        {"one line paid by cheque",
         [&] { run(repo->payerEtat("2026-03", QStringList{"c1"}, "etab_2", "cheque", " CH-12 ")); }, "POST",
         "/vacataires/etat-mensuel/payer", "",
         R"({"moisPaie":"2026-03","contratIds":["c1"],"mode":"cheque","referenceTransaction":"CH-12",)"
         R"("etablissementId":"etab_2"})"},
        {"receipts of a contract", [&] { run(repo->quittancesContrat("c/1")); }, "GET",
         "/vacataires/contrats/c%2F1/quittances", "", ""},
        {"one receipt", [&] { run(repo->quittanceDetail("p 1")); }, "GET", "/vacataires/paiements/p%201/quittance",
         "", ""},
        {"receipt cancellation", [&] { run(repo->annulerPaiement("p1", "Doublon")); }, "POST",
         "/vacataires/paiements/p1/annuler", "", R"({"motif":"Doublon"})"},
        {"establishments", [&] { run(repo->listerEtablissements()); }, "GET", "/etablissements", "", ""},
    };
    for (const Case& c : cases) {
        // Cleared before each call so that the size check below counts this call's requests alone.
        // A call that sent two requests, or none, would stop the test there, before the first
        // entry is indexed.
        server.clearRequests();
        c.call();
        const auto requetes = server.requests();
        ASSERT_EQ(requetes.size(), 1u) << c.name;
        EXPECT_EQ(requetes[0].method, c.method) << c.name;
        EXPECT_EQ(requetes[0].path, c.path) << c.name;
        EXPECT_EQ(requetes[0].query, c.query) << c.name;
        EXPECT_EQ(QString::fromUtf8(requetes[0].body), c.body) << c.name;
    }
}

// Uses no fixture, so the pinned UUID source is not in force and ids are drawn normally. The
// length is 3 for the prefix, 1 for the underscore, 8 hex digits, a dash and 3 more: 16.
TEST(VacatairesIds, EachSerialisationDrawsAFreshIdOfSixteenCharacters) {
    const CreateContratPayload contrat{"u1", "etab_1", "2025-2026", 2500, "2025-10-01", {}, {}, {}};
    const SeanceItem seance{"2026-03-02", 2, "cours_regulier"};
    const std::vector<std::pair<const char*, std::function<nlohmann::ordered_json()>>> corps{
        {"ctr", [&] { return contrat.toJson(); }},
        {"sea", [&] { return seance.toJson(); }},
    };
    for (const auto& [prefixe, serialiser] : corps) {
        const QRegularExpression forme(QStringLiteral("^%1_[0-9a-f]{8}-[0-9a-f]{3}$").arg(prefixe));
        // The id is drawn inside toJson and is not stored in the payload, so serialising the same
        // object twice gives two ids. Code that must resend a record under the same id has to keep
        // the first JSON.
        const QString premier = QString::fromStdString(serialiser()["id"].get<std::string>());
        const QString second = QString::fromStdString(serialiser()["id"].get<std::string>());
        EXPECT_TRUE(forme.match(premier).hasMatch()) << premier.toStdString();
        EXPECT_EQ(premier.size(), 16);
        // A match by chance would need all eleven hex digits to coincide.
        EXPECT_NE(premier, second) << prefixe;
    }
}

// Each once reply serves the next call to its route, so every pair below must stay together and in
// order.
TEST_F(VacatairesData, ActionAnswersReadTheirKeys) {
    // A fractional count is cut, not rounded: 3.9 gives 3. An empty 200 answer then counts as 0
    // rather than as a failure.
    server.once("POST", "/vacataires/seances/lot", Reply::json({{"saisies", 3.9}}));
    EXPECT_EQ(run(repo->saisirSeances("c1", "", {})).value(), 3);
    server.once("POST", "/vacataires/seances/lot", Reply::empty(200));
    EXPECT_EQ(run(repo->saisirSeances("c1", "", {})).value(), 0);
    // This key refuses a number sent as text and fails with the generic message, unlike
    // "enregistrees" below, where "2" is read as 2. The two readers are not interchangeable.
    server.once("POST", "/vacataires/seances/lot", Reply::json({{"saisies", "3"}}));
    EXPECT_EQ(run(repo->saisirSeances("c1", "", {})).failure()->message(), "Une erreur inattendue est survenue.");

    server.once("PUT", "/vacataires/etat-mensuel", Reply::json({{"enregistrees", "2"}}));
    EXPECT_EQ(run(repo->saisirEtat("2026-03", {}, std::nullopt)).value(), 2);
    // Titles are turned into text whatever their JSON type, so the number 2 becomes "2" and null
    // becomes the word "null", not an empty title.
    server.once("PUT", "/vacataires/colonnes-etat", Reply::json({{"colonnes", {"A", 2, nullptr}}}));
    EXPECT_EQ(run(repo->definirColonnes({}, std::nullopt)).value(), (QStringList{"A", "2", "null"}));
    // The innermost braces hold key and value pairs and form one object; the braces round them
    // make the list, so "quittances" carries a single receipt.
    server.once("POST", "/vacataires/etat-mensuel/payer",
                Reply::json({{"quittances", {{{"id", "p1"}, {"numeroQuittance", "Q-1"}, {"montantNet", 50000}}}}}));
    const auto payes = run(repo->payerEtat("2026-03", std::nullopt, std::nullopt, "especes", "")).value();
    ASSERT_EQ(payes.size(), 1u);
    EXPECT_EQ(payes[0].numeroQuittance, "Q-1");
    EXPECT_EQ(payes[0].montantNet, 50000);
    // An empty 200 answer gives an empty list of receipts, still a success.
    server.once("POST", "/vacataires/etat-mensuel/payer", Reply::empty(200));
    EXPECT_TRUE(run(repo->payerEtat("2026-03", std::nullopt, std::nullopt, "especes", "")).value().empty());
}

TEST(VacatairesReaders, NumbersAndFixedListsFollowTheReadingRules) {
    using Json = nlohmann::ordered_json;
    // Each value is read twice, as a whole number and as a real. A JSON number is cut toward zero,
    // so -3.7 gives -3, while text must be whole to count: "12.5" gives 0 and 12.5. Values beyond
    // qint64 give 0, including 9223372036854775808, one above its maximum. As text, spaces,
    // commas, exponents, NaN and inf are refused by both readers.
    const struct {
        Json valeur;
        qint64 entier;
        double reel;
    } nombres[] = {
        {12.9, 12, 12.9},
        {"15", 15, 15},
        {"1 500", 0, 0},
        {"12.5", 0, 12.5},
        {-3.7, -3, -3.7},
        {nullptr, 0, 0},
        {true, 0, 0},
        {1e300, 0, 1e300},
        {-1e300, 0, -1e300},
        {9223372036854775808.0, 0, 9223372036854775808.0},
        {"99999999999999999999", 0, 99999999999999999999.0},
        {"NaN", 0, 0},
        {"inf", 0, 0},
        {"1e3", 0, 0},
        {"22,5", 0, 0},
    };
    for (const auto& c : nombres) {
        const Json objet = {{"v", c.valeur}};
        EXPECT_EQ(VacataireMapper::entier(objet, "v"), c.entier) << c.valeur.dump();
        EXPECT_EQ(VacataireMapper::reel(objet, "v"), c.reel) << c.valeur.dump();
    }

    // Wraps the fields in a one-line statement and returns that line by value, so it outlives the
    // temporary statement. Json::array is spelled out because braces round a single Json value may
    // be taken as a copy of it instead of a list, depending on the compiler.
    const auto ligneDe = [](Json champs) {
        Json etat = {{"lignes", Json::array({std::move(champs)})}};
        return VacataireMapper::etatFromJson(etat).lignes.at(0);
    };
    EXPECT_EQ(ligneDe(Json::object()).heures, (TroisReels{0, 0, 0}));
    // Lists have exactly three places. Missing ones are filled with 0, a fourth is dropped, and an
    // unreadable entry becomes 0 in its own place without shifting the others.
    EXPECT_EQ(ligneDe({{"montants", {1000}}}).montants, (TroisEntiers{1000, 0, 0}));
    EXPECT_EQ(ligneDe({{"heures", {1.5, "2", "NaN", 9}}}).heures, (TroisReels{1.5, 2, 0}));
    EXPECT_EQ(ligneDe({{"taux", {2500.7, 1e300, "x"}}}).taux, (TroisEntiers{2500, 0, 0}));
    // Amounts out of range in neighbouring keys must not spoil the one that can be read.
    EXPECT_EQ(ligneDe({{"montantNet", 1e300}, {"net", 1e300}, {"brut", 4000}}).brut, 4000);
    // The flag is strict: it takes the JSON value true, and neither the text "true" nor the number
    // 1 sets it.
    for (const Json& saisie : {Json("true"), Json(1), Json(nullptr)})
        EXPECT_FALSE(ligneDe({{"saisie", saisie}}).saisie) << saisie.dump();
    EXPECT_TRUE(ligneDe({{"saisie", true}}).saisie);
    // A payment exists only when the key holds an object. An object with an unreadable amount
    // still counts: the amount falls back to its default and the receipt number is kept.
    for (const Json& paiement : {Json(nullptr), Json("p1"), Json::array()})
        EXPECT_FALSE(ligneDe({{"paiement", paiement}}).paiement.has_value()) << paiement.dump();
    EXPECT_EQ(ligneDe({{"paiement", {{"montantNet", 1e300}, {"numeroQuittance", "Q-1"}}}}).paiement,
              (PaiementVacation{.numeroQuittance = "Q-1"}));

    // Column titles follow the same three-place rule with "" as the filler. A bare text in place
    // of the list gives three empty titles, not a first column.
    const auto colonnes = [](Json liste) {
        return VacataireMapper::etatFromJson({{"colonnes", std::move(liste)}}).colonnes;
    };
    EXPECT_EQ(colonnes({"A", "B"}), (std::array<QString, 3>{"A", "B", ""}));
    EXPECT_EQ(colonnes({"A", "B", "C", "D"}), (std::array<QString, 3>{"A", "B", "C"}));
    EXPECT_EQ(colonnes("A"), (std::array<QString, 3>{}));
}

TEST(VacatairesReaders, RecordsAndTheirNameFallbacks) {
    using Json = nlohmann::ordered_json;
    // When both spellings of the first-name key are present, "prenom" wins; "prenoms" is used when
    // it stands alone.
    EXPECT_EQ(VacataireMapper::enseignantFromJson({{"id", "u1"}, {"nom", "K"}, {"prenom", "A"}, {"prenoms", "B"}})
                  .prenoms,
              "A");
    EXPECT_EQ(VacataireMapper::enseignantFromJson({{"prenoms", "B"}}).prenoms, "B");
    // An establishment without a name shows its id, so a list entry is not left blank.
    EXPECT_EQ(VacataireMapper::etabFromJson({{"id", "etab_2"}}).nom, "etab_2");
    EXPECT_EQ(VacataireMapper::etabFromJson({{"id", "etab_2"}, {"nom", "Annexe"}}).nom, "Annexe");

    // Text digits are accepted for the ceiling, while null hours stay absent instead of becoming
    // 0, which keeps "not set" apart from a figure. The missing status becomes "actif".
    const auto c = VacataireMapper::contratFromJson({{"id", "c1"}, {"heuresMaxContrat", "120"}, {"heuresHebdoPrevu", nullptr}});
    EXPECT_EQ(c.statut, "actif");
    EXPECT_EQ(c.heuresMaxContrat, std::optional<qint64>(120));
    EXPECT_FALSE(c.heuresHebdoPrevu.has_value());
    EXPECT_EQ(VacataireMapper::seanceFromJson(Json::object()).statut, "saisie");

    // The receipt has no status of its own, so it is taken as "paye". Header fields come from the
    // nested "paiement" and "etablissement" objects, the totals from the top level.
    const auto q = VacataireMapper::quittanceFromJson(
        {{"paiement", {{"numeroQuittance", "Q-1"}, {"datePaiement", "2026-04-02T09:15:00Z"}}},
         {"etablissement", {{"nom", "Les Palmiers"}}},
         {"beneficiaire", "Amina K"},
         {"detail", {{{"libelle", "LES PALMIERS"}, {"heures", 4}, {"tauxFcfa", 2500}, {"montantFcfa", 10000}},
                     {{"libelle", "AUTRES"}, {"tauxFcfa", nullptr}, {"montantFcfa", 500}}}},
         {"retenues", {{"items", {{{"libelle", "Avances"}, {"montantFcfa", 1000}}}}}},
         {"brutFcfa", 10500},
         {"netFcfa", 9500}});
    EXPECT_EQ(q.numeroQuittance, "Q-1");
    EXPECT_EQ(q.statut, "paye");
    EXPECT_EQ(q.nom, "Les Palmiers");
    // Missing hours become 0 but a null rate stays absent, so a line without a rate can be told
    // from one at 0 FCFA. Deductions reuse the same line type with neither hours nor rate.
    EXPECT_EQ(q.lignes, (std::vector<LigneQuittance>{{"LES PALMIERS", 4, 2500, 10000}, {"AUTRES", 0, std::nullopt, 500}}));
    EXPECT_EQ(q.retenues, (std::vector<LigneQuittance>{{"Avances", 0, std::nullopt, 1000}}));
    EXPECT_EQ(q.net, 9500);
    ASSERT_TRUE(q.datePaiement.has_value());
    // Compared in UTC, so the result does not depend on the time zone of the machine running the
    // test.
    EXPECT_EQ(q.datePaiement->toUTC().time(), QTime(9, 15));
}

TEST(VacatairesReaders, EventTimesAreLocal) {
    // The sign works as in a POSIX TZ value, where minus means ahead of UTC: 23:30 UTC on 5 March
    // becomes 00:30 on 6 March. Crossing midnight makes the date check catch a reader that keeps
    // the UTC day.
    const ScopedTimeZone zone("UTC-01:00");
    const auto etat = VacataireMapper::etatFromJson(
        {{"cloture", {{"le", "2026-03-05T23:30:00Z"}, {"par", "Directeur"}}},
         {"derniereReouverture", "hier"}});
    ASSERT_TRUE(etat.cloture && etat.cloture->le);
    EXPECT_EQ(etat.cloture->le->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(etat.cloture->le->date(), QDate(2026, 3, 6));
    EXPECT_EQ(etat.cloture->le->time(), QTime(0, 30));
    EXPECT_EQ(etat.cloture->par, std::optional<QString>("Directeur"));
    EXPECT_FALSE(etat.derniereReouverture.has_value());
    // An unreadable time must not lose the closing itself: the statement still counts as closed,
    // with its time unknown.
    const auto illisible = VacataireMapper::etatFromJson({{"cloture", {{"le", "le 5 mars"}}}});
    ASSERT_TRUE(illisible.cloture.has_value());
    EXPECT_FALSE(illisible.cloture->le.has_value());
}

TEST_F(VacatairesData, FailuresAreMappedToTheirTexts) {
    using Json = nlohmann::ordered_json;
    struct Case {
        const char* name;
        Reply reply;
        const char* expected;
    };
    const char* inattendue = "Une erreur inattendue est survenue.";
    // The text is chosen in order: for 400 and 422 the first value of a "details" object, or the
    // first item if that value is a list, then a textual "message", then a fixed text for the
    // status. 401 ignores its body. A 200 answer of the wrong shape gives the generic message
    // instead of a half-filled statement.
    const std::vector<Case> cases{
        {"409 with a text message", Reply::text(409, "occupé"), "Conflit."},
        {"409 without body", Reply::empty(409), "Conflit."},
        {"400 details first value a list", Reply::json(400, {{"message", "M"}, {"details", {{"heures", {"H1", "H2"}}}}}),
         "H1"},
        {"422 details as a list ignored", Reply::json(422, {{"message", "M"}, {"details", {"D"}}}), "M"},
        {"422 without body", Reply::empty(422), "Données invalides."},
        {"403 without body", Reply::empty(403), "Accès refusé."},
        {"404 without body", Reply::empty(404), "Introuvable."},
        {"500 message a number", Reply::json(500, {{"message", 12}}), "Erreur serveur. Veuillez réessayer."},
        {"401 whatever the body", Reply::json(401, {{"message", "Jeton"}}), "Votre session a pris fin : veuillez vous reconnecter."},
        {"establishment a list", Reply::json({{"etablissement", Json::array()}}), inattendue},
        {"text key holding a number", Reply::json({{"moisPaie", 202603}}), inattendue},
        {"line not an object", Reply::json({{"lignes", {"c1"}}}), inattendue},
        {"empty answer", Reply::empty(200), inattendue},
        {"answer a list", Reply::json(Json::array()), inattendue},
    };
    for (const Case& c : cases) {
        server.once("GET", "/vacataires/etat-mensuel", c.reply);
        const auto resultat = run(repo->etatMensuel("2026-03", std::nullopt));
        ASSERT_TRUE(resultat.isFailure()) << c.name;
        EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.expected)) << c.name;
    }
    // The type is checked as well as the text, since callers can branch on it.
    server.once("GET", "/vacataires/etat-mensuel", Reply::empty(403));
    EXPECT_TRUE(run(repo->etatMensuel("2026-03", std::nullopt)).failure()->is<ForbiddenFailure>());

    // A session in a closed month: the service's own sentence reaches the dialog.
    const char* clos = "Le mois de novembre 2026 est clôturé : aucune séance ne peut y être ajoutée.";
    server.once("POST", "/vacataires/seances/lot", Reply::json(409, {{"code", "CONFLICT"}, {"message", clos}}));
    const auto refus = run(repo->saisirSeances("c1", "", {{"2026-11-20", 3, "cours_regulier"}}));
    ASSERT_TRUE(refus.isFailure());
    // A 409 carrying a JSON message becomes a ValidationFailure with that message, where the bare
    // 409 cases above fall back to "Conflit.".
    EXPECT_TRUE(refus.failure()->is<ValidationFailure>());
    EXPECT_EQ(refus.failure()->message(), QString::fromUtf8(clos));
}
