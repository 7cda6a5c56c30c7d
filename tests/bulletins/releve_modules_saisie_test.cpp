// One student's transcript entry and the modules tab, offscreen over the stand-in service.

#include "releve_modules_fixture.h"

#include "core/theme/palette.h"
#include "features/bulletins/presentation/pages/releve_modules_parts.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "support/stand_in_server.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// The fields are filled by position, so the order must match the members of ModuleMaquette. By
// default a module has coefficient 1, counts in the "bilan" and has no grades yet.
ModuleMaquette module(const char* id, const char* libelle, double coefficient = 1, bool sansBilan = false,
                      bool aDesNotes = false) {
    return {QString::fromUtf8(id), QString::fromUtf8(libelle), coefficient, sansBilan, aDesNotes};
}

// The modele text decides the layout under test: "releve" has the internship choice and the
// computed observation, "bulletin" has the totals box instead. Fields not set here, such as
// classeSuivante, keep their defaults until a test fills them.
RelevesModules bundle(std::vector<ModuleMaquette> modules, const char* modele = "releve") {
    RelevesModules r;
    r.modele = QString::fromLatin1(modele);
    r.classe = QStringLiteral("BTS 1");
    r.anneeAcademique = QStringLiteral("2025-2026");
    r.modules = std::move(modules);
    return r;
}

// Without notes the entry fields start empty. The id "e1" comes back in the expected request body,
// so the two must stay equal.
EleveReleve eleve(std::vector<ModuleNote> notes = {}) {
    EleveReleve e;
    e.eleveId = QStringLiteral("e1");
    e.nomComplet = QStringLiteral("Awa Diallo");
    e.modules = std::move(notes);
    return e;
}

// The id and the year are compared with the body of the save request below, so changing them here
// breaks that check.
const ClasseReleve kClasse{QStringLiteral("cls_1"), QStringLiteral("BTS 1"), QStringLiteral("2025-2026")};

class SaisieReleve : public ReleveModulesFixture {
protected:
    std::unique_ptr<SaisieEleveReleve> ouvrir(const RelevesModules& r, const EleveReleve& e = eleve()) {
        auto s = std::make_unique<SaisieEleveReleve>(*scope, kClasse, r, e);
        s->resize(900, 700);
        s->show();
        return s;
    }
    // Fills the fields from the first one on, in module order. An empty string counts as a grade
    // not typed, and fields past the end of the list are left alone.
    static void saisir(SaisieEleveReleve& s, std::initializer_list<const char*> notes) {
        int i = 0;
        for (const char* n : notes)
            s.champ(i++)->setText(QString::fromUtf8(n));
    }
};

} // namespace

// In the bulletin layout each grade is weighted by its coefficient, and the "sans bilan" module is
// counted too: 12 × 2 + 15 × 1 = 39, and 39 / 3 = 13. With a coefficient of 1.5 the sum is 24 +
// 22.5 = 46.5, and 46.5 / 3.5 rounds to 13,29. One empty or unreadable grade replaces the whole
// result with the waiting text.
TEST_F(SaisieReleve, TheBulletinBoxTotalsEveryTypedGrade) {
    struct Cas {
        double coef2;
        // An initializer_list only points at its array, which here lives as long as cas. A Cas
        // must not be kept beyond that.
        std::initializer_list<const char*> notes;
        const char* attendu;
    };
    const Cas cas[] = {
        {1, {"12", "15"}, "Total 39 · coefficients 3 · moyenne générale 13 / 20"},
        {1.5, {"12", "15"}, "Total 46,50 · coefficients 3,5 · moyenne générale 13,29 / 20"},
        {1, {"12", ""}, "Moyenne générale calculée quand toutes les notes sont saisies."},
        {1, {"12", "abc"}, "Moyenne générale calculée quand toutes les notes sont saisies."},
    };
    for (const Cas& c : cas) {
        auto s = ouvrir(bundle({module("m1", "GESTION", 2), module("m2", "CONDUITE", c.coef2, true)}, "bulletin"));
        saisir(*s, c.notes);
        EXPECT_EQ(s->apercu()->text(), QString::fromUtf8(c.attendu)) << c.attendu;
        EXPECT_EQ(s->aide()->text(), "Facultative (vide sur le bulletin si rien n'est saisi).");
        // The bulletin layout has no internship choice, so the lookup gives null and must not be
        // clicked.
        EXPECT_EQ(s->segmentStage(true), nullptr);
    }
}

