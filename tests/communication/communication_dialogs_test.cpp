/*
 * Opens the announcement, template and SMS dialogs against a scripted server and compares the JSON
 * they post with what was typed and clicked. The fixture scripts the successful POST answers,
 * while a test that opens a dialog registers its own establishment list first, since opening waits
 * for that list. A test then fills the fields, clicks confirm and reads the body back through
 * `envoye`, or checks the refusal shown. The dialogs share one scope, so an action started in one
 * place is seen by the others.
 */
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

const Json kPalmiers = {{"id", "etab_1"}, {"nom", "Les Palmiers"}};
const Json kSahel = {{"id", "etab_2"}, {"nom", "Sahel Avenir"}};

// `etab` is Json so that a template can carry a null establishment. The id is derived from the
// code: "retard" becomes "tpl_retard".
Json modeleCommunicationDialogs(const char* code, Json etab, Json variables, bool actif = true) {
    return {{"id", std::string("tpl_") + code}, {"code", code},      {"libelle", std::string("Modèle ") + code},
            {"actif", actif},                    {"etablissementId", etab}, {"variablesAttendues", std::move(variables)}};
}

class CommDialogs : public ScopeFixture {
public:
    CommDialogs()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        server.on("POST", "/annonces", Reply::json(201, {{"id", "a1"}}));
        server.on("POST", "/sms/templates", Reply::json(201, {{"id", "t1"}}));
        server.on("POST", "/sms/envoyer", Reply::json(202, Json::object()));
        demarrer(utilisateur("u1"));
    }

    void etablissements(Json liste) { server.on("GET", "/etablissements", Reply::json(std::move(liste))); }
    void modeles(Json liste) { server.on("GET", "/sms/templates", Reply::json(std::move(liste))); }

    // Waits until the establishments are no longer loading, whether they arrived or failed, then
    // lets the widgets catch up. Templates are not waited for, so a test that needs them must wait
    // itself.
    template <typename D> std::unique_ptr<D> ouvrir() {
        auto d = std::make_unique<D>(*scope);
        d->show();
        EXPECT_TRUE(spinUntil([&] { return !scope->read(communication::etablissementsProvider).isLoading(); }));
        drainEvents();
        return d;
    }

    // The body of the one request sent to `path` once the dialog confirmed, or nothing.
    std::optional<Json> envoye(const char* methode, const char* chemin) {
        if (!spinUntil([&] { return server.count(methode, chemin) > 0; }, 15000))
            return std::nullopt;
        // Until the answer is read the action runs, and every dialog's confirm button waits.
        EXPECT_TRUE(spinUntil([&] { return !scope->read(commActionProvider).is<CommSubmitting>(); }, 15000));
        // Exactly one request is accepted. A refused confirm that still sent something, or a
        // double send, makes this return nothing and fails the caller's assertion.
        const auto requetes = server.requestsTo(methode, chemin);
        if (requetes.size() != 1)
            return std::nullopt;
        return Json::parse(requetes[0].body.toStdString());
    }

    // The index counts establishments in the order served, with no placeholder entry in front: 1
    // picks the second one.
    static void choisir(CommFormDialog& d, int index) {
        d.selecteur()->liste()->setCurrentIndex(index);
        drainEvents();
    }
};

void taper(ui::TextField* champ, const QString& texte) {
    champ->edit()->setText(texte);
}

} // namespace

