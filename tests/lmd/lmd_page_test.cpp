// The programme list page and its creation dialog over the stand-in service.

#include "core/widgets/page_parts.h"
#include "features/lmd/presentation/pages/lmd_page.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_scope.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Entries of extra are written last and replace the defaults: {"dureeAnnees", 2} turns the usual 3
// into 2. The id is derived from the code, so "L-INFO" gives "id-L-INFO", which the navigation
// test expects in the route.
Json prog(const char* code, const char* cycle, Json extra = Json::object()) {
    Json p{{"id", std::string("id-") + code}, {"code", code}, {"libelle", std::string("Programme ") + code},
           {"cycle", cycle}, {"dureeAnnees", 3}};
    for (auto& [k, v] : extra.items())
        p[k] = v;
    return p;
}

// Returns "<absent>" when no label has that object name, which lets the tests assert that a part
// of a card was not created at all.
QString texteCarte(QWidget* dans, const char* nom) {
    auto* l = dans->findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->text() : QStringLiteral("<absent>");
}

QString couleurCarte(QWidget* dans, const char* nom) {
    auto* l = dans->findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->palette().color(QPalette::WindowText).name() : QStringLiteral("<absent>");
}

class PageLmd : public AppScopeFixture {
protected:
    // The list's answer has to be registered before this call, which returns once the page has
    // left its loading state. A load that never ends is recorded as a failure, yet the page is
    // still returned.
    std::unique_ptr<LmdPage> ouvrir() {
        auto p = std::make_unique<LmdPage>(*scope);
        p->resize(1000, 700);
        p->show();
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // Counts from the start of the test, so callers compare it with an earlier reading or with the
    // total they expect.
    int listes() const { return server.count("GET", "/lmd/programmes"); }
};

// A dialog over a page whose user belongs to an establishment.
class CreationProgramme : public PageLmd {
protected:
    // Runs before SetUp(), as GoogleTest constructs the fixture first, so the empty list is
    // already being served when the user signs in.
    CreationProgramme() {
        server.on("GET", "/lmd/programmes", Reply::json(Json::array()));
    }
    // The third argument is the establishment, which comes back as etablissementId in the creation
    // request.
    void SetUp() override { signInAs(userJson("u1", "directeur@ecole.ne", "etab_1")); }

    static void remplir(ProgrammeFormDialog* d, const QString& code, const QString& libelle = "Licence Gestion") {
        d->code()->edit()->setText(code);
        d->libelle()->edit()->setText(libelle);
    }
    // Gives a null value when nothing was posted, since calling back() on an empty vector would be
    // undefined; the comparisons in the test then fail in the ordinary way.
    Json envoye() const {
        const auto r = server.requestsTo("POST", "/lmd/programmes");
        return r.empty() ? Json() : r.back().json();
    }
};

} // namespace

TEST_F(PageLmd, MessagesByAnswer) {
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* texte;
        const char* icone;
        const char* couleur;
    };
    // An object without items counts as an empty list and not as an error. A refusal shows the
    // server's own message, while a 500 that carries none gets a fixed text.
    const std::vector<Cas> cas{
        {"liste vide", Reply::json(Json::array()), "Aucun programme LMD.", "school", "#9ca3af"},
        {"objet sans items", Reply::json({{"total", 0}}), "Aucun programme LMD.", "school", "#9ca3af"},
        {"échec", Reply::json(500, Json::object()), "Erreur serveur. Veuillez réessayer.", "warning", "#d97706"},
        {"refus", Reply::json(403, {{"message", "Réservé à la direction."}}), "Réservé à la direction.", "warning",
         "#d97706"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        server.on("GET", "/lmd/programmes", c.reponse);
        // The scope and its cached list outlive each page. Without this line the second case would
        // start from the answer of the first.
        scope->invalidate(programmesListeProvider);
        auto p = ouvrir();
        EXPECT_EQ(p->etatCorps(), "message");
        EXPECT_EQ(p->message()->texte(), c.texte);
        EXPECT_EQ(p->message()->icone(), c.icone);
    }
}