// The decision waits for every grade and for an internship answer. It then looks at each grade and
// not at the mean: 12 and 9,5 average 10,75, yet the result is AJOURNE(E). A grade of exactly 10
// passes, and a refused internship fails the student whatever the grades are.
TEST_F(SaisieReleve, TheComputedObservationNeedsEveryGradeAndTheInternship) {
    struct Cas {
        std::initializer_list<const char*> notes;
        // Three states: validated, not validated, and nullopt for not entered yet. Each has its
        // own segment on the page, so the unset state can be clicked as well.
        std::optional<bool> stage;
        const char* suivante;
        const char* attendu;
    };
    const Cas cas[] = {
        {{"12", "10"}, std::nullopt, nullptr, "Calculée quand toutes les notes et les stages sont saisis."},
        {{"12", ""}, true, nullptr, "Calculée quand toutes les notes et les stages sont saisis."},
        {{"12", "10"}, true, nullptr, "Calculée : ADMIS(E)"},
        {{"12", "10"}, true, "2e année", "Calculée : ADMIS(E) - PASSE EN 2E ANNÉE"},
        {{"12", "10"}, false, nullptr, "Calculée : AJOURNE(E)"},
        // A "sans bilan" module still counts for the decision.
        {{"12", "9,5"}, true, nullptr, "Calculée : AJOURNE(E)"},
    };
    for (const Cas& c : cas) {
        RelevesModules r = bundle({module("m1", "GESTION"), module("m2", "CONDUITE", 1, true)});
        // The next class must be set before the page is opened, because the bundle is handed over
        // at construction. It adds the "PASSE EN" part, in capitals, to an admission.
        if (c.suivante)
            r.classeSuivante = QString::fromUtf8(c.suivante);
        auto s = ouvrir(r);
        saisir(*s, c.notes);
        s->segmentStage(c.stage)->click();
        EXPECT_TRUE(s->segmentStage(c.stage)->isChecked());
        EXPECT_EQ(s->aide()->text(), QString::fromUtf8(c.attendu)) << c.attendu;
        // The totals box belongs to the bulletin layout, so there is none here.
        EXPECT_EQ(s->apercu(), nullptr);
    }
}

// The colour follows the number read from the text: 10 is already green and 9,99 still red. Text
// that gives no number, such as "." or nothing, stays white. Surrounding spaces and a decimal
// point are accepted, so " 12.5 " is green.
TEST_F(SaisieReleve, FieldsAreGreenFromTenRedBelowAndWhiteOtherwise) {
    auto s = ouvrir(bundle({module("m1", "GESTION"), module("m2", "CONDUITE", 1, true)}));
    const QColor blanc = palette::white;
    struct Cas {
        const char* texte;
        bool vert;
        bool rouge;
    };
    for (const Cas& c : {Cas{"10", true, false}, Cas{"9,99", false, true}, Cas{"", false, false}, Cas{".", false, false},
                         Cas{" 12.5 ", true, false}}) {
        s->champ(0)->setText(QString::fromUtf8(c.texte));
        s->champ(1)->setText(QString::fromUtf8(c.texte));
        // Comparing the green and red channels checks the hue without fixing the exact shade, so
        // the palette can be adjusted without touching this test.
        const QColor fond = s->champ(0)->fond();
        EXPECT_EQ(fond.green() > fond.red(), c.vert) << c.texte;
        EXPECT_EQ(fond.red() > fond.green(), c.rouge) << c.texte;
        // The background differs from white exactly when a case expects green or red.
        EXPECT_EQ(c.vert || c.rouge, fond != blanc) << c.texte;
        // A "sans bilan" module keeps a white field whatever is typed in it, even 10 or 9,99.
        EXPECT_EQ(s->champ(1)->fond(), blanc) << "sans bilan " << c.texte;
    }
}

