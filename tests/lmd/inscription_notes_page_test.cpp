// The grade page of an enrolment over the stand-in service: sessions, saving, printing, the jury.

#include "features/lmd/presentation/pages/inscription_notes_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"

#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "support/app_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Runs the grade page, its jury dialog and its route against stubbed addresses of a single
// enrolment, ins_1, and checks both what the widgets show and what is sent. Each test stubs the
// reading of the grades before it opens a page, because opening waits for that load to end. Tests
// then act through the page's own fields and buttons and wait for the outcome, usually the text of
// the snack bar. The identifiers tie the data together: the enrolment's level selects the
// semesters of the programme, whose elements e1 to e6 name the fields.
const char* const kNotes = "/lmd/inscriptions/ins_1/notes";
const char* const kReleve = "/lmd/inscriptions/ins_1/releve";
const char* const kJury = "/lmd/inscriptions/ins_1/moyenne-semestre";

// Which figure shows depends on the programme's model: "releve" gives "Algorithmique  (4 cr.)"
// from coefficient, "bulletin" gives "Algorithmique  (30H)" from heures, and 0 hours leaves the
// bare name.
EcMaquette ec(const char* id, const char* libelle, qint64 coefficient, qint64 heures) {
    return {.id = id, .libelle = libelle, .coefficient = coefficient, .heures = heures};
}

// P_l1 has two semesters and P_l2 has one, which decides the number of cards and whether the year
// button exists. modele decides whether the jury buttons exist.
ProgrammeDetail programme(const char* modele = "releve") {
    ProgrammeDetail p;
    p.id = "P";
    p.modeleReleve = modele;
    p.niveaux = {
        {.id = "P_l1",
         .niveau = "l1",
         .semestres = {{.id = "P_s1",
                        .numero = 1,
                        .ues = {{.code = "INF11",
                                 .libelle = "Programmation",
                                 .ecs = {ec("e1", "Algorithmique", 4, 30), ec("e2", "Langage C", 2, 0)}},
                                {.code = "INF12",
                                 .libelle = "Systèmes",
                                 .ecs = {ec("e3", "Architecture", 3, 0), ec("e4", "Réseaux", 3, 0)}}}},
                       {.id = "P_s2",
                        .numero = 2,
                        .ues = {{.code = "INF21", .ecs = {ec("e5", "Analyse", 6, 0)}}}}}},
        {.id = "P_l2",
         .niveau = "l2",
         .semestres = {{.id = "P_s3",
                        .numero = 3,
                        .ues = {{.code = "INF31", .ecs = {ec("e6", "Bases de données", 6, 0)}}}}}},
    };
    return p;
}

// niveauId has to match the id of a level in programme(); an unknown one is used to get a page
// without structure.
InscriptionSuivi inscription(const char* niveauId = "P_l1") {
    InscriptionSuivi i;
    i.id = "ins_1";
    i.etudiantNom = "Awa Diallo";
    i.niveauId = niveauId;
    i.matricule = "24-0015";
    i.anneeAcademique = "2024-2025";
    return i;
}

// corrigee tells whether the 11 is the jury's own figure, to be prefilled, or not. The three units
// cover a jury mark without a figure, an empty ueId that gets no field, and a computed average
// that must not be taken for a jury decision.
Json releveJury(bool corrigee) {
    return {
        {"semestre", {{"numero", 1}}},
        {"moyenneCalculee", 9.456},
        {"moyenneCorrigee", corrigee},
        {"moyenne", 11},
        {"ues",
         Json::array({{{"ueId", "u1"}, {"code", "SP1"}, {"libelle", "Épidémiologie"}, {"moyenneJury", true}},
                      {{"ueId", ""}, {"code", "SP0"}},
                      {{"ueId", "u2"}, {"code", "SP2"}, {"libelle", "Stage"}, {"moyenneCalculee", 12.5}}})}};
}

