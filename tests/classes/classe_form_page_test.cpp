// The class form: its checks, the establishment it sends, the class it builds and where it goes.

#include "support/classes_pages_fixture.h"

#include "features/classes/presentation/pages/classe_form_page.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the form as a user would: it opens the page through the router, writes into the fields,
// clicks the button, then reads what reached the service. A test can judge a submission by the
// text under a field, the router's location and the JSON bodies the server recorded.
class FormulaireClasse : public ClassesPagesTest {
protected:
    // Echoing the body makes the stored class the one the form built, with nothing added by the
    // service. A rule that a test sets later wins over this handler, as the 503 on POST /classes
    // does in the test of a creation sent later.
    FormulaireClasse() {
        // The service gives back what it was sent.
        server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method == "POST" && r.path == "/classes")
                return Reply::json(201, r.json());
            if (r.method == "PUT" && r.path.startsWith("/classes/"))
                return Reply::json(200, r.json());
            return std::nullopt;
        });
        server.on("GET", "/classes", Reply::json(Json::array()));
    }

    // The user decides where the establishment comes from: the default director carries etab_1 on
    // the account, superAdmin() has to pick one, and directeur(std::nullopt) has none. The pointer
    // is that of the page now shown, so a test asks for the page again after moving the router.
    ClasseFormPage* formulaire(const QString& location = QStringLiteral("/classes/creer"),
                               const User& user = directeur()) {
        ouvrir(location, user);
        auto* p = page<ClasseFormPage>();
        EXPECT_TRUE(p);
        return p;
    }
    // The default capacity and year pass the checks, so a test overrides just the field it is
    // about. Level, stream and establishment stay as the page set them.
    void remplir(ClasseFormPage* p, const QString& nom, const QString& effectif = QStringLiteral("45"),
                 const QString& annee = QStringLiteral("2025-2026")) {
        p->champNom()->edit()->setText(nom);
        p->champEffectif()->edit()->setText(effectif);
        p->champAnnee()->edit()->setText(annee);
    }
    void soumettre(ClasseFormPage* p) { QTest::mouseClick(p->boutonSoumettre(), Qt::LeftButton); }
    // The server's record grows over the whole test, so the second save of a test is at index 1.
    // Paths containing "eleves" are left out so that a roster request under /classes is not taken
    // for a saved class.
    std::vector<Json> envoyees(const char* method = "POST") {
        std::vector<Json> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.startsWith("/classes") && !r.path.contains("eleves"))
                out.push_back(r.json());
        return out;
    }
};

} // namespace