// Grades are checked before anything is sent. One bad grade stops the save with a message naming
// its module, and only a full set of valid or empty fields reaches the service.
TEST_F(SaisieReleve, SavingSendsTheGradesAndRefusesTheFirstInvalidOne) {
    server.on("PUT", "/releves-modules/eleve", Reply::json({{"eleveId", "e1"}}));
    const RelevesModules r = bundle({module("m1", "GESTION"), module("m2", "DROIT"), module("m3", "STAGE PRATIQUE")});
    // Only m1 and m2 have a grade, so the third field must open empty. Stored numbers are shown
    // the French way and without useless decimals: 12.5 becomes "12,5" and 14 stays "14".
    EleveReleve e = eleve({{"m1", 12.5, {}}, {"m2", 14, {}}});
    e.observationSaisie = QStringLiteral("BIEN");
    e.stageValide = false;
    auto s = ouvrir(r, e);
    EXPECT_EQ(s->champ(0)->text(), "12,5");
    EXPECT_EQ(s->champ(1)->text(), "14");
    EXPECT_EQ(s->champ(2)->text(), "");
    EXPECT_EQ(s->observation()->text(), "BIEN");
    EXPECT_TRUE(s->segmentStage(false)->isChecked());
    EXPECT_EQ(s->champ(1)->objectName(), "note_1");
    EXPECT_EQ(s->boutonEnregistrer()->objectName(), "releve_eleve_enregistrer");

    // A lone "." or "," is refused like 20,5 and is not taken for an empty field, although the
    // colouring treats it as no number. The button must not stay busy, as no request has started.
    for (const char* faux : {"20,5", ".", ","}) {
        s->champ(1)->setText(QString::fromUtf8(faux));
        s->boutonEnregistrer()->click();
        EXPECT_EQ(snack(s.get()), "Note invalide pour DROIT (0 à 20).") << faux;
        EXPECT_FALSE(s->boutonEnregistrer()->isBusy());
    }
    EXPECT_TRUE(server.requestsTo("PUT", "/releves-modules/eleve").empty());

    // 20 is the upper bound and still valid. The spaces around the observation must be gone from
    // the body checked below.
    s->champ(1)->setText("20");
    s->observation()->setText("  ADMIS AVEC FÉLICITATIONS  ");
    // The spy has to exist before the click, or the closing signal could be missed.
    QSignalSpy fermee(s.get(), &SaisieEleveReleve::fermee);
    s->boutonEnregistrer()->click();
    EXPECT_TRUE(s->boutonEnregistrer()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return fermee.count() == 1; }));
    // The signal's argument is true after a successful save.
    EXPECT_TRUE(fermee.at(0).at(0).toBool());
    const Json corps = server.requestsTo("PUT", "/releves-modules/eleve").back().json();
    // Comparing the dumps also checks the number format, so 20 typed in the field is sent as 20.0.
    // The empty third field is sent as null and its key is kept, so the service sees each module
    // of the template.
    EXPECT_EQ(corps.dump(), Json({{"eleveId", "e1"},
                                  {"classeId", "cls_1"},
                                  {"anneeAcademique", "2025-2026"},
                                  {"notes", {{"m1", 12.5}, {"m2", 20.0}, {"m3", nullptr}}},
                                  {"stageValide", false},
                                  {"observationGenerale", "ADMIS AVEC FÉLICITATIONS"}})
                                .dump());
}

// A refused save must leave the page open with its grades, so that the user can correct them and
// try again.
TEST_F(SaisieReleve, TheBulletinLayoutSendsNoInternshipAndAFailureKeepsThePage) {
    server.on("PUT", "/releves-modules/eleve",
              Reply::json(422, {{"message", "Refusé"}, {"details", {{"notes", Json::array({"Note hors barème"})}}}}));
    EleveReleve e = eleve({{"m1", 12, {}}});
    // The student already has a validated internship, yet the bulletin layout has no field for it.
    // The body must therefore carry null and not the stored true.
    e.stageValide = true;
    auto s = ouvrir(bundle({module("m1", "GESTION")}, "bulletin"), e);
    QSignalSpy fermee(s.get(), &SaisieEleveReleve::fermee);
    s->boutonEnregistrer()->click();
    // The button stops being busy once the answer has been handled, so the message can be read
    // safely after this wait.
    ASSERT_TRUE(spinUntil([&] { return !s->boutonEnregistrer()->isBusy(); }));
    EXPECT_EQ(snack(s.get()), "Note hors barème");
    EXPECT_EQ(fermee.count(), 0);
    EXPECT_EQ(s->champ(0)->text(), "12");
    const Json corps = server.requestsTo("PUT", "/releves-modules/eleve").back().json();
    EXPECT_TRUE(corps["stageValide"].is_null());
    // With nothing typed the observation is sent as an empty string, unlike the internship, which
    // is sent as null.
    EXPECT_EQ(corps["observationGenerale"], "");
}

// ---------------------------------------------------------------------------------------------