class InscriptionNotes : public AppScopeFixture {
protected:
    std::unique_ptr<InscriptionNotesPage> ouvrir(ProgrammeDetail p = programme(),
                                                 InscriptionSuivi i = inscription()) {
        auto page = std::make_unique<InscriptionNotesPage>(*scope, std::move(p), std::move(i));
        page->resize(1000, 900);
        page->show();
        // Loading also ends when the service refuses, so this wait serves the failure case too.
        EXPECT_TRUE(spinUntil([&] { return !page->enChargement(); }));
        return page;
    }
    // No bar gives an empty text, so a wait on a message simply goes on until the bar appears.
    static QString message(QWidget* page) {
        ui::SnackBar* bar = ui::currentSnackBar(page);
        return bar ? bar->text() : QString();
    }
    static bool enRouge(QWidget* page) {
        ui::SnackBar* bar = ui::currentSnackBar(page);
        return bar && bar->kind() == ui::SnackBarKind::Error;
    }
    static QStringList textes(InscriptionNotesPage& page, std::initializer_list<const char*> ids) {
        QStringList out;
        for (const char* id : ids)
            out << page.champ(id)->text();
        return out;
    }
    static void saisir(InscriptionNotesPage& page,
                       std::initializer_list<std::pair<const char*, const char*>> textes) {
        for (const auto& [id, texte] : textes)
            page.champ(id)->setText(QString::fromUtf8(texte));
    }
    // Labels are found by object name and kept in tree order, so the comparisons also check the
    // order of the elements.
    static QStringList libellesEc(QWidget* carte) {
        QStringList out;
        for (auto* l : carte->findChildren<QLabel*>("libelleEc"))
            out << l->text();
        return out;
    }
};

} // namespace

TEST_F(InscriptionNotes, FieldsShowTheSelectedSessionsGrades) {
    server.on("GET", kNotes,
              Reply::json(Json::array({{{"ecId", "e1"}, {"note", 12}},
                                       {{"ecId", "e2"}, {"note", 12.5}},
                                       {{"ecId", "e3"}, {"note", 7}, {"absent", true}},
                                       {{"ecId", "e4"}, {"session", "session_2"}, {"note", 15.25}},
                                       {{"ecId", "e1"}, {"session", "session_2"}, {"note", 14}}})));
    auto page = ouvrir();
    // The answer above covers the reading rules: an entry without a session belongs to the first,
    // absent wins over the 7 that comes with it, and e1 has a grade in each session.
    EXPECT_EQ(page->ligneNiveau()->text(), "L1 · 2024-2025 · 24-0015");
    EXPECT_EQ(page->cartes().size(), 2u);
    EXPECT_EQ(textes(*page, {"e1", "e2", "e3", "e4", "e5"}), (QStringList{"12", "12,5", "ABS", "", ""}));
    EXPECT_EQ(libellesEc(page->cartes()[0]), (QStringList{"Algorithmique  (4 cr.)", "Langage C  (2 cr.)",
                                                          "Architecture  (3 cr.)", "Réseaux  (3 cr.)"}));
    EXPECT_EQ(page->boutonJury(1), nullptr);
    ASSERT_NE(page->boutonAnnee(), nullptr);
    EXPECT_EQ(page->boutonAnnee()->toolTip(), "Relevés de l'année");

    // Typed text is dropped by a change of session, both ways.
    page->champ("e5")->setText("9");
    page->choisirSession(InscriptionNotesPage::kSession2);
    // e2 and e3 have no second-session grade and stay empty; the first session's values are not
    // carried over.
    EXPECT_EQ(textes(*page, {"e1", "e2", "e3", "e4", "e5"}), (QStringList{"14", "", "", "15,25", ""}));
    page->champ("e2")->setText("8");
    page->findChild<QPushButton*>("session_1")->click();
    EXPECT_EQ(page->session(), InscriptionNotesPage::kSession1);
    EXPECT_EQ(textes(*page, {"e1", "e2", "e5"}), (QStringList{"12", "12,5", ""}));

    // Only digits, separators and the letters of ABS get through the keyboard.
    page->champ("e5")->clear();
    // The filter works character by character: x, the minus sign and the space are dropped,
    // leaving "12,5a". Whether the result is a grade is judged only on saving.
    QTest::keyClicks(page->champ("e5"), "1x2-,5 a");
    EXPECT_EQ(page->champ("e5")->text(), "12,5a");
}

