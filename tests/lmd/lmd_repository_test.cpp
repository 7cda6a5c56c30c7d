// The LMD programme list, its creation and the failure table against the stand-in service.

#include "features/lmd/data/datasources/lmd_remote_datasource.h"
#include "features/lmd/data/repositories/lmd_repository.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "support/app_scope.h"

#include <QRegularExpression>

using namespace korvane;
using namespace korvane::test;

namespace {

class LmdRepositoryTest : public AppScopeFixture {
protected:
    std::shared_ptr<LmdRepository> repository() { return read(lmdRepositoryProvider); }
    // Failures come back inside the Result instead of being thrown, so the tests inspect both
    // outcomes in the same way.
    Result<std::vector<ProgrammeLmd>> lister() { return run(repository()->listerProgrammes()); }
};

// Leaves out the domain and the duration, so one test can check the missing domain and set the
// durations itself.
Json programmeJson(const char* id, const char* code) {
    return {{"id", id}, {"code", code}, {"libelle", "Licence"}, {"cycle", "licence"}, {"nbInscrits", 3}};
}

// An empty domain stands for one that was not given, and the code is in small letters to show
// where it is put in capitals.
CreateProgrammePayload creation(const char* code = "l-info", const char* domaine = "") {
    return {.code = code,
            .libelle = "Licence Informatique",
            .cycle = "licence",
            .dureeAnnees = 3,
            .etablissementId = "etab_1",
            .domaine = domaine};
}

} // namespace

