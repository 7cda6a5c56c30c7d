/*
 * Checks the data layer of staff and payroll in both directions. Going out, each repository call
 * is compared with the exact method, path, query and body text that reach a scripted server.
 * Coming in, the mapper is fed JSON directly to fix which odd values are tolerated, which give a
 * default and which throw. The last test covers errors, both as server replies read through the
 * repository and as HTTP errors built by hand, down to the text shown to the user.
 */
#include "features/rh/data/models/rh_mapper.h"
#include "framework/json/json_error.h"
#include "rh_fixture.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

class RhData : public RhFixture {};

// The family of a complete payload with a few traps: fields left unset are sent as null, and
// declareCnss, not set here, is sent as true.
EmployePayload awa() {
    EmployePayload p;
    p.nom = "Diallo";
    p.prenoms = "Awa";
    p.fonction = "Comptable";
    p.dateEmbauche = "2024-09-01";
    p.etablissementId = "etab_1";
    p.sexe = "F";
    // A text made only of blanks is sent as null, and the padded telephone below is sent without
    // its outer blanks.
    p.cnss = "   ";
    p.telephone = " 90 00 00 00 ";
    p.nombreEnfants = 2;
    p.tauxAbattementFamille = 10;
    return p;
}

// The fields common to creation and change, in the order they are sent. The braces are left out so
// that the creation case can put an id in front and the establishment behind; a change sends
// neither.
const char* kChamps = R"("nom":"Diallo","prenoms":"Awa","fonction":"Comptable","dateEmbauche":"2024-09-01",)"
                      R"("sexe":"F","cnss":null,"telephone":"90 00 00 00","adresse":null,"rib":null,)"
                      R"("categorie":null,"service":null,"situationMatrimoniale":null,"nombreEnfants":2,)"
                      R"("tauxAbattementFamille":10.0,"declareCnss":true)";

// The answer of a read, as the stand-in gives it to one test.
FichePaie fiche(const Json& json) {
    return RhMapper::fiche(json);
}

} // namespace