TEST_F(FormulaireClasse, CapacityChecksAndATrimmedCapacityIsSentAsANumber) {
    // The check answers with no value for an accepted text, which value_or turns into the empty
    // string expected here. Spaces alone count as missing, not as a bad number. The bounds are
    // tested on both sides: 0 and 201 are refused, 1 and 200 pass.
    const std::pair<const char*, const char*> cas[] = {
        {"", "Effectif requis"},
        {"   ", "Effectif requis"},
        {"0", "Entier > 0"},
        {"-3", "Entier > 0"},
        {"4.5", "Entier > 0"},
        {"abc", "Entier > 0"},
        {"201", "Max 200"},
        {"200", ""},
        {"1", ""},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(ClasseFormPage::verifierEffectif(QString::fromUtf8(texte)).value_or(QString()),
                  QString::fromUtf8(attendu))
            << texte;

    auto* p = formulaire();
    remplir(p, "6e A", "4.5");
    soumettre(p);
    EXPECT_EQ(p->champEffectif()->errorText(), "Entier > 0");
    EXPECT_EQ(snackBar(), "Veuillez corriger les erreurs avant d'envoyer.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Error);
    // A request could still be waiting in the event loop. Without this turn, the list of sent
    // classes could be empty merely because it was read too early.
    drainEvents();
    EXPECT_TRUE(envoyees().empty());

    // The same page is corrected and submitted again, so the earlier refusal must not block it.
    // The comparison below is with a JSON number: the text "45" would not equal it.
    p->champEffectif()->edit()->setText(" 45 ");
    soumettre(p);
    // Until the store has written the class too.
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(envoyees().at(0)["effectifMax"], 45);
}

TEST_F(FormulaireClasse, ALevelWithoutStreamHidesTheStreamAndSendsNone) {
    auto* p = formulaire();
    EXPECT_FALSE(p->filiereVisible()); // sixième
    // The level's own index serves as the row of the combo box, so the box must list the levels in
    // the order of their indexes.
    p->choixNiveau()->setCurrentIndex(NiveauScolaire(NiveauScolaire::terminale).index());
    EXPECT_TRUE(p->filiereVisible());
    EXPECT_EQ(p->choixFiliere()->count(), 6);
    EXPECT_EQ(p->choixFiliere()->itemText(0), "Aucune");
    // A stream is really chosen before the level changes. Had it stayed at "Aucune", the null
    // expected in the request would prove nothing about a hidden choice being dropped.
    p->choixFiliere()->setCurrentIndex(2);
    capture("formulaire_creation");
    p->choixNiveau()->setCurrentIndex(NiveauScolaire(NiveauScolaire::troisieme).index());
    EXPECT_FALSE(p->filiereVisible());
    EXPECT_EQ(p->choixNiveau()->count(), 21);
    remplir(p, "3e B");
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    // A key that is left out also reads as null through this access, so both ways of sending no
    // stream pass.
    EXPECT_TRUE(envoyees().at(0)["filiere"].is_null());
    EXPECT_EQ(envoyees()[0]["niveau"], "college_3e");
}

TEST_F(FormulaireClasse, TheEstablishmentComesFromTheAccountOrThePickerOrNothingIsSent) {
    // A super administrator whose list fails has no picker and cannot send.
    server.on("GET", "/etablissements", Reply::json(500, {{"message", "Panne"}}));
    auto* p = formulaire(QStringLiteral("/classes/creer"), superAdmin());
    // The list of establishments is loaded after the page opens, so its error text appears later
    // than the form itself.
    ASSERT_TRUE(spinUntil([&] { return !p->texteEtablissement()->text().isEmpty(); }));
    EXPECT_FALSE(p->etablissementVisible());
    EXPECT_TRUE(p->texteEtablissement()->text().startsWith("Établissements indisponibles : "));
    remplir(p, "6e A");
    soumettre(p);
    EXPECT_EQ(snackBar(), "Choisissez un établissement.");

    // A user without establishment.
    auto* q = formulaire(QStringLiteral("/classes/creer"), directeur(std::nullopt));
    remplir(q, "6e A");
    soumettre(q);
    EXPECT_EQ(snackBar(), "Aucun établissement associé à votre compte.");
    drainEvents();
    // Both forms were submitted against the same server, so this one look at its record covers the
    // super administrator and the director without establishment.
    EXPECT_TRUE(envoyees().empty());
}

TEST_F(FormulaireClasse, TheSuperAdministratorPicksAmongTheListedEstablishments) {
    server.on("GET", "/etablissements",
              Reply::json(Json::array(
                  {{{"id", "etab_a"}, {"nom", "Lycée A"}, {"code", "A"}, {"region", "Niamey"}},
                   {{"id", "etab_b"}, {"nom", "Collège B"}, {"code", "B"}, {"region", "Dosso"}}})));
    auto* p = formulaire(QStringLiteral("/classes/creer"), superAdmin());
    ASSERT_TRUE(spinUntil([&] { return p->etablissementVisible(); }));
    EXPECT_EQ(p->choixEtablissement()->count(), 2);
    // Nothing is chosen in advance: the super administrator must decide, and submitting without a
    // choice is an error of the form, unlike the failed list, which has its own message.
    EXPECT_EQ(p->choixEtablissement()->currentIndex(), -1);
    remplir(p, "6e A");
    soumettre(p);
    EXPECT_EQ(snackBar(), "Veuillez corriger les erreurs avant d'envoyer.");
    capture("formulaire_super_admin");
    // Setting the index from code does not emit activated in Qt, which is kept for a choice made
    // by the user. The test emits it by hand so that the page sees a real pick.
    p->choixEtablissement()->setCurrentIndex(1);
    emit p->choixEtablissement()->activated(1);
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(envoyees().at(0)["etablissementId"], "etab_b");
}

TEST_F(FormulaireClasse, ACreationSaysSoAndGoesToTheList) {
    auto* p = formulaire();
    EXPECT_EQ(p->appBar()->title(), "Nouvelle classe");
    EXPECT_EQ(p->interrupteurActif(), nullptr);
    // The spaces around the name must be gone both from the message and from the request.
    remplir(p, "  6e A ");
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(snackBar(), "Classe « 6e A » créée");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    EXPECT_TRUE(std::holds_alternative<ClasseFormIdle>(scope->read(classeFormProvider)));
    const Json envoyee = envoyees().at(0);
    EXPECT_EQ(envoyee["nom"], "6e A");
    // The form shows no field for these values on a creation: the class starts empty and active,
    // takes the establishment of the director's account, and carries an id made here, before the
    // service has seen it.
    EXPECT_EQ(envoyee["effectifActuel"], 0);
    EXPECT_EQ(envoyee["actif"], true);
    EXPECT_EQ(envoyee["etablissementId"], "etab_1");
    EXPECT_TRUE(QString::fromStdString(envoyee["id"].get<std::string>()).startsWith("classe_"));
}

// A class the service did not take (it answered 503) is kept here, queued, and told as sent later.
TEST_F(FormulaireClasse, ACreationTheServiceDidNotTakeIsToldAsSentLater) {
    server.on("POST", "/classes", Reply::json(503, {{"message", "Maintenance"}}));
    auto* p = formulaire();
    remplir(p, "6e A");
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(snackBar(), "Classe « 6e A » enregistrée sur ce poste. Le serveur ne l'a pas reçue : elle sera "
                          "envoyée à la prochaine synchronisation.");
    EXPECT_EQ(snackKind(), ui::SnackBarKind::Success);
    EXPECT_EQ(scalar("SELECT entity_type || ' ' || operation FROM sync_queue"), "classe create");
}

TEST_F(FormulaireClasse, AnEditKeepsTheHeadCountAndGoesToTheDetailWhileCancelGoesToTheList) {
    Classe existante = classe("c1", "5e B", NiveauScolaire::cinquieme);
    // The store and the service agree on 12, so a refresh arriving while the form is open cannot
    // change the number the save has to keep.
    existante.effectifActuel = 12;
    run(classeLocal->cacherClasse(existante));
    Json distante = classeJson("c1", "5e B", "college_5e", "2025-2026", true, 12);
    server.on("GET", "/classes/c1", Reply::json(distante));

    auto* p = formulaire(QStringLiteral("/classes/c1/modifier"));
    // The fields are filled once the class has been loaded. Writing into them earlier could be
    // undone by the load.
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "formulaire"; }));
    EXPECT_EQ(p->appBar()->title(), "Modifier 5e B");
    EXPECT_EQ(p->champNom()->text(), "5e B");
    EXPECT_EQ(p->champEffectif()->text(), "45");
    ASSERT_TRUE(p->interrupteurActif());
    EXPECT_TRUE(p->interrupteurActif()->isChecked());
    capture("formulaire_modification");
    p->champNom()->edit()->setText("5e C");
    p->interrupteurActif()->setChecked(false);
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes/c1"; }));
    EXPECT_EQ(snackBar(), "Modifications enregistrées");
    const Json envoyee = envoyees("PUT").at(0);
    EXPECT_EQ(envoyee["id"], "c1");
    EXPECT_EQ(envoyee["nom"], "5e C");
    EXPECT_EQ(envoyee["effectifActuel"], 12);
    EXPECT_EQ(envoyee["actif"], false);

    // A save that leaves the switch alone leaves the class archived or active as the service holds
    // it: no "actif" is sent.
    router->go("/classes/c1/modifier");
    // The router's move has to be processed first, so that page() finds the new form and not the
    // one just saved.
    drainEvents();
    auto* r = page<ClasseFormPage>();
    ASSERT_TRUE(r);
    ASSERT_TRUE(spinUntil([&] { return r->etatCorps() == "formulaire"; }));
    r->champNom()->edit()->setText("5e D");
    soumettre(r);
    ASSERT_TRUE(spinUntil([&] { return envoyees("PUT").size() == 2; }));
    EXPECT_EQ(envoyees("PUT").at(1)["nom"], "5e D");
    EXPECT_FALSE(envoyees("PUT").at(1).contains("actif"));
    // The save must have finished its own move to the detail before the router is sent back to the
    // form, or it would take the test away from the page it is about to use.
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes/c1"; }));

    router->go("/classes/c1/modifier");
    drainEvents();
    auto* q = page<ClasseFormPage>();
    ASSERT_TRUE(q);
    ASSERT_TRUE(spinUntil([&] { return q->etatCorps() == "formulaire"; }));
    QTest::mouseClick(q->boutonAnnuler(), Qt::LeftButton);
    EXPECT_EQ(router->location(), "/classes");
}

