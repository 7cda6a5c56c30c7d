/*
 * Follows establishment changes from the action notifier to whatever depends on them: the list,
 * the header printed on PDF documents and the error shown to the user. Answers registered with
 * `once` are used up before the lasting ones, so a changed value proves that a second request took
 * place. Tests record the notifier's states through listeners, because the order of submitting,
 * success and reload is part of what is checked. The last test changes the signed-in account
 * instead and expects the list to be loaded again.
 */
#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/pdf_header.h"
#include "etablissements_fixture.h"
#include "features/etablissements/presentation/providers/en_tete_etablissement_provider.h"
#include "framework/pdf/pdf.h"
#include "framework/state/notifier.h"
#include "support/pdf_reader.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class EtabAction : public EtablissementsFixture {
protected:
    // The current header is static and outlives a test's scope, so it is cleared before and after;
    // otherwise one test's establishment could be printed in the next.
    EtabAction() { EnTeteEtablissement::courant.reset(); }
    ~EtabAction() override { EnTeteEtablissement::courant.reset(); }

    EtabActionNotifier& notifier() { return scope->read(etabActionProvider.notifier()); }

    // The text of a one-page document whose header names the establishment generically.
    static QString documentImprime(const QString& nom) {
        // Just a generic name is passed in, so other details of the establishment found in the
        // text come from the current header, which is consulted when the page header is built. The
        // layout therefore has to follow the change being tested.
        pdf::Document document;
        pdf::MultiPage pages;
        pages.margins = {32, 28, 32, 28};
        pages.header = [nom](const pdf::PageContext&) {
            return buildPdfHeader(nom, QStringLiteral("6e A"), QStringLiteral("LISTE"));
        };
        pages.footer = buildPdfFooter;
        pages.body = {pdf::text(QStringLiteral("Corps"))};
        document.addMultiPage(std::move(pages));
        return PdfReader(document.layout().toPdf()).text(0);
    }
};

// Who is signed in, as the test decides.
class SessionDeTest final : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override { return QStringLiteral("u1"); }
    void set(std::optional<QString> id) { setState(std::move(id)); }
};
const state::NotifierProvider<SessionDeTest> sessionDeTest;

// Replaces the session's user id with one that watches `sessionDeTest`, so setting a new id there
// spreads to the providers that depend on the session without a real sign-in.
class EtabSession : public EtablissementsFixture {
protected:
    EtabSession()
        : EtablissementsFixture({sessionUserIdProvider.overrideWith(
              [](state::Ref& ref) -> std::optional<QString> { return ref.watch(sessionDeTest); })}) {}
};

// The name accompanies the subtitle in the payload, and matches the one the server returns.
ModifierEtablissementPayload sousTitre(const char* texte) {
    return {.nom = "Lycée de la Paix", .sousTitre = QString::fromUtf8(texte)};
}

} // namespace

TEST_F(EtabAction, ASuccessfulCreationReloadsTheListBeforePublishingItsSuccess) {
    server.once("GET", "/etablissements", Reply::json(Json::array({etablissementJson("e1", "Lycée A")})));
    server.on(
        "GET", "/etablissements",
        Reply::json(Json::array({etablissementJson("e1", "Lycée A"), etablissementJson("e2", "Collège B")})));
    server.on("POST", "/etablissements", Reply::json(201, etablissementJson("e2", "Collège B")));
    // Keeps the list in use for the whole test, so it has a value to reload when the creation
    // succeeds.
    auto liste = scope->listen(etablissementsListeProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return scope->read(etablissementsListeProvider).isData(); }));

    std::vector<QString> vus;
    bool rechargementVu = false;
    auto ecoute = scope->listen(etabActionProvider, [&](const EtabActionState& etat) {
        if (etat.is<EtabSubmitting>())
            vus.push_back("submitting");
        if (const auto* s = etat.as<EtabSuccess>()) {
            vus.push_back(s->message);
            // Read inside the listener, at the very moment of the success: the list must already
            // be loading again. Checking after `run` could not tell which of the two came first.
            rechargementVu = scope->read(etablissementsListeProvider).isLoading();
        }
    });
    run(notifier().creer({.nom = "Collège B", .code = "CB", .region = "Dosso"}));
    EXPECT_EQ(vus, (std::vector<QString>{"submitting", "Établissement créé : Collège B"}));
    EXPECT_TRUE(rechargementVu);
    // The second answer has two entries, so this size shows that the reload finished with new
    // data.
    ASSERT_TRUE(spinUntil([&] {
        const auto v = scope->read(etablissementsListeProvider);
        return v.isData() && v.value().value().size() == 2;
    }));
}

TEST_F(EtabAction, AFailedCreationPublishesItsFailure) {
    // The answer has a code but no message, so the text checked below comes from the application.
    server.on("POST", "/etablissements", Reply::json(409, {{"code", "CONFLICT"}}));
    run(notifier().creer({.nom = "A", .code = "B", .region = "C"}));
    const auto etat = scope->read(etabActionProvider);
    ASSERT_TRUE(etat.is<EtabError>());
    EXPECT_TRUE(etat.as<EtabError>()->failure->is<ValidationFailure>());
    EXPECT_EQ(etat.as<EtabError>()->failure->message(), "Code établissement déjà utilisé.");
    // A creation's failure stays published until it is reset, whereas a modification returns its
    // failure to the caller and goes back to idle by itself.
    notifier().reset();
    EXPECT_TRUE(scope->read(etabActionProvider).is<EtabIdle>());
}

