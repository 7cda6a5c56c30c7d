// The accounts' records, requests, failure table and form notifier against the stand-in service.

#include "features/utilisateurs/data/repositories/users_repository.h"
#include "features/utilisateurs/presentation/providers/users_providers.h"
#include "framework/log/logger.h"
#include "support/dashboard_fixture.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// The extra entries are laid over a minimal account: an existing key is replaced and a new one
// added. The base has no "actif", so a test that omits it exercises the default.
Json compte(const char* id, const char* email, Json autres = Json::object()) {
    Json c = {{"id", id}, {"email", email}, {"nom", "Moussa"}, {"prenom", "Awa"}, {"role", "enseignant"}};
    for (auto it = autres.begin(); it != autres.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// The telephone and the school are left unset, which lets the tests check that unset fields do not
// appear in the body.
CreateUserPayload creation() {
    return {.email = "awa@ecole.ne",
            .nom = "Moussa",
            .prenom = "Awa",
            .role = "caissier",
            .telephone = {},
            .etablissementId = {}};
}

// Only the id is filled in, as the reset request is addressed by it.
AppUser compteId(const char* id) {
    AppUser u;
    u.id = QString::fromUtf8(id);
    return u;
}

class UsersData : public ScopeFixture {
protected:
    std::shared_ptr<UsersRepository> repository() { return scope->read(usersRepositoryProvider); }
    UserFormNotifier& notifier() { return scope->read(userFormProvider.notifier()); }
    // The first read starts the request, or restarts it after an invalidation, and the loop then
    // waits for its end. Tests therefore call this both to load the list and to let a reload
    // finish.
    Result<std::vector<AppUser>> liste() {
        scope->read(usersListeProvider);
        EXPECT_TRUE(spinUntil([&] { return !scope->read(usersListeProvider).isLoading(); }));
        return scope->read(usersListeProvider).value();
    }
};

} // namespace

TEST_F(UsersData, TransportErrorsFollowTheAccountsTable) {
    // One answer of the service with the failure expected from it: its kind, its code and the text
    // for the user.
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* genre;
        const char* code;
        const char* message;
    };
    // The rows cover error statuses first, then answers that succeed but have the wrong shape. The
    // service's message is used when it is text: the 409 with "Adresse prise" shows it, whereas
    // the 500 whose message is the number 12 falls back to the fixed sentence. The 401 ignores the
    // message it is given.
    const Cas cas[] = {
        {"400 with a message", Reply::json(400, {{"message", "Requête mal formée"}}), "ServerFailure",
         "SERVER_ERROR", "Requête mal formée"},
        {"400 without one", Reply::json(400, {{"details", {{"email", "déjà pris"}}}}), "ServerFailure",
         "SERVER_ERROR", "Erreur serveur. Veuillez réessayer."},
        {"401 keeps its own text", Reply::json(401, {{"message", "Jeton invalide"}}), "UnauthorizedFailure",
         "UNAUTHORIZED", "Votre session a pris fin : veuillez vous reconnecter."},
        {"403", Reply::json(403, Json::object()), "ForbiddenFailure", "FORBIDDEN", "Accès refusé."},
        {"404", Reply::empty(404), "NotFoundFailure", "NOT_FOUND", "Utilisateur introuvable."},
        {"409 reads no details", Reply::json(409, {{"details", {{"email", Json::array({"pris"})}}}}),
         "ValidationFailure", "VALIDATION_ERROR", "Conflit : email déjà utilisé."},
        {"409 with a message", Reply::json(409, {{"message", "Adresse prise"}}), "ValidationFailure",
         "VALIDATION_ERROR", "Adresse prise"},
        {"422", Reply::text(422, "pas du JSON"), "ValidationFailure", "VALIDATION_ERROR",
         "Données invalides."},
        {"500, message not text", Reply::json(500, {{"message", 12}}), "ServerFailure", "SERVER_ERROR",
         "Erreur serveur. Veuillez réessayer."},
        {"actif sent as text", Reply::json(Json::array({compte("u1", "a@b.ne", {{"actif", "oui"}})})),
         "UnknownFailure", "UNKNOWN", "Une erreur inattendue est survenue."},
        {"an element that is no object", Reply::json(Json::array({"u1"})), "UnknownFailure", "UNKNOWN",
         "Une erreur inattendue est survenue."},
        {"an object for a list", Reply::json({{"items", Json::array()}}), "UnknownFailure", "UNKNOWN",
         "Une erreur inattendue est survenue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The rules of the previous row are dropped, so that only this row's answer can serve the
        // request.
        server.clearRules();
        server.on("GET", "/users", c.reponse);
        const auto resultat = run(repository()->lister({}));
        ASSERT_TRUE(resultat.isFailure());
        EXPECT_EQ(resultat.failure()->kindName(), c.genre);
        EXPECT_EQ(resultat.failure()->code(), c.code);
        EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.message));
        // The pointer is null for the other kinds. Field errors stay absent even in the 409 row
        // whose body lists one for the email.
        if (const auto* v = resultat.failure()->as<ValidationFailure>()) {
            EXPECT_FALSE(v->fieldErrors());
        }
    }

    // A creation needs the account back; a reset makes do with nothing.
    server.on("POST", "/users", Reply::empty(201));
    // The 201 has an empty body, so there is no account to build and the creation counts as failed
    // although the service accepted it.
    const auto vide = run(repository()->creer(creation()));
    ASSERT_TRUE(vide.isFailure());
    EXPECT_TRUE(vide.failure()->is<UnknownFailure>());
    server.on("POST", "/users/u1/reset-password", Reply::empty(200));
    // The same empty body is a success for a reset, with an empty password as its value.
    EXPECT_EQ(run(repository()->reinitialiserMotDePasse("u1")).value(), "");
}

