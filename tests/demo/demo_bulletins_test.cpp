// The grades routes of the demonstration service at the HTTP level: the demo school's subjects,
// terms, assignments and grades; the writes and their checks; who may do what; and grades
// pushed by a synchronisation run landing in the same records.

#include "demo_fixture.h"

#include "demo-service/demo_school.h"
#include "features/bulletins/data/models/bulletins_mappers.h"
#include "framework/json/json_reading.h"

#include <algorithm>
#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// Talks to the grades routes directly over HTTP, without the client's repository, and checks both
// the answers and the state they leave behind. Accepted calls go through `run` and expected
// refusals through `refusal`, which gives the status and the body. The helpers rebuild the demo
// school's ids from the current year, and `elevesDe` reads the service's own records as an
// independent reference. Each test signs in before its first request and signs in again to try
// another role on the same data. Writes are followed by a fresh read, so a refusal must also leave
// the records unchanged.
class DemoBulletins : public DemoFixture {
protected:
    // For reads expected to succeed. With no query given, the route answers its unfiltered list.
    Json lire(const QString& path, http::Query query = {}) {
        http::RequestParams params;
        params.query = std::move(query);
        return run(client().get(path, std::move(params))).data;
    }
    QString debut() const { return anneeCourante().left(4); }
    // The class is given without its cls_ prefix: "lp_tlc" and "math" give mc_lp_tlc_math_2025 for
    // the year 2025-2026.
    QString affectation(const char* classe, const char* code) const {
        return QStringLiteral("mc_%1_%2_%3")
            .arg(QString::fromLatin1(classe), QString::fromLatin1(code), debut());
    }
    QString trimestre(int n) const { return QStringLiteral("per_lp_%1_t%2").arg(debut()).arg(n); }
    Json notes(const QString& affectationId, const QString& periodeId) {
        return lire(QStringLiteral("/notes"), {{QStringLiteral("matiereClasseId"), affectationId},
                                               {QStringLiteral("periodeId"), periodeId}});
    }
    // The students of a class the grades are for: enrolled or repeating.
    std::set<std::string> elevesDe(const char* classeId) {
        // The set is ordered, so `*begin()` in the tests below picks the same student each time
        // for the same records.
        std::set<std::string> ids;
        for (const auto& e : service().school().records(QStringLiteral("eleves"))) {
            const auto statut = e.data.value("statut", "");
            if (e.data.value("classeId", Json()) == classeId &&
                (statut == "inscrit" || statut == "redoublant"))
                ids.insert(e.data["id"].get<std::string>());
        }
        return ids;
    }
    // The id is sent empty, leaving the service to find the stored grade or give a new id.
    // `valeur` is a Json so that a test can pass a whole number or a decimal as it stands.
    Json uneNote(const QString& eleveId, const QString& affectationId, const QString& periodeId,
                 Json valeur) {
        return {{"id", ""},
                {"eleveId", eleveId.toStdString()},
                {"matiereClasseId", affectationId.toStdString()},
                {"periodeId", periodeId.toStdString()},
                {"valeur", std::move(valeur)},
                {"dateAttribution", "2026-01-12T10:00:00.000"},
                {"encodeePar", "usr_enseignant"},
                {"observation", nullptr},
                {"absent", false}};
    }
};