TEST_F(EtabAction, AFailedModificationReturnsItsFailureAndGoesBackToIdle) {
    server.on("PUT", "/etablissements/e1", Reply::json(403, Json::object()));
    // Keeps one flag per published state. The expected {true, false} means submitting, then idle;
    // an error published in between would give {true, false, false}.
    std::vector<bool> soumission;
    auto ecoute = scope->listen(
        etabActionProvider, [&](const EtabActionState& e) { soumission.push_back(e.is<EtabSubmitting>()); });
    // A null result means success, so the caller, such as a form, can show the failure itself.
    const FailurePtr echec = run(notifier().modifier("e1", sousTitre("X")));
    ASSERT_TRUE(echec);
    EXPECT_TRUE(echec->is<ForbiddenFailure>());
    EXPECT_EQ(echec->message(), "Accès réservé au super administrateur.");
    EXPECT_EQ(soumission, (std::vector<bool>{true, false}));
    EXPECT_TRUE(scope->read(etabActionProvider).is<EtabIdle>());
}

TEST_F(EtabAction, AModificationReloadsTheHeaderThatDocumentsPrint) {
    // The first load gets the old subtitle and later ones the new, so the new text can reach the
    // header through a reload.
    server.once("GET", "/etablissements/etab-1",
                Reply::json(etablissementJson("etab-1", "Lycée de la Paix", {{"sousTitre", "Ancien"}})));
    server.on("GET", "/etablissements/etab-1",
              Reply::json(etablissementJson("etab-1", "Lycée de la Paix",
                                            {{"sousTitre", "Groupe scolaire Nouveau"}})));
    server.on("PUT", "/etablissements/etab-1",
              Reply::json(etablissementJson("etab-1", "Lycée de la Paix",
                                            {{"sousTitre", "Groupe scolaire Nouveau"}})));
    // Signing in comes after the routes are set, since the header of the user's establishment is
    // requested from then on.
    demarrer(utilisateur("u1", UserRole::directeurEtablissement, QStringLiteral("etab-1")));
    // The dashboard watches the header while it is shown.
    auto tableauDeBord = scope->listen(enTeteEtablissementProvider, [](const auto&) {});
    ASSERT_TRUE(spinUntil([] { return EnTeteEtablissement::courant.has_value(); }));
    // The header prints the subtitle in capitals, so "Ancien" is looked for as "ANCIEN".
    EXPECT_TRUE(documentImprime(QStringLiteral("Établissement")).contains(QStringLiteral("ANCIEN")));

    ASSERT_FALSE(run(notifier().modifier("etab-1", sousTitre("Groupe scolaire Nouveau"))));
    EXPECT_EQ(scope->read(etabActionProvider),
              EtabActionState(EtabSuccess{"Établissement enregistré : Lycée de la Paix"}));
    ASSERT_TRUE(spinUntil([] {
        return EnTeteEtablissement::courant &&
               EnTeteEtablissement::courant->sousTitre == "Groupe scolaire Nouveau";
    }));
    // One request for the first load and one for the reload: the modification must refresh the
    // header once, not several times.
    EXPECT_EQ(server.count("GET", "/etablissements/etab-1"), 2);
    const QString texte = documentImprime(QStringLiteral("Établissement"));
    EXPECT_TRUE(texte.contains(QStringLiteral("GROUPE SCOLAIRE NOUVEAU"))) << texte.toStdString();

    // Another establishment's user whose header cannot be loaded gets no header at all.
    server.on("GET", "/etablissements/etab-2", Reply::json(403, {{"message", "Refusé"}}));
    seConnecter(utilisateur("u2", UserRole::directeurEtablissement, QStringLiteral("etab-2")));
    // The count rises when the request arrives, before its answer is handled, so a second wait
    // lets the provider settle.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/etablissements/etab-2") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !scope->read(enTeteEtablissementProvider).isLoading(); }));
    // A failed load must clear the previous header; keeping it would print the first
    // establishment's name on the second one's documents.
    EXPECT_FALSE(EnTeteEtablissement::courant);
    const QString autre = documentImprime(QStringLiteral("Établissement"));
    EXPECT_FALSE(autre.contains(QStringLiteral("GROUPE SCOLAIRE NOUVEAU")));
    EXPECT_FALSE(autre.contains(QStringLiteral("Lycée de la Paix")));
}

TEST_F(EtabSession, AnotherAccountSignedInListsTheEstablishmentsAgain) {
    server.once("GET", "/etablissements", Reply::json(Json::array({etablissementJson("e1", "Lycée A")})));
    server.on(
        "GET", "/etablissements",
        Reply::json(Json::array({etablissementJson("e1", "Lycée A"), etablissementJson("e2", "Collège B")})));
    // Gives -1 while there is no data, so a list still loading is not mistaken for an empty one.
    auto taille = [&] {
        const auto v = scope->read(etablissementsListeProvider);
        return v.isData() ? int(v.value().value().size()) : -1;
    };
    ASSERT_TRUE(spinUntil([&] { return taille() == 1; }));
    // Signing out and in again happens without running the event loop in between. The single-entry
    // answer is already used up, so a size of 2 can come just from a new request made for the
    // second account.
    scope->read(sessionDeTest.notifier()).set(std::nullopt);
    scope->read(sessionDeTest.notifier()).set(QStringLiteral("u2"));
    EXPECT_TRUE(spinUntil([&] { return taille() == 2; }));
}
