// The module transcripts page: class picker, tabs, students, prints and the template dialog.

#include "framework/http/user_retry.h"
#include "releve_modules_fixture.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/bulletins/presentation/pages/releve_modules_page.h"
#include "features/bulletins/presentation/pages/releve_modules_parts.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "support/pdf_reader.h"
#include "support/stand_in_server.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Class A, "BTS 1", comes first in this answer, yet the picker test expects "2nde A" on top, so
// the picker must not simply follow the server's order. Mind that the class named "2nde A" has the
// id B.
Json classesJson() {
    return Json::array({{{"id", "A"}, {"nom", "BTS 1"}, {"anneeAcademique", "2025-2026"}},
                        {{"id", "B"}, {"nom", "2nde A"}, {"anneeAcademique", "2025-2026"}}});
}

// By default the student has no grade, average or registration number. `extra` is merged last, so
// a key it shares with the two basic ones replaces their value.
Json eleveJson(const char* id, const char* nom, Json extra = Json::object()) {
    Json e = {{"eleveId", id}, {"nomComplet", nom}};
    e.update(extra);
    return e;
}

// A bundle of class `nom` with `modules` modules and these students.
Json bundleJson(const char* nom, int modules, Json eleves, const char* modele = "releve") {
    // Ids run from "mc_1" upwards and must match those built by noteJsonReleveModules(), or a
    // grade would belong to no module of the bundle. Zero modules leaves an empty array.
    Json ms = Json::array();
    for (int i = 1; i <= modules; ++i)
        ms.push_back({{"matiereClasseId", "mc_" + std::to_string(i)}, {"libelle", "Module " + std::to_string(i)}});
    return {{"modele", modele},
            {"anneeAcademique", "2025-2026"},
            {"classe", {{"nom", nom}}},
            {"modules", ms},
            {"eleves", std::move(eleves)}};
}

// The grade is wrapped in an array because a student's "modules" field is a list.
Json noteJsonReleveModules(int module, double note) {
    return Json::array({{{"matiereClasseId", "mc_" + std::to_string(module)}, {"note", note}}});
}

// A missing label gives a marker instead of a null dereference, so the comparison fails with a
// readable text and is not confused with an empty label.
QString texte(QWidget* carte, const char* nom) {
    auto* l = carte->findChild<QLabel*>(QString::fromLatin1(nom));
    return l ? l->text() : QStringLiteral("<absent>");
}

class PageReleve : public ReleveModulesFixture {
protected:
    // These answers must be registered before a page opens, since opening it loads the classes. A
    // test can register a route again, and counts on the newer reply being the one served.
    PageReleve() {
        server.on("GET", "/classes", Reply::json(classesJson()));
        server.on("GET", "/releves-modules/maquette", Reply::json(Json::array()));
    }
    // Returns once both classes are in the picker, so a test can choose one right away. EXPECT is
    // used because ASSERT needs a function returning void: a timeout is recorded and the test goes
    // on.
    std::unique_ptr<ReleveModulesPage> ouvrir() {
        auto p = std::make_unique<ReleveModulesPage>(*scope);
        p->resize(1000, 700);
        p->show();
        EXPECT_TRUE(spinUntil([&] { return p->choixClasse()->count() == 2; }));
        return p;
    }
    // The bundle is registered first because choosing the class triggers its request. The reply
    // ignores the class id asked for, so the bundle's own class name is what the page shows.
    std::unique_ptr<ReleveModulesPage> ouvrirAvec(const Json& bundle, const char* classe = "A") {
        server.on("GET", "/releves-modules", Reply::json(bundle));
        auto p = ouvrir();
        p->choisirClasse(QString::fromLatin1(classe));
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }));
        return p;
    }
};

} // namespace

