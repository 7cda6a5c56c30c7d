/*
 * Exercises the certificate feature below its widgets against a scripted HTTP server. Most tests
 * go from the repository through the remote data source to the server, then look at the recorded
 * request or at the value or failure that comes back. The readers and the payload are also tested
 * alone, on plain JSON. The last two tests drive the providers, where the order of answers
 * matters. A route must be scripted before the call that uses it, and scripting it again replaces
 * its answer for later calls.
 */
#include "core/errors/failures.h"
#include "core/utils/record_id.h"
#include "features/certificats/data/models/certificat_mapper.h"
#include "features/certificats/data/repositories/certificats_repository.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "framework/json/json_error.h"
#include "support/app_scope.h"

#include <QRegularExpression>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using Json = nlohmann::ordered_json;

// The fixture fakes only two things, the server's answers and the source of ids; the repository
// and data source under test are the real ones.
class CertificatsData : public AppScopeFixture {
protected:
    // Built over the fixture's api(), so whatever the repository sends ends up among the requests
    // recorded by the server.
    std::shared_ptr<CertificatsRepository> repository() {
        return std::make_shared<CertificatsRepository>(std::make_shared<CertificatsRemoteDataSourceImpl>(api()));
    }

    // A fixed uuid lets the issue body be compared as exact text. The certificate id keeps its
    // first 12 characters, so 1a2b3c4d-5e6f-... becomes cert_1a2b3c4d-5e6. The source stays in
    // place as long as the fixture object lives.
    RecordId::ScopedSource uuids{[] { return QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"); }};
};

// Carries no status on purpose: the reader fills in "emis", so the lists built from it hold valid
// certificates.
Json certificat(const char* id, const char* numero) {
    return {{"id", id}, {"numero", numero}, {"type", "scolarite"}};
}

} // namespace

// Results are thrown away here, since only the outgoing request is judged. A new repository call
// belongs in the table with its full expected request.
TEST_F(CertificatsData, EachCallSendsItsMethodPathQueryAndBody) {
    // The prefix route answers issuing, revoking and verifying with one certificate object. The
    // list needs an array, so it has a route of its own.
    server.onPrefix("*", "/certificats", Reply::json(certificat("c1", "CERT-2026-000001")));
    server.on("GET", "/certificats", Reply::json(Json::array()));
    server.on("GET", "/eleves", Reply::json(Json::array()));
    server.on("GET", "/etablissements", Reply::json(Json::array()));
    const auto repo = repository();
    // The body is compared as text and not as parsed JSON, so the order of its keys is part of the
    // expectation. A call without a body expects an empty string.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* path;
        const char* query;
        QString body;
    };
    // Text put into a path must stay one segment: "a/b c" travels as a%2Fb%20c, and the ? and # of
    // "A/../B?x#%" are escaped too, or they would start a query or a fragment. A number to verify
    // is trimmed first, so the spaces around CERT-2026-000001 do not reach the path.
    const std::vector<Case> cases{
        {"list", [&] { run(repo->lister()); }, "GET", "/certificats", "", ""},
        {"issue", [&] { run(repo->creer({"scolarite", "el_1", "etab_1"})); }, "POST", "/certificats", "",
         R"({"id":"cert_1a2b3c4d-5e6","type":"scolarite","eleveId":"el_1","etablissementId":"etab_1"})"},
        {"revocation, id one segment", [&] { run(repo->revoquer("a/b c", "Départ")); }, "POST",
         "/certificats/a%2Fb%20c/revoquer", "", R"({"motif":"Départ"})"},
        {"verification trimmed", [&] { run(repo->verifier("  CERT-2026-000001 ")); }, "GET",
         "/certificats/verify/CERT-2026-000001", "", ""},
        {"verification one segment", [&] { run(repo->verifier("A/../B?x#%")); }, "GET",
         "/certificats/verify/A%2F..%2FB%3Fx%23%25", "", ""},
        {"pupils", [&] { run(repo->listerEleves("etab_1")); }, "GET", "/eleves", "etablissementId=etab_1&limit=500",
         ""},
        {"establishments", [&] { run(repo->listerEtablissements()); }, "GET", "/etablissements", "", ""},
    };
    for (const Case& c : cases) {
        // Clearing before each call makes the count below belong to that call alone.
        server.clearRequests();
        c.call();
        const auto requetes = server.requests();
        // Must be an ASSERT: with no request recorded, the indexing below would read past the end
        // of the list.
        ASSERT_EQ(requetes.size(), 1u) << c.name;
        EXPECT_EQ(requetes[0].method, c.method) << c.name;
        EXPECT_EQ(requetes[0].path, c.path) << c.name;
        EXPECT_EQ(requetes[0].query, c.query) << c.name;
        EXPECT_EQ(QString::fromUtf8(requetes[0].body), c.body) << c.name;
    }
}

