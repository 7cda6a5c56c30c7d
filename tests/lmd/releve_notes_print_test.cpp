// Printing an enrolment's transcripts from the stand-in web service to the memory print sink.

#include "features/lmd/presentation/pdf/releve_notes_print.h"

#include "framework/async/settle.h"
#include "framework/pdf/memory_print_sink.h"
#include "support/app_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Holding sink as a member sends what imprimer prints into memoire for the whole test, so a test
// can look at pages and job names without a dialog.
class ImpressionReleves : public AppScopeFixture {
protected:
    // An empty ues array is still enough for a printed page, which lets the two-semester case
    // expect exactly one page for each answer.
    static Json transcription(int numero) {
        return {{"programme", {{"libelle", "Licence Informatique"}}},
                {"etudiant", {{"nomComplet", "Awa Diallo"}}},
                {"anneeAcademique", "2024-2025"},
                {"semestre", {{"numero", numero}}},
                {"ues", Json::array()}};
    }

    static InscriptionSuivi inscription() {
        InscriptionSuivi i;
        i.id = QStringLiteral("ins_1");
        i.etudiantNom = QStringLiteral("Awa Diallo");
        i.anneeAcademique = QStringLiteral("2024-2025");
        return i;
    }

    // Derives each id from its number, so 2 gives P_s2. The tests later look for these same ids in
    // the recorded queries.
    static std::vector<SemestreMaquette> semestres(std::initializer_list<int> numeros) {
        std::vector<SemestreMaquette> out;
        for (const int n : numeros)
            out.push_back(SemestreMaquette{QStringLiteral("P_s%1").arg(n), n, {}});
        return out;
    }

    // settle returns a failure as a value instead of letting it escape from run, so a null pointer
    // means the printing succeeded.
    std::exception_ptr imprimer(std::vector<SemestreMaquette> choix) {
        return run(async::settle(imprimerReleves(*scope, inscription(), std::move(choix)))).error;
    }

    // The request log is not cleared between two prints of one test, so the ids of earlier calls
    // come first in the list.
    QStringList semestresDemandes() const {
        QStringList ids;
        for (const RecordedRequest& r : server.requests())
            if (r.path == QLatin1String("/lmd/inscriptions/ins_1/releve"))
                ids << r.queryItems.queryItemValue(QStringLiteral("semestreId"));
        return ids;
    }

    // Must stay declared before sink: members are initialised in declaration order, and sink is
    // built from this pointer.
    std::shared_ptr<pdf::MemoryPrintSink> memoire = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink sink{memoire};
};

} // namespace

TEST_F(ImpressionReleves, OneSemesterOrTheWholeYearInTheLevelsOrder) {
    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(transcription(1)));
    EXPECT_FALSE(imprimer(semestres({1})));
    ASSERT_EQ(memoire->printed.size(), 1u);
    EXPECT_EQ(memoire->printed[0].jobName, "Releve_Awa_Diallo_S1");
    EXPECT_EQ(memoire->printed[0].document.info.title, "Relevé de notes S1 Awa Diallo");

    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(transcription(1)));
    // Both answers share one path and are used up in the order queued, so semester 1 has to be
    // queued before semester 2.
    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(transcription(2)));
    EXPECT_FALSE(imprimer(semestres({1, 2})));
    ASSERT_EQ(memoire->printed.size(), 2u);
    // With several semesters the academic year takes the place of S1 in the job name.
    EXPECT_EQ(memoire->printed[1].jobName, "Releve_Awa_Diallo_2024-2025");
    const pdf::LaidOutDocument& annee = memoire->printed[1].document;
    ASSERT_EQ(annee.pageCount(), 2);
    EXPECT_TRUE(annee.pages[0].text().contains("1er SEMESTRE"));
    EXPECT_TRUE(annee.pages[1].text().contains("2ème SEMESTRE"));
    // The first P_s1 comes from the single print above, the other two ids from the yearly one.
    EXPECT_EQ(semestresDemandes(), (QStringList{"P_s1", "P_s1", "P_s2"}));
}

TEST_F(ImpressionReleves, TheFirstFailureStopsEverythingAndReachesTheCaller) {
    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(transcription(1)));
    server.once("GET", "/lmd/inscriptions/ins_1/releve",
                Reply::json(404, {{"message", "Semestre introuvable."}}));
    // Three semesters are asked for but only two answers are queued: the second one fails, so P_s3
    // must never be requested.
    const std::exception_ptr erreur = imprimer(semestres({1, 2, 3}));
    EXPECT_EQ(LmdSuiviService::messageApi(erreur), "Semestre introuvable.");
    EXPECT_EQ(semestresDemandes(), (QStringList{"P_s1", "P_s2"}));
    // Semester 1 was read correctly, yet nothing is printed: a year is printed whole or not at
    // all.
    EXPECT_TRUE(memoire->printed.empty());

    // An unreadable answer and a failing dialog reach the caller too.
    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json({{"programme", "Licence"}}));
    EXPECT_EQ(LmdSuiviService::messageApi(imprimer(semestres({1}))), "Erreur inattendue.");
    server.once("GET", "/lmd/inscriptions/ins_1/releve", Reply::json(transcription(1)));
    // The transcript is valid here, so the error can only come from the sink.
    memoire->failNext(QStringLiteral("Imprimante indisponible"));
    EXPECT_TRUE(imprimer(semestres({1})));
    EXPECT_TRUE(memoire->printed.empty());
}
