// The consultation page offscreen over a store in a temporary folder: selections, the card with
// its rank, the table's colours and shading, and printing.

#include "consultation_fixture.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/snack_bar.h"
#include "support/classes_ordre_scolaire.h"
#include "support/session_reader.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Holds one page at a time over the seeded store. Tests act through the page's choisir methods,
// then spin the event loop until the expected state shows, because the card, the rank and the
// lists arrive asynchronously.
class Consultation : public ConsultationFixture {
protected:
    void SetUp() override { seed(); }
    ~Consultation() override {
        // The page goes first, and the events it leaves behind run while the scope it was built
        // on, which belongs to the base fixture, still exists.
        page.reset();
        drainEvents();
    }

    // Replaces the page held by the fixture. The new page is built before the assignment destroys
    // the old one, so a test that needs a moment without a page must reset `page` itself
    // beforehand.
    ConsultationBulletinPage* ouvrir(std::optional<QString> eleve = std::nullopt) {
        page = std::make_unique<ConsultationBulletinPage>(*scope, std::move(eleve));
        page->resize(1280, 720);
        page->show();
        drainEvents();
        return page.get();
    }
    // The view can be null, as it is after a change of class, and it passes through other states
    // before the card, so both are polled. False means the wait ran out.
    bool carte() {
        return spinUntil([&] { return page->vue() && page->vue()->etat() == "bulletin"; });
    }
    // A missing view or label gives a marker instead of a null access. A mismatch then reads
    // clearly in the failure message, and a test can expect a label to be absent, as for a student
    // without a rank.
    QString texte(const char* nom) const {
        auto* l = page->vue() ? page->vue()->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
        return l ? l->text() : QStringLiteral("<absent>");
    }
    QColor couleur(const QLabel* l) const { return l->palette().color(QPalette::WindowText); }

    // Member order matters here: `useSink` is initialised from `sink`, so `sink` has to be
    // declared before it.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink useSink{sink};
    std::unique_ptr<ConsultationBulletinPage> page;
};

} // namespace

TEST_F(Consultation, PreselectedStudentShowsTheCardOnceAPeriodIsChosenThenAClassBringsTheInvitation) {
    ouvrir(QStringLiteral("e02"));
    EXPECT_TRUE(page->findChild<_EtatVide*>());
    // A student given at construction leaves the student picker hidden and the class picker
    // without a selection, even once the card names the class. Choosing a class further down
    // brings the student picker back.
    EXPECT_FALSE(page->selecteurEleve()->isVisible());
    page->choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(carte());
    EXPECT_EQ(page->selecteurClasse()->liste()->currentIndex(), -1);
    EXPECT_EQ(texte("nomEleve"), QStringLiteral("Awa ABDOU"));
    EXPECT_EQ(texte("matriculeClasse"), QStringLiteral("Matricule : 24-001 · Tle C · 2025-2026"));
    EXPECT_EQ(texte("periodeAnnee"), QStringLiteral("1ᵉʳ Trimestre · 2025-2026"));

    // Changing class drops the student and the card with it, but keeps the period: choosing e33
    // afterwards is enough to get a card for p1.
    page->choisirClasse(QStringLiteral("c2"));
    drainEvents();
    EXPECT_EQ(page->vue(), nullptr);
    EXPECT_TRUE(page->findChild<_EtatVide*>()->isVisible());
    EXPECT_TRUE(page->selecteurEleve()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return page->selecteurEleve()->liste()->count() == 4; }));
    page->choisirEleve(QStringLiteral("e33"));
    ASSERT_TRUE(carte());
    // In c2, e31 and e32 tie at 15 and e33 follows with 10, hence third. The second number is 3,
    // not 4, because e34 has only an absent grade and is not ranked.
    EXPECT_TRUE(spinUntil([&] { return texte("rang") == QStringLiteral("3/3"); }));
}

TEST_F(Consultation, StudentsComeByFamilyNameInCodeOrderAndAreSearchedOncePerClass) {
    ouvrir();
    page->choisirClasse(QStringLiteral("c1"));
    auto* liste = page->selecteurEleve()->liste();
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 28; }));
    // The order compares the stored names by character code, not the capitals shown: "Abdou", then
    // the 25 "Nom.." names at 1 to 25, then "abba", since lower case follows upper case, and last
    // "Ébo", whose first letter has a higher code still.
    EXPECT_EQ(liste->itemText(0), QStringLiteral("Awa ABDOU (24-001)"));
    EXPECT_EQ(liste->itemText(1), QStringLiteral("Awa NOM01 (24-101)"));
    EXPECT_EQ(liste->itemText(26), QStringLiteral("Awa ABBA (24-106)"));
    EXPECT_EQ(liste->itemText(27), QStringLiteral("Awa ÉBO (24-105)"));
    page->choisirEleve(QStringLiteral("e02"));
    page->choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(carte());
    EXPECT_EQ(liste->currentData().toString(), QStringLiteral("e02"));
    // Choosing a student or a period does not search again; only a change of class does. The
    // second count is checked without waiting, so the search has to be started within the call to
    // choisirClasse.
    EXPECT_EQ(page->selecteurEleve()->recherches(), 1);
    page->choisirClasse(QStringLiteral("c2"));
    EXPECT_EQ(page->selecteurEleve()->recherches(), 2);
    EXPECT_EQ(page->selecteurPeriode()->liste()->currentData().toString(), QStringLiteral("p1"));
}