TEST_F(DemoBulletins, TheCensorReadsTheSchoolsSubjectsTermsAssignmentsAndGrades) {
    signIn("censeur@korvane.test");
    // Kept in a vector because the order in which the subjects are answered is part of the check.
    std::vector<std::string> codes;
    for (const Json& m : lire(QStringLiteral("/matieres")))
        codes.push_back(m["code"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"MATH", "FR", "ANG", "HG", "SVT", "PC", "PHILO", "EPS", "ECM",
                                               "INFO"}));

    // Both years must give the same picture, so the year filter is tried with two values that each
    // have data.
    for (const QString& annee : {anneeCourante(), anneePrecedente()}) {
        const Json periodes =
            lire(QStringLiteral("/periodes-evaluation"), {{QStringLiteral("anneeAcademique"), annee}});
        ASSERT_EQ(periodes.size(), 3u) << annee.toStdString();
        EXPECT_EQ(periodes[0]["libelle"], "1ᵉʳ Trimestre");
        EXPECT_EQ(periodes[0]["statut"], "cloturee");
        EXPECT_EQ(periodes[1]["libelle"], "2ᵉ Trimestre");
        EXPECT_EQ(periodes[2]["statut"], "ouverte");
        EXPECT_EQ(periodes[2]["ordre"], 3);
        EXPECT_EQ(lire(QStringLiteral("/matieres-classes"),
                       {{QStringLiteral("classeId"), QStringLiteral("cls_lp_ci")},
                        {QStringLiteral("anneeAcademique"), annee}})
                      .size(),
                  6u);
    }

    const Json tlc =
        lire(QStringLiteral("/matieres-classes"), {{QStringLiteral("classeId"), QStringLiteral("cls_lp_tlc")},
                                                   {QStringLiteral("anneeAcademique"), anneeCourante()}});
    ASSERT_EQ(tlc.size(), 9u);
    EXPECT_EQ(tlc[0]["matiereId"], "mat_lp_math");
    EXPECT_EQ(tlc[0]["coefficient"], 5);
    EXPECT_TRUE(std::is_sorted(tlc.begin(), tlc.end(), [](const Json& a, const Json& b) {
        return a["coefficient"].get<int>() > b["coefficient"].get<int>();
    }));

    // Every student of Tle C and 3e A has a first-term grade in each subject; a few are absent.
    int absents = 0;
    for (const char* classe : {"cls_lp_tlc", "cls_lp_3a"}) {
        const Json affectations = lire(QStringLiteral("/matieres-classes"),
                                       {{QStringLiteral("classeId"), QString::fromLatin1(classe)},
                                        {QStringLiteral("anneeAcademique"), anneeCourante()}});
        ASSERT_FALSE(affectations.empty());
        for (const Json& a : affectations) {
            // The trailing underscore matters: a local called `notes` would hide the method called
            // in the loop below.
            std::set<std::string> notes_;
            for (const Json& n : notes(QString::fromStdString(a["id"]), trimestre(1))) {
                notes_.insert(n["eleveId"].get<std::string>());
                absents += n["absent"].get<bool>() ? 1 : 0;
                // Applies to absent students too, so their records must also carry a number;
                // reading a null as a double would throw.
                EXPECT_TRUE(n["valeur"].get<double>() >= 0 && n["valeur"].get<double>() <= 20);
            }
            EXPECT_EQ(notes_, elevesDe(classe)) << a["id"];
            // The second term starts without grades, which the later tests rely on when they
            // expect exactly one after a write.
            EXPECT_TRUE(notes(QString::fromStdString(a["id"]), trimestre(2)).empty());
        }
    }
    // Loose bounds show that absences exist but stay few, without tying the test to an exact
    // number in the demo data.
    EXPECT_GT(absents, 0);
    EXPECT_LT(absents, 40);

    // Everything the service answers reads through the client's transfer objects.
    EXPECT_EQ(json::mapObjects(lire(QStringLiteral("/matieres")), "matieres", MatiereDto::fromJson).size(),
              10u);
    // No year is given, so three terms for each of two years come back. The last being T3 of the
    // current year shows that the older year is listed first.
    const auto periodes = json::mapObjects(lire(QStringLiteral("/periodes-evaluation")), "periodes",
                                           PeriodeEvaluationDto::fromJson);
    EXPECT_EQ(periodes.size(), 6u);
    EXPECT_EQ(PeriodeDtoMapper::toEntity(periodes.back()).codeAffichage(), "T3 " + anneeCourante());
    EXPECT_FALSE(json::mapObjects(lire(QStringLiteral("/matieres-classes")), "affectations",
                                  MatiereClasseDto::fromJson)
                     .empty());
    // Compared with the service's own store, which shows that the unfiltered route leaves no grade
    // out.
    const auto toutes = json::mapObjects(lire(QStringLiteral("/notes")), "notes", NoteDto::fromJson);
    EXPECT_EQ(toutes.size(), service().school().records(QStringLiteral("notes")).size());

    for (const char* route : {"/periodes-evaluation", "/matieres-classes"}) {
        http::RequestParams params;
        // The value has the right shape but spans two years, so a check of the format alone would
        // let it through.
        params.query = {{QStringLiteral("anneeAcademique"), QStringLiteral("2026-2028")}};
        const auto [status, body] = refusal(client().get(QString::fromLatin1(route), std::move(params)));
        EXPECT_EQ(status, 422) << route;
        EXPECT_EQ(body["details"]["anneeAcademique"], "Année académique invalide (ex. 2025-2026).");
    }
}

