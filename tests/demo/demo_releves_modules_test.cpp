// The module transcripts of the demonstration service, read and written by the client's own
// service: the two seeded classes, a student's grades and the observation worked out, the
// refusals, and both classes laid out as documents.

#include "demo_fixture.h"

#include "features/bulletins/data/releve_modules_service.h"
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Requests go through one ReleveModulesService built on the fixture's client, so they are answered
// for the account that signIn chose last. Reads return plain values, while refusals come out as
// exceptions that message() turns into comparable text. The tests write and then read the class
// again, which checks what the service kept and not just its reply. Later steps build on the
// changes made by earlier ones, so their order matters.
class DemoRelevesModules : public DemoFixture {
protected:
    // The empty deleter makes this pointer a borrower: the fixture's api keeps ownership. As a
    // base class member, api is built before this service and destroyed after it.
    ReleveModulesService service{std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})};

    RelevesModules releves(const char* classeId) {
        return run(service.releves(QString::fromLatin1(classeId), anneeCourante()));
    }
    // Runs the task and gives the text of its refusal. A task that succeeds yields "(réussi)", so
    // an unexpected success shows up as a readable mismatch.
    template <typename T> QString message(QCoro::Task<T> task) {
        try {
            run(std::move(task));
        } catch (...) {
            return messageReleve(std::current_exception());
        }
        return QStringLiteral("(réussi)");
    }
    // Builds an entry that gives the same grade to every module of the transcript. The class is
    // fixed to 2nde A, so the transcript and student passed in must come from that class.
    ReleveModulesService::SaisieEleve saisie(const RelevesModules& r, const EleveReleve& e, double note) {
        ReleveModulesService::SaisieEleve s;
        s.anneeAcademique = anneeCourante();
        s.classeId = QStringLiteral("cls_lp_2a");
        s.eleveId = e.eleveId;
        for (const ModuleMaquette& m : r.modules)
            s.notes.emplace_back(m.matiereClasseId, note);
        s.stageValide = true;
        return s;
    }
};

} // namespace

TEST_F(DemoRelevesModules, TheCensorReadsBothClassesAndSavesAStudent) {
    signIn("censeur@korvane.test");
    const RelevesModules seconde = releves("cls_lp_2a");
    EXPECT_EQ(seconde.modele, "releve");
    EXPECT_EQ(seconde.classe, "2nde A");
    EXPECT_EQ(seconde.anneeAcademique, anneeCourante());
    EXPECT_EQ(seconde.classeSuivante, "1ère A");
    EXPECT_EQ(seconde.modules.size(), 8u);
    EXPECT_FALSE(seconde.ecole.isEmpty());
    ASSERT_FALSE(seconde.eleves.empty());
    int notes = 0, complets = 0;
    for (const EleveReleve& e : seconde.eleves) {
        // A bool adds 0 or 1, so these two lines count the students with at least one grade and
        // those with a complete set.
        notes += e.notesSaisies() > 0;
        complets += e.complet;
        if (e.complet) {
            ASSERT_TRUE(e.moyenne && e.observationGenerale);
            EXPECT_TRUE(e.observationGenerale->startsWith("ADMIS(E) - PASSE EN 1ère A") ||
                        *e.observationGenerale == "AJOURNE(E)");
        } else {
            // The average stays absent until the student is complete; a partial set of grades does
            // not produce a provisional one.
            EXPECT_FALSE(e.moyenne);
        }
    }
    // The seeded data grades half the class, rounded up: 7 students would give (7 + 1) / 2 = 4.
    EXPECT_EQ(notes, (int(seconde.eleves.size()) + 1) / 2);
    EXPECT_GT(complets, 0);

    const RelevesModules terminale = releves("cls_lp_tlc");
    EXPECT_TRUE(terminale.estBulletin());
    ASSERT_EQ(terminale.modules.size(), 10u);
    EXPECT_EQ(terminale.modules.back().libelle, "CONDUITE");
    EXPECT_TRUE(terminale.modules.back().sansBilan);

    // A student without grades gets them all, passes, and moves up.
    const auto sansNote = std::find_if(seconde.eleves.begin(), seconde.eleves.end(),
                                       [](const EleveReleve& e) { return e.notesSaisies() == 0; });
    ASSERT_NE(sansNote, seconde.eleves.end());
    const EleveReleve retour = run(service.saisirEleve(saisie(seconde, *sansNote, 12.5)));
    EXPECT_TRUE(retour.complet);
    // With 12.5 in every module the weighted average is 12.5 whatever the coefficients are, so the
    // test need not know them.
    EXPECT_EQ(retour.moyenne, 12.5);
    EXPECT_EQ(retour.observationGenerale, "ADMIS(E) - PASSE EN 1ère A");
    // A fresh read shows that the result was stored, and that the module itself is marked as
    // passed, beyond what the save returned.
    const RelevesModules relu = releves("cls_lp_2a");
    const auto meme = std::find_if(relu.eleves.begin(), relu.eleves.end(),
                                   [&](const EleveReleve& e) { return e.eleveId == sansNote->eleveId; });
    ASSERT_NE(meme, relu.eleves.end());
    EXPECT_EQ(meme->observationGenerale, "ADMIS(E) - PASSE EN 1ère A");
    EXPECT_EQ(meme->noteDe(relu.modules[0].matiereClasseId)->observation, "VALIDE");

    // One grade below 10 fails the year; one outside 0 to 20 is refused with its reason.
    auto echec = saisie(seconde, *sansNote, 12.5);
    // The other seven grades stay at 12.5, so with equal weights the average would still be 97 / 8
    // = 12.125: the single grade under 10 is what fails the year, not the average.
    echec.notes[2].second = 9.5;
    EXPECT_EQ(run(service.saisirEleve(echec)).observationGenerale, "AJOURNE(E)");
    // All eight grades are 21 here, and the refusal names one module.
    auto horsBornes = saisie(seconde, *sansNote, 21);
    EXPECT_EQ(message(service.saisirEleve(horsBornes)),
              "La note de « Communication professionnelle » doit être comprise entre 0 et 20.");

    // A module with grades keeps its label.
    std::vector<ModuleMaquette> maquette = run(service.maquette("cls_lp_2a", anneeCourante()));
    // The refusal below depends on this module having grades, so that is established first.
    ASSERT_TRUE(maquette[0].aDesNotes);
    maquette[0].libelle = QStringLiteral("Communication");
    EXPECT_EQ(message(service.definirMaquette("cls_lp_2a", anneeCourante(), maquette)),
              "Le module « Communication professionnelle » a déjà des notes : il ne peut être ni renommé ni retiré.");
    EXPECT_EQ(message(service.releves("cls_inconnue", anneeCourante())), "Classe introuvable.");

    // Both classes lay out, one page per student.
    for (const RelevesModules* r : {&relu, &terminale}) {
        const auto doc = ReleveModulesPdfGenerator::mettreEnPage(*r, r->eleves);
        // The PDFs are written to disk only when KORVANE_CAPTURE names a folder, as demo_2a.pdf
        // and demo_tlc.pdf; the checks below run either way.
        if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty())
            doc.saveAs(dossier + QStringLiteral("/demo_%1.pdf").arg(r->estBulletin() ? "tlc" : "2a"));
        EXPECT_EQ(doc.pageCount(), int(r->eleves.size()));
        // The layout prints names in capitals, hence the upper-cased search on the first student's
        // page.
        EXPECT_TRUE(doc.pages.at(0).text().contains(r->eleves.front().nomComplet.toUpper()));
    }
}

