// The semester template editor over the stand-in service: what it sends, how typing counts.

#include "features/lmd/presentation/pages/maquette_semestre_page.h"

#include "support/app_scope.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the semester template editor as a user would and checks what it shows and what it sends.
// ue() builds a starting unit and ouvrir() opens the dialog on it. taper() then edits fields found
// by object name, while the card headers and the semester total follow the typing. Saving sends
// one PUT, read back by corpsEnvoye(), and the dialog's result lands in resultat. The bulletin
// flag chooses between two models: credits summed from the elements, or credits typed on the unit
// together with hours and kind.
UeMaquette ue(const char* code, double ects, std::vector<EcMaquette> ecs = {{.libelle = "Cours", .coefficient = 0}}) {
    return {.code = code, .libelle = QStringLiteral("Unité ") + code, .ects = ects, .ecs = std::move(ecs)};
}

// Holds the parent window, the dialog's helpers and its result. The result is kept here because
// the dialog deletes itself on closing.
class EditeurMaquette : public AppScopeFixture {
protected:
    EditeurMaquette() {
        fenetre.resize(1000, 700);
        fenetre.show();
    }

    // Opens on semester "P_s3", the id in the PUT path the tests watch. Once the dialog has
    // closed, the returned pointer must not be used.
    MaquetteSemestrePage* ouvrir(std::vector<UeMaquette> ues, bool bulletin) {
        auto* p = new MaquetteSemestrePage(*scope, {.id = "P_s3", .numero = 3, .ues = std::move(ues)}, bulletin, &fenetre);
        p->setAttribute(Qt::WA_DeleteOnClose);
        // Copies the result out when the dialog finishes, before it is deleted.
        QObject::connect(p, &QDialog::finished, [this](int r) { resultat = r; });
        // open() returns at once, where exec() would block the test in its own loop.
        p->open();
        return p;
    }
    // Names end in zero-based positions, unit first and then element: "ec_credits_1_0" is the
    // first element of the second unit. They follow the current numbering, so look a field up
    // again after a rebuild.
    static QLineEdit* champ(MaquetteSemestrePage* p, const QString& nom) {
        auto* e = p->findChild<QLineEdit*>(nom);
        EXPECT_NE(e, nullptr) << nom.toStdString();
        return e;
    }
    // Edits by selecting, deleting and inserting, because setText() does not emit textEdited. An
    // empty texte leaves the field cleared.
    static void taper(MaquetteSemestrePage* p, const QString& nom, const QString& texte) {
        QLineEdit* e = champ(p, nom);
        e->selectAll();
        e->del();
        e->insert(texte);
    }
    static QString entete(QWidget* carte) { return carte->findChild<QLabel*>("enteteUe")->text(); }
    // isVisibleTo() asks whether the button would show if the card did, so hidden buttons are left
    // out whatever the state of the window.
    static int visibles(QWidget* carte, const char* nom) {
        int n = 0;
        for (auto* b : carte->findChildren<QToolButton*>(nom))
            n += b->isVisibleTo(carte) ? 1 : 0;
        return n;
    }
    // Deleted widgets go once the queued rebuild has run.
    static void apresReconstruction() {
        // processEvents() runs the rebuild but does not deliver deletions deferred at the same
        // loop level. Without the second call, old cards could still be found by name.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Body of the last save, or a null Json when nothing was sent.
    Json corpsEnvoye() {
        const auto envoyes = server.requestsTo("PUT", "/lmd/semestres/P_s3/maquette");
        return envoyes.empty() ? Json() : envoyes.back().json();
    }

    QWidget fenetre;
    // Empty until the dialog finishes, which tells "still open" apart from Rejected.
    std::optional<int> resultat;
};

} // namespace