TEST_F(RhData, EachCallSendsItsMethodPathQueryAndBody) {
    // One object answers every call. It holds just enough for the calls to finish, as their
    // results are not looked at here.
    server.onPrefix("*", "/", Reply::json({{"id", "x"}, {"numero", "FP-1"}, {"nom", "N"}}));
    const auto repo = repository();
    const QString champs = QString::fromUtf8(kChamps);
    CreateContratEmploiPayload contrat{"emp_1", "cdd", "2026-03-01", 150000, "etab_1", {}};
    // An empty set of allowances leaves the key out of the body. When present, the entries keep
    // their given order: "Logement" goes before "Ancienneté", which sorting would reverse.
    CreateContratEmploiPayload avecIndemnites = contrat;
    avecIndemnites.indemnitesFixes = {{"Logement", 20000}, {"Ancienneté", 5000}};
    // Only the days are always sent: zero amounts and an empty list of gains leave their keys out.
    GenererFichePayload generer{"emp_1", "2026-03", "etab_1", SaisieMois{30, {}, 0, 0, 0}};
    // Gains of zero are dropped one by one, so of these two only "Heures sup." is sent.
    GenererFichePayload complet{"emp_1", "2026-03", "etab_1",
                                SaisieMois{15.5, {{"Congés", 0}, {"Heures sup.", 7500}}, 1000, 2000, 3000}};
    // A list that was given but held only zeros is sent as [], whereas a list that was empty from
    // the start is not sent at all. The two cases must stay distinct.
    GenererFichePayload gainsNuls{"emp_1", "2026-03", "etab_1", SaisieMois{30, {{"Congés", 0}}, 0, 0, 0}};

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* path;
        QString query;
        QString body;
    };
    // Ids are percent-encoded as one path segment: "a/b c" becomes "a%2Fb%20c", so a slash in an
    // id cannot change the route. Optional parts, such as details=1 or the payment reference,
    // appear only when they have a value.
    const std::vector<Case> cases{
        {"staff list", [&] { run(repo->listerEmployes()); }, "GET", "/rh/employes", "", ""},
        {"staff creation", [&] { run(repo->creerEmploye(awa())); }, "POST", "/rh/employes", "",
         R"({"id":"emp_1a2b3c4d-5e6",)" + champs + R"(,"etablissementId":"etab_1"})"},
        {"staff change, id kept one segment", [&] { run(repo->modifierEmploye("a/b c", awa())); }, "PUT",
         "/rh/employes/a%2Fb%20c", "", "{" + champs + "}"},
        {"contract without allowances", [&] { run(repo->creerContrat(contrat)); }, "POST",
         "/rh/contrats-emploi", "",
         R"({"id":"cte_1a2b3c4d-5e6","employeId":"emp_1","type":"cdd","dateDebut":"2026-03-01",)"
         R"("salaireBaseFcfa":150000,"etablissementId":"etab_1"})"},
        {"contract with allowances", [&] { run(repo->creerContrat(avecIndemnites)); }, "POST",
         "/rh/contrats-emploi", "",
         R"({"id":"cte_1a2b3c4d-5e6","employeId":"emp_1","type":"cdd","dateDebut":"2026-03-01",)"
         R"("salaireBaseFcfa":150000,"etablissementId":"etab_1","indemnitesFixes":{"Logement":20000,"Ancienneté":5000}})"},
        {"payslips", [&] { run(repo->listerFiches("2026-03")); }, "GET", "/rh/fiches-paie",
         "moisPaie=2026-03", ""},
        {"payslips in detail", [&] { run(repo->listerFiches("2026-03", true)); }, "GET", "/rh/fiches-paie",
         "moisPaie=2026-03&details=1", ""},
        {"one payslip", [&] { run(repo->detailFiche("fp/1")); }, "GET", "/rh/fiches-paie/fp%2F1", "", ""},
        {"payslip, bare month", [&] { run(repo->genererFiche(generer)); }, "POST", "/rh/fiches-paie", "",
         R"({"id":"fp_1a2b3c4d-5e6","employeId":"emp_1","moisPaie":"2026-03","etablissementId":"etab_1",)"
         R"("joursTravailles":30.0})"},
        {"payslip, full month", [&] { run(repo->genererFiche(complet)); }, "POST", "/rh/fiches-paie", "",
         R"({"id":"fp_1a2b3c4d-5e6","employeId":"emp_1","moisPaie":"2026-03","etablissementId":"etab_1",)"
         R"("joursTravailles":15.5,"gainsAdditionnels":[{"libelle":"Heures sup.","montantFcfa":7500}],)"
         R"("avantagesNatureFcfa":1000,"avancesFcfa":2000,"autresRetenuesFcfa":3000})"},
        {"payslip, gains all zero", [&] { run(repo->genererFiche(gainsNuls)); }, "POST", "/rh/fiches-paie",
         "",
         R"({"id":"fp_1a2b3c4d-5e6","employeId":"emp_1","moisPaie":"2026-03","etablissementId":"etab_1",)"
         R"("joursTravailles":30.0,"gainsAdditionnels":[]})"},
        {"batch", [&] { run(repo->genererLot("2026-03", "etab_1")); }, "POST", "/rh/fiches-paie/lot", "",
         R"({"moisPaie":"2026-03","etablissementId":"etab_1"})"},
        {"payment in cash", [&] { run(repo->verserFiche("fp_1", "especes", "")); }, "POST",
         "/rh/fiches-paie/fp_1/verser", "", R"({"modeVersement":"especes"})"},
        {"payment by cheque", [&] { run(repo->verserFiche("fp_1", "cheque", "CH-12")); }, "POST",
         "/rh/fiches-paie/fp_1/verser", "", R"({"modeVersement":"cheque","referenceVersement":"CH-12"})"},
        {"cancellation", [&] { run(repo->annulerFiche("fp_1", "Erreur de jours")); }, "POST",
         "/rh/fiches-paie/fp_1/annuler", "", R"({"motif":"Erreur de jours"})"},
        {"ledger", [&] { run(repo->livrePaie("2026-02", "etab_1", "non_declares")); }, "GET",
         "/rh/livre-paie", "moisPaie=2026-02&etablissementId=etab_1&groupe=non_declares", ""},
        {"establishment", [&] { run(repo->etablissement("etab 1")); }, "GET", "/etablissements/etab%201", "",
         ""},
        {"establishments", [&] { run(repo->listerEtablissements()); }, "GET", "/etablissements", "", ""},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        c.call();
        const auto requetes = server.requests();
        // Exactly one request per call; this also guards the index 0 used below.
        ASSERT_EQ(requetes.size(), 1u) << c.name;
        EXPECT_EQ(requetes[0].method, c.method) << c.name;
        EXPECT_EQ(requetes[0].path, c.path) << c.name;
        EXPECT_EQ(requetes[0].query, c.query) << c.name;
        // The body is compared as text, not as parsed JSON, so the order of the keys and the form
        // of the numbers count too: 30.0 and 30 would differ.
        EXPECT_EQ(QString::fromUtf8(requetes[0].body), c.body) << c.name;
    }
}

