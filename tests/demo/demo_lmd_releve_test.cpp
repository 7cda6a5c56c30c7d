// LMD transcripts worked out by the demonstration service from its grades, read by the client's
// follow-up service and laid out, signed in as the director.

#include "demo_fixture.h"

#include "demo-service/demo_school.h"
#include "features/lmd/data/lmd_suivi_service.h"
#include "features/lmd/presentation/pdf/releve_notes_pdf.h"
#include "framework/async/settle.h"

#include <QFile>

#include <cmath>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Each transcript is compared with figures worked out again from the grades held by the service.
// inscriptionEn picks the enrolment, notesDe gathers its raw grades, and the tests set both
// against what the client's service returns.
class DemoLmdReleve : public DemoFixture {
protected:
    DemoLmdReleve() { signIn("directeur@korvane.test"); }

    // The empty deleter leaves the client owned by the base fixture. As a member of the derived
    // class, this service is destroyed before that client.
    LmdSuiviService suivi{std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})};

    // The first enrolment of the clock's year at that level.
    QString inscriptionEn(const char* niveauId) {
        // Reading with a default makes a record without a level or year simply fail to match,
        // where indexing a missing field would not be valid.
        for (const auto& i : service().school().records(QStringLiteral("lmd_inscriptions")))
            if (i.data.value("niveauId", "") == niveauId &&
                QString::fromStdString(i.data.value("anneeAcademique", "")) == anneeCourante())
                return i.id();
        // ADD_FAILURE marks the test as failed without stopping it, so the caller carries on with
        // an empty id.
        ADD_FAILURE() << "no enrolment in " << niveauId;
        return {};
    }

    // The demo's own grades of an enrolment's semester, by element label.
    std::map<QString, double> notesDe(const QString& inscriptionId, const QString& semestreId) {
        // Grades name their element by id while the comparison is made by label, so a first pass
        // over all templates maps ids to labels. Labels must differ within a semester, or a later
        // grade would replace an earlier one.
        std::map<QString, QString> libelles;
        for (const auto& s : service().school().records(QStringLiteral("lmd_semestres")))
            for (const auto& ue : s.data["ues"])
                for (const auto& ec : ue["ecs"])
                    libelles[QString::fromStdString(ec["id"])] = QString::fromStdString(ec["libelle"]);
        std::map<QString, double> out;
        for (const auto& n : service().school().records(QStringLiteral("lmd_notes")))
            if (QString::fromStdString(n.data["inscriptionId"]) == inscriptionId &&
                QString::fromStdString(n.data["semestreId"]) == semestreId)
                out[libelles[QString::fromStdString(n.data["ecId"])]] = n.data["note"].get<double>();
        return out;
    }
};

} // namespace

TEST_F(DemoLmdReleve, TheFirstSemesterOfBothModelsAgreesWithTheGrades) {
    // The flag selects the arithmetic expected below: credit-weighted and unrounded for the first
    // model, plain means rounded to two decimals for the "bulletin" one.
    const struct {
        const char* niveauId;
        const char* semestreId;
        bool bulletin;
    } cas[] = {{"prog_linfo_l1", "prog_linfo_s1", false}, {"prog_msp_m1", "prog_msp_s1", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.semestreId);
        const QString ins = inscriptionEn(c.niveauId);
        const ReleveNotes r = run(suivi.releve(ins, c.semestreId));
        EXPECT_EQ(r.estBulletin(), c.bulletin);
        EXPECT_EQ(r.ville, "Niamey");
        EXPECT_EQ(r.semestre, 1);
        EXPECT_EQ(r.anneeAcademique, anneeCourante());
        EXPECT_FALSE(r.nomComplet.isEmpty());
        // This total is also the divisor of the semester average further down.
        EXPECT_DOUBLE_EQ(r.credits, 30);
        // A first semester has nothing to recall, and neither a yearly nor a cycle result yet.
        EXPECT_FALSE(r.rappelNumero || r.aAnnuelle || r.aCycle);
        const auto notes = notesDe(ins, c.semestreId);
        ASSERT_FALSE(r.ues.empty());
        double points = 0;
        for (const UeReleve& ue : r.ues) {
            double somme = 0, poids = 0;
            for (const EcReleve& ec : ue.ecs) {
                ASSERT_TRUE(notes.count(ec.libelle)) << ec.libelle.toStdString();
                EXPECT_EQ(ec.note, notes.at(ec.libelle));
                // With grades 12 (4 credits) and 9 (2 credits), the weighted model gives (48 + 18)
                // / 6 = 11, and the bulletin (12 + 9) / 2 = 10.5.
                somme += c.bulletin ? notes.at(ec.libelle) : notes.at(ec.libelle) * double(ec.credits);
                poids += c.bulletin ? 1 : double(ec.credits);
            }
            // Rounding goes through hundredths: 31 / 3 = 10.333 becomes 1033 after the
            // multiplication, then 10.33.
            const double attendue = c.bulletin ? std::round(somme / poids * 100) / 100 : somme / poids;
            ASSERT_TRUE(ue.moyenne);
            EXPECT_NEAR(*ue.moyenne, attendue, 1e-9) << ue.code.toStdString();
            // The sum takes the unit average as the transcript gives it, so in the bulletin model
            // the semester average is built on figures already rounded.
            points += *ue.moyenne * ue.ects;
        }
        ASSERT_TRUE(r.moyenne);
        // Units at 12 for 20 credits and 9 for 10 credits give (240 + 90) / 30 = 11.
        EXPECT_NEAR(*r.moyenne, c.bulletin ? std::round(points / 30 * 100) / 100 : points / 30, 1e-9);
        // A validated semester compensates its failed units.
        const bool semestreValide = *r.moyenne >= 10;
        double acquis = 0;
        // A second loop is needed because a unit's decision depends on the semester average, known
        // only once all units are added up.
        for (const UeReleve& ue : r.ues) {
            const bool valide = *ue.moyenne >= 10;
            // A unit at 9 in a semester at 11 passes by compensation and earns its full credits.
            // In a semester at 9.5 it fails and earns 0, while a unit at 12 there still keeps its
            // own.
            EXPECT_EQ(ue.decision, valide           ? "VALIDE"
                                   : semestreValide ? "VALIDE PAR COMPENSATION"
                                                    : "NON VALIDE");
            EXPECT_DOUBLE_EQ(ue.creditsAcquis, valide || semestreValide ? ue.ects : 0);
            acquis += ue.creditsAcquis;
        }
        EXPECT_DOUBLE_EQ(r.creditsValides, acquis);
        EXPECT_EQ(r.decision, semestreValide ? "VALIDE" : "NON VALIDE");

        // PDF files are written only when the variable names a folder. A file that cannot be
        // opened is skipped and does not affect the result.
        if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
            // One file name per model, so that the second case does not overwrite the first.
            QFile sortie(dossier + (c.bulletin ? "/demo_releve_bulletin.pdf" : "/demo_releve.pdf"));
            if (sortie.open(QIODevice::WriteOnly))
                sortie.write(ReleveNotesPdfGenerator::generer({r}));
        }
        // The laid-out page is examined as text, which spares the test from reading PDF bytes.
        const auto document = ReleveNotesPdfGenerator::mettreEnPage({r});
        ASSERT_EQ(document.pageCount(), 1);
        const QString texte = document.pages[0].text();
        EXPECT_TRUE(texte.contains(ReleveNotesPdfGenerator::deuxDecimales(r.ues[0].moyenne)));
        // The semester heading is worded differently in each model, so it shows which layout was
        // used.
        EXPECT_TRUE(texte.contains(c.bulletin ? "SEMESTRE 1" : "1er SEMESTRE"));
    }
}