TEST_F(LmdRepositoryTest, TransportErrorsFollowTheTableInOrder) {
    struct Cas {
        const char* nom;
        Reply reponse;
        const char* genre;
        const char* code;
        const char* message;
    };
    // The first text under details wins over message, message over the fixed text for the status,
    // and a 401 ignores its body altogether. The last two cases are successful answers whose
    // fields have the wrong type: one bad field makes the whole list fail.
    const Cas cas[] = {
        {"409 with a message only", Reply::json(409, {{"message", "Code déjà utilisé"}}), "ValidationFailure",
         "VALIDATION_ERROR", "Code déjà utilisé"},
        {"409 details win over message",
         Reply::json(409, {{"details", {{"code", Json::array({"Pris", "Autre"})}}}, {"message", "x"}}),
         "ValidationFailure", "VALIDATION_ERROR", "Pris"},
        {"409 without body", Reply::empty(409), "ValidationFailure", "VALIDATION_ERROR", "Conflit."},
        {"422 details", Reply::json(422, {{"details", {{"code", Json::array({"Code requis"})}}}, {"message", "x"}}),
         "ValidationFailure", "VALIDATION_ERROR", "Code requis"},
        {"400 without body", Reply::empty(400), "ValidationFailure", "VALIDATION_ERROR", "Données invalides."},
        {"500 without body", Reply::empty(500), "ServerFailure", "SERVER_ERROR",
         "Erreur serveur. Veuillez réessayer."},
        {"401 whatever the body", Reply::json(401, {{"message", "Jeton invalide"}}), "UnauthorizedFailure",
         "UNAUTHORIZED", "Votre session a pris fin : veuillez vous reconnecter."},
        {"403 without body", Reply::empty(403), "ForbiddenFailure", "FORBIDDEN", "Accès refusé."},
        {"404 without body", Reply::empty(404), "NotFoundFailure", "NOT_FOUND", "Introuvable."},
        {"a code sent as a number", Reply::json(Json::array({{{"id", "p1"}, {"code", 12}}})), "UnknownFailure",
         "UNKNOWN", "Une erreur inattendue est survenue."},
        {"a specialite sent as a number", Reply::json(Json::array({{{"id", "p1"}, {"specialite", 1}}})),
         "UnknownFailure", "UNKNOWN", "Une erreur inattendue est survenue."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts without the rule of the one before it.
        server.clearRules();
        server.on("GET", "/lmd/programmes", c.reponse);
        const auto resultat = lister();
        ASSERT_TRUE(resultat.isFailure());
        EXPECT_EQ(resultat.failure()->kindName(), c.genre);
        EXPECT_EQ(resultat.failure()->code(), c.code);
        EXPECT_EQ(resultat.failure()->message(), QString::fromUtf8(c.message));
    }
}

TEST_F(LmdRepositoryTest, AClosedPortAndAReceiveTimeOutAreNetworkFailures) {
    // A separate client with a receive limit of 150 ms keeps the wait short; the repository from
    // the scope keeps its own settings.
    auto lent = std::shared_ptr<ApiClient>(makeApi(150ms));
    LmdRepository lentRepo(std::make_shared<LmdRemoteDataSourceImpl>(lent));
    server.on("GET", "/lmd/programmes", Reply::noAnswer());
    const auto attente = run(lentRepo.listerProgrammes());
    // The time-out needs a server that accepts the request and stays silent, so the port is closed
    // only after that case has run.
    server.close();
    const auto ferme = lister();
    for (const auto* r : {&attente, &ferme}) {
        ASSERT_TRUE(r->isFailure());
        EXPECT_TRUE(r->failure()->is<NetworkFailure>());
        EXPECT_EQ(r->failure()->message(), "Problème de connexion. Vérifiez votre réseau.");
    }
}

TEST_F(LmdRepositoryTest, ListShapesAndIntegerReadings) {
    const Json deux = Json::array({programmeJson("p1", "L-INFO"), programmeJson("p2", "M-SP")});
    server.on("GET", "/lmd/programmes", Reply::json(deux));
    const auto nu = lister();
    server.on("GET", "/lmd/programmes", Reply::json({{"items", deux}}));
    const auto enveloppe = lister();
    // Both must have succeeded before value() is read below.
    ASSERT_TRUE(nu.isSuccess() && enveloppe.isSuccess());
    ASSERT_EQ(nu.value().size(), 2u);
    EXPECT_EQ(nu.value(), enveloppe.value());
    EXPECT_EQ(nu.value()[1].code, "M-SP");
    EXPECT_EQ(nu.value()[0].nbInscrits, 3);
    EXPECT_EQ(nu.value()[0].domaine, std::nullopt);

    // An object without items, a bare text and an empty body with status 200 read as no
    // programmes, not as a failure.
    for (const Reply& vide : {Reply::json({{"total", 2}}), Reply::json(Json("texte")), Reply::empty(200)}) {
        server.on("GET", "/lmd/programmes", vide);
        const auto r = lister();
        ASSERT_TRUE(r.isSuccess());
        EXPECT_TRUE(r.value().empty());
    }

    // A text must be a whole number, so "4" gives 4 and "4.5" gives 0, whereas the number 4.9 is
    // cut to 4. Values beyond the range of qint64, such as 1e300, and null or booleans also give
    // 0.
    const std::pair<Json, qint64> durees[] = {
        {Json("4"), 4}, {Json("4.5"), 0}, {Json(4.9), 4}, {Json(1e300), 0}, {Json(-1e300), 0},
        {Json("douze"), 0}, {Json(nullptr), 0}, {Json(true), 0}};
    for (const auto& [valeur, attendu] : durees) {
        SCOPED_TRACE(valeur.dump());
        Json p = programmeJson("p1", "L-INFO");
        p["dureeAnnees"] = valeur;
        // The mapper must ignore a key it has no use for.
        p["statut"] = "actif";
        const ProgrammeLmd lu = LmdMapper::programmeFromJson(p);
        EXPECT_EQ(lu.dureeAnnees, attendu);
        EXPECT_EQ(lu.cycle, "licence");
    }
}

TEST_F(LmdRepositoryTest, PayloadIdsAreFreshAndDomaineOnlyWhenGiven) {
    const QRegularExpression forme(QStringLiteral("^prog_[0-9a-f]{8}-[0-9a-f]{3}$"));
    const CreateProgrammePayload p = creation();
    // The id is made inside toJson(), so two calls on the same payload give two different ids.
    // Code that needs the id it sent has to keep the result of a single call.
    const Json a = p.toJson();
    const Json b = p.toJson();
    EXPECT_TRUE(forme.match(QString::fromStdString(a["id"])).hasMatch()) << a.dump();
    EXPECT_NE(a["id"], b["id"]);
    EXPECT_FALSE(a.contains("domaine"));
    // The id changes from call to call and is removed so that the rest can be compared as exact
    // text, order of keys included.
    Json sansId = a;
    sansId.erase("id");
    EXPECT_EQ(sansId.dump(),
              R"({"code":"l-info","libelle":"Licence Informatique","cycle":"licence","dureeAnnees":3,"etablissementId":"etab_1"})");
    EXPECT_EQ(creation("l-info", "Sciences").toJson()["domaine"], "Sciences");
}

TEST_F(LmdRepositoryTest, CreationInvalidatesTheListBeforeSuccess) {
    server.on("GET", "/lmd/programmes", Reply::json(Json::array()));
    read(programmesListeProvider);
    // The list must have finished its first load, otherwise the listener below would find it
    // loading whether or not the creation had invalidated it.
    ASSERT_TRUE(spinUntil([&] { return !read(programmesListeProvider).isLoading(); }));
    std::vector<QString> vu;
    // On success the listener reads the list at that very moment: loading means that it was
    // invalidated before the success was published. In the other order a page reacting to the
    // success would still see the old list.
    auto ecoute = scope->listen(lmdActionProvider, [&](const LmdActionState& s) {
        vu.push_back(s.is<LmdSuccess>() ? QStringLiteral("succès")
                                        : s.is<LmdSubmitting>() ? QStringLiteral("envoi") : QStringLiteral("repos"));
        if (s.is<LmdSuccess>())
            vu.push_back(read(programmesListeProvider).isLoading() ? QStringLiteral("liste relue")
                                                                   : QStringLiteral("liste ancienne"));
    });
    server.on("POST", "/lmd/programmes", Reply::json(201, {{"id", "srv"}}));
    const FailurePtr ok = run(read(lmdActionProvider.notifier()).creerProgramme(creation()));
    // A null pointer means success; a failure is returned to the caller.
    EXPECT_EQ(ok, nullptr);
    const LmdActionState etat = read(lmdActionProvider);
    ASSERT_TRUE(etat.is<LmdSuccess>());
    EXPECT_EQ(etat.as<LmdSuccess>()->message, "Programme L-INFO créé.");
    // The first entry is the sending state, as the listener is not called for the state at rest
    // that came before it.
    EXPECT_EQ(vu, (std::vector<QString>{"envoi", "succès", "liste relue"}));

    server.on("POST", "/lmd/programmes", Reply::json(409, {{"message", "Code déjà utilisé"}}));
    const FailurePtr echec = run(read(lmdActionProvider.notifier()).creerProgramme(creation()));
    ASSERT_NE(echec, nullptr);
    EXPECT_EQ(echec->message(), "Code déjà utilisé");
    // The failure goes to the caller alone, and the shared state returns to rest with no trace of
    // the earlier success.
    EXPECT_TRUE(read(lmdActionProvider).is<LmdIdle>());
}