namespace {

class ModulesReleve : public ReleveModulesFixture {
protected:
    // The last argument is the action the tab runs after a successful save. The lambda only passes
    // on the task from apres() and is not a coroutine itself, so the running task depends on the
    // fixture and not on the lambda's captures.
    std::unique_ptr<OngletModules> onglet(const RelevesModules& r) {
        auto o = std::make_unique<OngletModules>(*scope, kClasse, r, [this]() -> QCoro::Task<> {
            return apres();
        });
        o->resize(900, 700);
        o->show();
        return o;
    }
    QCoro::Task<> apres() {
        ++apresEnregistrement;
        co_return;
    }
    // Opens the line's dialog, fills it and presses "OK".
    static void modifier(OngletModules& o, int index, std::optional<QString> libelle, const QString& coefficient,
                         std::optional<bool> sansBilan = std::nullopt) {
        // The dialog is returned while still open, so the fields can be filled before "ok" is
        // clicked. The assertion leaves only this helper when there is no dialog; the calling test
        // goes on.
        QDialog* d = o.modifier(index);
        ASSERT_NE(d, nullptr);
        if (libelle)
            d->findChild<QPlainTextEdit*>("module_libelle")->setPlainText(*libelle);
        d->findChild<QLineEdit*>("module_coefficient")->setText(coefficient);
        if (sansBilan)
            d->findChild<QCheckBox*>("module_sans_bilan")->setChecked(*sansBilan);
        d->findChild<QPushButton*>("ok")->click();
        // Lets the work queued by the click finish, so that callers read the updated lines.
        drainEvents();
    }
    static QString sousTitre(QWidget* carte) { return carte->findChild<QLabel*>("sousTitre")->text(); }
    // Reads the tab's lines and not the cards, so it shows what the tab holds whatever is drawn.
    static QStringList libelles(const OngletModules& o) {
        QStringList out;
        for (const LigneModule& l : o.lignes())
            out << l.libelle;
        return out;
    }
    // Counts the runs of the action after a save. It stays 0 after a failed one, and the save test
    // waits for it to reach 1.
    int apresEnregistrement = 0;
};

// Builds a template answer with ids of the form "mc_GESTION". No coefficient is written, so tests
// that need one must build their own answer.
Json maquetteJson(std::initializer_list<std::pair<const char*, bool>> modules) {
    Json out = Json::array();
    for (const auto& [libelle, notes] : modules)
        out.push_back({{"matiereClasseId", std::string("mc_") + libelle}, {"libelle", libelle}, {"aDesNotes", notes}});
    return out;
}

} // namespace

// A coefficient must be above 0 and at most 20: "0" and "20,5" are refused, "0,5" and "20" pass.
// Comma and point are both read, and the card shows the shortest form with a comma.
TEST_F(ModulesReleve, CoefficientsAreCheckedAndWrittenShortest) {
    server.on("GET", "/releves-modules/maquette",
              Reply::json(Json::array({{{"libelle", "GESTION"}, {"coefficient", 2.5}}})));
    auto o = onglet(bundle({}));
    // The answer is the template as the web service holds it now.
    ASSERT_TRUE(spinUntil([&] { return o->lignes().size() == 1; }));
    EXPECT_EQ(sousTitre(o->cartes()[0]), "coef 2,5");
    // GESTION has no grades, so it can be removed. The list is then empty and the module added
    // next gets index 0.
    o->retirer(0);

    // Adding trims the label and puts it in capitals, gives the module coefficient 1 and empties
    // the field for the next one.
    o->champNouveau()->setText(" pharmacologie ");
    o->ajouter();
    ASSERT_EQ(o->cartes().size(), 1u);
    EXPECT_EQ(o->cartes()[0]->findChild<QLabel*>("libelle")->text(), "PHARMACOLOGIE");
    EXPECT_EQ(sousTitre(o->cartes()[0]), "coef 1");
    EXPECT_EQ(o->champNouveau()->text(), "");
    EXPECT_EQ(o->compte()->text(), "1 module(s) · glisser ⠿ pour changer l'ordre du relevé");

    struct Cas {
        const char* texte;
        const char* sousTitre;
    };
    const Cas cas[] = {{"0", "coef 1"},   {"20,5", "coef 1"}, {"abc", "coef 1"}, {"0,5", "coef 0,5"},
                       {"20", "coef 20"}, {" 2.5 ", "coef 2,5"}};
    for (const Cas& c : cas) {
        // Clears the message of the previous case. Otherwise an accepted coefficient, which
        // expects no message, could find an old one.
        ui::hideSnackBar(o.get());
        modifier(*o, 0, QStringLiteral("AUTRE"), QString::fromUtf8(c.texte), true);
        // A refused edit leaves the starting coefficient of 1. This works as a test because no
        // accepted case in the table gives 1.
        const bool refuse = QString::fromUtf8(c.sousTitre) == "coef 1";
        EXPECT_EQ(snack(o.get()), refuse ? "Coefficient invalide (entre 0 et 20)." : "") << c.texte;
        // A refused coefficient keeps the label and the switch as well.
        EXPECT_EQ(libelles(*o), QStringList{refuse ? "PHARMACOLOGIE" : "AUTRE"}) << c.texte;
        EXPECT_EQ(o->lignes()[0].sansBilan, !refuse) << c.texte;
        // Only the part before the first separator is compared, as the subtitle can go on with
        // other remarks.
        EXPECT_EQ(sousTitre(o->cartes()[0]).section(" · ", 0, 0), QString::fromUtf8(c.sousTitre)) << c.texte;
        // Puts the line back to its starting state, so that "coef 1" means a refusal in the next
        // case too.
        modifier(*o, 0, QStringLiteral("PHARMACOLOGIE"), QStringLiteral("1"), false);
    }

    // The label is compared after trimming and capitals, so this is the same module as
    // PHARMACOLOGIE and is not added twice.
    o->champNouveau()->setText("  pharmacologie");
    o->ajouter();
    EXPECT_EQ(snack(o.get()), "Ce module est déjà dans la liste.");
    EXPECT_EQ(o->lignes().size(), 1u);
}