// Uses no fixture, because the fixed uuid would make both ids equal. The id is drawn inside
// toJson(), so serialising one payload twice gives two different certificates; code that needs the
// id again must keep the JSON it sent.
TEST(CertificatsIds, EachSerialisationDrawsAFreshIdOfSeventeenCharacters) {
    const CreateCertificatPayload payload{"scolarite", "el_1", "etab_1"};
    // Prefix 5, hex group 8, dash 1 and hex group 3 add up to the 17 characters checked below.
    const QRegularExpression forme(QStringLiteral("^cert_[0-9a-f]{8}-[0-9a-f]{3}$"));
    const QString premier = QString::fromStdString(payload.toJson()["id"].get<std::string>());
    const QString second = QString::fromStdString(payload.toJson()["id"].get<std::string>());
    EXPECT_TRUE(forme.match(premier).hasMatch()) << premier.toStdString();
    EXPECT_EQ(premier.size(), 17);
    EXPECT_NE(premier, second);
}

// Readers fill missing fields with defaults instead of failing, and these defaults decide what an
// incomplete answer looks like.
TEST(CertificatsReaders, DefaultsAndDerivedValues) {
    const Certificat nu = CertificatMapper::fromJson(Json::object());
    EXPECT_EQ(nu.id, "");
    EXPECT_EQ(nu.numero, "");
    // An absent status reads as "emis", which is why even an empty object counts as a valid
    // certificate.
    EXPECT_EQ(nu.statut, "emis");
    EXPECT_TRUE(nu.estValide());
    EXPECT_TRUE(nu.donneesFigees.is_object() && nu.donneesFigees.empty());
    EXPECT_EQ(nu.nomEleve(), "");

    struct Case {
        const char* name;
        Json json;
        bool valide;
        QString nomEleve;
    };
    // Validity is an exact match on "emis", so "EMIS" is already invalid. The pupil's name puts
    // first names before the family name and leaves no stray space when one is missing. Frozen
    // data of the wrong type gives an empty name, not an error.
    const std::vector<Case> cases{
        {"revoked", {{"statut", "revoque"}}, false, ""},
        {"any other status", {{"statut", "EMIS"}}, false, ""},
        {"family name alone", {{"donneesFigees", {{"nomEleve", "Diallo"}}}}, true, "Diallo"},
        {"both names", {{"donneesFigees", {{"prenomsEleve", "Awa"}, {"nomEleve", "Diallo"}}}}, true, "Awa Diallo"},
        {"frozen data not an object", {{"donneesFigees", "x"}}, true, ""},
    };
    for (const Case& c : cases) {
        const Certificat lu = CertificatMapper::fromJson(c.json);
        EXPECT_EQ(lu.estValide(), c.valide) << c.name;
        EXPECT_EQ(lu.nomEleve(), c.nomEleve) << c.name;
    }
    // An establishment without a name borrows its id, so a picker still has something to show;
    // without either, the name is empty.
    EXPECT_EQ(CertificatMapper::etabFromJson({{"id", "etab_1"}}).nom, "etab_1");
    EXPECT_EQ(CertificatMapper::etabFromJson(Json::object()).nom, "");
    const auto eleve = CertificatMapper::eleveFromJson({{"id", "e"}, {"nom", "Diallo"}});
    EXPECT_EQ(eleve.nomComplet(), "Diallo");
    EXPECT_FALSE(eleve.matricule);
    // The default is the reverse of a certificate's: a verification answer that does not say
    // "valide" counts as not valid.
    EXPECT_FALSE(CertificatMapper::verifFromJson(Json::object()).valide);
    EXPECT_EQ(libelleTypeCertificat("bonne_conduite"), "Certificat de bonne conduite");
    // A type without a label is shown as its raw code.
    EXPECT_EQ(libelleTypeCertificat("xyz"), "xyz");
}