TEST_F(Consultation, CardShowsRankAgainstHeadCountTenShadedLinesAndGradeColours) {
    ouvrir();
    page->choisirClasse(QStringLiteral("c1"));
    page->choisirEleve(QStringLiteral("e02"));
    page->choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(carte());
    // e01 averages 20, e02 comes next and e03 to e27 have 5. That makes 27 ranked students, while
    // the head count below it is 28 because it includes e28, who has no grade.
    ASSERT_TRUE(spinUntil([&] { return texte("rang") == QStringLiteral("2/27"); }));
    EXPECT_EQ(texte("effectif"), QStringLiteral("sur 28 élèves"));
    // Only graded subjects count: (14 + 10 + 8 + 7.99) / 4 = 9.9975, shown as 10,00. Counting the
    // six ungraded subjects as zero would give about 4.
    EXPECT_EQ(texte("moyenne"), QStringLiteral("10,00 / 20"));
    EXPECT_EQ(texte("mention"), QStringLiteral("Passable"));
    // The mask removes the alpha byte that rgb() sets, so that the value compares with a plain RGB
    // constant.
    EXPECT_EQ(page->vue()->findChild<_BlocSynthese*>()->couleur().rgb() & 0xFFFFFF, 0xD97706u);

    const auto rangees = page->vue()->findChild<_TableauMatieres*>()->rangees();
    ASSERT_EQ(rangees.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rangees[i]->property("ombree").toBool(), (i + 1) % 2 == 0) << i + 1;
    // A shaded row is painted grey, an unshaded one not.
    const QImage deux = rangees[1]->grab().toImage();
    const QImage un = rangees[0]->grab().toImage();
    EXPECT_NE(deux.pixelColor(deux.width() - 2, 2), un.pixelColor(un.width() - 2, 2));

    // Rows come by subject label, whereas the fixture stores Allemand ninth. With a coefficient of
    // 1 the points equal the grade. The grades sit on the edges of the colours: 8,00 is still
    // amber while 7,99 is red, and a subject without a grade has dashes in grey.
    const std::tuple<QString, QString, QString, QRgb> lignes[] = {
        {"Allemand", "—", "—", 0x4B5563},
        {"Anglais", "14,00", "14,00", 0x15803D},
        {"EPS", "10,00", "10,00", 0x0369A1},
        {"Français", "8,00", "8,00", 0xD97706},
        {"Histoire-Géographie", "7,99", "7,99", 0xDC2626},
    };
    for (int i = 0; i < 5; ++i) {
        const auto& [matiere, note, points, teinte] = lignes[i];
        SCOPED_TRACE(matiere.toStdString());
        EXPECT_EQ(rangees[i]->property("matiere").toString(), matiere);
        auto* n = rangees[i]->findChild<QLabel*>("note");
        EXPECT_EQ(n->text(), note);
        EXPECT_EQ(rangees[i]->findChild<QLabel*>("points")->text(), points);
        EXPECT_EQ(couleur(n).rgb() & 0xFFFFFF, teinte);
    }
}

TEST_F(Consultation, TiedStudentsShareTheRankAndAbsentOnlyHasNoRank) {
    ouvrir();
    page->choisirClasse(QStringLiteral("c2"));
    page->choisirPeriode(QStringLiteral("p1"));
    // Both students at 15 get rank 1, and the total stays at the three ranked students while the
    // head count is four.
    for (const char* eleve : {"e31", "e32"}) {
        SCOPED_TRACE(eleve);
        page->choisirEleve(QString::fromLatin1(eleve));
        ASSERT_TRUE(carte());
        ASSERT_TRUE(spinUntil([&] { return texte("rang") == QStringLiteral("1/3"); }));
        EXPECT_EQ(texte("effectif"), QStringLiteral("sur 4 élèves"));
    }
    // An absence still yields a card: the mean shows as zero with its mention, but the rank and
    // its caption are not there at all.
    page->choisirEleve(QStringLiteral("e34"));
    ASSERT_TRUE(carte());
    // Wait for the ranking to have answered before checking the rank stays away.
    ASSERT_TRUE(spinUntil([&] {
        return scope->read(classementClasseProvider(ClassementKey{"c2", "p1"})).isData();
    }));
    // The provider having its data does not prove that the page has reacted to it. Running the
    // queued events gives a wrong rank the chance to appear before the checks.
    drainEvents();
    EXPECT_EQ(texte("moyenne"), QStringLiteral("0,00 / 20"));
    EXPECT_EQ(texte("mention"), QStringLiteral("Insuffisant"));
    EXPECT_EQ(couleur(page->vue()->findChild<QLabel*>("mention")).rgb() & 0xFFFFFF, 0xDC2626u);
    EXPECT_EQ(texte("rang"), QStringLiteral("<absent>"));
    EXPECT_EQ(texte("legendeRang"), QStringLiteral("<absent>"));
}

