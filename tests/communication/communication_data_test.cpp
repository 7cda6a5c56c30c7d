/*
 * Checks both directions of the communication repository over a fake server: the exact request
 * each call sends, and how answers become records or failures. The data source and the mapping run
 * for real; only the server's answers are set, before the call that reads them. Missing fields
 * take defaults, while a field of the wrong type can fail the whole answer with the generic
 * message. Dates and SMS totals are more lenient, as their cases show. The last test works on the
 * records and labels alone, without a server.
 */
#include "core/utils/record_id.h"
#include "features/communication/data/models/communication_mapper.h"
#include "features/communication/data/repositories/communication_repository.h"
#include "support/app_scope.h"

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

using Json = nlohmann::ordered_json;

class CommunicationData : public AppScopeFixture {
protected:
    std::shared_ptr<CommunicationRepository> repository() {
        return std::make_shared<CommunicationRepository>(std::make_shared<CommunicationRemoteDataSourceImpl>(api()));
    }
};

CreateAnnoncePayload reunion() {
    return {"Réunion", "Lundi 8h", "convocation", {"app", "sms"}, {"parent", "enseignant"}, "etab_1"};
}

const char* const kInattendue = "Une erreur inattendue est survenue.";

} // namespace

TEST_F(CommunicationData, EachCallSendsItsMethodPathQueryAndBody) {
    // Fixes the random part of new ids. An id is the prefix and the first 12 characters of the
    // UUID, so "ann_" and "1a2b3c4d-5e6" give the 16 characters expected in the bodies.
    RecordId::ScopedSource uuids{[] { return QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"); }};
    // An empty object is enough for calls whose result is not looked at here. The three lists read
    // an array, so they get their own rules.
    server.onPrefix("*", "/", Reply::json(Json::object()));
    server.on("GET", "/annonces", Reply::json(Json::array()));
    server.on("GET", "/sms/templates", Reply::json(Json::array()));
    server.on("GET", "/etablissements", Reply::json(Json::array()));
    const auto repo = repository();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* path;
        const char* query;
        QString body;
    };
    // Bodies are compared as text, so the order of the keys counts too. The id a/b c is encoded as
    // a%2Fb%20c; without that, its slash would split it over two path segments.
    const std::vector<Case> cases{
        {"announcements", [&] { run(repo->listerAnnonces()); }, "GET", "/annonces", "", ""},
        {"creation", [&] { run(repo->creerAnnonce(reunion())); }, "POST", "/annonces", "",
         R"({"id":"ann_1a2b3c4d-5e6","titre":"Réunion","contenu":"Lundi 8h","type":"convocation",)"
         R"("canaux":["app","sms"],"criteresCiblage":{"roles":["parent","enseignant"]},"etablissementId":"etab_1"})"},
        {"publication, id one segment", [&] { run(repo->publierAnnonce("a/b c")); }, "POST",
         "/annonces/a%2Fb%20c/publier", "", ""},
        {"own announcements", [&] { run(repo->listerMesAnnonces()); }, "GET", "/annonces", "pourMoi=1", ""},
        {"unread", [&] { run(repo->nombreNonLues()); }, "GET", "/annonces/non-lues", "", ""},
        {"read mark", [&] { run(repo->marquerLue("ann_1")); }, "POST", "/annonces/ann_1/lu", "", ""},
        {"templates", [&] { run(repo->listerTemplates()); }, "GET", "/sms/templates", "", ""},
        {"template creation",
         [&] { run(repo->creerTemplate({"rappel_frais", "Rappel", "Bonjour {{prenomEleve}}", "etab_1"})); }, "POST",
         "/sms/templates", "",
         R"({"id":"tpl_1a2b3c4d-5e6","code":"rappel_frais","libelle":"Rappel","contenu":"Bonjour {{prenomEleve}}",)"
         R"("isAuto":false,"variablesAttendues":[],"etablissementId":"etab_1"})"},
        {"template switch", [&] { run(repo->modifierTemplate("tpl_1", false)); }, "POST", "/sms/templates/tpl_1", "",
         R"({"actif":false})"},
        {"automatic", [&] { run(repo->activerSmsAuto()); }, "POST", "/sms/templates/automatiques", "", ""},
        {"send",
         [&] {
             // The variables are expected in the order given, prenomEleve before montant, not
             // sorted by name.
             run(repo->envoyerSms({"rappel", "90123456", "etab_1", {{"prenomEleve", "Awa"}, {"montant", "5000"}}}));
         },
         "POST", "/sms/envoyer", "",
         R"({"templateCode":"rappel","numero":"90123456","variables":{"prenomEleve":"Awa","montant":"5000"},)"
         R"("etablissementId":"etab_1"})"},
        {"reminders", [&] { run(repo->relancerRetards()); }, "POST", "/sms/relances-retard", "", ""},
        {"history", [&] { run(repo->historiqueSms()); }, "GET", "/sms/messages", "", ""},
        {"establishments", [&] { run(repo->listerEtablissements()); }, "GET", "/etablissements", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.call();
        const auto requetes = server.requests();
        ASSERT_EQ(requetes.size(), 1u);
        EXPECT_EQ(requetes[0].method, c.method);
        EXPECT_EQ(requetes[0].path, c.path);
        EXPECT_EQ(requetes[0].query, c.query);
        EXPECT_EQ(QString::fromUtf8(requetes[0].body), c.body);
    }
    server.clearRequests();
    // The table sees this call as a POST. The method meant, PATCH, travels in the override header,
    // which the table does not compare, so it is checked apart.
    run(repo->modifierTemplate("tpl_1", true));
    EXPECT_EQ(server.requests().at(0).header("X-HTTP-Method-Override"), QStringLiteral("PATCH"));
}

TEST(CommunicationPayloads, EachSerialisationDrawsAFreshSixteenCharacterId) {
    const CreateAnnoncePayload annonce = reunion();
    const CreateTemplatePayload modele{"c", "l", "x", "etab_1"};
    // Each payload is serialised twice: the id is drawn by toJson, not stored in the payload, so
    // the two differ. Serialising the same payload again to resend it therefore gives a new id.
    for (const auto& [prefixe, un, deux] :
         {std::tuple{"ann_", annonce.toJson(), annonce.toJson()}, std::tuple{"tpl_", modele.toJson(), modele.toJson()}}) {
        const std::string a = un["id"], b = deux["id"];
        EXPECT_NE(a, b);
        EXPECT_EQ(a.size(), 16u);
        EXPECT_EQ(a.rfind(prefixe, 0), 0u);
    }
}

TEST_F(CommunicationData, AnnouncementsAreReadStrictly) {
    struct Cas {
        const char* nom;
        Json element;
        std::function<void(const Annonce&)> verifier; // null: the list fails
    };
    // The rows without id or title succeed, so neither is required. A real count such as 12.9 is
    // cut to 12, but 1e300 does not fit in 64 bits and fails. Dates are lenient: empty text, a
    // word or a number leaves the date unset.
    const Cas cas[] = {
        {"only id and title", {{"id", "a1"}, {"titre", "T"}},
         [](const Annonce& a) {
             EXPECT_EQ(a.type, "information");
             EXPECT_EQ(a.statut, "brouillon");
             EXPECT_FALSE(a.estPubliee());
             EXPECT_TRUE(a.canaux.isEmpty());
             EXPECT_FALSE(a.lu.has_value());
             EXPECT_FALSE(a.estNonLue());
             EXPECT_FALSE(a.nbDestinataires || a.nbLus);
         }},
        {"a real count is cut", {{"nbDestinataires", 12.9}}, [](const Annonce& a) { EXPECT_EQ(a.nbDestinataires, 12); }},
        {"a count as text", {{"nbDestinataires", "12"}}, nullptr},
        {"a count beyond 64 bits", {{"nbDestinataires", 1e300}}, nullptr},
        {"a title that is no text", {{"titre", 3}}, nullptr},
        {"a read flag that is no boolean", {{"lu", "oui"}}, nullptr},
        {"an element that is no object", "a1", nullptr},
        {"dates that are empty or no date", {{"createdAt", ""}, {"publieeLe", "hier"}, {"luLe", 5}},
         [](const Annonce& a) { EXPECT_FALSE(a.createdAt || a.publieeLe || a.luLe); }},
        {"a zone gives UTC, none local",
         {{"publieeLe", "2026-03-05T23:30:00Z"}, {"createdAt", "2026-03-05T08:00:00"}, {"lu", false}},
         [](const Annonce& a) {
             // The text itself decides the zone: with Z the hour stays 23 in UTC, and without a
             // zone the date is taken as local time.
             EXPECT_EQ(a.publieeLe->timeSpec(), Qt::UTC);
             EXPECT_EQ(a.publieeLe->time().hour(), 23);
             EXPECT_EQ(a.createdAt->timeSpec(), Qt::LocalTime);
             EXPECT_TRUE(a.estNonLue());
         }},
        {"channels as a single text", {{"canaux", "sms"}}, [](const Annonce& a) { EXPECT_TRUE(a.canaux.isEmpty()); }},
        {"channels keep the text form", {{"canaux", {"app", 2, nullptr}}},
         [](const Annonce& a) { EXPECT_EQ(a.canaux, QStringList({"app", "2", "null"})); }},
    };
    const auto repo = repository();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts without rules and serves its element alone in a list, so the outcome
        // depends on that element only.
        server.clearRules();
        server.on("GET", "/annonces", Reply::json(Json::array({c.element})));
        const auto r = run(repo->listerAnnonces());
        if (!c.verifier) {
            ASSERT_TRUE(r.isFailure());
            EXPECT_EQ(r.failure()->message(), kInattendue);
            continue;
        }
        ASSERT_FALSE(r.isFailure()) << r.failure()->message().toStdString();
        ASSERT_EQ(r.value().size(), 1u);
        c.verifier(r.value()[0]);
    }
}

TEST_F(CommunicationData, AnswersOfTheWrongShapeFailAndEmptyOnesTakeTheirDefaults) {
    const auto repo = repository();
    // A list answered as an object, or an object answered as a list, is malformed.
    server.on("GET", "/annonces", Reply::json({{"items", Json::array()}}));
    server.on("GET", "/sms/messages", Reply::json(Json::array()));
    // An empty body is malformed for a creation, which must give back the announcement. It is
    // accepted for the template list and the publication below, read as no templates and as counts
    // of 0.
    server.on("POST", "/annonces", Reply::empty(201));
    EXPECT_EQ(run(repo->listerAnnonces()).failure()->message(), kInattendue);
    EXPECT_EQ(run(repo->historiqueSms()).failure()->message(), kInattendue);
    EXPECT_EQ(run(repo->creerAnnonce(reunion())).failure()->message(), kInattendue);

    server.on("GET", "/sms/templates", Reply::empty(200));
    EXPECT_TRUE(run(repo->listerTemplates()).value().empty());

    server.on("POST", "/annonces/a1/publier", Reply::empty(200));
    const auto publication = run(repo->publierAnnonce("a1")).value();
    EXPECT_EQ(std::pair(publication.destinataires, publication.sms), std::pair(qint64{0}, qint64{0}));

    // Counts left out of the answer are read as 0, not as a failure: 3 and 2 are kept, the other
    // two become 0.
    server.on("POST", "/sms/relances-retard", Reply::json({{"elevesEnRetard", 3}, {"smsCrees", 2}}));
    const auto relances = run(repo->relancerRetards()).value();
    EXPECT_EQ(std::tuple(relances.enRetard, relances.smsCrees, relances.sansNumero, relances.dejaRelances),
              std::tuple(3, 2, 0, 0));

    server.on("POST", "/sms/templates", Reply::json(Json::object()));
    EXPECT_EQ(run(repo->creerTemplate({})).value(), "");
    server.on("POST", "/sms/templates/automatiques", Reply::json({{"crees", {"retard_paiement", "retard_signale"}}}));
    EXPECT_EQ(run(repo->activerSmsAuto()).value(), QStringList({"retard_paiement", "retard_signale"}));
}

TEST_F(CommunicationData, TemplatesTheHistoryAndEstablishmentsReadTheirDefaults) {
    const auto repo = repository();
    server.on("GET", "/sms/templates", Reply::json(Json::array({{{"id", "t1"}}})));
    const TemplateSms t = run(repo->listerTemplates()).value().at(0);
    EXPECT_TRUE(t.actif);
    EXPECT_FALSE(t.isAuto);

    // A total given as text is converted: "2" gives 2, while "x" and the run of nines, too large
    // for 64 bits, give 0. The key stays in the map with its 0.
    server.on("GET", "/sms/messages",
              Reply::json({{"totaux", {{"envoye", 3}, {"livre", "2"}, {"echoue", "x"}, {"annule", "99999999999999999999"}}},
                           {"messages", Json::array({{{"id", "m1"}, {"numero", "90123456"}}})}}));
    const HistoriqueSms h = run(repo->historiqueSms()).value();
    EXPECT_EQ(h.totaux, (std::map<QString, qint64>{{"envoye", 3}, {"livre", 2}, {"echoue", 0}, {"annule", 0}}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].canal, "sms");
    EXPECT_EQ(h.messages[0].statut, "en_attente");

    for (const Json& totaux : {Json::array({1, 2}), Json(nullptr)}) {
        server.on("GET", "/sms/messages", Reply::json({{"totaux", totaux}}));
        const auto vide = run(repo->historiqueSms());
        ASSERT_FALSE(vide.isFailure());
        EXPECT_TRUE(vide.value().totaux.empty());
        EXPECT_TRUE(vide.value().messages.empty());
    }
    // An overflow that gives 0 when the total is text fails the whole answer when it is a number,
    // 1e300. So do a message whose id is a number and messages that are not a list.
    for (const Json& fautif : {Json{{"totaux", {{"envoye", 1e300}}}}, Json{{"messages", Json::array({{{"id", 4}}})}},
                               Json{{"messages", "x"}}}) {
        server.on("GET", "/sms/messages", Reply::json(fautif));
        EXPECT_EQ(run(repo->historiqueSms()).failure()->message(), kInattendue) << fautif.dump();
    }

    // The name is nom if present, else raisonSociale, else the id: e2 has a null nom and becomes
    // Sahel, and e3 has neither and is named e3.
    server.on("GET", "/etablissements",
              Reply::json(Json::array({{{"id", "e1"}, {"nom", "Les Palmiers"}, {"raisonSociale", "RS"}},
                                       {{"id", "e2"}, {"nom", nullptr}, {"raisonSociale", "Sahel"}},
                                       {{"id", "e3"}}})));
    const auto etabs = run(repo->listerEtablissements()).value();
    ASSERT_EQ(etabs.size(), 3u);
    EXPECT_EQ(etabs[0].nom, "Les Palmiers");
    EXPECT_EQ(etabs[1].nom, "Sahel");
    EXPECT_EQ(etabs[2].nom, "e3");
}

TEST(CommunicationRecords, MarkedReadKeepsItsReadTimeAndLabelsFallBackToTheCode) {
    Annonce a;
    a.lu = false;
    const Annonce marquee = a.marqueeLue();
    EXPECT_EQ(marquee.lu, true);
    EXPECT_TRUE(marquee.luLe.has_value());
    // Without a read time, marking fills one in; with one already set, the same call keeps it, so
    // the time of the first reading is not lost.
    a.luLe = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    EXPECT_EQ(a.marqueeLue().luLe, a.luLe);
    // Known codes have a French label, and an unknown one is shown as it is, so a code without a
    // label still gives some text.
    EXPECT_EQ(libelleTypeAnnonce("evenement"), "Événement");
    EXPECT_EQ(libelleTypeAnnonce("autre"), "autre");
    EXPECT_EQ(libelleStatutSms("livre"), "Reçu");
    EXPECT_EQ(libelleStatutSms("x"), "x");
}
