// The alphabetical list loaded from the demonstration service by the real client and laid out.

#include "demo_fixture.h"

#include "features/eleves/data/datasources/liste_alphabetique_service.h"
#include "features/eleves/presentation/pdf/liste_alphabetique_pdf_generator.h"
#include "support/pdf_reader.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the feature's service over the fixture's client, so `signIn()` decides whose rights each
// request carries.
class DemoListeAlphabetique : public DemoFixture {
protected:
    // The fixture owns the client, so this shared pointer has a deleter that does nothing; a
    // normal one would free the client twice. As a member of the derived class, the service is
    // destroyed before the client.
    ListeAlphabetiqueService service{std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})};
};

TEST_F(DemoListeAlphabetique, TheDirectorLoadsTheYearGroupedByTheDemoClassesAndLaysItOut) {
    signIn("directeur@korvane.test");
    const ListeAlphabetique liste = run(service.charger(anneeCourante()));

    QStringList classes;
    // Comparing lists also checks the order, from the lowest class to the highest. The 14 names
    // are the "14 rubriques" expected in the document.
    for (const GroupeListe& g : liste.groupes)
        classes << g.classe;
    EXPECT_EQ(classes, QStringList({"CI A", "CP A", "CE1 A", "CE2 A", "CM1 A", "CM2 A", "6e A", "5e A", "4e A",
                                    "3e A", "2nde A", "1ère A", "Tle A", "Tle C"}));
    // 486 students of the school, 12 of them without a class.
    EXPECT_EQ(liste.effectifTotal(), 474);
    // Girls and boys must add up to the total: a student counted in neither or in both would break
    // the sum.
    EXPECT_EQ(liste.filles + liste.garcons, 474);
    EXPECT_EQ(liste.anneeAcademique, anneeCourante());
    const auto& premier = liste.groupes.front().eleves.front();
    EXPECT_FALSE(premier.nomComplet.isEmpty());
    EXPECT_TRUE(premier.dateInscription.has_value());

    const PdfReader pdf(ListeAlphabetiquePdfGenerator().generer(liste).toPdf());
    EXPECT_EQ(pdf.info(QStringLiteral("Author")), QStringLiteral("Complexe scolaire Les Palmiers"));
    // Pages count from zero, so this is the last one. `simplified()` turns line breaks and runs of
    // spaces into single spaces, so the layout cannot split the expected sentences.
    const QString derniere = pdf.text(pdf.pageCount() - 1).simplified();
    EXPECT_TRUE(derniere.contains(QStringLiteral("Effectif total : 474 élèves"))) << derniere.toStdString();
    EXPECT_TRUE(derniere.contains(QStringLiteral("14 rubriques")));

    // The year before holds only its two archived classes, without students.
    EXPECT_TRUE(run(service.charger(anneePrecedente())).groupes.empty());
}

TEST_F(DemoListeAlphabetique, AMalformedYearAndTheParentAccountAreRefused) {
    signIn("directeur@korvane.test");
    // Sent through the client directly, to read both the status and the body, whose `details` must
    // name the faulty parameter.
    const auto [statut, corps] =
        refusal(client().get(QStringLiteral("/eleves/liste-alphabetique"), {.query = {{"anneeAcademique", "2025"}}}));
    EXPECT_EQ(statut, 422);
    EXPECT_TRUE(corps["details"].contains("anneeAcademique")) << corps.dump();

    signIn("parent@korvane.test");
    // An answer without an exception is reported as a failure. An `HttpError` may carry no
    // response, so that is asserted before its status is read.
    try {
        run(service.charger(anneeCourante()));
        ADD_FAILURE() << "the parent got the list";
    } catch (const http::HttpError& e) {
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->statusCode, 403);
    }
}

} // namespace