TEST_F(DemoBulletins, SubjectsAndPeriodsAreWrittenByTheSchoolsManagersOnly) {
    signIn("censeur@korvane.test");
    // The code is sent in lower case with spaces around it and must be stored as LAT, as checked
    // below.
    const auto cree =
        run(client().post("/matieres", {{"id", "mat_123"}, {"code", " lat "}, {"libelle", "Latin"}}));
    EXPECT_EQ(cree.statusCode, 201);
    // The client's id is kept; the same creation sent again (its answer lost) answers the subject
    // made, another subject under that id is refused.
    const QString id = QString::fromStdString(cree.data["id"]);
    EXPECT_EQ(id, "mat_123");
    // Status 200 instead of 201 tells that nothing new was made. The body still says " lat " while
    // the record holds LAT, and the two are recognised as the same creation.
    const auto repetee =
        run(client().post("/matieres", {{"id", "mat_123"}, {"code", " lat "}, {"libelle", "Latin"}}));
    EXPECT_EQ(repetee.statusCode, 200);
    EXPECT_EQ(repetee.data, cree.data);
    EXPECT_EQ(refusal(client().post("/matieres", {{"id", "mat_123"}, {"code", "GREC"}, {"libelle", "Grec"}})).first,
              409);
    EXPECT_EQ(cree.data["code"], "LAT");
    EXPECT_EQ(cree.data["etablissementId"], "etab_lespalmiers");
    EXPECT_EQ(cree.data["actif"], true);

    // No id is sent here, so the conflict can only come from the code, and the answer names that
    // field.
    const auto [doublon, corps] =
        refusal(client().post("/matieres", {{"code", "LAT"}, {"libelle", "Latin bis"}}));
    EXPECT_EQ(doublon, 409);
    EXPECT_EQ(corps["details"]["code"], "Code déjà utilisé dans cet établissement.");
    // An update obeys the same uniqueness rule: MATH already belongs to another subject of the
    // school.
    EXPECT_EQ(refusal(client().put("/matieres/" + id, {{"code", "MATH"}, {"libelle", "Latin"}})).first, 409);
    EXPECT_EQ(refusal(client().put("/matieres/inconnue", {{"code", "X"}, {"libelle", "Xx"}})).first, 404);
    // Sending the subject's own code again is not a duplicate, so a label can be changed alone.
    EXPECT_EQ(
        run(client().put("/matieres/" + id, {{"code", "LAT"}, {"libelle", "Latin ancien"}})).data["libelle"],
        "Latin ancien");

    // A valid body that the cases below copy, changing only the fields under test. It carries no
    // status; the service opens the new period itself.
    const Json semestre{{"type", "semestre"},
                        {"ordre", 1},
                        {"libelle", "Semestre 1"},
                        {"dateDebut", "2026-10-01T00:00:00.000"},
                        {"dateFin", "2027-02-15T00:00:00.000"},
                        {"anneeAcademique", anneeCourante().toStdString()}};
    const auto periode = run(client().post("/periodes-evaluation", semestre));
    EXPECT_EQ(periode.statusCode, 201);
    EXPECT_EQ(periode.data["statut"], "ouverte");
    EXPECT_EQ(refusal(client().post("/periodes-evaluation", semestre)).first, 409);
    // Turned into a trimester of order 1, the semester would collide with the first term that the
    // current year already has, so the update is refused.
    Json premier = semestre;
    premier["type"] = "trimestre";
    EXPECT_EQ(
        refusal(client().put("/periodes-evaluation/" + QString::fromStdString(periode.data["id"]), premier))
            .first,
        409);
    EXPECT_EQ(refusal(client().put("/periodes-evaluation/inconnue", semestre)).first, 404);
    Json mauvais = semestre;
    // Written as 2.0 the value stays a decimal in the JSON, and it is refused although 2 lies
    // between 1 and 3.
    mauvais["ordre"] = 2.0;
    // One month before the start date of 2026-10-01. Both faults must be reported in the same
    // answer, each under its own field.
    mauvais["dateFin"] = "2026-09-01T00:00:00.000";
    const auto [statut, details] = refusal(client().post("/periodes-evaluation", mauvais));
    EXPECT_EQ(statut, 422);
    EXPECT_EQ(details["details"]["ordre"], "L'ordre doit être un entier de 1 à 3.");
    EXPECT_EQ(details["details"]["dateFin"], "La fin précède le début.");

    signIn("enseignant@korvane.test");
    // The ten demo subjects plus the Latin created above: a teacher may read the list even though
    // the writes below are refused.
    EXPECT_EQ(lire(QStringLiteral("/matieres")).size(), 11u);
    EXPECT_EQ(refusal(client().post("/matieres", {{"code", "GEO"}, {"libelle", "Géologie"}})).first, 403);
    // The deputy head got 409 for this very body, so a 403 here shows that the role is checked
    // before duplicates.
    EXPECT_EQ(refusal(client().post("/periodes-evaluation", semestre)).first, 403);
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().get("/matieres")).first, 403);
    EXPECT_EQ(refusal(client().get("/periodes-evaluation")).first, 403);
}