TEST_F(PageLmd, CardsShowCycleStructureAndEnrolments) {
    // Served in the "items" envelope, with one programme for each cycle the card has a caption
    // for, and "bts" for one it does not.
    server.on("GET", "/lmd/programmes",
              Reply::json({{"items",
                            {prog("L-INFO", "licence",
                                  {{"domaine", "Sciences"}, {"nbNiveaux", 3}, {"nbUes", 12}, {"totalEcts", 180},
                                   {"nbInscrits", 42}}),
                             prog("M-SP", "master", {{"dureeAnnees", 2}, {"nbNiveaux", 2}, {"nbUes", 0}}),
                             prog("D-SCI", "doctorat", {{"nbInscrits", 0}}), prog("BTS-1", "bts")}}}));
    auto p = ouvrir();
    ASSERT_EQ(p->etatCorps(), "liste");
    const auto cartes = p->cartes();
    ASSERT_EQ(cartes.size(), 4u);
    EXPECT_EQ(texteCarte(cartes[0], "libelle"), "Programme L-INFO");
    EXPECT_EQ(texteCarte(cartes[0], "code"), "L-INFO");
    EXPECT_EQ(texteCarte(cartes[0], "domaine"), "Sciences");
    EXPECT_EQ(texteCarte(cartes[0], "cycle"), "Licence");
    EXPECT_EQ(couleurCarte(cartes[0], "cycle"), "#0369a1");
    EXPECT_EQ(texteCarte(cartes[0], "duree"), "3 ans");
    EXPECT_EQ(texteCarte(cartes[0], "structure"), "3 niv. · 12 UE · 180 ECTS");
    EXPECT_EQ(texteCarte(cartes[0], "inscrits"), "42 inscrit(s)");

    EXPECT_EQ(texteCarte(cartes[1], "cycle"), "Master");
    EXPECT_EQ(couleurCarte(cartes[1], "cycle"), "#006b3c");
    EXPECT_EQ(texteCarte(cartes[1], "duree"), "2 ans");
    // With no teaching unit entered the summary gives way to a prompt, even though this programme
    // does have two levels.
    EXPECT_EQ(texteCarte(cartes[1], "structure"), "Maquette à saisir");
    EXPECT_EQ(couleurCarte(cartes[1], "structure"), "#d97706");
    EXPECT_EQ(texteCarte(cartes[1], "domaine"), "<absent>");

    EXPECT_EQ(texteCarte(cartes[2], "cycle"), "Doctorat");
    EXPECT_EQ(couleurCarte(cartes[2], "cycle"), "#e5b82e");
    // Zero enrolments leave the label out, rather than showing "0 inscrit(s)".
    EXPECT_EQ(texteCarte(cartes[2], "inscrits"), "<absent>");

    // An unknown cycle is shown as received, with the neutral grey.
    EXPECT_EQ(texteCarte(cartes[3], "cycle"), "bts");
    EXPECT_EQ(couleurCarte(cartes[3], "cycle"), "#9ca3af");
}

TEST_F(PageLmd, RefreshKeepsTheListAndACardOpensItsProgramme) {
    auto gate = std::make_shared<AnswerGate>();
    // The first load is answered at once; the reloads fall to the next rule and wait at the gate,
    // so the page can be looked at while a reload is pending.
    server.once("GET", "/lmd/programmes", Reply::json(Json::array({prog("L-INFO", "licence")})));
    server.on("GET", "/lmd/programmes", Reply::json(Json::array({prog("L-INFO", "licence")})).heldBy(gate));
    // The programme route is a child of "/lmd", so opening a card puts it on top of the list and
    // pop() comes back to it.
    routing::Router router(routing::RouterConfig{
        .routes = {{"/lmd",
                    [this](const routing::RouteMatch&) -> QWidget* { return new LmdPage(*scope); },
                    {{"programmes/:id", [](const routing::RouteMatch&) -> QWidget* { return new QWidget; }}}},
                   {"/dashboard", [](const routing::RouteMatch&) -> QWidget* { return new QWidget; }}},
        .initialLocation = "/lmd"});
    routing::RouterView vue(&router);
    vue.resize(1000, 700);
    vue.show();
    auto* p = qobject_cast<LmdPage*>(vue.currentPage());
    ASSERT_TRUE(spinUntil([&] { return p->cartes().size() == 1u; }));

    p->boutonActualiser()->click();
    ASSERT_TRUE(spinUntil([&] { return listes() == 2; }));
    // The second answer is still held here, so the list on screen is the earlier one, kept during
    // the reload.
    EXPECT_EQ(p->etatCorps(), "liste");
    p->activateWindow();
    // Pressed while the previous reload is waiting. The gate is opened before the third request is
    // awaited, so the test does not require the two reloads to overlap.
    QTest::keyClick(p, Qt::Key_F5);
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return listes() == 3; }));

    QTest::mouseClick(p->cartes()[0], Qt::LeftButton);
    EXPECT_EQ(router.location(), "/lmd/programmes/id-L-INFO?code=L-INFO");
    // The page is looked up again after the pop, in case the view does not hand back the same
    // widget.
    router.pop();
    // Opened directly, the back button goes to the dashboard.
    p = qobject_cast<LmdPage*>(vue.currentPage());
    p->boutonRetour()->click();
    EXPECT_EQ(router.location(), "/dashboard");
}

