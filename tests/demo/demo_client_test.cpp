// The real client logic, offscreen, against the demonstration service: the sign-in page, the
// session, the dashboard and the synchronisation engine, with only the platform's edges (secure
// storage, documents folder, connectivity) replaced.

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/pdf/en_tete_etablissement.h"
#include "core/sync/sync_providers.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/kpi_card.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_school.h"
#include "demo-service/demo_service.h"
#include "demo-service/demo_statistiques.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "main.h"
#include "support/async_test.h"
#include "support/fake_connectivity.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The demonstration service and the platform's edges of one client run.
struct DemoClient {
    // Listening comes first because the base address is read from the running service. Port 0 asks
    // for any free port, so the returned 0 can only mean failure, and the constructor throws
    // before a client starts without a service.
    DemoClient() {
        if (service.listen(0) == 0)
            throw std::runtime_error("demo service: cannot listen");
        config.baseUrl = ApiBaseUrl::check(service.baseUrl());
        config.network = &network;
    }

    // The run uses objects owned by this struct, among them the network manager behind config's
    // raw pointer. The DemoClient must therefore outlive the run: tests declare it first, so that
    // the run is destroyed before it.
    std::unique_ptr<KorvaneRun> start() {
        auto run =
            startKorvane({secureStorageProvider.overrideWithValue(secure),
                          documentsFolderProvider.overrideWithValue([folder = dir.path()] { return folder; }),
                          connectivitySourceProvider.overrideWithValue(connectivity),
                          apiClientConfigProvider.overrideWithValue(config)});
        // The window is given a size and shown so that the pages are laid out before simulated
        // clicks are aimed at their buttons.
        run->root()->resize(1280, 720);
        run->root()->show();
        return run;
    }

    // Signs in on the sign-in page as a user would, and waits for the dashboard.
    static void signIn(KorvaneRun& run, const QString& email, const QString& motDePasse) {
        // ASSERT_TRUE returns from the function it stands in, which must return void. A failure
        // here ends this helper only, not the test that called it.
        KorvaneApp* app = run.root();
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<LoginPage*>(app->routerView()->currentPage()); }));
        auto* login = qobject_cast<LoginPage*>(app->routerView()->currentPage());
        login->emailField()->edit()->setText(email);
        login->passwordField()->edit()->setText(motDePasse);
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(
            spinUntil([&] { return app->router()->location() == QLatin1String("/dashboard"); }, 15000));
    }

    // Members are destroyed in reverse order, so the network manager goes before the service it
    // talks to.
    demo::DemoService service;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<FakeConnectivitySource> connectivity = std::make_shared<FakeConnectivitySource>();
    ApiClientConfig config;
};

// A payment of a CP A student as the cash desk queues it offline, with its provisional number.
QString paiementEnFile(const char* id, int montant) {
    // The year comes from the clock and its first four characters go into the tariff line's id: a
    // year starting with 2025 gives grl_cls_lp_cp_2025_can. The single allocation carries the
    // whole amount, so the allocations add up to montantTotal.
    const QString annee = demo::anneeAcademiqueDe(QDateTime::currentDateTimeUtc());
    const nlohmann::ordered_json paiement{
        {"id", id},
        {"numeroRecu", "PROV-1790000000000007"},
        {"eleveId", "eleve_lp_0014"},
        {"anneeAcademique", annee.toStdString()},
        {"etablissementId", "etab_lespalmiers"},
        {"montantTotal", montant},
        {"mode", "especes"},
        {"statut", "enregistre"},
        {"encaissePar", "usr_caissier"},
        {"allocations", nlohmann::ordered_json::array(
                            {{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.left(4).toStdString() + "_can"},
                              {"montant", montant}}})}};
    return QString::fromStdString(paiement.dump());
}

} // namespace