TEST_F(InscriptionNotes, SavingSendsEveryElementOfTheSemesterThenReloads) {
    server.on("GET", kNotes, Reply::json(Json::array()));
    server.on("GET", "/lmd/inscriptions", Reply::json(Json::array()));
    server.on("POST", kNotes, Reply::json(Json::object()));
    // The programme's tab watches its enrolments: the save reloads them.
    OngletEtudiants onglet(*scope, programme());
    onglet.show();
    // The tab's first load has to be counted before the save, otherwise the second request could
    // not be put down to it.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/inscriptions") == 1; }));
    auto page = ouvrir();
    // One case per field: spaces and a comma give 12.5, "abs" gives a null note marked absent, an
    // empty field a null note without the mark. The 99 belongs to semester 2, so it neither blocks
    // the save of semester 1 nor appears in it.
    saisir(*page, {{"e1", " 12,5 "}, {"e2", "abs"}, {"e3", ""}, {"e4", "20"}, {"e5", "99"}});
    page->boutonEnregistrer(1)->click();
    // Read straight after the click, with no wait: the other semester's button is disabled as soon
    // as the save starts.
    EXPECT_FALSE(page->boutonEnregistrer(2)->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return message(page.get()) == "Notes du semestre 1 enregistrées."; }));
    EXPECT_FALSE(enRouge(page.get()));
    EXPECT_EQ(
        server.requestsTo("POST", kNotes).back().json(),
        Json::parse(
            R"({"session":"session_1","notes":[{"ecId":"e1","note":12.5},)"
            R"({"ecId":"e2","note":null,"absent":true},{"ecId":"e3","note":null},{"ecId":"e4","note":20.0}]})"));
    // One read for the opening, one after the save.
    EXPECT_EQ(server.count("GET", kNotes), 2);
    EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/lmd/inscriptions") == 2; }));
    EXPECT_TRUE(page->boutonEnregistrer(2)->isEnabled());
    // The reload answered with an empty list, yet the typed text stays, spaces included; a change
    // of session, by contrast, discards it.
    EXPECT_EQ(page->champ("e1")->text(), " 12,5 ");

    // A refusal keeps the typed text and frees the buttons.
    server.on("POST", kNotes,
              Reply::json(422, {{"details", {{"notes", Json::array({"EC inconnu pour ce niveau."})}}}}));
    page->boutonEnregistrer(1)->click();
    // The words shown come from details.notes in the 422 body.
    ASSERT_TRUE(spinUntil([&] { return message(page.get()) == "EC inconnu pour ce niveau."; }));
    EXPECT_TRUE(enRouge(page.get()));
    EXPECT_TRUE(page->boutonEnregistrer(1)->isEnabled());
    EXPECT_EQ(page->champ("e2")->text(), "abs");
}

TEST_F(InscriptionNotes, AnInvalidGradeNamesItsElementAndSendsNothing) {
    server.on("GET", kNotes, Reply::json(Json::array()));
    auto page = ouvrir();
    // Above 20, two separators, no digit, below 0, and an unfinished ABS.
    for (const char* faux : {"20,5", "1.2.3", ",", "-1", "AB"}) {
        saisir(*page, {{"e1", "10"}, {"e2", faux}});
        page->boutonEnregistrer(1)->click();
        // No wait is needed: the fields are checked before anything is sent. e1 holds a valid 10,
        // so the message must name e2.
        EXPECT_EQ(message(page.get()), "« Langage C » : note invalide (0 à 20, ou ABS).") << faux;
        EXPECT_TRUE(enRouge(page.get()));
        EXPECT_EQ(page->champ("e2")->text(), faux);
    }
    // Lets pending events run, so that a request sent by mistake would have reached the server
    // before the count.
    drainEvents();
    EXPECT_EQ(server.count("POST", kNotes), 0);
}