TEST_F(CreationProgramme, CodeRules) {
    struct Cas {
        QString code;
        QString erreur;
    };
    // Length is measured after trimming: 20 letters between blanks pass and 21 letters fail. The
    // first character must be a letter or a digit, so "-INFO" and "_INFO" are refused although
    // both signs are accepted further on, as in "2024_l-info". A blank code counts as missing.
    const std::vector<Cas> cas{
        {"", "Code requis"},
        {"   ", "Code requis"},
        {QString(20, 'A'), ""},
        {QString(21, 'A'), "20 caractères maximum"},
        {" " + QString(20, 'A') + " ", ""},
        {"-INFO", "Lettres, chiffres, « - » ou « _ »"},
        {"_INFO", "Lettres, chiffres, « - » ou « _ »"},
        {"L INFO", "Lettres, chiffres, « - » ou « _ »"},
        {"L.INFO", "Lettres, chiffres, « - » ou « _ »"},
        {"2024_l-info", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.code.toStdString());
        // The validator returns no value for a valid code, while the table writes that as an empty
        // string.
        EXPECT_EQ(ProgrammeFormDialog::validerCode(c.code).value_or(QString()), c.erreur);
    }
    auto p = ouvrir();
    ProgrammeFormDialog* d = p->ouvrirCreation();
    EXPECT_EQ(d->windowTitle(), "Nouveau programme LMD");
    // Both fields are wrong at once, to show that each gets its own message and that the first
    // error does not hide the second.
    remplir(d, "-INFO", "  ");
    d->boutonCreer()->click();
    EXPECT_EQ(d->code()->errorText(), "Lettres, chiffres, « - » ou « _ »");
    EXPECT_EQ(d->libelle()->errorText(), "Libellé requis");
    EXPECT_EQ(server.count("POST", "/lmd/programmes"), 0);
}

TEST_F(CreationProgramme, ACreatedProgrammeIsAnnouncedAndTheListReloaded) {
    server.on("POST", "/lmd/programmes", Reply::json(201, {{"id", "prog_1"}}));
    auto p = ouvrir();
    // Read after the first load, so that one more request can only be the reload that follows the
    // creation.
    const int avant = listes();
    QPointer<ProgrammeFormDialog> d = p->ouvrirCreation();
    // The blanks around both values must be gone from the request. The code keeps its small
    // letters there, and only the announcement shows it in capitals.
    remplir(d, " l-info ", " Licence Informatique ");
    // A domain made of blanks counts as not given, and its key is left out of the request.
    d->domaine()->setText("  ");
    d->boutonCreer()->click();
    // Read right after the click, before the event loop can bring the answer.
    EXPECT_TRUE(d->boutonCreer()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }));
    const Json corps = envoye();
    EXPECT_EQ(corps["code"], "l-info");
    EXPECT_EQ(corps["libelle"], "Licence Informatique");
    EXPECT_EQ(corps["cycle"], "licence");
    EXPECT_EQ(corps["dureeAnnees"], 3);
    EXPECT_EQ(corps["etablissementId"], "etab_1");
    EXPECT_FALSE(corps.contains("domaine"));
    // The bar is looked up on the page because the dialog has been deleted by then.
    ui::SnackBar* barre = ui::currentSnackBar(p.get());
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->text(), "Programme L-INFO créé.");
    EXPECT_EQ(barre->kind(), ui::SnackBarKind::Success);
    ASSERT_TRUE(spinUntil([&] { return listes() == avant + 1; }));
    // The action returns to rest once its success has been announced, so the same success is not
    // left standing for the next dialog.
    ASSERT_TRUE(spinUntil([&] { return read(lmdActionProvider).is<LmdIdle>(); }));
}