TEST_F(PageReleve, TheClassPickerAndTheContentArea) {
    auto p = ouvrir();
    EXPECT_EQ(p->choixClasse()->itemText(0), "2nde A  ·  2025-2026");
    EXPECT_EQ(p->choixClasse()->objectName(), "releve_modules_classe");
    // The body goes from "vide" to "chargement" once a class is chosen, then to "onglets" or
    // "erreur" depending on the answer.
    EXPECT_EQ(p->etatCorps(), "vide");
    EXPECT_EQ(p->findChild<QLabel*>("messageVide")->text(),
              "Choisissez une classe pour définir ses modules et saisir les relevés.");
    EXPECT_TRUE(p->boutonModele()->isHidden());

    // Class B is chosen while A's bundle is held back: A's answer, coming last, is dropped.
    auto gate = std::make_shared<AnswerGate>();
    // Returning nullopt leaves a request to the other rules, so only the bundle route is handled
    // here.
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.path != "/releves-modules")
            return std::nullopt;
        if (r.queryItems.queryItemValue("classeId") == "A")
            return Reply::json(bundleJson("BTS 1", 1, Json::array())).heldBy(gate);
        // B has two modules and A one, so the number of rows, and not just the class name, tells
        // whose bundle ended up on the page.
        return Reply::json(bundleJson("2nde A", 2, Json::array()));
    });
    p->choisirClasse("A");
    // Checked without running the event loop: the state and the tab bar have to change inside
    // choisirClasse() itself, before an answer can arrive.
    EXPECT_EQ(p->etatCorps(), "chargement");
    EXPECT_FALSE(p->onglets()->isHidden());
    EXPECT_EQ(p->onglets()->tabText(0), "Modules");
    p->choisirClasse("B");
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }));
    // A's answer is let go only after B is displayed, and drainEvents() gives it the chance to
    // reach the page. Without that step the checks below could pass before the late answer was
    // even handled.
    gate->release();
    drainEvents();
    ASSERT_TRUE(p->releves());
    EXPECT_EQ(p->releves()->classe, "2nde A");
    EXPECT_EQ(p->ongletModules()->lignes().size(), 2u);

    // A failing reload shows its message and "Réessayer", which loads again.
    server.clearRules();
    server.on("GET", "/releves-modules", Reply::json(500, {{"message", "Base indisponible"}}));
    p->charger();
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "erreur"; }));
    EXPECT_EQ(p->texteErreur()->text(), "Base indisponible");
    server.on("GET", "/releves-modules", Reply::json(bundleJson("2nde A", 2, Json::array())));
    // The retry is the user's: whoever keeps the service's reach hears of it.
    int reprises = 0;
    // The counter is captured by reference, so it is declared before the listener and therefore
    // destroyed after it.
    const auto ecoute = http::onUserRetry([&] { ++reprises; });
    p->findChild<QPushButton*>("reessayer")->click();
    // Read straight after the click, with no wait: the listener must be told synchronously, before
    // the new load has finished.
    EXPECT_EQ(reprises, 1);
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "onglets"; }));
}

TEST_F(PageReleve, AFailingClassListOffersToRetry) {
    // Replaces the fixture's good answer. The page is then built by hand, because ouvrir() waits
    // for two classes that never come here.
    server.on("GET", "/classes", Reply::json(500, {{"message", "Service en maintenance"}}));
    auto p = std::make_unique<ReleveModulesPage>(*scope);
    p->show();
    // The label is looked up before the answer arrives, so it must exist from construction and be
    // shown or hidden later. The same pointer is used again after the retry.
    auto* erreur = p->findChild<QLabel*>("texteErreurClasses");
    ASSERT_TRUE(spinUntil([&] { return erreur->isVisible(); }));
    EXPECT_EQ(erreur->text(), "Service en maintenance");
    server.on("GET", "/classes", Reply::json(classesJson()));
    int reprises = 0;
    const auto ecoute = http::onUserRetry([&] { ++reprises; });
    p->findChild<QPushButton*>("reessayerClasses")->click();
    EXPECT_EQ(reprises, 1);
    ASSERT_TRUE(spinUntil([&] { return p->choixClasse()->count() == 2 && p->choixClasse()->isVisible(); }));
    EXPECT_FALSE(erreur->isVisible());
}