TEST_F(DemoLmdReleve, TheLastSemesterRecallsTheFirstWithTheYearAndTheCycle) {
    const QString ins = inscriptionEn("prog_linfo_l1");
    const ReleveNotes s1 = run(suivi.releve(ins, "prog_linfo_s1"));
    const ReleveNotes s2 = run(suivi.releve(ins, "prog_linfo_s2"));
    EXPECT_EQ(s2.rappelNumero, 1);
    // Compared exactly, not within a tolerance: the recalled average has to be the figure of the
    // first transcript itself.
    EXPECT_EQ(s2.rappelMoyenne, s1.moyenne);
    ASSERT_TRUE(s2.aAnnuelle && s2.aCycle);
    // The three averages are optional and are checked together before being dereferenced below.
    ASSERT_TRUE(s1.moyenne && s2.moyenne && s2.moyenneAnnuelle);
    // The year is the plain mean of its two semesters: 12 and 9 give 10.5, which validates the
    // year although one semester is below 10.
    EXPECT_NEAR(*s2.moyenneAnnuelle, (*s1.moyenne + *s2.moyenne) / 2, 1e-9);
    EXPECT_EQ(s2.decisionAnnuelle, *s2.moyenneAnnuelle >= 10 ? "VALIDE" : "NON VALIDE");

    // The jury's overrides replace the figures they name.
    const QString ueId = s1.ues.at(0).ueId;
    // The record goes straight into the service's data, under the enrolment id and semester id
    // joined by an underscore. Unit averages are keyed by unit id, so this one overrides the first
    // unit alone.
    service().school().putRecord(QStringLiteral("lmd_jury"),
                                 {{"id", (ins + "_prog_linfo_s1").toStdString()},
                                  {"ues", {{ueId.toStdString(), 10}}},
                                  {"moyenne", 10.5},
                                  {"observation", "Admis par le jury"}},
                                 clock.nowUtc());
    const ReleveNotes corrige = run(suivi.releve(ins, "prog_linfo_s1"));
    EXPECT_TRUE(corrige.ues[0].moyenneJury);
    EXPECT_EQ(corrige.ues[0].moyenne, 10.0);
    // The computed average is kept beside the jury's, equal to the one read before the override.
    EXPECT_EQ(corrige.ues[0].moyenneCalculee, s1.ues[0].moyenne);
    EXPECT_TRUE(corrige.moyenneCorrigee);
    // 10.5 is the jury's own semester figure, taken as it is and not recomputed from the unit set
    // to 10.
    EXPECT_EQ(corrige.moyenne, 10.5);
    EXPECT_EQ(corrige.observationJury, "Admis par le jury");
}

TEST_F(DemoLmdReleve, AnUnknownEnrolmentOrASemesterOfAnotherLevelIsNotFound) {
    const QString ins = inscriptionEn("prog_linfo_l1");
    // The first case has an unknown enrolment. The other two use a real one with a semester
    // outside its level, the last from another programme.
    const std::pair<QString, const char*> cas[] = {
        {QStringLiteral("ins_inconnue"), "prog_linfo_s1"}, {ins, "prog_linfo_s3"}, {ins, "prog_msp_s1"}};
    for (const auto& [inscription, semestre] : cas) {
        // settle hands the failure back as a value, so the loop can examine its message and go on
        // to the next case.
        auto echec = run(async::settle(suivi.releve(inscription, semestre)));
        ASSERT_TRUE(echec.error) << semestre;
        const QString message = LmdSuiviService::messageApi(echec.error);
        EXPECT_TRUE(message == "Inscription introuvable." ||
                    message == "Semestre introuvable pour ce niveau.")
            << message.toStdString();
    }
}