TEST_F(CreationProgramme, CycleSetsTheDuration) {
    server.on("POST", "/lmd/programmes", Reply::json(201, {{"id", "prog_1"}}));
    auto p = ouvrir();
    QPointer<ProgrammeFormDialog> d = p->ouvrirCreation();
    EXPECT_EQ(d->duree()->text(), "3 ans");
    EXPECT_TRUE(d->dureeDoctorat()->isHidden());
    // Selected by the stored value, which is what the request sends, not by the caption the user
    // reads.
    d->cycle()->setCurrentIndex(d->cycle()->findData("master"));
    EXPECT_EQ(d->duree()->text(), "2 ans");
    d->cycle()->setCurrentIndex(d->cycle()->findData("doctorat"));
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so the
    // result does not depend on the dialog being on screen. The doctorate is the cycle whose
    // duration can be chosen, and its picker replaces the fixed text.
    EXPECT_FALSE(d->dureeDoctorat()->isHidden());
    EXPECT_TRUE(d->duree()->isHidden());
    EXPECT_EQ(d->dureeDoctorat()->currentText(), "3 ans");
    d->dureeDoctorat()->setCurrentIndex(d->dureeDoctorat()->findText("5 ans"));
    EXPECT_EQ(d->dureeAnnees(), 5);
    // Leaving the doctorate brings back the licence's own three years; the five chosen before must
    // not carry over.
    d->cycle()->setCurrentIndex(d->cycle()->findData("licence"));
    EXPECT_EQ(d->duree()->text(), "3 ans");
    d->cycle()->setCurrentIndex(d->cycle()->findData("doctorat"));
    // Chosen again after the round trip, so the test makes no claim about whether the picker
    // remembers its earlier value.
    d->dureeDoctorat()->setCurrentIndex(d->dureeDoctorat()->findText("5 ans"));
    remplir(d, "D-SCI", "Doctorat en sciences");
    d->domaine()->setText(" Sciences ");
    d->boutonCreer()->click();
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }));
    EXPECT_EQ(envoye()["cycle"], "doctorat");
    EXPECT_EQ(envoye()["dureeAnnees"], 5);
    EXPECT_EQ(envoye()["domaine"], "Sciences");
}

TEST_F(CreationProgramme, AConflictStaysInTheDialog) {
    server.once("POST", "/lmd/programmes", Reply::json(409, {{"message", "Le code L-INFO existe déjà."}}));
    auto p = ouvrir();
    ProgrammeFormDialog* d = p->ouvrirCreation();
    remplir(d, "L-INFO");
    d->boutonCreer()->click();
    // The error text is empty until the refusal arrives, which makes it the sign to wait for.
    ASSERT_TRUE(spinUntil([&] { return !d->erreur().isEmpty(); }));
    EXPECT_EQ(d->erreur(), "Le code L-INFO existe déjà.");
    // The dialog stays open, usable and filled in, so the code can be corrected and sent again.
    EXPECT_FALSE(d->boutonCreer()->isBusy());
    EXPECT_TRUE(d->boutonCreer()->isEnabled());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->code()->text(), "L-INFO");
    // The refusal lives in the dialog alone: the shared action state is back at rest.
    EXPECT_TRUE(read(lmdActionProvider).is<LmdIdle>());
}

TEST_F(CreationProgramme, ClosedWhileCreatingTheProgrammeIsStillCreatedAndAnnounced) {
    auto gate = std::make_shared<AnswerGate>();
    server.on("POST", "/lmd/programmes", Reply::json(201, {{"id", "prog_1"}}).heldBy(gate));
    auto p = ouvrir();
    const int avant = listes();
    QPointer<ProgrammeFormDialog> d = p->ouvrirCreation();
    remplir(d, "m-sp", "Master santé publique");
    d->boutonCreer()->click();
    ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 0));
    // One answer waiting at the gate proves that the creation has reached the server, so the
    // dialog is closed after sending and not before.
    ASSERT_TRUE(spinUntil([&] { return gate->waiting() == 1; }));
    // Escape rejects a QDialog; unlike the cancel button of the enrolment dialog, closing is
    // possible here while the request is pending.
    QTest::keyClick(d, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return d.isNull(); }));
    gate->release();
    // The reload shows that the creation ran to its end without the dialog, and the page then
    // makes the announcement in its place.
    ASSERT_TRUE(spinUntil([&] { return listes() == avant + 1; }));
    ui::SnackBar* barre = ui::currentSnackBar(p.get());
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->text(), "Programme M-SP créé.");
}

// Derives from the plain page fixture because the creation fixture signs in a user with an
// establishment; the empty list therefore has to be registered here as well.
class SansEtablissement : public PageLmd {
protected:
    void SetUp() override {
        server.on("GET", "/lmd/programmes", Reply::json(Json::array()));
        signInAs(userJson("u2", "prof@ecole.ne", nullptr));
    }
};

TEST_F(SansEtablissement, NoRequestIsSent) {
    auto p = ouvrir();
    ProgrammeFormDialog* d = p->ouvrirCreation();
    d->code()->edit()->setText("L-INFO");
    d->libelle()->edit()->setText("Licence");
    d->boutonCreer()->click();
    // The refusal comes directly from the click, without any answer from the server.
    EXPECT_EQ(d->erreur(), "Votre compte n'est rattaché à aucun établissement.");
    EXPECT_TRUE(d->boutonCreer()->isEnabled());
    // Lets a request that was queued all the same go out, so that the count of zero means
    // something.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/lmd/programmes"), 0);
}