TEST_F(PageReleve, StudentCardsTellTheirState) {
    // One row of the table: the layout and student put in the bundle, then the detail line, the
    // observation text and its colour expected on the card.
    struct Cas {
        const char* modele;
        Json eleve;
        const char* detail;
        const char* observation;
        QColor couleur;
    };
    const QColor vert(0x15, 0x80, 0x3D);
    const QColor gris = AppTheme::light().colors().onSurfaceVariant;
    // The bundles have two modules, hence the "/2". One grade with an average of 12.5 gives "1/2
    // notes · moyenne 12,50", while 13 shows without decimals and a missing average drops that
    // part. Without an observation the text depends on "complet" and the layout, in grey; an
    // average alone, as in the last row, does not make a bulletin complete.
    const Cas cas[] = {
        {"releve", eleveJson("e1", "Awa", {{"matricule", "M-1"}, {"observationGenerale", "AJOURNE(E)"}}),
         "M-1 · 0/2 notes", "AJOURNE(E)", palette::red},
        {"releve",
         eleveJson("e1", "Awa", {{"modules", noteJsonReleveModules(1, 12)}, {"moyenne", 12.5},
                                 {"observationGenerale", "ADMIS(E) - PASSE EN 2E ANNÉE"}}),
         "Sans matricule · 1/2 notes · moyenne 12,50", "ADMIS(E) - PASSE EN 2E ANNÉE", vert},
        {"releve", eleveJson("e1", "Awa"), "Sans matricule · 0/2 notes", "Relevé incomplet", gris},
        {"bulletin", eleveJson("e1", "Awa", {{"complet", true}}), "Sans matricule · 0/2 notes", "Sans observation", gris},
        {"bulletin", eleveJson("e1", "Awa", {{"moyenne", 13}}), "Sans matricule · 0/2 notes · moyenne 13",
         "Bulletin incomplet", gris},
    };
    for (const Cas& c : cas) {
        auto p = ouvrirAvec(bundleJson("BTS 1", 2, Json::array({c.eleve}), c.modele));
        const auto cartes = p->ongletEleves()->cartes();
        ASSERT_EQ(cartes.size(), 1u);
        EXPECT_EQ(texte(cartes[0], "detail"), QString::fromUtf8(c.detail));
        auto* obs = cartes[0]->findChild<QLabel*>("observation");
        EXPECT_EQ(obs->text(), QString::fromUtf8(c.observation));
        // The observation is streamed so that a wrong colour can be traced to its row of the
        // table.
        EXPECT_EQ(obs->palette().color(QPalette::WindowText), c.couleur) << c.observation;
    }
}

TEST_F(PageReleve, WithoutGradesNothingPrintsAndWithoutModulesNoStudentShows) {
    {
        // Two modules and two students but no grade: printing the class is hidden and printing one
        // card is disabled, while the template can still be edited.
        auto p = ouvrirAvec(bundleJson("BTS 1", 2, Json::array({eleveJson("e1", "Awa"), eleveJson("e2", "Ali")})));
        EXPECT_TRUE(p->boutonImprimer()->isHidden());
        EXPECT_FALSE(p->boutonModele()->isHidden());
        // Greyed as every disabled icon button of the application.
        const QImage grise = greyedWhenDisabled(QStringLiteral("print"), AppTheme::light().colors().primary, 22)
                                 .pixmap(22, QIcon::Disabled)
                                 .toImage();
        for (QWidget* carte : p->ongletEleves()->cartes()) {
            auto* imprimer = carte->findChild<QToolButton*>("imprimer");
            EXPECT_FALSE(imprimer->isEnabled());
            // The images are compared by content, so size and mode must be the same on both sides:
            // 22 pixels, disabled.
            EXPECT_EQ(imprimer->icon().pixmap(22, QIcon::Disabled).toImage(), grise);
        }
    }
    {
        auto p = ouvrirAvec(bundleJson("BTS 1", 0, Json::array({eleveJson("e1", "Awa")})));
        // The search starts from the students tab because the page's own empty message has the
        // same object name.
        EXPECT_EQ(p->ongletEleves()->findChild<QLabel*>("messageVide")->text(),
                  "Définissez d'abord les modules de la classe (onglet Modules).");
    }
    {
        auto p = ouvrirAvec(bundleJson("BTS 1", 1, Json::array()));
        EXPECT_EQ(p->ongletEleves()->findChild<QLabel*>("messageVide")->text(), "Aucun élève dans cette classe.");
    }
}

