// The grade entry page over the demonstration service, signed in as the teacher: Tle C,
// mathematics, the second term, three grades typed and saved, then read back from the service.

#include "demo_app_fixture.h"

#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"

#include <QComboBox>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoSaisieNotes : public DemoRoutedFixture {};

} // namespace

TEST_F(DemoSaisieNotes, TheTeacherSavesThreeSecondTermGradesOfTleC) {
    ouvrir("enseignant@korvane.test", QStringLiteral("/bulletins/saisie-notes"));
    auto* page = this->page<SaisieNotesPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(chooseOnceListed(page->choixClasse(), QStringLiteral("Tle C")));
    ASSERT_TRUE(spinUntil([&] { return page->choixMatiere(); }, 15000));
    ASSERT_TRUE(chooseOnceListed(page->choixMatiere(), QStringLiteral("Mathématiques (coef. ")));
    ASSERT_TRUE(chooseOnceListed(page->choixPeriode(), QStringLiteral("2ᵉ Trimestre")));
    ASSERT_TRUE(spinUntil([&] { return !page->chargement() && page->lignes().size() >= 3; }, 15000));

    std::set<QString> saisis;
    const char* valeurs[] = {"12,5", "8", "17.25"};
    for (int i = 0; i < 3; ++i) {
        page->lignes()[std::size_t(i)].champ->setText(QString::fromLatin1(valeurs[i]));
        saisis.insert(page->lignes()[std::size_t(i)].eleve.id);
    }
    page->enregistrerTout();
    ASSERT_TRUE(spinUntil([&] { return snackBar() == QStringLiteral("3 note(s) enregistrée(s)."); }, 15000))
        << snackBar().toStdString();

    const QString affectation = page->choixMatiere()->currentData().toString();
    const QString periode = page->choixPeriode()->currentData().toString();
    http::RequestParams params;
    params.query = {{QStringLiteral("matiereClasseId"), affectation}, {QStringLiteral("periodeId"), periode}};
    const auto reponse = run(client().get(QStringLiteral("/notes"), std::move(params)));
    std::map<QString, double> parEleve;
    for (const auto& n : reponse.data)
        parEleve[QString::fromStdString(n["eleveId"].get<std::string>())] = n["valeur"].get<double>();
    ASSERT_EQ(parEleve.size(), 3u);
    std::set<QString> lus;
    for (const auto& [eleve, valeur] : parEleve)
        lus.insert(eleve);
    EXPECT_EQ(lus, saisis);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[0].eleve.id], 12.5);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[1].eleve.id], 8);
    EXPECT_DOUBLE_EQ(parEleve[page->lignes()[2].eleve.id], 17.25);
}