// The lock on graded modules must come from the bundle itself, as the template answer may be late
// or fail. Both situations must give the same screen.
TEST_F(ModulesReleve, GradedModulesAreLockedBeforeAndWithoutTheTemplateAnswer) {
    for (bool echec : {false, true}) {
        SCOPED_TRACE(echec ? "template read fails" : "template answer held back");
        auto gate = std::make_shared<AnswerGate>();
        server.on("GET", "/releves-modules/maquette",
                  echec ? Reply::json(500, {{"message", "Panne"}})
                        : Reply::json(maquetteJson({{"GESTION", true}, {"DROIT", false}})).heldBy(gate));
        auto o = onglet(bundle({module("m1", "GESTION", 2, false, true), module("m2", "DROIT")}));
        // The request must have reached the server before the screen is checked, otherwise the
        // test would only see the state before any reading began.
        ASSERT_TRUE(spinUntil([&] { return !server.requestsTo("GET", "/releves-modules/maquette").empty(); }));
        drainEvents();
        auto* retirer = o->cartes()[0]->findChild<QToolButton*>("retirer");
        EXPECT_FALSE(retirer->isEnabled());
        EXPECT_EQ(retirer->toolTip(), "Module déjà noté : impossible de le retirer");
        EXPECT_EQ(sousTitre(o->cartes()[0]), "coef 2 · notes saisies");
        EXPECT_TRUE(o->cartes()[1]->findChild<QToolButton*>("retirer")->isEnabled());
        // Calls the method directly, past the disabled button, to check that the tab refuses the
        // removal on its own.
        o->retirer(0);
        EXPECT_EQ(o->lignes().size(), 2u);

        QDialog* d = o->modifier(0);
        EXPECT_FALSE(d->findChild<QPlainTextEdit*>("module_libelle")->isEnabled());
        EXPECT_EQ(d->findChild<QLabel*>("aideLibelle")->text(), "Déjà noté : intitulé non modifiable");
        // Setting the text from code works on a disabled field. The label must therefore also be
        // protected when the dialog is accepted.
        d->findChild<QPlainTextEdit*>("module_libelle")->setPlainText("RENOMMÉ");
        d->findChild<QLineEdit*>("module_coefficient")->setText("3");
        d->findChild<QPushButton*>("ok")->click();
        drainEvents();
        // The coefficient changes, the label of a graded module never does.
        EXPECT_EQ(libelles(*o), (QStringList{"GESTION", "DROIT"}));
        EXPECT_EQ(o->lignes()[0].coefficient, 3);

        // An edit made before the answer wins over it.
        gate->release();
        drainEvents();
        EXPECT_EQ(o->lignes()[0].coefficient, 3);
        EXPECT_TRUE(o->modifie());
        // Without this the wait at the top of the second round would be satisfied by the first
        // round's request.
        server.clearRules();
        server.clearRequests();
    }
}