TEST_F(PageReleve, PrintJobsAreNamedWithoutBlanks) {
    // The sink records the jobs instead of printing them. It is installed for the length of the
    // test, before the first click on a print button.
    auto sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink installe(sink);
    // Ali Sow, in the middle, has no grade, so printing the class has to skip a student and still
    // keep the order of the two others.
    auto p = ouvrirAvec(bundleJson(
        "BTS 1", 1,
        Json::array({eleveJson("e1", "Awa Diallo", {{"modules", noteJsonReleveModules(1, 12)}}), eleveJson("e2", "Ali Sow"),
                     eleveJson("e3", "Moussa Ba", {{"modules", noteJsonReleveModules(1, 8)}})})));
    EXPECT_FALSE(p->boutonImprimer()->isHidden());

    p->ongletEleves()->cartes()[0]->findChild<QToolButton*>("imprimer")->click();
    // Waiting for the end of the job is not enough to prove it ran, so the number of recorded jobs
    // is checked next.
    ASSERT_TRUE(spinUntil([&] { return !p->impressionEnCours(); }));
    ASSERT_EQ(sink->printed.size(), 1u);
    EXPECT_EQ(sink->printed[0].jobName, "Releve_BTS_1_Awa_Diallo");
    // The document keeps the blanks the job name loses.
    EXPECT_TRUE(PdfReader(sink->printed[0].pdf).text(0).contains("AWA DIALLO"));

    // The whole class: only the students with a grade, in bundle order.
    p->boutonImprimer()->click();
    ASSERT_TRUE(spinUntil([&] { return !p->impressionEnCours(); }));
    ASSERT_EQ(sink->printed.size(), 2u);
    // For the class the prefix is plural and the school year takes the place of the student's
    // name.
    EXPECT_EQ(sink->printed[1].jobName, "Releves_BTS_1_2025-2026");
    const PdfReader classe(sink->printed[1].pdf);
    ASSERT_EQ(classe.pageCount(), 2);
    // Pages count from zero: Awa is on page 0 and Moussa on page 1, since Ali gets none.
    EXPECT_TRUE(classe.text(1).contains("MOUSSA BA"));

    sink->failNext("Imprimante absente");
    p->boutonImprimer()->click();
    ASSERT_TRUE(spinUntil([&] { return !p->impressionEnCours(); }));
    EXPECT_TRUE(snack(p.get()).startsWith("Impression impossible : ")) << snack(p.get()).toStdString();
    EXPECT_TRUE(snack(p.get()).contains("Imprimante absente"));
    // The button must come back after a failure too, or the user could not try again.
    EXPECT_TRUE(p->boutonImprimer()->isEnabled());
}

TEST_F(PageReleve, TheTemplateDialogSendsItsFieldsAsTyped) {
    auto p = ouvrirAvec(bundleJson("BTS 1", 1, Json::array()));
    // When the template cannot be read, the server's message goes to the snack bar and no dialog
    // opens.
    server.on("GET", "/releves-modules/modele", Reply::json(500, {{"message", "Modèle illisible"}}));
    p->boutonModele()->click();
    ASSERT_TRUE(spinUntil([&] { return snack(p.get()) == "Modèle illisible"; }));
    EXPECT_EQ(p->dialogueModele(), nullptr);

    // Only two custom fields are sent. The dialog must cope with the others being absent, and they
    // come back as empty strings in the body saved below.
    server.on("GET", "/releves-modules/modele",
              Reply::json({{"modele", "releve"}, {"personnalise", {{"ecole", "Lycée"}, {"signataire", "LE DIRECTEUR"}}}}));
    p->boutonModele()->click();
    ASSERT_TRUE(spinUntil([&] { return p->dialogueModele() != nullptr; }));
    DialogueModele* d = p->dialogueModele();
    EXPECT_EQ(d->windowTitle(), "Modèle · BTS 1");
    EXPECT_TRUE(d->segment("releve")->isChecked());
    EXPECT_TRUE(d->aideSignature()->text() == "ex. DE LA DIRECTRICE DES ETUDES");
    // The segments exclude each other, and choosing one also changes the explanation and the
    // signature example.
    d->segment("bulletin")->click();
    EXPECT_TRUE(d->explication()->text().startsWith("BULLETIN DE NOTES : moyennes sur 20"));
    EXPECT_EQ(d->aideSignature()->text(), "ex. DE LA DIRECTION DES ETUDES");
    EXPECT_FALSE(d->segment("releve")->isChecked());

    // A cleared field, blanks around a name and a line break: the three inputs that trimming or
    // dropping empty values would alter.
    d->findChild<QLineEdit*>("ecole")->clear();
    d->findChild<QLineEdit*>("signataire")->setText(" LA DIRECTRICE ");
    d->findChild<QPlainTextEdit*>("tutelles")->setPlainText("MINISTÈRE A\nMINISTÈRE B");
    // A refused save keeps the dialog open with the server's message inside it, so what was typed
    // is not lost.
    server.on("PUT", "/releves-modules/modele", Reply::json(409, {{"message", "Conflit de modèle"}}));
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return !d->boutonEnregistrer()->isBusy(); }));
    EXPECT_EQ(d->erreur()->text(), "Conflit de modèle");
    EXPECT_TRUE(d->isVisible());

    // Counted before the successful save, so that exactly one reload of the bundle can be
    // attributed to it.
    const int lectures = server.count("GET", "/releves-modules");
    server.on("PUT", "/releves-modules/modele", Reply::json(Json::object()));
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return snack(p.get()) == "Modèle de la classe enregistré."; }));
    EXPECT_EQ(server.count("GET", "/releves-modules"), lectures + 1);
    // The whole body is compared as text, so a field left out or added fails as well as a wrong
    // value.
    EXPECT_EQ(server.requestsTo("PUT", "/releves-modules/modele").back().json().dump(),
              Json({{"classeId", "A"},
                    {"modele", "bulletin"},
                    {"filiere", ""},
                    {"tutelles", "MINISTÈRE A\nMINISTÈRE B"},
                    {"ecole", ""},
                    {"systeme", ""},
                    {"coordonnees", ""},
                    {"signataire", " LA DIRECTRICE "}})
                  .dump());
}