TEST_F(DemoBulletins, ABatchKeepsTheIdOfAGradedStudentAndIsRefusedWholeWhenOneGradeIsOutOfRange) {
    signIn("enseignant@korvane.test");
    const QString math = affectation("lp_tlc", "math");
    const Json t1 = notes(math, trimestre(1));
    ASSERT_FALSE(t1.empty());
    const QString noteEleve = QString::fromStdString(t1[0]["eleveId"]);
    const std::string idStocke = t1[0]["id"];
    // This may be the same student as `noteEleve`; the batch stays unambiguous because its two
    // entries are for different terms.
    const QString nouveau = QString::fromStdString(*elevesDe("cls_lp_tlc").begin());

    // One entry replaces a stored grade and the other creates one, so both paths run in a single
    // batch.
    const Json lot =
        Json::array({uneNote(noteEleve, math, trimestre(1), 15.5), uneNote(nouveau, math, trimestre(2), 12)});
    const Json reponse = run(client().post("/notes/lot", lot)).data;
    ASSERT_EQ(reponse.size(), 2u);
    // The entry was sent with an empty id, so the stored grade was found by student, assignment
    // and term, and it keeps its id.
    EXPECT_EQ(reponse[0]["id"], idStocke);
    EXPECT_EQ(reponse[0]["valeur"], 15.5);
    EXPECT_NE(reponse[1]["id"], "");
    EXPECT_EQ(reponse[1]["observation"], nullptr);
    // An unchanged count proves that the grade was overwritten and not added beside the old one.
    EXPECT_EQ(notes(math, trimestre(1)).size(), t1.size());
    const Json t2 = notes(math, trimestre(2));
    ASSERT_EQ(t2.size(), 1u);
    EXPECT_EQ(t2[0], reponse[1]);

    const Json avant = notes(math, trimestre(2));
    // The first entry is valid and the second exceeds 20. If entries were saved one by one, the
    // student's 12 would already have become 19 when the second failed.
    const Json horsBareme =
        Json::array({uneNote(nouveau, math, trimestre(2), 19), uneNote(noteEleve, math, trimestre(2), 20.5)});
    const auto [statut, corps] = refusal(client().post("/notes/lot", horsBareme));
    EXPECT_EQ(statut, 422);
    // The position in the key counts from zero, so notes[1] is the second entry sent.
    EXPECT_EQ(corps["details"]["notes[1].valeur"], "La note doit être comprise entre 0 et 20.");
    EXPECT_EQ(notes(math, trimestre(2)), avant);
    EXPECT_EQ(refusal(client().post(
                          "/notes/lot",
                          Json::array({uneNote(noteEleve, QStringLiteral("mc_inconnue"), trimestre(2), 10)})))
                  .second["details"]["notes[0].matiereClasseId"],
              "Affectation inconnue.");

    signIn("comptable@korvane.test");
    EXPECT_EQ(notes(math, trimestre(2)).size(), 1u);
    // The same batch was accepted from the teacher, so only the role can explain the refusal. The
    // accountant may still read grades, while the parent below may not.
    EXPECT_EQ(refusal(client().post("/notes/lot", lot)).first, 403);
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().post("/notes/lot", lot)).first, 403);
    EXPECT_EQ(refusal(client().get("/notes")).first, 403);
}