TEST_F(CommDialogs, ASingleEstablishmentIsChosenAndTheAnnouncementCarriesTheChipsInClickOrder) {
    etablissements(Json::array({kPalmiers}));
    auto d = ouvrir<AnnonceFormDialog>();
    // A sole establishment is selected without a click, but only after the list has arrived, hence
    // the wait.
    ASSERT_TRUE(spinUntil([&] { return d->etablissementId().has_value(); }));
    EXPECT_EQ(*d->etablissementId(), "etab_1");
    EXPECT_EQ(d->selecteur()->liste()->currentText(), "Les Palmiers");

    // Title and content are required.
    server.clearRequests();
    // Both fields are empty here, and one click must mark both rather than stop at the first.
    d->boutonConfirmer()->click();
    EXPECT_EQ(d->champTitre()->errorText(), "Titre requis");
    EXPECT_EQ(d->champContenu()->errorText(), "Contenu requis");

    // The outer spaces are there to be trimmed: the body must hold "Réunion" and "Lundi 8h".
    taper(d->champTitre(), "  Réunion  ");
    taper(d->champContenu(), " Lundi 8h ");
    // "app" starts selected, so this click removes it. A missing channel is reported in a snack
    // bar, not under a field, and the dialog stays open.
    d->puceCanal("app")->click(); // every channel off
    d->boutonConfirmer()->click();
    ASSERT_NE(ui::currentSnackBar(d.get()), nullptr);
    EXPECT_EQ(ui::currentSnackBar(d.get())->text(), "Choisissez au moins un canal.");
    EXPECT_TRUE(d->isVisible());

    // "sms" is clicked before "app", so the body must list the channels as ["sms", "app"].
    d->puceCanal("sms")->click();
    d->puceCanal("app")->click();
    d->puceRole("parent")->click();
    d->puceRole("enseignant")->click();
    // The second click undoes the first, which leaves "parent" and "enseignant" as the roles sent.
    d->puceRole("comptable")->click();
    d->puceRole("comptable")->click();
    d->type()->setCurrentIndex(d->type()->findData("urgence"));
    d->boutonConfirmer()->click();
    // The dialog closes within the click, before the server has answered; `envoye` does the
    // waiting afterwards.
    EXPECT_FALSE(d->isVisible());
    const auto corps = envoye("POST", "/annonces");
    ASSERT_TRUE(corps);
    EXPECT_EQ((*corps)["titre"], "Réunion");
    EXPECT_EQ((*corps)["contenu"], "Lundi 8h");
    EXPECT_EQ((*corps)["type"], "urgence");
    EXPECT_EQ((*corps)["canaux"], Json::array({"sms", "app"}));
    EXPECT_EQ((*corps)["criteresCiblage"], Json({{"roles", {"parent", "enseignant"}}}));
    EXPECT_EQ((*corps)["etablissementId"], "etab_1");
}

TEST_F(CommDialogs, NoRoleChipAddressesEveryRoleAndATemplateIsSentWithItsFields) {
    etablissements(Json::array({kPalmiers, kSahel}));
    {
        auto d = ouvrir<AnnonceFormDialog>();
        EXPECT_FALSE(d->etablissementId()); // two: nothing chosen by itself
        taper(d->champTitre(), "T");
        taper(d->champContenu(), "C");
        d->boutonConfirmer()->click();
        // With establishments to choose from, the refusal appears in the selector itself. The
        // snack bar is used when there are none, as
        // `WithoutEstablishmentsEveryDialogRefusesAndSendsNothing` checks.
        EXPECT_EQ(d->selecteur()->findChild<QLabel*>("erreurEtablissement")->text(), "Sélectionnez un établissement");
        choisir(*d, 1);
        d->boutonConfirmer()->click();
        const auto corps = envoye("POST", "/annonces");
        ASSERT_TRUE(corps);
        // No role clicked means an empty array under "roles", not a missing key.
        EXPECT_EQ((*corps)["criteresCiblage"]["roles"], Json::array());
        EXPECT_EQ((*corps)["canaux"], Json::array({"app"}));
        EXPECT_EQ((*corps)["etablissementId"], "etab_2");
    }
    server.clearRequests();
    auto t = ouvrir<TemplateFormDialog>();
    choisir(*t, 0);
    taper(t->champCode(), " rappel_frais ");
    taper(t->champLibelle(), "Rappel");
    taper(t->champContenu(), "Bonjour {{prenomEleve}}");
    t->boutonConfirmer()->click();
    const auto corps = envoye("POST", "/sms/templates");
    ASSERT_TRUE(corps);
    // Comparing text instead of parsed values also pins the key order. Whatever precedes "code" is
    // ignored; if the key were absent, `substr` would throw. The placeholder in the content does
    // not fill "variablesAttendues", which stays empty.
    EXPECT_EQ(corps->dump().substr(corps->dump().find("\"code\"")),
              R"("code":"rappel_frais","libelle":"Rappel","contenu":"Bonjour {{prenomEleve}}","isAuto":false,)"
              R"("variablesAttendues":[],"etablissementId":"etab_1"})");
}