TEST_F(Consultation, OnlineTheStudentsClassGradesComeFromTheServiceBeforeTheCard) {
    // The service knows a subject, an assignment of 1ère D and a grade of e33 the store never saw.
    const Json matiere{{"id", "m11"}, {"code", "LAT"}, {"libelle", "Latin"}, {"etablissementId", "etab_1"}};
    const Json affectation{{"id", "c2-m11"}, {"matiereId", "m11"}, {"classeId", "c2"},
                           {"coefficient", 2},  {"anneeAcademique", "2025-2026"}};
    // With the stored 10 of coefficient 1, this 20 of coefficient 2 gives (10 × 1 + 20 × 2) / 3 =
    // 16.67 and a second row on the card.
    const Json note{{"id", "srv-1"},       {"eleveId", "e33"},
                    {"matiereClasseId", "c2-m11"}, {"periodeId", "p1"},
                    {"valeur", 20},        {"dateAttribution", "2025-11-04T08:00:00Z"},
                    {"encodeePar", "u9"}};
    // The failing case has to run first: the successful one leaves its rows in the store, and a
    // later failure would then show two rows instead of one.
    struct Cas {
        const char* nom;
        int statut;
        QString moyenne;
        int lignes;
    };
    // A service in error leaves the card to what the store holds; the service's answer is then
    // stored and counted.
    for (const Cas& c : {Cas{"panne", 500, QStringLiteral("10,00 / 20"), 1},
                         Cas{"service", 200, QStringLiteral("16,67 / 20"), 2}}) {
        SCOPED_TRACE(c.nom);
        server.clearRules();
        server.clearRequests();
        // The lists are answered as arrays, so the single object is wrapped in one; the other
        // status gives an error body instead.
        auto reponse = [&](const Json& corps) {
            return c.statut == 200 ? Reply::json(Json::array({corps})) : Reply::json(500, {{"message", "panne"}});
        };
        server.on("GET", "/matieres", reponse(matiere));
        server.on("GET", "/matieres-classes", reponse(affectation));
        server.on("GET", "/notes", reponse(note));
        connectivity->setOnline(true);
        // Nothing watches the card while its family is forgotten, so nothing computes it early.
        page.reset();
        // Both families are invalidated so that the second round does not reuse what the first one
        // computed, and asks the service again.
        scope->invalidate(bulletinProvider);
        scope->invalidate(classGradesRefreshProvider);
        ouvrir();
        page->choisirClasse(QStringLiteral("c2"));
        page->choisirEleve(QStringLiteral("e33"));
        page->choisirPeriode(QStringLiteral("p1"));
        ASSERT_TRUE(carte()) << page->vue()->texteErreur().toStdString();
        EXPECT_EQ(texte("moyenne"), c.moyenne);
        EXPECT_EQ(page->vue()->findChild<_TableauMatieres*>()->rangees().size(), c.lignes);
        // Requests were cleared at the start of the round, so this proves a single fetch of the
        // assignments per round, limited to the chosen class and its year.
        ASSERT_EQ(server.requestsTo("GET", "/matieres-classes").size(), 1u);
        EXPECT_EQ(server.requestsTo("GET", "/matieres-classes").at(0).query,
                  QStringLiteral("classeId=c2&anneeAcademique=2025-2026"));
    }
}

// Leaving the page while its student list waits on the service: the page's search ends with the
// page, its request aborted, before the scope ends.
TEST_F(Consultation, TheStudentSearchEndsWithThePageWhileItWaitsOnTheService) {
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/eleves", Reply::json(Json::array()).heldBy(gate));
    connectivity->setOnline(true);
    ouvrir();
    // Tasks started by opening the page are left to settle first, so that the count taken next is
    // a steady baseline for the comparison after the page is gone.
    settleTasks();
    const std::size_t avant = async::detachedTasks().running();
    page->choisirClasse(QStringLiteral("c2"));
    // The request must have reached the server and be held there; destroying the page any earlier
    // would not exercise a search in flight.
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));

    page.reset();
    EXPECT_TRUE(spinUntil([&] { return async::detachedTasks().running() == avant; }, 3000))
        << async::detachedTasks().running() - avant << " task(s) still running";
    EXPECT_EQ(server.requestsTo("GET", "/eleves").size(), 1u);
    // Released only after the checks, so the search cannot have ended merely because its answer
    // arrived.
    gate->release();
}