// An untouched tab takes its order and its locks from the answer. GESTION moves to index 1 and is
// locked there, although the bundle had it without grades. Taking over the answer is no user
// change, so the save button stays hidden.
TEST_F(ModulesReleve, TheTemplateAnswerReplacesTheLinesWhileNothingChanged) {
    server.on("GET", "/releves-modules/maquette", Reply::json(maquetteJson({{"DROIT", false}, {"GESTION", true}})));
    auto o = onglet(bundle({module("m1", "GESTION"), module("m2", "DROIT")}));
    ASSERT_TRUE(spinUntil([&] { return libelles(*o) == QStringList({"DROIT", "GESTION"}); }));
    EXPECT_TRUE(o->verrouillee(1));
    EXPECT_FALSE(o->modifie());
    EXPECT_TRUE(o->boutonEnregistrer()->isHidden());

    EXPECT_EQ(o->cartes()[1]->findChild<QLabel*>("badge")->text(), "2");
}

TEST_F(ModulesReleve, ReorderingRenamingAndSaving) {
    // The answer is an empty list, held back until the end. If it were ever applied, all the lines
    // would vanish.
    auto gate = std::make_shared<AnswerGate>();
    server.on("GET", "/releves-modules/maquette", Reply::json(Json::array()).heldBy(gate));
    auto o = onglet(bundle({module("m1", "A"), module("m2", "B", 2), module("m3", "C")}));
    // The target is a gap counted before the line is taken out: with three lines, 3 means after
    // the last. A moves from 0 to the end, giving B, C, A.
    o->deplacer(0, 3);
    EXPECT_EQ(libelles(*o), (QStringList{"B", "C", "A"}));
    QStringList badges;
    for (QWidget* c : o->cartes())
        badges << c->findChild<QLabel*>("badge")->text();
    EXPECT_EQ(badges, (QStringList{"1", "2", "3"}));
    o->deplacer(2, 0);
    EXPECT_EQ(libelles(*o), (QStringList{"A", "B", "C"}));
    // The order is again the original one, yet the button stays visible: a move counts as a change
    // even when a later one cancels it.
    EXPECT_FALSE(o->boutonEnregistrer()->isHidden());

    // Renaming onto another line's label is refused like adding it.
    modifier(*o, 2, QStringLiteral(" b "), QStringLiteral("4"), true);
    EXPECT_EQ(snack(o.get()), "Ce module est déjà dans la liste.");
    EXPECT_EQ(o->lignes()[2].libelle, "C");
    EXPECT_EQ(o->lignes()[2].coefficient, 1);
    EXPECT_FALSE(o->lignes()[2].sansBilan);
    // A blank label is no error. The old label stays and the rest of the edit is applied, so C
    // gets coefficient 4.
    modifier(*o, 2, QStringLiteral(" "), QStringLiteral("4"));
    EXPECT_EQ(o->lignes()[2].libelle, "C");
    EXPECT_EQ(o->lignes()[2].coefficient, 4);

    // A failed save keeps the lines and the button, so the user can try again, and the action
    // after saving must not run.
    server.on("PUT", "/releves-modules/maquette", Reply::json(500, {{"message", "Maquette verrouillée"}}));
    o->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return !o->boutonEnregistrer()->isBusy(); }));
    EXPECT_EQ(snack(o.get()), "Maquette verrouillée");
    EXPECT_EQ(libelles(*o), (QStringList{"A", "B", "C"}));
    EXPECT_FALSE(o->boutonEnregistrer()->isHidden());
    EXPECT_EQ(apresEnregistrement, 0);

    server.on("PUT", "/releves-modules/maquette", Reply::json(Json::object()));
    o->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return apresEnregistrement == 1; }));
    drainEvents();
    EXPECT_TRUE(o->boutonEnregistrer()->isHidden());
    EXPECT_EQ(libelles(*o), (QStringList{"A", "B", "C"}));
    // The modules go out in list order with the edited coefficient.
    EXPECT_EQ(server.requestsTo("PUT", "/releves-modules/maquette").back().json()["modules"].dump(),
              Json::array({LigneModule{"A", 1, false, false}.toJson(), LigneModule{"B", 2, false, false}.toJson(),
                           LigneModule{"C", 4, false, true}.toJson()})
                  .dump());
    // The tab is saved and its button hidden, but the old answer must still not replace the lines.
    gate->release();
    drainEvents();
    EXPECT_EQ(libelles(*o), (QStringList{"A", "B", "C"}));
    // The last flag is true here and leaves no trace in the object: only the label, the
    // coefficient and "sansBilan" are sent.
    EXPECT_EQ(LigneModule({"C", 4, false, true}).toJson().dump(),
              R"({"libelle":"C","coefficient":4.0,"sansBilan":false})");
}