TEST(CommNumbers, TheNumberRuleChecksTheStrippedFormWhichIsWhatIsSent) {
    struct Cas {
        const char* saisi;
        const char* erreur; // null: valid
        const char* envoye;
    };
    const Cas cas[] = {
        {"90 12 34 56", nullptr, "90123456"},
        {"+227 90.12.34.56", nullptr, "+22790123456"},
        {"00227-90-12-34-56", nullptr, "0022790123456"},
        {"(90)123456", nullptr, "90123456"},
        {"9012345", "8 chiffres attendus (ex : 90 12 34 56)", nullptr},
        {"+33 90123456", "8 chiffres attendus (ex : 90 12 34 56)", nullptr},
        {"90 12 34 5a", "8 chiffres attendus (ex : 90 12 34 56)", nullptr},
        {" . . ", "Numéro requis", nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.saisi);
        // "ok" stands for no error on both sides, so valid and invalid rows go through the same
        // comparison.
        EXPECT_EQ(verifierNumero(c.saisi).value_or("ok"), c.erreur ? c.erreur : "ok");
        if (c.envoye) {
            EXPECT_EQ(numeroVerifie(c.saisi), c.envoye);
        }
    }
    EXPECT_EQ(_libelleVariable("prenomEleve"), "Prénom de l'élève");
    // A variable without a known label is shown under its own name.
    EXPECT_EQ(_libelleVariable("classe"), "classe");
}

TEST_F(CommDialogs, TheSmsDialogOffersTheEstablishmentsActiveTemplatesAndSendsTheCheckedNumber) {
    etablissements(Json::array({kPalmiers, kSahel}));
    // The four templates separate the filters: one active and one inactive for etab_1, one for
    // etab_2, and one without an establishment.
    modeles(Json::array({modeleCommunicationDialogs("retard", "etab_1", {"prenomEleve", "montant"}),
                         modeleCommunicationDialogs("inactif", "etab_1", Json::array(), false), modeleCommunicationDialogs("sahel", "etab_2", Json::array()),
                         modeleCommunicationDialogs("sans_etab", nullptr, Json::array())}));
    auto d = ouvrir<EnvoyerSmsDialog>();
    // `modeles()` is null until the template list can be shown, so it must be checked before use.
    ASSERT_TRUE(spinUntil([&] { return d->modeles() != nullptr; }));
    // No establishment yet: those with none.
    ASSERT_EQ(d->modeles()->count(), 1);
    EXPECT_EQ(d->modeles()->itemData(0).toString(), "sans_etab");

    choisir(*d, 0);
    ASSERT_NE(d->modeles(), nullptr);
    ASSERT_EQ(d->modeles()->count(), 1);
    // Qt emits `activated` for a user's choice, not for `setCurrentIndex`, so the test emits it by
    // hand to make the dialog build the template's fields.
    emit d->modeles()->activated(0);
    ASSERT_EQ(d->variables().size(), 2u);
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_prenomEleve")->text(), "Prénom de l'élève *");
    EXPECT_EQ(d->findChild<QLabel*>("libelle_variable_montant")->text(), "Montant (FCFA) *");

    // Another establishment clears the template and its fields.
    choisir(*d, 1);
    EXPECT_FALSE(d->modeleChoisi());
    EXPECT_TRUE(d->variables().empty());
    EXPECT_EQ(d->modeles()->itemData(0).toString(), "sahel");
    choisir(*d, 0);

    // Returning to the first establishment does not restore the earlier choice, so the template
    // has to be picked again.
    emit d->modeles()->activated(0);
    taper(d->champNumero(), "9012345");
    d->boutonConfirmer()->click();
    EXPECT_EQ(d->champNumero()->errorText(), "8 chiffres attendus (ex : 90 12 34 56)");
    // The number and the empty variable are reported by the same click.
    EXPECT_EQ(d->variables()[0].second->errorText(), "Champ requis pour ce modèle");
    EXPECT_TRUE(d->isVisible());

    // The number goes out stripped, as "+22790123456", and " Awa " goes out as "Awa". The amount
    // stays a string in the body.
    taper(d->champNumero(), " +227 90.12.34.56 ");
    taper(d->variables()[0].second, " Awa ");
    taper(d->variables()[1].second, "5000");
    d->boutonConfirmer()->click();
    const auto corps = envoye("POST", "/sms/envoyer");
    ASSERT_TRUE(corps);
    EXPECT_EQ(corps->dump(), R"({"templateCode":"retard","numero":"+22790123456",)"
                             R"("variables":{"prenomEleve":"Awa","montant":"5000"},"etablissementId":"etab_1"})");
}