TEST_F(Consultation, PrintingHandsTheJobToTheSinkAndShowsItsError) {
    ouvrir(QStringLiteral("e02"));
    page->choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(carte());
    auto* imprimer = page->vue()->findChild<QPushButton*>("boutonImprimer");
    ASSERT_TRUE(imprimer);
    EXPECT_EQ(imprimer->text(), QStringLiteral("Imprimer le bulletin"));
    QTest::mouseClick(imprimer, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1; }));
    // The job is named from the student's number, the period's short code and the year, while the
    // document title carries the student's name instead of the number.
    EXPECT_EQ(sink->printed[0].jobName, QStringLiteral("Bulletin_24-001_T1 2025-2026"));
    EXPECT_EQ(sink->printed[0].document.info.title, QStringLiteral("Bulletin Awa ABDOU T1 2025-2026"));

    // Armed after the first job has arrived, so that the failure falls on the second click.
    sink->failNext(QStringLiteral("imprimante absente"));
    QTest::mouseClick(imprimer, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        auto* s = ui::currentSnackBar(page.get());
        return s && s->isVisible();
    }));
    EXPECT_EQ(ui::currentSnackBar(page.get())->text(), QStringLiteral("Erreur PDF : imprimante absente"));
    EXPECT_EQ(ui::currentSnackBar(page.get())->kind(), ui::SnackBarKind::Error);
}

TEST_F(Consultation, AStudentWithoutClassShowsTheFailureInRed) {
    // No stored student has this id. The page opens all the same, and the failure shows once a
    // period is chosen; the check leaves the wording free.
    ouvrir(QStringLiteral("inconnu"));
    page->choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(spinUntil([&] { return page->vue() && page->vue()->etat() == "erreur"; }));
    EXPECT_FALSE(page->vue()->texteErreur().isEmpty());
}

namespace {

// The session as the entry point installs it: the store's rows are shown only as the service
// grants them to the signed-in account.
class ConsultationSession : public ConsultationFixture {
protected:
    // The session reader goes in as an extra override when the scope is built, so the pages of
    // these tests read through it from the start.
    ConsultationSession()
        : ConsultationFixture(sessionReader()) {}
    ~ConsultationSession() override {
        page.reset();
        drainEvents();
    }
    std::unique_ptr<ConsultationBulletinPage> page;
};

} // namespace

// An account never opened online, offline: the stored classes and periods are not offered as if
// the school had none; the reason replaces the pickers and the invitation.
TEST_F(ConsultationSession, AnAccountNeverOpenedOnlineSeesWhyInPlaceOfThePickers) {
    // Signs in and fills the store while offline, so rows exist that this account has never opened
    // through the service.
    seed();
    page = std::make_unique<ConsultationBulletinPage>(*scope, std::nullopt);
    page->resize(1280, 720);
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->refus()->isVisible(); }));
    EXPECT_EQ(page->refus()->texte(),
              QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte."));
    EXPECT_FALSE(page->selecteursVisibles());
    // The page may either never create the invitation or create it and hide it; both satisfy the
    // test.
    const auto* invitation = page->findChild<_EtatVide*>();
    EXPECT_TRUE(!invitation || !invitation->isVisible());
}

// The store lists classes by their level's stored name; the picker offers them in school order,
// the two Terminale classes last.
TEST_F(Consultation, TheClassPickerOffersTheClassesInSchoolOrder) {
    // Stored before the page opens, so that its first read of the classes already finds them. The
    // seven entries awaited include the two classes from seed().
    stockerClassesHorsOrdre(database(), kAnnee);
    ouvrir();
    QComboBox* liste = page->selecteurClasse()->liste();
    ASSERT_TRUE(spinUntil([&] { return liste->count() == 7; }));
    EXPECT_EQ(classesOffertes(liste), kClassesEnOrdreScolaire);
    // 1ère D counts as a Terminale class here because the fixture stores both of its classes with
    // that level: the place comes from the stored level, not from the name.
    EXPECT_TRUE(liste->itemText(5).startsWith(QStringLiteral("1ère D"))) << liste->itemText(5).toStdString();
    EXPECT_TRUE(liste->itemText(6).startsWith(QStringLiteral("Tle C"))) << liste->itemText(6).toStdString();
}