TEST_F(DemoBulletins, PushedGradesLandInTheSameRecords) {
    signIn("enseignant@korvane.test");
    const QString math = affectation("lp_3a", "math");
    const Json t1 = notes(math, trimestre(1));
    ASSERT_FALSE(t1.empty());
    const QString dejaNote = QString::fromStdString(t1[0]["eleveId"]);
    const QString eleve = QString::fromStdString(*elevesDe("cls_lp_3a").begin());

    // Pushes a single operation and returns its own result, copied out of the temporary answer.
    // The request succeeds even when the operation is refused, so a refusal must be read in the
    // result's status and not in the HTTP status.
    const auto pousser = [&](const char* localOpId, const char* operation, const char* entiteId,
                             Json payload) {
        const Json op{{"localOpId", localOpId},
                      {"ressource", "note"},
                      {"operation", operation},
                      {"entiteId", entiteId},
                      {"payload", std::move(payload)}};
        return run(client().post("/sync/push", {{"operations", Json::array({op})}})).data["results"][0];
    };
    // The payload's id is empty; the grade takes its id from `entiteId`, as the read below
    // confirms.
    EXPECT_EQ(pousser("1", "create", "n_1001", uneNote(eleve, math, trimestre(2), 14))["status"], "success");
    // The same grade changed offline and queued again as a "create".
    EXPECT_EQ(pousser("2", "create", "n_1001", uneNote(eleve, math, trimestre(2), 16))["status"], "success");
    // Another device graded a student the service already holds a grade for.
    EXPECT_EQ(pousser("3", "create", "n_1002", uneNote(dejaNote, math, trimestre(1), 11))["status"],
              "success");
    // The out-of-range grade is refused with the field and the reason in one sentence, and the
    // third term must still be empty afterwards.
    const Json refuse = pousser("4", "create", "n_1003", uneNote(eleve, math, trimestre(3), 25));
    EXPECT_EQ(refuse["status"], "error");
    EXPECT_EQ(refuse["error"], "Note refusée (valeur : La note doit être comprise entre 0 et 20.)");

    const Json t2 = notes(math, trimestre(2));
    // Two creations under the same id leave one record holding the later value, 16 instead of 14.
    ASSERT_EQ(t2.size(), 1u);
    EXPECT_EQ(t2[0]["id"], "n_1001");
    EXPECT_EQ(t2[0]["valeur"], 16);
    const Json t1Apres = notes(math, trimestre(1));
    EXPECT_EQ(t1Apres.size(), t1.size());
    // The id n_1002 sent by the other device is dropped: the stored grade keeps its id and its
    // place in the list and takes the new value 11.
    EXPECT_EQ(t1Apres[0]["id"], t1[0]["id"]);
    EXPECT_EQ(t1Apres[0]["valeur"], 11);
    EXPECT_TRUE(notes(math, trimestre(3)).empty());

    signIn("caissier@korvane.test");
    // The grade 10 is within range, so the cashier's role is what is refused. It shows as an error
    // on the operation, where the batch route answers 403.
    EXPECT_EQ(pousser("5", "create", "n_1004", uneNote(eleve, math, trimestre(3), 10))["status"], "error");
    EXPECT_TRUE(notes(math, trimestre(3)).empty());
}

} // namespace
