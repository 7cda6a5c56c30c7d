// The schedule list and the schedule editor driven offscreen against the demonstration service:
// the demo classes' schedules listed by class name, and an amount changed in the editor reaching
// the service.

#include "demo_app_fixture.h"

#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoGrilles : public DemoRoutedFixture {
protected:
    Json grillesDuService(const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee},
                        {QStringLiteral("actif"), QStringLiteral("true")}};
        return run(client().get(QStringLiteral("/frais/grilles"), params)).data;
    }
};

} // namespace

TEST_F(DemoGrilles, TheDirectorSeesTheSchedulesByClassNameAndChangesAnAmount) {
    ouvrir("directeur@korvane.test", QStringLiteral("/frais/grilles"));
    auto* liste = page<GrillesListePage>();
    ASSERT_TRUE(liste);
    const QString annee = scope->read(anneeAcademiqueCouranteProvider);
    const Json service = grillesDuService(annee);
    ASSERT_FALSE(service.empty());

    // The first reload shows the store; the refresh it started brings the service's schedules
    // in for the next one.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (liste->cartes().size() == service.size())
                return true;
            if (liste->etatCorps() != "chargement")
                liste->boutonActualiser()->click();
            return false;
        },
        15000));
    // Every card names its class: the classes of the service are known.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* c : liste->cartes())
            if (c->titre().startsWith("Classe "))
                return false;
        return true;
    }, 15000));

    auto* carte = liste->cartes().front();
    const QString id = carte->grilleId();
    QTest::mouseClick(carte, Qt::LeftButton);
    auto* editeur = page<GrilleFormPage>();
    ASSERT_TRUE(editeur);
    ASSERT_TRUE(spinUntil([&] { return !editeur->occupe() && !editeur->lignes().empty(); }, 15000));
    const qint64 nouveau = editeur->lignes()[0]->montant() + 2500;
    editeur->editeurs()[0]->champMontant()->edit()->setText(QString::number(nouveau));
    QTest::mouseClick(editeur->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/frais/grilles"; }, 15000));
    EXPECT_EQ(snackBar(), "Grille tarifaire modifiée.");

    bool trouvee = false;
    for (const Json& g : grillesDuService(annee)) {
        if (g["id"] != id.toStdString())
            continue;
        trouvee = true;
        EXPECT_EQ(g["lignes"][0]["montant"].get<qint64>(), nouveau);
    }
    EXPECT_TRUE(trouvee);
}