TEST_F(CommDialogs, WithoutEstablishmentsEveryDialogRefusesAndSendsNothing) {
    // Required text fields are filled in each case, so the missing establishment is what stops the
    // send. The SMS case picks no template either, yet the establishment is what the message
    // names.
    const std::vector<std::function<void(CommDialogs&)>> dialogues{
        [](CommDialogs& f) {
            auto d = f.ouvrir<AnnonceFormDialog>();
            taper(d->champTitre(), "T");
            taper(d->champContenu(), "C");
            d->boutonConfirmer()->click();
            EXPECT_EQ(ui::currentSnackBar(d.get())->text(), "Sélectionnez un établissement.");
            EXPECT_TRUE(d->isVisible());
        },
        [](CommDialogs& f) {
            auto d = f.ouvrir<TemplateFormDialog>();
            taper(d->champCode(), "c");
            taper(d->champLibelle(), "l");
            taper(d->champContenu(), "x");
            d->boutonConfirmer()->click();
            EXPECT_EQ(ui::currentSnackBar(d.get())->text(), "Sélectionnez un établissement.");
            EXPECT_TRUE(d->isVisible());
        },
        [](CommDialogs& f) {
            auto d = f.ouvrir<EnvoyerSmsDialog>();
            taper(d->champNumero(), "90123456");
            d->boutonConfirmer()->click();
            EXPECT_EQ(ui::currentSnackBar(d.get())->text(), "Sélectionnez un établissement.");
            EXPECT_TRUE(d->isVisible());
        },
    };
    modeles(Json::array());
    // The first reply is a valid empty list; the second is an object where a list is expected, so
    // reading it fails. Both must block sending.
    for (const Json& reponse : {Json::array(), Json({{"message", "x"}})}) {
        SCOPED_TRACE(reponse.dump());
        // Drops the result already held, so that the next dialog reads the establishments again
        // and meets this round's reply.
        scope->invalidate(communication::etablissementsProvider);
        etablissements(reponse);
        for (const auto& ouvrirEtConfirmer : dialogues)
            ouvrirEtConfirmer(*this);
    }
    // The malformed reply is still registered, so this dialog shows the read error in its
    // selector.
    auto d = ouvrir<AnnonceFormDialog>();
    EXPECT_EQ(d->selecteur()->message()->text(), "Une erreur inattendue est survenue.");
    drainEvents();
    EXPECT_EQ(server.count("POST", "/annonces") + server.count("POST", "/sms/templates") +
                  server.count("POST", "/sms/envoyer"),
              0);
}

TEST_F(CommDialogs, AnActionUnderWayHoldsEveryConfirmButton) {
    etablissements(Json::array({kPalmiers}));
    auto annonce = ouvrir<AnnonceFormDialog>();
    auto sms = ouvrir<EnvoyerSmsDialog>();
    EXPECT_TRUE(annonce->boutonConfirmer()->isEnabled());
    // The delay keeps the action running while the buttons are checked.
    server.on("POST", "/sms/relances-retard", Reply::json(Json::object()).after(std::chrono::milliseconds(300)));
    // Neither dialog starts this action. They learn of it through the shared action state, which
    // must change during the call itself, as no events are processed before the checks.
    auto relance = scope->read(commActionProvider.notifier()).relancerRetards();
    EXPECT_FALSE(annonce->boutonConfirmer()->isEnabled());
    EXPECT_FALSE(sms->boutonConfirmer()->isEnabled());
    run(std::move(relance));
    EXPECT_TRUE(annonce->boutonConfirmer()->isEnabled());
    EXPECT_TRUE(sms->boutonConfirmer()->isEnabled());
}
