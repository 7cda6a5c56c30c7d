#include "features/annees_academiques/data/annees_academiques_data.h"
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"
#include "support/app_scope.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWheelEvent>

using namespace korvane;
using namespace korvane::test;

namespace {

// The dates are the same for each year, so the order the tests expect can only come from the
// label.
Json annee(const char* id, const char* libelle) {
    return {{"id", id},
            {"etablissementId", "etab_1"},
            {"libelle", libelle},
            {"dateDebut", "2025-09-01"},
            {"dateFin", "2026-07-31"}};
}

// Opens selectors inside the application scope and records in `choisis` each year their callback
// reports.
class Selecteur : public AppScopeFixture {
protected:
    // The selector of `courante` once the service's year list has settled.
    std::unique_ptr<SelecteurAnnee> ouvrir(const QString& courante) {
        // The callback writes to the fixture's `choisis` through `this`, so a selector must not
        // outlive its test. The tests hold it in a local pointer, which is gone before the fixture
        // is.
        auto s =
            std::make_unique<SelecteurAnnee>(*scope, courante, [this](const QString& a) { choisis << a; });
        s->show();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns the selector.
        EXPECT_TRUE(spinUntil([&] { return !read(anneesAcademiquesListeProvider).isLoading(); }));
        // Lets the selector take in the settled list before its choices are read.
        drainEvents();
        return s;
    }
    QStringList choisis;
};

} // namespace

TEST_F(Selecteur, OffersTheCurrentYearAndTheServiceYearsOnceEachLatestFirst) {
    // `attendu` is the whole list in order. In the last case a1 and a2 differ by id but share the
    // label 2024-2025, which must then show once: three served years give two choices.
    struct Cas {
        const char* nom;
        const char* courante;
        Json service;
        QStringList attendu;
    };
    const std::vector<Cas> cas = {
        {"courante parmi celles du service",
         "2025-2026",
         Json::array({annee("a1", "2024-2025"), annee("a2", "2025-2026"), annee("a3", "2023-2024")}),
         {"2025-2026", "2024-2025", "2023-2024"}},
        {"courante absente du service, à sa place",
         "2024-2025",
         Json::array({annee("a1", "2025-2026"), annee("a3", "2023-2024")}),
         {"2025-2026", "2024-2025", "2023-2024"}},
        {"libellé en double",
         "2025-2026",
         Json::array({annee("a1", "2024-2025"), annee("a2", "2024-2025"), annee("a3", "2025-2026")}),
         {"2025-2026", "2024-2025"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        server.on("GET", "/annees-academiques", Reply::json(c.service));
        // The provider would otherwise keep the list of the previous case. The new answer has to
        // be registered before this call, since the reload may follow at once.
        scope->invalidate(anneesAcademiquesListeProvider);
        auto s = ouvrir(QString::fromUtf8(c.courante));
        EXPECT_EQ(s->choix(), c.attendu);
        EXPECT_EQ(s->liste()->currentText(), QString::fromUtf8(c.courante));
    }
}

TEST_F(Selecteur, AFailedYearListOffersTheCurrentYearAlone) {
    server.on("GET", "/annees-academiques", Reply::json(500, {{"message", "Panne"}}));
    auto s = ouvrir(QStringLiteral("2025-2026"));
    // A refused list settles as data that holds a failure, not as an error of the provider, so
    // both levels are checked.
    ASSERT_TRUE(read(anneesAcademiquesListeProvider).isData());
    EXPECT_TRUE(read(anneesAcademiquesListeProvider).value().isFailure());
    EXPECT_EQ(s->choix(), QStringList{"2025-2026"});
    EXPECT_EQ(s->liste()->currentText(), "2025-2026");
    auto* libelle = s->findChild<QLabel*>();
    ASSERT_TRUE(libelle);
    EXPECT_EQ(libelle->text(), "Année académique");
}

TEST_F(Selecteur, ChoosingCallsBackAndTheYearSetBackIsSelected) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({annee("a1", "2024-2025"), annee("a2", "2025-2026")})));
    auto s = ouvrir(QStringLiteral("2025-2026"));
    // Emits the signal a user's choice sends, without moving the combo box itself. Index 1 is
    // 2024-2025, as the latest year comes first.
    s->liste()->activated(1);
    EXPECT_EQ(choisis, QStringList{"2024-2025"});
    // The page holds the year: the selector shows what it is given back.
    EXPECT_EQ(s->annee(), "2025-2026");
    s->setAnnee(QStringLiteral("2024-2025"));
    EXPECT_EQ(s->liste()->currentText(), "2024-2025");
    // Selecting a year that is already offered neither adds it again nor moves it.
    EXPECT_EQ(s->choix(), (QStringList{"2025-2026", "2024-2025"}));
    // A year the service does not know takes its sorted place.
    s->setAnnee(QStringLiteral("2030-2031"));
    EXPECT_EQ(s->choix(), (QStringList{"2030-2031", "2025-2026", "2024-2025"}));
    EXPECT_EQ(s->liste()->currentText(), "2030-2031");
}

TEST_F(Selecteur, TheWheelScrollsPastAListWithoutFocus) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({annee("a1", "2024-2025"), annee("a2", "2025-2026")})));
    auto s = ouvrir(QStringLiteral("2025-2026"));
    // Focus is what separates a wheel turn meant for the list from one meant for the page, so the
    // test makes sure there is none.
    s->liste()->clearFocus();
    ASSERT_FALSE(s->liste()->hasFocus());
    const QPointF centre(s->liste()->rect().center());
    // An angle of -120 is one notch downwards, which on a focused combo box would move to the next
    // year.
    QWheelEvent roue(centre, s->liste()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(s->liste(), &roue);
    // An event left unaccepted goes on to the parent widgets, which is how the page around can
    // scroll.
    EXPECT_FALSE(roue.isAccepted());
    EXPECT_EQ(s->liste()->currentText(), "2025-2026");
    EXPECT_TRUE(choisis.isEmpty());
}