TEST_F(PageReleve, AStudentSavedComesBackWithTheReloadedBundle) {
    auto p = ouvrirAvec(bundleJson("BTS 1", 1, Json::array({eleveJson("e1", "Awa Diallo")})));
    // The students tab is selected first, to show that the reload after saving does not jump back
    // to the first tab.
    p->onglets()->setCurrentIndex(1);
    OngletModules* modules = p->ongletModules();
    const int lectures = server.count("GET", "/releves-modules");
    p->ouvrirEleve(p->releves()->eleves[0]);
    ASSERT_NE(p->saisie(), nullptr);
    EXPECT_TRUE(p->saisie()->isVisible());
    // The answer to the save has no grade in it; the reloaded bundle below has, and the card is
    // checked against that one.
    server.on("PUT", "/releves-modules/eleve", Reply::json({{"eleveId", "e1"}}));
    server.on("GET", "/releves-modules",
              Reply::json(bundleJson("BTS 1", 1, Json::array({eleveJson("e1", "Awa Diallo", {{"modules", noteJsonReleveModules(1, 15)}})}))));
    p->saisie()->champ(0)->setText("15");
    p->saisie()->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return snack(p.get()) == "Relevé de Awa Diallo enregistré."; }));
    // By the time the message shows, the entry form is gone and the reload has been requested, so
    // neither needs another wait.
    EXPECT_EQ(p->saisie(), nullptr);
    EXPECT_EQ(server.count("GET", "/releves-modules"), lectures + 1);
    EXPECT_EQ(texte(p->ongletEleves()->cartes()[0], "detail"), "Sans matricule · 1/1 notes");
    EXPECT_EQ(p->onglets()->currentIndex(), 1);
    // Same class, module count and layout: the modules tab keeps its state.
    EXPECT_EQ(p->ongletModules(), modules);

    // Saving the modules reloads too; one module more starts the tab afresh.
    server.on("PUT", "/releves-modules/maquette", Reply::json(Json::object()));
    // The reload has two modules where the page had one. That difference is what makes the page
    // replace its modules tab.
    server.on("GET", "/releves-modules", Reply::json(bundleJson("BTS 1", 2, Json::array())));
    p->ongletModules()->champNouveau()->setText("droit");
    p->ongletModules()->ajouter();
    p->ongletModules()->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return snack(p.get()) == "Modules enregistrés."; }));
    // The old pointer is only compared, never dereferenced, as the tab it pointed to may already
    // be destroyed.
    EXPECT_NE(p->ongletModules(), modules);
    EXPECT_EQ(p->ongletModules()->lignes().size(), 2u);
}