TEST(DemoClient, SigningInShowsTheDashboardWithTheDemoFiguresAndLoadsTheHeader) {
    DemoClient client;
    const auto run = client.start();
    DemoClient::signIn(*run, QStringLiteral("directeur@korvane.test"), QStringLiteral("demo2026"));

    const auto user = run->scope().read(currentUserProvider);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "usr_directeur");
    EXPECT_EQ(user->etablissementId, demo::DemoSchool::etablissementId);
    EXPECT_EQ(user->role, UserRole::directeurEtablissement);

    auto* page = qobject_cast<DashboardPage*>(run->root()->routerView()->currentPage());
    ASSERT_TRUE(page);
    // The dashboard opens on the year of the clock, the demo school's current year, with the
    // figures its fees give.
    const QDateTime maintenant = QDateTime::currentDateTimeUtc();
    // The same instant gives the expected year and the expected figures, so a total that depends
    // on the month is worked out for one date.
    const QString courante = demo::anneeAcademiqueDe(maintenant);
    EXPECT_EQ(page->anneeSelectionnee(), courante);
    // The expected figures are computed from the service's own school. Written as constants, they
    // would go stale as the clock moves or the demo data changes.
    const demo::StatistiquesDemo chiffres = demo::statistiquesDemo(
        client.service.school(), demo::DemoSchool::etablissementId, courante, maintenant);
    // Only the first tile is waited for; the other tiles and the two labels are read straight
    // after it, which counts on the page filling them together.
    ASSERT_TRUE(spinUntil([&] { return !page->tuiles()[0]->valeur().isEmpty(); }, 15000));
    EXPECT_EQ(page->tuiles()[0]->valeur(), DashboardPage::formaterEntier(chiffres.elevesInscrits));
    // taux gives a percentage while the formatter takes a fraction, hence the division: a rate of
    // 80 is passed as 0.8.
    EXPECT_EQ(page->tuiles()[1]->valeur(),
              DashboardPage::formaterPourcentage(demo::taux(chiffres.encaisse, chiffres.net) / 100.0));
    EXPECT_EQ(page->tuiles()[2]->valeur(), DashboardPage::formaterPourcentage(0.937));
    EXPECT_EQ(page->tuiles()[3]->valeur(), "4");
    // The label is found by its object name, so renaming it in the page makes this lookup return
    // null.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("recettesMois"))->text(),
              CurrencyFormatter::format(double(chiffres.encaisseMois)));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("resteARecouvrer"))->text(),
              CurrencyFormatter::format(double(chiffres.reste)));

    // The year selector offers the demo's years; the bell counts the unread announcements.
    const QString avant = demo::anneeAvant(courante);
    // The selector may be filled after the tiles. findText gives -1 for a missing entry, so zero
    // or more means that the year is offered.
    ASSERT_TRUE(spinUntil([&] { return page->selecteurAnnee()->findText(avant) >= 0; }));
    EXPECT_GE(page->selecteurAnnee()->findText(courante), 0);
    ASSERT_TRUE(spinUntil([&] { return page->cloche()->nombre() == 4; }));

    // The establishment's header, loaded for the documents.
    ASSERT_TRUE(spinUntil([] { return EnTeteEtablissement::courant.has_value(); }));
    // courant is a static member: it lives outside the run's scope and is shared by the whole
    // process.
    EXPECT_EQ(EnTeteEtablissement::courant->nom, "Complexe scolaire Les Palmiers");
    EXPECT_EQ(EnTeteEtablissement::courant->sousTitre, "Établissement privé d'enseignement général");

    page->choisirAnnee(avant);
    const qint64 inscritsAvant =
        demo::statistiquesDemo(client.service.school(), demo::DemoSchool::etablissementId, avant, maintenant)
            .elevesInscrits;
    // The tile already shows the current year's number, so waiting for a non-empty text would end
    // at once. The wait is for the previous year's own figure.
    ASSERT_TRUE(spinUntil(
        [&] { return page->tuiles()[0]->valeur() == DashboardPage::formaterEntier(inscritsAvant); }, 15000));
}

TEST(DemoClient, AWrongPasswordStaysOnTheSignInPage) {
    DemoClient client;
    const auto run = client.start();
    KorvaneApp* app = run->root();
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<LoginPage*>(app->routerView()->currentPage()); }));
    auto* login = qobject_cast<LoginPage*>(app->routerView()->currentPage());
    login->emailField()->edit()->setText(QStringLiteral("directeur@korvane.test"));
    login->passwordField()->edit()->setText(QStringLiteral("demo2025"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The failed sign-in causes no change of page to wait for, so the test watches the
    // authentication state instead.
    ASSERT_TRUE(spinUntil([&] { return run->scope().read(authNotifierProvider).is<AuthError>(); }, 15000));
    // A copy of the state is kept so that the pointer given by as<AuthError>() refers to an object
    // that lives until the end of the test.
    const AuthState refus = run->scope().read(authNotifierProvider);
    EXPECT_EQ(refus.as<AuthError>()->failure->message(), "Identifiants incorrects.");
    EXPECT_EQ(app->router()->location(), "/login");
}

TEST(DemoClient, AQueuedChangeIsPushedByASyncRunAndApplied) {
    DemoClient client;
    const auto run = client.start();
    DemoClient::signIn(*run, QStringLiteral("caissier@korvane.test"), QStringLiteral("demo2026"));

    const auto engine = run->scope().read(syncEngineProvider);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->scopeId(), demo::DemoSchool::etablissementId);
    const auto queue = run->scope().read(syncQueueDaoProvider);
    // Counted before anything is queued. The last check compares against it: two pushes of pmt_1
    // must add one record.
    const std::size_t paiementsAvant = client.service.school().records(QStringLiteral("paiements")).size();
    const QString paiement = paiementEnFile("pmt_1", 25000);
    // Written test::run because the local variable run hides the helper of that name.
    test::run(queue->enqueue({.entityId = QStringLiteral("pmt_1"),
                              .entityType = QStringLiteral("paiement"),
                              .operation = QStringLiteral("create"),
                              .payload = paiement}));

    const SyncReport report = test::run(engine->synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    EXPECT_EQ(report.failedCount, 0);
    EXPECT_EQ(report.conflictCount, 0);
    // The pull lists the school's records (the payment just applied among them) and the establishment.
    qint64 demoRecords = 0;
    for (const char* collection :
         {"eleves", "parents", "classes", "grilles", "paiements", "boursesRemises", "matieres", "periodes"}) {
        // The service's records are not all of this school, so they are filtered by establishment.
        // The count is taken after the run, once the pushed payment is in the collection.
        for (const demo::DemoRecord& record :
             client.service.school().records(QString::fromLatin1(collection)))
            demoRecords += record.data["etablissementId"] == "etab_lespalmiers" ? 1 : 0;
    }
    // Subject assignments and grades belong to the school through their classes: all of them.
    for (const char* collection : {"matieresClasses", "notes"})
        demoRecords += qint64(client.service.school().records(QString::fromLatin1(collection)).size());
    // The 1 stands for the establishment's own record, which none of the collections counted above
    // contains.
    EXPECT_EQ(report.pulledCount, 1 + demoRecords);
    const demo::DemoRecord* applied =
        client.service.school().findRecord(QStringLiteral("paiements"), "pmt_1");
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->data["montantTotal"], 25000);
    EXPECT_TRUE(test::run(queue->findPending()).empty());

    // The same payment created again (a copy queued while its first send went through) is a
    // repeat: done, the service's record as it is, not a second one.
    test::run(queue->enqueue({.entityId = QStringLiteral("pmt_1"),
                              .entityType = QStringLiteral("paiement"),
                              .operation = QStringLiteral("create"),
                              .payload = paiement}));
    const SyncReport again = test::run(engine->synchronize());
    // The repeat counts as pushed, not as a conflict, and that lets the row leave the queue
    // instead of being sent at every run.
    EXPECT_EQ(again.pushedCount, 1);
    EXPECT_EQ(again.conflictCount, 0);
    EXPECT_TRUE(test::run(queue->findPending()).empty());
    EXPECT_EQ(client.service.school().records(QStringLiteral("paiements")).size(), paiementsAvant + 1);
}