TEST_F(FormulaireClasse, AClassThatCannotBeLoadedShowsItsErrorAndNoForm) {
    // The class is in neither place it could come from: the network is off and the store has no
    // "absente". With no name to show, the title stays the general one.
    source->setOnline(false);
    auto* p = formulaire(QStringLiteral("/classes/absente/modifier"));
    ASSERT_TRUE(spinUntil([&] { return p->etatCorps() == "erreur"; }));
    EXPECT_TRUE(p->texteErreur().startsWith("Erreur : "));
    EXPECT_EQ(p->appBar()->title(), "Modifier la classe");
}

// What the store cannot hold is refused before anything is sent, under its field.
TEST_F(FormulaireClasse, StoreLimitsShowUnderTheirFieldsAndSendNothing) {
    auto* p = formulaire();
    // 51 characters is one over the limit of 50. "2025-2027" has the right shape, but its years do
    // not follow each other. The capacity is valid and must stay without an error.
    remplir(p, QString(51, QLatin1Char('A')), "45", "2025-2027");
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return !p->champAnnee()->errorText().isEmpty(); }));
    EXPECT_EQ(p->champAnnee()->errorText(), "Format attendu : 2025-2026");
    EXPECT_EQ(p->champNom()->errorText(), "50 caractères maximum");
    EXPECT_EQ(p->champEffectif()->errorText(), "");
    // This is not the message of the page's own checks ("Veuillez corriger..."). These errors come
    // back through the form's state, which is why the test waits for them after the click.
    EXPECT_EQ(snackBar(), "Le formulaire contient des erreurs.");
    capture("formulaire_erreurs");
    EXPECT_EQ(router->location(), "/classes/creer");
    drainEvents();
    EXPECT_TRUE(envoyees().empty());
    EXPECT_TRUE(std::holds_alternative<ClasseFormError>(scope->read(classeFormProvider)));
}

// Two classes created within one tick of a frozen clock get their own ids.
TEST_F(FormulaireClasse, TwoCreationsUnderAFrozenClockGetDistinctIds) {
    auto* p = formulaire();
    remplir(p, "6e A");
    soumettre(p);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    router->go("/classes/creer");
    drainEvents();
    auto* q = page<ClasseFormPage>();
    ASSERT_TRUE(q);
    remplir(q, "6e B");
    soumettre(q);
    // The move back to the form took the location off /classes, so finding it there again means
    // that the second save has ended too.
    ASSERT_TRUE(spinUntil([&] { return envoyees().size() == 2 && router->location() == "/classes"; }));
    EXPECT_NE(envoyees()[0]["id"], envoyees()[1]["id"]);
}