TEST_F(UsersData, AReceiveTimeOutIsTheNetworksFault) {
    // A client of its own with a limit of 150 ms keeps the test short. The repository is built by
    // hand on it, because the one in the scope uses another client.
    auto lent = std::shared_ptr<ApiClient>(makeApi(150ms));
    UsersRepository repo(std::make_shared<UsersRemoteDataSourceImpl>(lent));
    server.on("GET", "/users", Reply::noAnswer());
    const auto resultat = run(repo.lister({}));
    ASSERT_TRUE(resultat.isFailure());
    // The service was reached but never answered, and this is still reported as a connection
    // problem, not as a server error.
    EXPECT_TRUE(resultat.failure()->is<NetworkFailure>());
    EXPECT_EQ(resultat.failure()->code(), "NETWORK_ERROR");
    EXPECT_EQ(resultat.failure()->message(), "Problème de connexion. Vérifiez votre réseau.");
}

TEST_F(UsersData, BodiesGoOutAsTheServiceReadsThem) {
    server.on("POST", "/users",
              Reply::json(201, compte("u9", "awa@ecole.ne", {{"motDePasseInitial", "Xy7pQ2"}})));
    const auto cree = run(repository()->creer(creation()));
    ASSERT_FALSE(cree.isFailure());
    EXPECT_EQ(cree.value().motDePasseInitial, "Xy7pQ2");
    EXPECT_EQ(cree.value().user.id, "u9");
    const Json corps = server.requestsTo("POST", "/users").back().json();
    // Comparing the whole text checks the order of the keys as well, and shows that the unset
    // telephone and school are left out rather than sent as null.
    EXPECT_EQ(corps.dump(), R"({"email":"awa@ecole.ne","nom":"Moussa","prenom":"Awa","role":"caissier"})");

    CreateUserPayload complet = creation();
    complet.telephone = "96451278";
    complet.etablissementId = "etab-1";
    EXPECT_EQ(
        complet.toJson().dump(),
        R"({"email":"awa@ecole.ne","nom":"Moussa","prenom":"Awa","role":"caissier","telephone":"96451278","etablissementId":"etab-1"})");
    // An empty school id is treated like an unset one and leaves the body.
    complet.etablissementId = "";
    EXPECT_FALSE(complet.toJson().contains("etablissementId"));

    // The slash in the id must be escaped: sent as it is, "u/1" would become two path segments and
    // address something else.
    server.on("PUT", "/users/u%2F1", Reply::json(compte("u/1", "a@b.ne", {{"actif", false}})));
    const auto modifie = run(repository()->modifier(
        "u/1", {.nom = "Moussa", .prenom = "Awa", .telephone = "", .role = "parent", .actif = false}));
    ASSERT_FALSE(modifie.isFailure());
    EXPECT_FALSE(modifie.value().actif);
    // Here the empty telephone is sent as an empty string, unlike the unset one of a creation, so
    // the service can tell that it was cleared.
    EXPECT_EQ(server.requestsTo("PUT", "/users/u%2F1").back().json().dump(),
              R"({"nom":"Moussa","prenom":"Awa","telephone":"","role":"parent","actif":false})");

    server.on("POST", "/users/u%2F1/reset-password", Reply::json({{"motDePasseInitial", "Nouveau9"}}));
    EXPECT_EQ(run(repository()->reinitialiserMotDePasse("u/1")).value(), "Nouveau9");
    const auto reset = server.requestsTo("POST", "/users/u%2F1/reset-password");
    ASSERT_EQ(reset.size(), 1u);
    // The id in the path says everything, so the reset sends no body.
    EXPECT_TRUE(reset[0].body.isEmpty());
}