TEST_F(InscriptionNotes, StructureShownFollowsTheLevelAndTheModel) {
    server.on("GET", kNotes, Reply::json(503, {{"message", "Service indisponible"}}));
    InscriptionSuivi perdue = inscription("inconnu");
    perdue.matricule.reset();
    auto page = ouvrir(programme(), perdue);
    // The unknown level leaves its part empty but keeps the separator, while a missing matricule
    // goes together with its own.
    EXPECT_EQ(page->ligneNiveau()->text(), " · 2024-2025");
    ASSERT_NE(page->texteVide(), nullptr);
    EXPECT_EQ(page->texteVide()->text(), "Saisissez d'abord la maquette de ce niveau (onglet Maquette).");
    EXPECT_TRUE(page->cartes().empty());
    // The refused load does not hide the hint about the structure; both are shown.
    EXPECT_EQ(message(page.get()), "Service indisponible");

    server.on("GET", kNotes, Reply::json(Json::array()));
    auto seul = ouvrir(programme(), inscription("P_l2"));
    EXPECT_EQ(seul->cartes().size(), 1u);
    // A single semester offers no printing of the whole year.
    EXPECT_EQ(seul->boutonAnnee(), nullptr);

    auto bulletin = ouvrir(programme("bulletin"));
    ASSERT_NE(bulletin->boutonJury(1), nullptr);
    EXPECT_EQ(bulletin->boutonJury(1)->objectName(), "moyenne_jury_s1");
    EXPECT_EQ(libellesEc(bulletin->cartes()[0]),
              (QStringList{"Algorithmique  (30H)", "Langage C", "Architecture", "Réseaux"}));
}

TEST_F(InscriptionNotes, PrintingHoldsTheMarkerUntilItEnds) {
    auto memoire = std::make_shared<pdf::MemoryPrintSink>();
    // While this object lives, print jobs land in memoire, where they can be counted and named,
    // instead of reaching a printer.
    pdf::ScopedPrintSink sink{memoire};
    server.on("GET", kNotes, Reply::json(Json::array()));
    // The gate holds the answer back, which keeps the page in its printing state long enough to be
    // examined; release() lets it go.
    auto porte = std::make_shared<AnswerGate>();
    server.on("GET", kReleve,
              Reply::json({{"etudiant", {{"nomComplet", "Awa Diallo"}}}, {"semestre", {{"numero", 1}}}})
                  .heldBy(porte));
    auto page = ouvrir();
    ui::BusyButton* releve = page->boutonReleve(1);
    // The cache key identifies the icon's content, so the same key at the end proves that the
    // original icon came back.
    const qint64 icone = releve->icon().cacheKey();
    releve->click();
    ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
    // The marker is the id of the semester being printed, and only that semester's button shows as
    // busy.
    EXPECT_EQ(page->marqueImpression(), "P_s1");
    EXPECT_TRUE(page->boutonReleve(1)->isBusy());
    EXPECT_FALSE(page->boutonReleve(2)->isBusy());
    // The ring takes the print icon's place, left of the label, which stays.
    EXPECT_EQ(releve->text(), "Relevé S1");
    EXPECT_TRUE(releve->spinner()->isVisible());
    EXPECT_LT(releve->spinner()->geometry().right(), releve->width() / 2);
    // Printing locks the printing controls of the whole page, the year included, but leaves saving
    // available.
    for (QWidget* controle :
         {static_cast<QWidget*>(page->boutonReleve(1)), static_cast<QWidget*>(page->boutonReleve(2)),
          static_cast<QWidget*>(page->boutonAnnee())})
        EXPECT_FALSE(controle->isEnabled());
    EXPECT_TRUE(page->boutonEnregistrer(1)->isEnabled());
    porte->release();
    ASSERT_TRUE(spinUntil([&] { return !page->marqueImpression(); }));
    ASSERT_EQ(memoire->printed.size(), 1u);
    // The job name joins the student's name, spaces turned into underscores, and the semester
    // number.
    EXPECT_EQ(memoire->printed[0].jobName, "Releve_Awa_Diallo_S1");
    EXPECT_EQ(releve->text(), "Relevé S1");
    EXPECT_EQ(releve->icon().cacheKey(), icone);
    EXPECT_FALSE(releve->spinner()->isVisible());
    EXPECT_TRUE(page->boutonReleve(2)->isEnabled());
    EXPECT_TRUE(page->boutonAnnee()->isEnabled());

    // The year: the marker reads "tout"; a failure shows the service's words and frees the controls.
    auto refus = std::make_shared<AnswerGate>();
    server.on("GET", kReleve,
              Reply::json(404, {{"message", "Semestre introuvable pour ce niveau."}}).heldBy(refus));
    page->boutonAnnee()->click();
    ASSERT_TRUE(spinUntil([&] { return refus->waiting() == 1; }));
    EXPECT_EQ(page->marqueImpression(), "tout");
    refus->release();
    ASSERT_TRUE(spinUntil([&] { return !page->marqueImpression(); }));
    EXPECT_EQ(message(page.get()), "Semestre introuvable pour ce niveau.");
    EXPECT_TRUE(enRouge(page.get()));
    // The failed print added no job; the one counted is the earlier success.
    EXPECT_EQ(memoire->printed.size(), 1u);
    EXPECT_TRUE(page->boutonReleve(1)->isEnabled());
}

