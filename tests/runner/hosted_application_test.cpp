// The application logic's entry point as the engine's module runs it, in process: the published
// services in place of the application's own, and the synchronisation scope it installs.
#include "core/sync/sync_providers.h"
#include "entry/hosted_application.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/pdf/dialog_print_sink.h"
#include "framework/pdf/memory_print_sink.h"
#include "main.h"

#include "published_services.h"
#include "support/app_scope.h"

#include <QWidget>

#include <future>

#include <gtest/gtest.h>

namespace korvane::test {
namespace {

TEST(HostedApplicationTest, RunsOnThePublishedServicesAndGivesThePrintSinkBackWhenStopped) {
    auto before = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink processSink(before);
    PublishedServices services;
    QWidget view;
    const char* const argv[] = {"--ecole", "\xC3\xA9l\xC3\xA8ve", ""};
    const KvAppHost host = services.host(&view, 3, argv);

    auto app = std::make_unique<entry::HostedApplication>(host);

    // Each published service is reached through the application's stand-in for it.
    state::ProviderScope& scope = app->run().scope();
    services.secureStorage.values[QStringLiteral("jeton")] = QStringLiteral("j-1");
    EXPECT_EQ(run(scope.read(secureStorageProvider)->read(QStringLiteral("jeton"))), QStringLiteral("j-1"));
    services.connectivity.kinds = {ConnectivityKind::vpn};
    EXPECT_EQ(run(scope.read(connectivitySourceProvider)->current()), ConnectivityKinds{ConnectivityKind::vpn});
    run(pdf::printSink().share(QByteArray("%PDF"), QStringLiteral("recu.pdf")));
    EXPECT_EQ(services.printSink.shared, std::vector<QString>{QStringLiteral("recu.pdf")});
    EXPECT_EQ(app->arguments(), QStringList({QStringLiteral("--ecole"), QStringLiteral("élève"), QString()}));
    EXPECT_EQ(app->run().root()->parentWidget(), &view);

    app.reset();
    EXPECT_EQ(&pdf::printSink(), before.get());
}

// The engine deletes its services once the application has stopped, while a task that waited on
// the store may still go on: from then on it finds the services gone (offline, no storage, no
// printing), never the deleted objects.
TEST(HostedApplicationTest, ATaskOutlivingTheStopFindsTheServicesGoneNotDeleted) {
    auto published = std::make_unique<PublishedServices>();
    QWidget view;
    const entry::HostServices lent = entry::lookUpHostServices(published->host(&view));
    StandInEdges edges;
    auto overrides = edges.overrides();
    for (auto& o : entry::serviceOverrides(lent))
        overrides.push_back(std::move(o));
    state::ProviderScope scope(std::move(overrides));
    const auto store = scope.read(databaseProvider);
    const auto connectivity = scope.read(connectivityServiceProvider);
    EXPECT_TRUE(run(connectivity->isConnected()));

    // A list of classes waits behind a job that holds the store.
    std::promise<void> letGo;
    auto holding = start(store->run([held = letGo.get_future().share()](sql::Connection&) { held.wait(); }));
    auto classes = start(scope.read(classeRepositoryProvider)->obtenirClasses());

    lent.giveBack();
    published.reset();
    letGo.set_value();
    ASSERT_TRUE(spinUntil([&] { return classes.done() && holding.done(); }));
    EXPECT_TRUE(classes.value().isSuccess());

    EXPECT_FALSE(run(connectivity->isConnected()));
    EXPECT_THROW(run(scope.read(secureStorageProvider)->read(QStringLiteral("jeton"))), SecureStorageError);
    EXPECT_THROW(run(lent.printSink->share(QByteArray("%PDF"), QStringLiteral("recu.pdf"))), std::runtime_error);
}

// The application reads what the published secure storage says of the run through its loan, until
// the loan ends: the session kept in memory only, a read the keyring refused.
TEST(HostedApplicationTest, TheLentSecureStorageTellsWhatThePublishedOneSaysOfTheRun) {
    PublishedServices published;
    QWidget view;
    const entry::HostServices lent = entry::lookUpHostServices(published.host(&view));
    EXPECT_FALSE(lent.secureStorage->keptForThisRunOnly());
    EXPECT_FALSE(lent.secureStorage->refusedARead());
    published.secureStorage.inMemory = true;
    published.secureStorage.readRefused = true;
    EXPECT_TRUE(lent.secureStorage->keptForThisRunOnly());
    EXPECT_TRUE(lent.secureStorage->refusedARead());
    lent.giveBack();
    EXPECT_FALSE(lent.secureStorage->keptForThisRunOnly());
    EXPECT_FALSE(lent.secureStorage->refusedARead());
}

// The entry point over a test's services, without a host: the stand-in service, a temporary
// documents folder, tokens in memory and a connectivity the test sets; no synchronisation scope
// among them.
TEST(EntryPointTest, InstallsTheSynchronisationScopeOfTheSignedInUser) {
    StandInEdges edges;
    const auto running = startKorvane(edges.overrides());
    state::ProviderScope& scope = running->scope();
    ASSERT_TRUE(spinUntil([&] { return !scope.read(authNotifierProvider).is<AuthChecking>(); }));
    EXPECT_EQ(scope.read(syncEngineProvider), nullptr);

    edges.server.once(
        "POST", "/auth/login",
        Reply::json(
            {{"tokens", {{"accessToken", makeJwt({{"sub", "u7"}}).toStdString()}, {"refreshToken", "r-7"}}},
             {"user", userJson("u7", "awa@ecole.ne", "etab_7")}}));
    run(scope.read(authNotifierProvider.notifier())
            .login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")));
    ASSERT_TRUE(scope.read(authNotifierProvider).is<AuthAuthenticated>());

    const auto engine = scope.read(syncEngineProvider);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->scopeId(), QStringLiteral("etab_7"));
}

// Without a host publishing them, the application keeps its own defaults: tokens in memory for
// the run, the network taken as up, and the system's dialogs for documents.
TEST(EntryPointTest, WithoutPublishedServicesKeepsTheApplicationsDefaults) {
    StandInEdges edges;
    const auto running = startKorvane({
        documentsFolderProvider.overrideWithValue(edges.documentsFolder()),
        apiClientConfigProvider.overrideWithValue(edges.apiConfig()),
    });
    state::ProviderScope& scope = running->scope();
    EXPECT_NE(dynamic_cast<InMemorySecureStorage*>(scope.read(secureStorageProvider).get()), nullptr);
    EXPECT_EQ(run(scope.read(connectivitySourceProvider)->current()), ConnectivityKinds{ConnectivityKind::other});
    EXPECT_NE(dynamic_cast<pdf::DialogPrintSink*>(&pdf::printSink()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !scope.read(authNotifierProvider).is<AuthChecking>(); }));
}

} // namespace
} // namespace korvane::test