TEST_F(EditeurMaquette, ReleveBodyCarriesElementCreditsOnlyAndTrimsWhatItSends) {
    server.on("PUT", "/lmd/semestres/P_s3/maquette", Reply::json({{"ok", true}}));
    // A semester without units opens with one blank unit holding one element, ready for typing.
    auto* p = ouvrir({}, false);
    ASSERT_EQ(p->cartes().size(), 1u);
    taper(p, "ue_code_0", "  MSS1111 ");
    taper(p, "ue_libelle_0", " Santé publique ");
    taper(p, "ec_libelle_0_0", " Épidémiologie ");
    taper(p, "ec_credits_0_0", "4");
    p->cartes()[0]->findChild<QPushButton*>("ajouterEc")->click();
    taper(p, "ec_libelle_0_1", "Biostatistique");
    taper(p, "ec_credits_0_1", "2");
    // The unit's credits are the sum of its elements: 4 + 2 = 6.
    EXPECT_EQ(entete(p->cartes()[0]), "UE 1  ·  6 crédits");
    EXPECT_EQ(p->total()->text(), "Crédits du semestre : 6 / 30");
    EXPECT_EQ(p->aide()->text(), "Les crédits de chaque UE sont la somme de ses EC. La maquette ne se modifie plus "
                                 "une fois des notes saisies.");

    p->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return resultat.has_value(); }));
    EXPECT_EQ(*resultat, QDialog::Accepted);
    // In this model neither the unit's credits nor hours nor kind are sent. Outer spaces are
    // trimmed, and credits typed as text go out as numbers.
    EXPECT_EQ(corpsEnvoye().dump(),
              Json({{"ues",
                     {{{"code", "MSS1111"},
                       {"libelle", "Santé publique"},
                       {"ecs", {{{"libelle", "Épidémiologie"}, {"credits", 4}}, {{"libelle", "Biostatistique"}, {"credits", 2}}}}}}}})
                  .dump());
}

TEST_F(EditeurMaquette, BulletinBodyCarriesUnitCreditsHoursAndKind) {
    server.on("PUT", "/lmd/semestres/P_s3/maquette", Reply::json({{"ok", true}}));
    // The first element has a coefficient of 9 while its unit has 0 credits, so a sum taken by
    // mistake would show.
    auto* p = ouvrir({ue("UE1", 0, {{.libelle = "Cours", .coefficient = 9, .heures = 30}}),
                      ue("UE2", 5, {{.libelle = "Stage", .type = "stage"}}), ue("UE3", 7.5)},
                     true);
    ASSERT_EQ(p->cartes().size(), 3u);
    // The elements' credits do not count in this model.
    EXPECT_EQ(entete(p->cartes()[0]), "UE 1  ·  0 crédits");
    // Credits are shown with a decimal comma, and 0 is shown as an empty field.
    EXPECT_EQ(champ(p, "ue_credits_2")->text(), "7,5");
    EXPECT_EQ(champ(p, "ue_credits_0")->text(), "");
    EXPECT_TRUE(p->findChild<QCheckBox*>("ec_stage_1_0")->isChecked());
    taper(p, "ue_credits_0", "22,5");
    // Text that is not a number counts as 0 but stays as typed, so the user can correct it.
    taper(p, "ue_credits_1", "1.2.3");
    taper(p, "ue_credits_2", "");
    taper(p, "ec_heures_0_0", "45");
    EXPECT_EQ(entete(p->cartes()[0]), "UE 1  ·  22,5 crédits");
    EXPECT_EQ(entete(p->cartes()[1]), "UE 2  ·  0 crédits");
    // 22.5 from the first unit, 0 from the unreadable field and 0 from the cleared one.
    EXPECT_EQ(p->total()->text(), "Crédits du semestre : 22,5 / 30");
    EXPECT_EQ(champ(p, "ue_credits_1")->text(), "1.2.3");

    p->boutonEnregistrer()->click();
    ASSERT_TRUE(spinUntil([&] { return resultat.has_value(); }));
    const Json ues = corpsEnvoye()["ues"];
    ASSERT_EQ(ues.size(), 3u);
    // The element's coefficient of 9 is left out of this body; hours and kind take its place.
    EXPECT_EQ(ues[0].dump(), Json({{"code", "UE1"},
                                   {"libelle", "Unité UE1"},
                                   {"credits", 22.5},
                                   {"ecs", {{{"libelle", "Cours"}, {"heures", 45}, {"type", "cm"}}}}})
                                 .dump());
    EXPECT_EQ(ues[1]["credits"], 0.0);
    EXPECT_EQ(ues[1]["ecs"][0].dump(), Json({{"libelle", "Stage"}, {"heures", 0}, {"type", "stage"}}).dump());
    EXPECT_EQ(ues[2]["credits"], 0.0);
    // The comparison above would also accept an integer 0; this checks that cleared credits are
    // still sent as a decimal number.
    EXPECT_TRUE(ues[2]["credits"].is_number_float());
}