// Without the RhData fixture, the ids are no longer the constant ones expected in the bodies
// above. The id is drawn in toJson(), not when the payload is built, so serialising the same
// payload twice gives two ids; code that must send the same id again has to keep the Json.
TEST(RhIds, EachSerialisationDrawsAFreshIdOfTwelveCharacters) {
    const EmployePayload employe = awa();
    const CreateContratEmploiPayload contrat{"emp_1", "cdi", "2026-03-01", 1, "etab_1", {}};
    const GenererFichePayload fichePayload{"emp_1", "2026-03", "etab_1", {}};
    const std::vector<std::pair<const char*, std::function<Json()>>> corps{
        {"emp", [&] { return employe.toJson(); }},
        {"cte", [&] { return contrat.toJson(); }},
        {"fp", [&] { return fichePayload.toJson(); }},
    };
    for (const auto& [prefixe, serialiser] : corps) {
        // Twelve characters after the prefix: eight hexadecimal digits, a dash and three more.
        const QRegularExpression forme(QStringLiteral("^%1_[0-9a-f]{8}-[0-9a-f]{3}$").arg(prefixe));
        const QString premier = QString::fromStdString(serialiser()["id"].get<std::string>());
        const QString second = QString::fromStdString(serialiser()["id"].get<std::string>());
        EXPECT_TRUE(forme.match(premier).hasMatch()) << premier.toStdString();
        EXPECT_TRUE(forme.match(second).hasMatch()) << second.toStdString();
        EXPECT_NE(premier, second) << prefixe;
    }
}