// The two lists differ in strictness: certificates must come as a bare array, while pupils may
// also be wrapped.
TEST_F(CertificatsData, ListsOfTheirShapes) {
    const auto repo = repository();
    const Json deux = Json::array({certificat("a", "N1"), certificat("b", "N2")});
    const QString inattendue = QStringLiteral("Une erreur inattendue est survenue.");

    server.on("GET", "/certificats", Reply::json(deux));
    EXPECT_EQ(run(repo->lister()).value().size(), 2u);
    // A success with no body at all is read as an empty list, not as an error.
    server.on("GET", "/certificats", Reply::empty(200));
    EXPECT_TRUE(run(repo->lister()).value().empty());
    // An object around the array fails, and so does a single item whose number is 12 instead of
    // text: one bad certificate fails the whole list, with the general message and no partial
    // result.
    for (const Json& faux : {Json{{"items", deux}}, Json::array({{{"id", "a"}, {"numero", 12}}})}) {
        server.on("GET", "/certificats", Reply::json(faux));
        const auto echec = run(repo->lister());
        ASSERT_TRUE(echec.isFailure()) << faux.dump();
        EXPECT_EQ(echec.failureOrNull()->message(), inattendue);
    }

    // Pupils are accepted bare or under "items". Under any other key, such as "data", the result
    // is a successful empty list, so a renamed key would show up as missing pupils and not as an
    // error.
    const Json eleves = Json::array({{{"id", "e1"}}, {{"id", "e2"}}});
    server.on("GET", "/eleves", Reply::json(eleves));
    EXPECT_EQ(run(repo->listerEleves("etab_1")).value().size(), 2u);
    server.on("GET", "/eleves", Reply::json({{"items", eleves}}));
    EXPECT_EQ(run(repo->listerEleves("etab_1")).value().size(), 2u);
    server.on("GET", "/eleves", Reply::json({{"data", eleves}}));
    EXPECT_TRUE(run(repo->listerEleves("etab_1")).value().empty());
}

// A message in the body wins over the text chosen by status; without one, each status has its own
// text. Field details such as "D" do not reach the message, even when they are all the body holds.
TEST_F(CertificatsData, FailuresCarryTheFeatureTextsAndNeverTheDetails) {
    const auto repo = repository();
    struct Case {
        const char* name;
        Reply reply;
        std::function<bool(const Failure&)> kind;
        QString message;
    };
    // A 400 is expected as a server failure, whereas 409 and 422 are validation failures; code
    // that branches on the kind of failure depends on this split.
    const auto server_ = [](const Failure& f) { return f.is<ServerFailure>(); };
    const auto validation = [](const Failure& f) { return f.is<ValidationFailure>(); };
    const std::vector<Case> cases{
        {"400 with a message", Reply::json(400, {{"message", "M"}}), server_, "M"},
        {"409 without body", Reply::empty(409), validation, "Conflit."},
        {"422 without body", Reply::empty(422), validation, "Données invalides."},
        {"422 with details", Reply::json(422, {{"message", "M"}, {"details", {{"eleveId", "D"}}}}), validation, "M"},
        {"422 with details alone", Reply::json(422, {{"details", {{"eleveId", "D"}}}}), validation,
         "Données invalides."},
        {"404 without body", Reply::empty(404), [](const Failure& f) { return f.is<NotFoundFailure>(); },
         "Certificat introuvable."},
        {"403 without body", Reply::empty(403), [](const Failure& f) { return f.is<ForbiddenFailure>(); },
         "Accès refusé."},
        {"500 without body", Reply::empty(500), server_, "Erreur serveur. Veuillez réessayer."},
    };
    for (const Case& c : cases) {
        server.on("POST", "/certificats", c.reply);
        const auto echec = run(repo->creer({"scolarite", "el_1", "etab_1"}));
        ASSERT_TRUE(echec.isFailure()) << c.name;
        EXPECT_TRUE(c.kind(*echec.failureOrNull())) << c.name;
        EXPECT_EQ(echec.failureOrNull()->message(), c.message) << c.name;
    }
}

// Separates a verdict, which is a successful result even when negative, from a check that could
// not be made, which is a failure and says nothing about the certificate.
TEST_F(CertificatsData, AVerdictComesOnlyFromASuccessOrAnUnknownNumber) {
    const auto repo = repository();
    const QString chemin = QStringLiteral("/certificats/verify/N");
    server.on("GET", chemin, Reply::json({{"valide", true}, {"numero", "N"}}));
    EXPECT_TRUE(run(repo->verifier("N")).value().valide);
    server.on("GET", chemin, Reply::json({{"valide", false}, {"statut", "revoque"}, {"motifRevocation", "Fraude"}}));
    const VerificationCertificat revoque = run(repo->verifier("N")).value();
    EXPECT_FALSE(revoque.valide);
    EXPECT_EQ(revoque.motifRevocation.value_or(""), "Fraude");
    // A 404 that carries a verdict body means the number is unknown, so it comes back as a value
    // with valide false and the server's message.
    server.on("GET", chemin, Reply::json(404, {{"valide", false}, {"message", "Aucun certificat."}}));
    const VerificationCertificat inconnu = run(repo->verifier("N")).value();
    EXPECT_FALSE(inconnu.valide);
    EXPECT_EQ(inconnu.message.value_or(""), "Aucun certificat.");

    struct Case {
        const char* name;
        Reply reply;
        QString message;
    };
    // These answers give no verdict. The same 404 without a body is a failure, and a 401 stays one
    // although its body claims valide true. A 200 without a body fails as well, unlike the
    // certificate list, which reads it as empty.
    const std::vector<Case> cases{
        {"404 without body", Reply::empty(404), "Certificat introuvable."},
        {"401 with a body", Reply::json(401, {{"valide", true}, {"message", "x"}}),
         "Votre session a pris fin : veuillez vous reconnecter."},
        {"500 with a message", Reply::json(500, {{"message", "Maintenance"}}), "Maintenance"},
        {"503 without body", Reply::empty(503), "Erreur serveur. Veuillez réessayer."},
        {"success without body", Reply::empty(200), "Une erreur inattendue est survenue."},
    };
    for (const Case& c : cases) {
        server.on("GET", chemin, c.reply);
        const auto echec = run(repo->verifier("N"));
        ASSERT_TRUE(echec.isFailure()) << c.name;
        EXPECT_EQ(echec.failureOrNull()->message(), c.message) << c.name;
    }
    // Closing comes last because the checks above need a server that answers. With nobody to
    // reach, the failure carries the network text.
    server.close();
    const auto hors = run(repo->verifier("N"));
    ASSERT_TRUE(hors.isFailure());
    EXPECT_EQ(hors.failureOrNull()->message(), "Problème de connexion. Vérifiez votre réseau.");
}