TEST_F(UsersData, AccountsAreReadWithTheirDefaultsInTheServicesOrder) {
    // The first account lacks role and "actif", the second has a role with spaces around it and a
    // null "actif", and the third has empty names. The ids come as u2, u1, u3, so any sorting
    // would show.
    server.on("GET", "/users",
              Reply::json(Json::array({
                  {{"id", "u2"}, {"email", "p@b.ne"}, {"nom", "Issa"}, {"prenom", "Ali"}},
                  compte("u1", "d@b.ne",
                         {{"role", " admin_etablissement "}, {"actif", nullptr}, {"telephone", "9000"}}),
                  compte("u3", "x@b.ne",
                         {{"nom", ""}, {"prenom", ""}, {"actif", false}, {"etablissementId", "e1"}}),
              })));
    const auto resultat = run(repository()->lister({}));
    ASSERT_FALSE(resultat.isFailure()) << resultat.failure()->toString().toStdString();
    const auto& users = resultat.value();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].id, "u2");
    // A missing role is read as parent, and a missing "actif" as true.
    EXPECT_EQ(users[0].role, UserRole::parent);
    EXPECT_TRUE(users[0].actif);
    // The first name leads: Ali Issa gives AI.
    EXPECT_EQ(users[0].initiales(), "AI");
    EXPECT_EQ(users[0].nomComplet(), "Ali Issa");
    // The spaces are trimmed, and "admin_etablissement" is taken as another name for this role.
    // The null "actif" then counts as active, like a missing one.
    EXPECT_EQ(users[1].role, UserRole::directeurEtablissement);
    EXPECT_TRUE(users[1].actif);
    EXPECT_EQ(users[1].telephone, "9000");
    EXPECT_FALSE(users[2].actif);
    // With both names empty there is no letter to take, so a question mark stands in while the
    // full name stays empty.
    EXPECT_EQ(users[2].initiales(), "?");
    EXPECT_EQ(users[2].nomComplet(), "");
    // An empty filter adds nothing to the address.
    EXPECT_EQ(server.requestsTo("GET", "/users").back().query, "");

    // An empty body is a valid empty list here, whereas a creation with an empty body is a
    // failure.
    server.on("GET", "/users", Reply::empty(200));
    EXPECT_TRUE(run(repository()->lister({})).value().empty());
}