TEST(DemoClient, ABatchSentAgainAfterItsAnswerWasLostIsAppliedOnce) {
    DemoClient client;
    const auto run = client.start();
    DemoClient::signIn(*run, QStringLiteral("caissier@korvane.test"), QStringLiteral("demo2026"));
    const auto engine = run->scope().read(syncEngineProvider);
    const auto queue = run->scope().read(syncQueueDaoProvider);
    const QString payload = paiementEnFile("pmt_9", 25000);
    // The row's number is kept because the hand-made batch below builds its operation id from it.
    const qint64 id = test::run(queue->enqueue({.entityId = QStringLiteral("pmt_9"),
                                                .entityType = QStringLiteral("paiement"),
                                                .operation = QStringLiteral("create"),
                                                .payload = payload}));
    // The row is read back for its timestamp and left pending, so the engine will send it in turn.
    const auto rows = test::run(queue->findPending());
    ASSERT_EQ(rows.size(), 1u);

    // A run was stopped after the service applied its batch and before the row was marked done;
    // the service has changed the record since.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(rows[0].timestamp(), Qt::UTC)
                              .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    // This is the operation as the engine would send it for the same row: row 1 gives the id
    // queue_1, and the time is the row's own, in UTC with milliseconds. A different id here would
    // make it another operation and no longer a resend.
    const nlohmann::ordered_json batch = {
        {"operations",
         nlohmann::ordered_json::array({{{"localOpId", "queue_" + std::to_string(id)},
                                         {"ressource", "paiement"},
                                         {"operation", "create"},
                                         {"entiteId", "pmt_9"},
                                         {"payload", nlohmann::ordered_json::parse(payload.toStdString())},
                                         {"clientUpdatedAt", stamp.toStdString()}}})}};
    const auto api = run->scope().read(apiClientProvider);
    // Posted directly, without the engine, so the service applies the payment while the local row
    // stays pending, just as when an answer is lost.
    test::run(api->client().post(QStringLiteral("/sync/push"), batch));
    demo::DemoRecord* applique =
        client.service.school().findRecord(QStringLiteral("paiements"), QStringLiteral("pmt_9"));
    ASSERT_TRUE(applique);
    // The amount now differs from the queued 25000, so a resend that was applied again would show
    // by putting the old amount back.
    applique->data["montantTotal"] = 27500;

    const SyncReport report = test::run(engine->synchronize());
    EXPECT_EQ(report.pushedCount, 1);
    EXPECT_EQ(report.conflictCount, 0);
    EXPECT_TRUE(test::run(queue->findPending()).empty());
    const auto& paiements = client.service.school().records(QStringLiteral("paiements"));
    EXPECT_EQ(std::count_if(paiements.begin(), paiements.end(),
                            [](const demo::DemoRecord& r) { return r.id() == QStringLiteral("pmt_9"); }),
              1);
    // Looked up again instead of read through applique, since the run in between may have changed
    // the collection that pointer leads into.
    EXPECT_EQ(client.service.school()
                  .findRecord(QStringLiteral("paiements"), QStringLiteral("pmt_9"))
                  ->data["montantTotal"],
              27500);
}
