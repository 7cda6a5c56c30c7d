// The deliberation minutes' loader and reading rules.

#include "features/lmd/data/deliberation_data.h"
#include "framework/async/settle.h"
#include "support/app_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks how the loader turns the service's answer into a ProcesVerbal, and its failures into the
// words a user reads. repondre queues an answer good for one request, charger asks for the minutes
// of a fixed programme, level and year, and lire or message runs that task to its value or to its
// error text. An answer therefore has to be queued before each load. pvJson supplies the valid
// body that the tests copy and alter one key at a time.
class Deliberation : public AppScopeFixture {
protected:
    void repondre(Reply reponse) { server.once("GET", "/lmd/deliberation", std::move(reponse)); }
    QCoro::Task<ProcesVerbal> charger(std::optional<QString> semestreId = std::nullopt) {
        return chargerProcesVerbal(read(lmdSuiviProvider), "prog_info", "prog_info_l2", "2025-2026",
                                   std::move(semestreId));
    }
    ProcesVerbal lire(const Json& corps) {
        repondre(Reply::json(corps));
        return run(charger());
    }
    QString message(const Json& corps) {
        repondre(Reply::json(corps));
        return LmdSuiviService::messageApi(run(async::settle(charger())).error);
    }
};

// Mixes the forms a number may take: text ("7.5"), a fraction where a whole rank is expected
// (2.9), null, and a value too large for an integer (1e300). tauxReussite is left out on purpose
// of the reading test.
Json pvJson() {
    return {{"etablissement",
             {{"nom", "Institut Kalmar"}, {"ville", "Niamey"}, {"tutelles", Json::array({"MESR"})}}},
            {"programme", {{"libelle", "Licence Informatique"}}},
            {"niveau", "L2"},
            {"anneeAcademique", "2025-2026"},
            {"semestre", {{"numero", "2"}}},
            {"ues", Json::array({{{"code", "INF21"}, {"ects", "7.5"}, {"libelle", "Réseaux"}}})},
            {"lignes",
             Json::array(
                 {{{"nomComplet", "Awa Diallo"},
                   {"moyenne", "12.5"},
                   {"rang", 2.9},
                   {"ues", Json::array({{{"code", "INF21"}, {"moyenne", 8.5}, {"statut", "non_validee"}}})},
                   {"semestres", Json::array({{{"numero", 1}, {"decision", "VALIDE"}}})}},
                  {{"nomComplet", "Moussa Ali"}, {"rang", nullptr}}})},
            {"statistiques", {{"inscrits", 1e300}, {"reussis", "3"}, {"moyenneMax", 15}}}};
}

} // namespace

TEST_F(Deliberation, TheQueryNamesTheSemesterLastAndOnlyForSemesterMinutes) {
    repondre(Reply::json(pvJson()));
    run(charger(QStringLiteral("prog_info_s3")));
    repondre(Reply::json(pvJson()));
    run(charger());
    ASSERT_EQ(server.requests().size(), 2u);
    // Compared as one string, so the order of the parameters counts as well as their values.
    EXPECT_EQ(
        server.requests()[0].query,
        "programmeId=prog_info&niveauId=prog_info_l2&anneeAcademique=2025-2026&semestreId=prog_info_s3");
    // Without a semester the parameter disappears altogether; it is not sent empty.
    EXPECT_EQ(server.requests()[1].query,
              "programmeId=prog_info&niveauId=prog_info_l2&anneeAcademique=2025-2026");
}

TEST_F(Deliberation, TheAnswerIsReadByItsRules) {
    const ProcesVerbal pv = lire(pvJson());
    EXPECT_EQ(pv.semestre, 2);
    EXPECT_TRUE(pv.estSemestriel());
    EXPECT_EQ(pv.tutelles, std::vector<QString>{"MESR"});
    ASSERT_EQ(pv.ues.size(), 1u);
    EXPECT_DOUBLE_EQ(pv.ues[0].ects, 7.5);
    ASSERT_EQ(pv.lignes.size(), 2u);
    EXPECT_EQ(pv.lignes[0].moyenne, 12.5);
    // The fraction is cut, not rounded: 2.9 reads as 2.
    EXPECT_EQ(pv.lignes[0].rang, 2);
    EXPECT_EQ(pv.lignes[0].ues.at(0).statut, "non_validee");
    EXPECT_EQ(pv.lignes[0].semestres.at(0).numero, 1);
    EXPECT_FALSE(pv.lignes[1].rang.has_value());
    EXPECT_EQ(pv.inscrits, 0); // out of range
    EXPECT_EQ(pv.reussis, 3);
    // An absent rate stays empty, whereas the unusable head count above falls back to 0.
    EXPECT_FALSE(pv.tauxReussite.has_value());
    EXPECT_EQ(pv.moyenneMax, 15.0);

    // "semestre" that is no object makes annual minutes.
    for (const Json& semestre : {Json(3), Json("S1"), Json(nullptr)}) {
        Json corps = pvJson();
        corps["semestre"] = semestre;
        EXPECT_FALSE(lire(corps).estSemestriel()) << semestre.dump();
    }
}

TEST_F(Deliberation, AWrongShapeAnEmptyBodyOrARefusalGivesItsText) {
    // Each entry replaces one top-level key. Text is stricter than numbers: "2" passes for a
    // semester number, but 2 does not pass for a level, and one bad element in a list fails the
    // whole load.
    const std::pair<const char*, Json> cas[] = {
        {"etablissement", "Institut"},
        {"statistiques", Json::array()},
        {"lignes", Json::array({"Awa Diallo"})},
        {"niveau", 2},
        {"ues", Json::array({{{"code", "INF21"}, {"libelle", 5}}})},
    };
    for (const auto& [cle, valeur] : cas) {
        Json corps = pvJson();
        corps[cle] = valeur;
        EXPECT_EQ(message(corps), "Erreur inattendue.") << cle;
    }
    // A success status does not excuse a missing body.
    repondre(Reply::empty(200));
    EXPECT_EQ(LmdSuiviService::messageApi(run(async::settle(charger())).error), "Erreur inattendue.");
    // With a message in the refusal, the service's own words replace the general text.
    repondre(Reply::json(404, {{"message", "Niveau introuvable."}}));
    EXPECT_EQ(LmdSuiviService::messageApi(run(async::settle(charger())).error), "Niveau introuvable.");
}