TEST_F(UsersData, TheNotifierPublishesEachOutcome) {
    server.on("GET", "/users", Reply::json(Json::array({compte("u1", "a@b.ne")})));
    // The list is loaded once beforehand, so that there is something to invalidate and the later
    // request counts start from 1.
    ASSERT_FALSE(liste().isFailure());
    ASSERT_EQ(server.count("GET", "/users"), 1);
    EXPECT_TRUE(scope->read(userFormProvider).is<UserFormIdle>());

    // The list is already invalidated when the password comes out.
    std::vector<UserFormState> etats;
    bool listeRelancee = false;
    // The listener runs at the moment a state is published. Reading the list inside it records
    // whether the reload was already under way when the password appeared, which a check after
    // run() could not tell.
    auto abonnement = scope->listen(userFormProvider, [&](const UserFormState& etat) {
        etats.push_back(etat);
        if (etat.is<UserFormPasswordShown>())
            listeRelancee = scope->read(usersListeProvider).isLoading();
    });
    server.on("POST", "/users",
              Reply::json(201, compte("u9", "awa@ecole.ne", {{"motDePasseInitial", "Xy7pQ2"}})));
    run(notifier().creer(creation()));
    ASSERT_EQ(etats.size(), 2u);
    EXPECT_TRUE(etats[0].is<UserFormSubmitting>());
    ASSERT_TRUE(etats[1].is<UserFormPasswordShown>());
    EXPECT_EQ(etats[1].as<UserFormPasswordShown>()->motDePasse, "Xy7pQ2");
    EXPECT_TRUE(listeRelancee);
    // This lets the reload finish, which brings the total to two requests: the first load and this
    // one.
    liste();
    EXPECT_EQ(server.count("GET", "/users"), 2);

    // A reset reloads nothing.
    notifier().reset();
    // The states are cleared after reset(), so that one published by the reset of the form is not
    // counted with the two of the password reset.
    etats.clear();
    server.on("POST", "/users/u1/reset-password", Reply::json({{"motDePasseInitial", "Neuf42"}}));
    run(notifier().reinitialiserMotDePasse(compteId("u1")));
    ASSERT_EQ(etats.size(), 2u);
    EXPECT_EQ(etats[1], UserFormState(UserFormPasswordShown{"Neuf42"}));
    // A new password changes nothing that the list shows, so the list is neither loading nor
    // fetched again: the count stays at 2.
    EXPECT_FALSE(scope->read(usersListeProvider).isLoading());
    EXPECT_EQ(server.count("GET", "/users"), 2);

    // A creation answered without password shows the empty one; a refusal is an error state.
    server.on("POST", "/users", Reply::json(201, compte("u10", "b@ecole.ne")));
    run(notifier().creer(creation()));
    // The state is still the one that shows a password, only an empty one, so whoever displays it
    // must be ready for that.
    EXPECT_EQ(scope->read(userFormProvider), UserFormState(UserFormPasswordShown{""}));
    server.on("POST", "/users", Reply::json(409, {{"code", "CONFLICT"}}));
    run(notifier().creer(creation()));
    // The state is copied into a variable because the error pointer taken next points into it.
    const UserFormState refus = scope->read(userFormProvider);
    const auto* erreur = refus.as<UserFormError>();
    ASSERT_TRUE(erreur);
    EXPECT_EQ(erreur->failure->message(), "Conflit : email déjà utilisé.");

    // A modification ends in success after the list was invalidated.
    liste();
    server.on("PUT", "/users/u1", Reply::json(compte("u1", "a@b.ne")));
    run(notifier().modifier("u1",
                            {.nom = "N", .prenom = "P", .telephone = "", .role = "parent", .actif = true}));
    EXPECT_TRUE(scope->read(userFormProvider).is<UserFormSuccess>());
    // The list had just finished loading before the modification, so the loading seen now comes
    // from the invalidation.
    EXPECT_TRUE(scope->read(usersListeProvider).isLoading());
}

TEST_F(UsersData, PasswordsReachNoLogLineAndNoFailureText) {
    // The capture starts before the first request, so the lines written by both calls fall within
    // it.
    log::ScopedLogCapture logs;
    const QString motDePasse = QStringLiteral("SecretK7v9");
    server.on("POST", "/users",
              Reply::json(201, compte("u9", "awa@ecole.ne", {{"motDePasseInitial", "SecretK7v9"}})));
    server.on("POST", "/users/u9/reset-password", Reply::json({{"motDePasseInitial", "SecretK7v9"}}));
    run(notifier().creer(creation()));
    run(notifier().reinitialiserMotDePasse(compteId("u9")));
    // The password did travel all the way to the form's state. Without this, its absence from the
    // log would prove little.
    EXPECT_EQ(scope->read(userFormProvider), UserFormState(UserFormPasswordShown{motDePasse}));

    // An answer of the wrong shape that carries a password still keeps it out of the failure.
    server.on("POST", "/users",
              Reply::json(201, compte("u9", "awa@ecole.ne",
                                      {{"motDePasseInitial", "SecretK7v9"}, {"actif", "oui"}})));
    // The password field is now a number, which breaks the reading, and the secret sits in another
    // field. A failure that quoted the raw answer would reveal it.
    server.on("POST", "/users/u9/reset-password",
              Reply::json({{"motDePasseInitial", 42}, {"note", "SecretK7v9"}}));
    // Both requests run while the list is being built, before the first check. Each must fail, as
    // a null pointer would leave no text to look at.
    for (auto echec : {run(repository()->creer(creation())).failure(),
                       run(repository()->reinitialiserMotDePasse("u9")).failure()}) {
        ASSERT_TRUE(echec);
        EXPECT_FALSE(echec->message().contains(motDePasse));
        EXPECT_FALSE(echec->toString().contains(motDePasse));
    }

    const auto entrees = logs.entries();
    // An empty log would let the loop below pass without checking a single line.
    EXPECT_FALSE(entrees.empty());
    for (const auto& e : entrees) {
        EXPECT_FALSE(e.message.contains(motDePasse)) << e.message.toStdString();
        // The error attached to a line is a separate text from its message, and could quote an
        // answer just as well.
        EXPECT_FALSE(e.error.contains(motDePasse)) << e.error.toStdString();
    }
}