TEST_F(InscriptionNotes, JuryDialogPrefillsAndSendsWhatItOffers) {
    server.on("GET", kNotes, Reply::json(Json::array()));
    server.on("PUT", kJury, Reply::json(Json::object()));
    auto page = ouvrir(programme("bulletin"));
    // Each opening reads the statement again, so each call queues its own answer, and the pointer
    // to the dialog has to be taken anew every time.
    const auto ouvrirJury = [&](bool corrigee) -> JuryDialog* {
        server.once("GET", kReleve, Reply::json(releveJury(corrigee)));
        page->boutonJury(1)->click();
        EXPECT_TRUE(spinUntil([&] { return page->dialogueJury() && page->dialogueJury()->isVisible(); }));
        return page->dialogueJury();
    };

    JuryDialog* d = ouvrirJury(false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Décisions du jury — semestre 1");
    EXPECT_EQ(server.requestsTo("GET", kReleve).back().query, "semestreId=P_s1");
    // The computed 9.456 is not offered as the jury's: the field stays empty until a correction
    // exists.
    EXPECT_EQ(d->champMoyenne()->text(), "");
    // Two fields for three units, since the one with an empty ueId cannot be sent back.
    ASSERT_EQ(d->champsUe().size(), 2u);
    EXPECT_EQ(d->champsUe()[0].second->objectName(), "moyenne_jury_ue_SP1");
    // A jury value without a figure shows "—", which is sent as nothing.
    EXPECT_EQ(d->champsUe()[0].second->text(), "—");
    EXPECT_EQ(d->champsUe()[1].second->text(), "");
    EXPECT_NE(d->findChild<QLineEdit*>("observation_jury_champ"), nullptr);
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return message(page.get()) == "Semestre 1 : moyenne calculée."; }));
    // Compared as raw text, so key order counts. Empty fields go out as explicit nulls, not left
    // out, and the page then reports the computed average.
    EXPECT_EQ(
        server.requestsTo("PUT", kJury).back().body,
        R"({"semestreId":"P_s1","moyenne":null,"observation":null,"ues":[{"ueId":"u1","moyenne":null},{"ueId":"u2","moyenne":null}]})");

    d = ouvrirJury(true);
    // Prefilled with a comma and two decimals: 11 becomes "11,00".
    EXPECT_EQ(d->champMoyenne()->text(), "11,00");
    // The spaces around the average and the observation are trimmed before sending, and "9,5"
    // leaves as the number 9.5.
    d->champMoyenne()->setText(" 10 ");
    d->champsUe()[0].second->setText("9,5");
    d->champsUe()[1].second->setText("12");
    d->champObservation()->setText(" ADMISE ");
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] {
        return message(page.get()) ==
               "Semestre 1 : moyenne du jury 10,00, 2 moyenne(s) d'UE du jury, observation « ADMISE ».";
    }));
    EXPECT_EQ(
        server.requestsTo("PUT", kJury).back().json(),
        Json::parse(
            R"({"semestreId":"P_s1","moyenne":10,"observation":"ADMISE","ues":[{"ueId":"u1","moyenne":9.5},{"ueId":"u2","moyenne":12}]})"));

    // Out of range or unreadable: the dialog stays open, red, and nothing leaves; closing it any
    // other way than by "Enregistrer" sends nothing either.
    d = ouvrirJury(false);
    // "nan" and "1e1" matter because QString's own conversion to double accepts both, and 1e1 is
    // 10, which lies within the range. A plain conversion followed by a range check would let it
    // through.
    for (const char* faux : {"25", "abc", "nan", "-1", "1e1"}) {
        d->champsUe()[1].second->setText(faux);
        d->boutonEnregistrer()->click();
        EXPECT_TRUE(d->isVisible()) << faux;
        EXPECT_EQ(d->erreur()->text(), "« SP2 — Stage » : moyenne invalide (0 à 20, ou vide).") << faux;
    }
    // The unit is emptied, which is valid, so that the semester average is the only field in
    // error.
    d->champsUe()[1].second->clear();
    d->champMoyenne()->setText("20,5");
    d->boutonEnregistrer()->click();
    EXPECT_EQ(d->erreur()->text(), "« Moyenne semestrielle du jury » : moyenne invalide (0 à 20, ou vide).");
    d->reject();
    d = ouvrirJury(false);
    d->close();
    drainEvents();
    // The two requests are the two saves above; the invalid entries, reject() and close() added
    // none.
    EXPECT_EQ(server.count("PUT", kJury), 2);
}