TEST_F(EditeurMaquette, UnitsAndElementsComeAndGo) {
    auto* p = ouvrir({}, false);
    ASSERT_EQ(p->cartes().size(), 1u);
    QWidget* seule = p->cartes()[0];
    EXPECT_EQ(entete(seule), "UE 1  ·  0 crédits");
    EXPECT_EQ(p->ues()[0].ecs.size(), 1u);
    // The last unit has no delete button at all, while the last element's button exists and is
    // merely hidden. Hence a null check here and a visibility count below.
    EXPECT_EQ(seule->findChild<QToolButton*>("supprimerUe"), nullptr);
    EXPECT_EQ(visibles(seule, "retirerEc"), 0);
    // Colour of the total when the semester stands at 0 of 30 credits.
    EXPECT_EQ(p->total()->palette().color(QPalette::WindowText).name(), "#d97706");

    // A second element offers removal on both rows, without rebuilding the card.
    taper(p, "ec_libelle_0_0", "Gardé");
    seule->findChild<QPushButton*>("ajouterEc")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->revision(), 0);
    EXPECT_EQ(visibles(seule, "retirerEc"), 2);
    seule->findChildren<QToolButton*>("retirerEc")[1]->click();
    apresReconstruction();
    // The card is fetched again from the page because removing an element may have replaced the
    // one in seule.
    EXPECT_EQ(visibles(p->cartes()[0], "retirerEc"), 0);
    EXPECT_EQ(champ(p, "ec_libelle_0_0")->text(), "Gardé");

    // Removing the first of two units keeps the second's typed values, renumbered.
    p->boutonAjouterUe()->click();
    apresReconstruction();
    ASSERT_EQ(p->cartes().size(), 2u);
    for (QWidget* c : p->cartes())
        EXPECT_NE(c->findChild<QToolButton*>("supprimerUe"), nullptr);
    // The trailing space is kept while editing; trimming applies to what is sent.
    taper(p, "ue_code_1", "UE-B ");
    taper(p, "ec_credits_1_0", "5");
    p->cartes()[0]->findChild<QToolButton*>("supprimerUe")->click();
    apresReconstruction();
    ASSERT_EQ(p->cartes().size(), 1u);
    // The second unit moves to position 0, so its fields, typed as "..._1", are now found under
    // "..._0".
    EXPECT_EQ(entete(p->cartes()[0]), "UE 1  ·  5 crédits");
    EXPECT_EQ(champ(p, "ue_code_0")->text(), "UE-B ");
    EXPECT_EQ(champ(p, "ec_credits_0_0")->text(), "5");
    EXPECT_EQ(p->cartes()[0]->findChild<QToolButton*>("supprimerUe"), nullptr);
}

TEST_F(EditeurMaquette, ARefusalShowsItsMessageAndKeepsTheInput) {
    // Applies to one request, so the second attempt below can get another answer.
    server.once("PUT", "/lmd/semestres/P_s3/maquette",
                Reply::json(409, {{"message", "Des notes existent : la maquette est figée."}}));
    auto* p = ouvrir({ue("UE1", 0, {{.libelle = "Cours", .coefficient = 6}})}, false);
    taper(p, "ue_libelle_0", "Nouveau titre");
    p->boutonEnregistrer()->click();
    // Disabled as soon as it is clicked, before any answer, so a second click cannot send the
    // template twice.
    EXPECT_FALSE(p->boutonEnregistrer()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !p->erreur().isEmpty(); }));
    EXPECT_EQ(p->erreur(), "Des notes existent : la maquette est figée.");
    EXPECT_TRUE(p->boutonEnregistrer()->isEnabled());
    // No result yet: the refusal leaves the dialog open and the save button usable again.
    EXPECT_FALSE(resultat.has_value());
    EXPECT_EQ(champ(p, "ue_libelle_0")->text(), "Nouveau titre");

    // A later attempt clears the error and goes through.
    server.on("PUT", "/lmd/semestres/P_s3/maquette", Reply::json({{"ok", true}}));
    p->boutonEnregistrer()->click();
    // Checked before the events run: the old message goes when the new attempt starts, not when it
    // succeeds.
    EXPECT_EQ(p->erreur(), "");
    ASSERT_TRUE(spinUntil([&] { return resultat.has_value(); }));
    EXPECT_EQ(*resultat, QDialog::Accepted);
}

TEST_F(EditeurMaquette, TheCloseButtonGivesNoResultAndSendsNothing) {
    auto* p = ouvrir({ue("UE1", 30)}, true);
    // Closing finishes at once, so the result is there without waiting for events.
    p->boutonFermer()->click();
    ASSERT_TRUE(resultat.has_value());
    EXPECT_EQ(*resultat, QDialog::Rejected);
    EXPECT_EQ(server.requestsTo("PUT", "/lmd/semestres/P_s3/maquette").size(), 0u);
}