TEST_F(DemoRelevesModules, TemplatesAreWrittenByTheDirectionOnly) {
    signIn("censeur@korvane.test");
    // The template is read, changed in two fields and sent back whole, so its other fields return
    // as they were read.
    ModeleReleve modele = run(service.modele("cls_lp_2a"));
    EXPECT_EQ(modele.modele, "releve");
    modele.modele = "bulletin";
    modele.ecole = QStringLiteral("École des métiers");
    run(service.definirModele("cls_lp_2a", modele));
    const RelevesModules r = releves("cls_lp_2a");
    EXPECT_TRUE(r.estBulletin());
    EXPECT_EQ(r.ecole, "École des métiers");

    // definirMaquette receives the full list of modules, so the new one is appended to those just
    // read instead of being sent alone.
    std::vector<ModuleMaquette> maquette = run(service.maquette("cls_lp_2a", anneeCourante()));
    ModuleMaquette nouveau;
    nouveau.libelle = QStringLiteral("Stage en entreprise");
    nouveau.coefficient = 1.5;
    maquette.push_back(nouveau);
    run(service.definirMaquette("cls_lp_2a", anneeCourante(), maquette));
    const auto relue = run(service.maquette("cls_lp_2a", anneeCourante()));
    // Eight seeded modules plus the new one, which comes back last and without grades.
    ASSERT_EQ(relue.size(), 9u);
    EXPECT_EQ(relue.back().coefficient, 1.5);
    EXPECT_FALSE(relue.back().aDesNotes);

    signIn("comptable@korvane.test");
    // The accountant may read the class, and sees the ninth module the censor added; the write
    // that follows is what gets refused.
    EXPECT_EQ(releves("cls_lp_2a").modules.size(), 9u);
    EXPECT_EQ(message(service.definirModele("cls_lp_2a", modele)), "Vous n'avez pas le droit de modifier les relevés.");

    // A parent is turned away already at reading.
    signIn("parent@korvane.test");
    EXPECT_EQ(message(service.releves("cls_lp_2a", anneeCourante())),
              "Accès réservé au personnel de l'établissement.");
}