TEST_F(InscriptionNotes, TheRouteFindsTheEnrolmentOfItsProgramme) {
    server.on("GET", "/lmd/programmes/P",
              Reply::json({{"id", "P"}, {"niveaux", Json::array({{{"id", "P_l1"}, {"niveau", "l1"}}})}}));
    server.on(
        "GET", "/lmd/inscriptions",
        Reply::json(Json::array({{{"id", "ins_1"}, {"etudiantNom", "Awa Diallo"}, {"niveauId", "P_l1"}}})));
    server.on("GET", kNotes, Reply::json(Json::array()));
    InscriptionNotesRoute route(*scope, "P", "ins_1");
    route.show();
    ASSERT_TRUE(spinUntil([&] { return route.page() != nullptr; }));
    // The enrolment in the list has neither year nor matricule: the level keeps its separator with
    // nothing after it.
    EXPECT_EQ(route.page()->ligneNiveau()->text(), "L1 · ");
    // The list is asked for one programme, and the route then picks its enrolment by id from the
    // answer.
    EXPECT_EQ(server.requestsTo("GET", "/lmd/inscriptions").back().query, "programmeId=P");

    InscriptionNotesRoute perdue(*scope, "P", "ins_9");
    perdue.show();
    ASSERT_TRUE(spinUntil([&] {
        // The label may not exist yet while the route is loading, hence the null test before its
        // text is read.
        auto* info = perdue.findChild<QLabel*>("info");
        return info && info->text() == "Inscription introuvable.";
    }));
    // An id absent from the list leaves a message in place of the page, and page() stays null.
    EXPECT_EQ(perdue.page(), nullptr);
}
