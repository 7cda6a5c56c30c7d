// The transcript answer, its reading rules and the credits format.

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/async/settle.h"
#include "support/app_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Each read uses up one queued answer, so repondre has to be called again before every lire or
// erreur.
class ReleveLecture : public AppScopeFixture {
protected:
    void repondre(const Json& corps) {
        server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(corps));
    }
    // Nothing settles the call here, so use lire only for answers expected to be readable; erreur
    // is the variant that keeps the failure as a value.
    ReleveNotes lire() { return run(read(lmdSuiviProvider)->releve("ins_1", "P_s1")); }
    std::exception_ptr erreur() {
        return run(async::settle(read(lmdSuiviProvider)->releve("ins_1", "P_s1"))).error;
    }
};

// Mixes types on purpose: numbers written as text, one of them padded with spaces, a number among
// the tutelles, a credit count far beyond any integer and an empty cycle. The wrong-shape test
// also starts from this answer and spoils one value at a time.
Json releveComplet() {
    return {{"etablissement",
             {{"nom", "Institut Kalmar"}, {"ville", "Niamey"}, {"tutelles", Json::array({"MESR", 7})}}},
            {"programme", {{"libelle", "Licence Informatique"}, {"modeleReleve", "bulletin"}}},
            {"etudiant", {{"nomComplet", "Awa Diallo"}, {"dateNaissance", "2003-04-05T00:00:00Z"}}},
            {"anneeAcademique", "2025-2026"},
            {"semestre", {{"numero", "2"}}},
            {"ues", Json::array({{{"ueId", "ue1"},
                                  {"code", "INF11"},
                                  {"ects", "22.5"},
                                  {"moyenne", 12.125},
                                  {"ecs", Json::array({{{"libelle", "Algo"},
                                                        {"credits", 1e300},
                                                        {"heures", "30"},
                                                        {"note", " 11.5 "},
                                                        {"type", "td"}}})}}})},
            {"total", 240.5},
            {"credits", 30},
            {"moyenne", "12.5"},
            {"rappel", {{"numero", 1}, {"moyenne", 10}}},
            {"annuelle", {{"moyenne", 11.25}, {"decision", "ADMIS"}}},
            {"cycle", Json::object()}};
}

} // namespace

TEST_F(ReleveLecture, TheAnswerIsReadByItsRulesAndTheQueryNamesTheSemester) {
    repondre(releveComplet());
    const ReleveNotes r = lire();
    EXPECT_EQ(server.requests().back().queryItems.queryItemValue("semestreId"), "P_s1");
    // The number 7 in the array is read as the text "7" instead of being refused.
    EXPECT_EQ(r.tutelles, (std::vector<QString>{"MESR", "7"}));
    EXPECT_TRUE(r.estBulletin());
    // Only the calendar day of "2003-04-05T00:00:00Z" is kept.
    EXPECT_EQ(r.dateNaissance, QDate(2003, 4, 5));
    EXPECT_EQ(r.semestre, 2);
    ASSERT_EQ(r.ues.size(), 1u);
    EXPECT_DOUBLE_EQ(r.ues[0].ects, 22.5);
    EXPECT_EQ(r.ues[0].moyenne, 12.125);
    ASSERT_EQ(r.ues[0].ecs.size(), 1u);
    EXPECT_EQ(r.ues[0].ecs[0].credits, 0); // out of range reads 0
    EXPECT_EQ(r.ues[0].ecs[0].heures, 30);
    // The spaces around " 11.5 " do not prevent the number from being read.
    EXPECT_EQ(r.ues[0].ecs[0].note, 11.5);
    EXPECT_EQ(r.moyenne, 12.5);
    EXPECT_EQ(r.rappelNumero, 1);
    EXPECT_EQ(r.rappelMoyenne, 10.0);
    EXPECT_TRUE(r.aAnnuelle);
    EXPECT_EQ(r.decisionAnnuelle, "ADMIS");
    // Presence alone sets aCycle: the object is empty, so the flag is true while the mean has no
    // value.
    EXPECT_TRUE(r.aCycle);
    EXPECT_EQ(r.moyenneCycle, std::nullopt);

    // Absent parts: semester 0, no recall, annual or cycle result, the "releve" model.
    repondre({{"ues", Json::array()}, {"semestre", nullptr}, {"rappel", nullptr}});
    // A null semestre or rappel reads like a missing key, and so do annuelle, cycle and
    // modeleReleve, which are left out entirely.
    const ReleveNotes vide = lire();
    EXPECT_EQ(vide.semestre, 0);
    EXPECT_FALSE(vide.rappelNumero.has_value());
    EXPECT_FALSE(vide.aAnnuelle || vide.aCycle || vide.estBulletin());
    EXPECT_EQ(vide.modeleReleve, "releve");
}

TEST_F(ReleveLecture, AWrongShapeOrAnEmptyBodyIsAnErrorShownAsUnexpected) {
    // Each pair replaces one key with a value of the wrong kind, such as a text where an object is
    // expected. Tolerance depends on the field: a number passes as text among the tutelles, but
    // 2025 is refused for anneeAcademique.
    const std::pair<const char*, Json> cas[] = {
        {"programme", "Licence"},    {"etablissement", "Institut"}, {"semestre", 3},
        {"annuelle", Json::array()}, {"anneeAcademique", 2025},     {"ues", Json::array({"UE1"})},
    };
    for (const auto& [cle, valeur] : cas) {
        SCOPED_TRACE(cle);
        // A fresh copy for each case keeps the previous wrong value from causing the next error.
        Json corps = releveComplet();
        corps[cle] = valeur;
        repondre(corps);
        EXPECT_EQ(LmdSuiviService::messageApi(erreur()), "Erreur inattendue.");
    }
    Json typeNombre = releveComplet();
    // A wrong type three levels down still rejects the whole transcript, not just that entry.
    typeNombre["ues"][0]["ecs"][0]["type"] = 2;
    repondre(typeNombre);
    EXPECT_EQ(LmdSuiviService::messageApi(erreur()), "Erreur inattendue.");

    // An empty body, a top-level array and plain text all fail to give the expected object, so
    // they end in the same generic message.
    for (Reply reponse : {Reply::empty(200), Reply::json(Json::array()), Reply::text(200, "ok")}) {
        server.once("GET", "/lmd/inscriptions/ins_1/releve", reponse);
        EXPECT_EQ(LmdSuiviService::messageApi(erreur()), "Erreur inattendue.");
    }
    server.once("GET", "/lmd/inscriptions/ins_1/releve",
                Reply::json(404, {{"message", "Inscription introuvable."}}));
    // Unlike the unreadable answers above, an HTTP error carrying a message shows the server's own
    // text.
    EXPECT_EQ(LmdSuiviService::messageApi(erreur()), "Inscription introuvable.");
}

// The separator is a comma and trailing zeros are dropped, so 22.5 gives "22,5" and not "22,50".
// 6.125 is exact in binary, a true tie at two decimals, and must round up to "6,13"; rounding half
// to even would give "6,12".
TEST(FmtCredits, WholeValuesAloneElseUpToTwoDecimals) {
    const std::pair<double, const char*> cas[] = {
        {30, "30"}, {22.5, "22,5"}, {7.25, "7,25"}, {0, "0"}, {6.125, "6,13"}};
    for (const auto& [valeur, texte] : cas)
        EXPECT_EQ(fmtCredits(valeur), texte) << valeur;
}