// A successful action changes two things, its own state and the list; a refused one changes only
// its state.
TEST_F(CertificatsData, ActionsPublishTheirOutcomeAndReloadTheList) {
    server.on("GET", "/certificats", Reply::json(Json::array()));
    server.on("POST", "/certificats", Reply::json(certificat("c9", "CERT-2026-000123")));
    server.on("POST", "/certificats/c9/revoquer", Reply::json(409, {{"message", "Déjà révoqué."}}));
    // The callback is empty because only the subscription matters: it keeps a listener on the list
    // while the actions run.
    const auto liste = scope->listen(certificatsListeProvider, [](const auto&) {});
    const auto chargee = [&] { return !read(certificatsListeProvider).isLoading(); };
    // The first load must be over before issuing, or the second GET counted below could not be put
    // down to the action.
    ASSERT_TRUE(spinUntil(chargee));
    EXPECT_EQ(server.count("GET", "/certificats"), 1);

    auto& actions = read(certActionProvider.notifier());
    run(actions.creer({"scolarite", "el_1", "etab_1"}));
    const CertActionState apres = read(certActionProvider);
    ASSERT_TRUE(apres.is<CertSuccess>());
    EXPECT_EQ(apres.as<CertSuccess>()->message, "Certificat émis : CERT-2026-000123");
    // The reload is not part of the awaited action. Both conditions are needed: the list still
    // looks loaded before the reload starts, and the count can reach 2 while the answer is on its
    // way.
    ASSERT_TRUE(spinUntil([&] { return chargee() && server.count("GET", "/certificats") == 2; }));

    run(actions.revoquer("c9", "Fraude"));
    const CertActionState refus = read(certActionProvider);
    ASSERT_TRUE(refus.is<CertError>());
    EXPECT_EQ(refus.as<CertError>()->failure->message(), "Déjà révoqué.");
    // Gives a reload that should not happen the chance to run, so that the unchanged count of 2
    // means something.
    drainEvents();
    EXPECT_EQ(server.count("GET", "/certificats"), 2);
    actions.reset();
    EXPECT_TRUE(read(certActionProvider).is<CertIdle>());
}

// Only the latest check may write the state: an older answer, however late, is dropped.
TEST_F(CertificatsData, ASupersededVerificationIsDropped) {
    // The gate holds the LENT answer back until release(), which fixes the order of answers
    // without relying on timing.
    auto lent = std::make_shared<AnswerGate>();
    server.on("GET", "/certificats/verify/LENT", Reply::json({{"valide", false}, {"numero", "LENT"}}).heldBy(lent));
    server.on("GET", "/certificats/verify/VITE", Reply::json({{"valide", true}, {"numero", "VITE"}}));
    auto& verif = read(verifProvider.notifier());
    // start() lets the call run on without waiting for it, unlike run(). Waiting for the recorded
    // request then makes sure LENT is really under way before VITE overtakes it.
    auto premiere = start(verif.verifier("LENT"));
    ASSERT_TRUE(server.waitForRequests(1));
    run(verif.verifier("VITE"));
    // VITE has already finished here, so LENT answers last and would overwrite the state if
    // answers were taken in order of arrival.
    lent->release();
    spinUntil([&] { return premiere.done(); });
    const VerifState etat = read(verifProvider);
    ASSERT_TRUE(etat.is<VerifDone>());
    EXPECT_EQ(etat.as<VerifDone>()->verification.numero.value_or(""), "VITE");

    // Clearing supersedes a pending check just as a newer one does. The call and the clearing
    // follow each other with no wait between them, and the state must still be idle once the call
    // has completed.
    auto encore = start(verif.verifier("LENT"));
    verif.effacer();
    spinUntil([&] { return encore.done(); });
    EXPECT_TRUE(read(verifProvider).is<VerifIdle>());
}