TEST(RhReaders, NumbersListsAndFlagsFollowTheLenientRules) {
    struct Case {
        const char* name;
        Json json;
        std::function<QString(const Json&)> read;
        QString expected;
    };
    // Each reader turns its result into text, so that amounts, days, flags and list sizes fit in
    // one table.
    const auto its = [](const Json& j) { return QString::number(fiche(j).itsFcfa); };
    const auto jours = [](const Json& j) { return QString::number(fiche(j).joursTravailles); };
    // The value under test is wrapped in a pay line, since the amount rule is reached through that
    // reader.
    const auto montant = [](const Json& j) {
        return QString::number(
            RhMapper::lignePaie(Json{{"libelle", "Logement"}, {"montantFcfa", j}}).montantFcfa);
    };
    const auto declare = [](const Json& j) { return RhMapper::employe(j).declareCnss ? "true" : "false"; };
    const auto liste = [](const Json& j) { return QString::number(RhMapper::_asList(j).size()); };
    const Json deux = Json::array({1, 2});
    // The fallback depends on the field: unreadable days give 30, an unreadable amount gives 0,
    // and the CNSS flag stays true unless it is a real false, so the text "false" does not clear
    // it. Fractions are rounded half away from zero, -2.5 giving -3. Numbers beyond 64 bits,
    // starting at 2^63, give 0 instead of being converted, because such a conversion has no
    // defined result in C++.
    const std::vector<Case> cases{
        {"ITS from irpp when its is null", {{"itsFcfa", nullptr}, {"irppFcfa", 12000}}, its, "12000"},
        {"ITS from irpp when its is absent", {{"irppFcfa", 12000}}, its, "12000"},
        {"ITS prefers its", {{"itsFcfa", 9000}, {"irppFcfa", 12000}}, its, "9000"},
        {"days absent", Json::object(), jours, "30"},
        {"days with a comma", {{"joursTravailles", "15,5"}}, jours, "30"},
        {"days as a real", {{"joursTravailles", 15.5}}, jours, "15.5"},
        {"days as text with a point", {{"joursTravailles", "15.5"}}, jours, "15.5"},
        {"days NaN as text", {{"joursTravailles", "NaN"}}, jours, "30"},
        {"days inf as text", {{"joursTravailles", "inf"}}, jours, "30"},
        {"days with an exponent", {{"joursTravailles", "1e3"}}, jours, "30"},
        {"amount rounded up", 150.6, montant, "151"},
        {"amount half away from zero", -2.5, montant, "-3"},
        {"amount as text", "150", montant, "150"},
        {"amount with an inner blank", "1 500", montant, "0"},
        {"amount as a decimal text", "12.5", montant, "0"},
        {"amount null", nullptr, montant, "0"},
        {"amount 1e300", 1e300, montant, "0"},
        {"amount -1e300", -1e300, montant, "0"},
        {"amount 2^63", Json::parse("9223372036854775808"), montant, "0"},
        {"amount text beyond 64 bits", "99999999999999999999", montant, "0"},
        {"amount as a flag", true, montant, "0"},
        {"CNSS flag absent", Json::object(), declare, "true"},
        {"CNSS flag null", {{"declareCnss", nullptr}}, declare, "true"},
        {"CNSS flag as text", {{"declareCnss", "false"}}, declare, "true"},
        {"CNSS flag false", {{"declareCnss", false}}, declare, "false"},
        {"bare list", deux, liste, "2"},
        {"list under items", {{"items", deux}}, liste, "2"},
        {"list under another key", {{"data", deux}}, liste, "0"},
        {"list as a text", "x", liste, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(c.json), c.expected) << c.name;
}

// Amounts that cannot be held become 0 without an exception, so one bad figure does not lose the
// whole payslip.
TEST(RhReaders, AnUnreadableFigureLeavesTheRestOfTheRecord) {
    const FichePaie f = fiche({{"id", "fp_1"},
                               {"numero", "FP-202603-1"},
                               {"netFcfa", 1e300},
                               {"brutFcfa", Json::parse("9223372036854775808")},
                               {"salaireBaseFcfa", 150000.4},
                               {"statut", "payee"},
                               {"lignes", Json::array({{{"libelle", "Logement"}, {"montantFcfa", 10000}},
                                                       {{"libelle", "Logement"}, {"montantFcfa", 5000}},
                                                       {{"libelle", "Logement"}, {"montantFcfa", 0}},
                                                       {{"libelle", "Logement "}, {"montantFcfa", 700}},
                                                       {{"libelle", "Prime"}, {"montantFcfa", -1e300}}})},
                               {"employe", {{"nom", "Diallo"}, {"prenoms", " Awa "}}}});
    EXPECT_EQ(f.numero, "FP-202603-1");
    EXPECT_EQ(f.netFcfa, 0);
    EXPECT_EQ(f.brutFcfa, 0);
    EXPECT_EQ(f.salaireBaseFcfa, 150000);
    EXPECT_TRUE(f.estPayee());
    EXPECT_FALSE(f.estPreparee());
    EXPECT_EQ(f.statutLibelle(), "Versée");
    // Lines with the same label are added up: 10000 + 5000 + 0. The label must match exactly, so
    // the 700 under "Logement " with a trailing blank is not counted.
    EXPECT_EQ(f.rubrique("Logement"), 15000);
    EXPECT_EQ(f.rubrique("Prime"), 0);
    ASSERT_TRUE(f.employe);
    // The parts are joined first and only the ends are trimmed: " Awa " followed by a blank and
    // "Diallo" keeps two blanks in the middle. The payslip form puts the surname first, in
    // capitals, and keeps its double blank likewise.
    EXPECT_EQ(f.employe->nomComplet(), "Awa  Diallo");
    EXPECT_EQ(f.employe->nomBulletin(), "DIALLO  AWA");
}

// Texts are stricter than figures: a number or a flag is not converted but refused with an
// exception.
TEST(RhReaders, TextKeysRefuseAnotherKind) {
    EXPECT_THROW(fiche({{"numero", 12}}), json::JsonShapeError);
    EXPECT_THROW(RhMapper::employe({{"nom", true}}), json::JsonShapeError);
    // A value that is not a list reads as an empty one, but an entry of a real list that is not an
    // object is an error.
    EXPECT_THROW(fiche({{"lignes", Json::array({1})}}), json::JsonShapeError);
    // Optional texts are refused too; absent and null are none.
    EXPECT_THROW(RhMapper::employe({{"cnss", 123}}), json::JsonShapeError);
    EXPECT_FALSE(RhMapper::employe({{"cnss", nullptr}}).cnss);
}

TEST(RhReaders, ContractLedgerAndBatch) {
    const Employe e = RhMapper::employe(
        {{"contratActif",
          {{"salaireBaseFcfa", "150000"}, {"indemnitesFixes", {{"Logement", 20000.5}, {"Prime", "x"}}}}}});
    ASSERT_TRUE(e.contratActif);
    // No type was given, so the contract falls back to "cdi".
    EXPECT_EQ(e.contratActif->type, "cdi");
    EXPECT_EQ(e.contratActif->typeLibelle(), "CDI");
    EXPECT_EQ(e.contratActif->salaireBaseFcfa, 150000);
    // An allowance with an unreadable amount keeps its entry with 0 rather than disappearing, and
    // 20000.5 is rounded to 20001.
    EXPECT_EQ(e.contratActif->indemnitesFixes,
              (std::vector<std::pair<QString, qint64>>{{"Logement", 20001}, {"Prime", 0}}));
    // A contract that is not an object means no active contract; it does not throw.
    EXPECT_FALSE(RhMapper::employe({{"contratActif", "cdi"}}).contratActif);

    // The ledger leaves out the establishment and the group, wraps its rows under "items" and
    // gives the recap as an array, which has no named values and so reads as empty.
    const LivrePaie livre = RhMapper::livre(
        {{"moisPaie", "2026-02"},
         {"lignes",
          {{"items",
            Json::array(
                {{{"nomComplet", "Awa Diallo"}, {"its", "1200"}, {"net", 98000.5}, {"cnss", 1e300}}})}}},
         {"totaux", {{"net", 98001}, {"its", nullptr}}},
         {"recapitulatif", Json::array()}});
    EXPECT_EQ(livre.etablissement.nom, "");
    EXPECT_EQ(livre.groupe, "declares");
    ASSERT_EQ(livre.lignes.size(), 1u);
    const LigneLivre& ligne = livre.lignes[0];
    EXPECT_EQ(ligne.nomComplet, "Awa Diallo");
    EXPECT_EQ(ligne.joursTravailles, 30);
    // Ledger columns accept JSON numbers only: the text "1200" reads as 0 here, while a pay line's
    // amount given as "150" reads as 150.
    EXPECT_EQ(ligne[QStringLiteral("its")], 0);
    EXPECT_EQ(ligne[QStringLiteral("cnss")], 0);
    EXPECT_EQ(ligne[QStringLiteral("net")], 98001);
    EXPECT_EQ(montantDe(livre.totaux, "net"), 98001);
    // The null total is left out, so only "net" remains.
    EXPECT_EQ(livre.totaux.size(), 1u);
    EXPECT_TRUE(livre.recapitulatif.empty());

    // A null answer gives the empty batch, which is what lets a reply without body pass as a
    // success.
    EXPECT_EQ(RhMapper::lot(nullptr), PayslipBatch{});
    const PayslipBatch lot = RhMapper::lot(
        {{"nbGenerees", 12}, {"dejaFaites", "3"}, {"sansContrat", Json::array({"Awa Diallo", 7})}});
    // The names are converted to text instead of being refused: the number 7 becomes "7". The
    // count "3" is read as a figure.
    EXPECT_EQ(lot, (PayslipBatch{12, 3, {"Awa Diallo", "7"}}));

    const EtablissementPaie etab = RhMapper::etablissement(
        {{"nom", "CS Les Palmiers"}, {"numeroEmployeur", "EMP-77"}, {"sousTitre", "Enseignement privé"}});
    const EnTeteEtablissement enTete = etab.enTete();
    EXPECT_EQ(enTete.nom, "CS Les Palmiers");
    EXPECT_EQ(enTete.sousTitre, QString("Enseignement privé"));
    EXPECT_FALSE(enTete.code);
}

TEST_F(RhData, FailuresAreMappedToTheirTexts) {
    struct Case {
        const char* name;
        Reply reply;
        const char* expected;
    };
    // For a 422, the first detail wins over the message, in the order of the answer: "zeta" comes
    // before "alpha", so its "Z" is used. Details given as an array are ignored and the message is
    // used. A successful reply that cannot be read also ends as a failure with a general text, not
    // as an exception in the caller.
    const std::vector<Case> cases{
        {"422 first detail in the answer's order",
         Reply::json(422, {{"message", "M"}, {"details", {{"zeta", {"Z"}}, {"alpha", {"A"}}}}}), "Z"},
        {"422 detail as a text", Reply::json(422, {{"details", {{"nom", "Nom requis"}}}}), "Nom requis"},
        {"400 details as an array ignored", Reply::json(400, {{"message", "M"}, {"details", {"D"}}}), "M"},
        {"422 without body", Reply::empty(422), "Données invalides."},
        {"403 with a message", Reply::json(403, {{"message", "Accès réservé."}}), "Accès réservé."},
        {"403 without body", Reply::empty(403), "Accès refusé."},
        {"404 without body", Reply::empty(404), "Introuvable."},
        {"409 without body", Reply::empty(409), "Conflit (déjà existant ?)."},
        {"500 with a message", Reply::json(500, {{"message", "Panne"}}), "Panne"},
        {"503 without body", Reply::empty(503), "Erreur serveur. Veuillez réessayer."},
        {"payslip answer without body", Reply::empty(200), "Une erreur inattendue est survenue."},
        {"payslip number as a number", Reply::json(ficheJson("fp_1", "x", 1, {{"numero", 12}})),
         "Une erreur inattendue est survenue."},
    };
    for (const Case& c : cases) {
        server.once("GET", "/rh/fiches-paie/fp_1", c.reply);
        const auto resultat = run(repository()->detailFiche("fp_1"));
        ASSERT_TRUE(resultat.isFailure()) << c.name;
        EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.expected)) << c.name;
    }

    http::Response reponse;
    reponse.statusCode = 500;
    reponse.data = {{"message", "Panne"}};
    // Copied from the 500 reply, so the 401 also carries the message "Panne"; the expected text
    // shows that an expired session ignores it.
    http::Response refus = reponse;
    refus.statusCode = 401;
    // These errors are built by hand and mapped directly, without the server. The kind is looked
    // at before the reply: a receive time-out gives the connection text even with a status 500 and
    // a message attached. The other kinds without a reply get the general server text.
    const std::vector<std::tuple<const char*, http::HttpError, const char*>> erreurs{
        {"receive time-out with status 500", http::HttpError(http::ErrorKind::ReceiveTimeout, {}, reponse),
         "Problème de connexion. Vérifiez votre réseau."},
        {"send time-out", http::HttpError(http::ErrorKind::SendTimeout, {}),
         "Erreur serveur. Veuillez réessayer."},
        {"cancellation", http::HttpError(http::ErrorKind::Cancelled, {}),
         "Erreur serveur. Veuillez réessayer."},
        {"bad certificate", http::HttpError(http::ErrorKind::BadCertificate, {}),
         "Erreur serveur. Veuillez réessayer."},
        {"401 with a message", http::HttpError(http::ErrorKind::BadResponse, {}, refus),
         "Session expirée. Veuillez vous reconnecter."},
    };
    for (const auto& [nom, erreur, attendu] : erreurs)
        EXPECT_EQ(failureFor(rhFailures, erreur)->message(), QString::fromUtf8(attendu)) << nom;
    // Index 4 is the 401 row, so a row added before it would shift this check. The type matters as
    // well as the text, since code can test for UnauthorizedFailure.
    EXPECT_TRUE(failureFor(rhFailures, std::get<1>(erreurs[4]))->is<UnauthorizedFailure>());
}
