// The application logic's entry point as the engine's module runs it, in process: the published
// services in place of the application's own, and the synchronisation scope it installs.
#include "core/sync/sync_providers.h"
#include "entry/hosted_application.h"
#include "framework/pdf/dialog_print_sink.h"
#include "framework/pdf/memory_print_sink.h"
#include "main.h"

#include "published_services.h"
#include "support/app_scope.h"

#include <QWidget>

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

    state::ProviderScope& scope = app->run().scope();
    EXPECT_EQ(scope.read(secureStorageProvider).get(), &services.secureStorage);
    EXPECT_EQ(scope.read(connectivitySourceProvider).get(), &services.connectivity);
    EXPECT_EQ(&pdf::printSink(), &services.printSink);
    EXPECT_EQ(app->arguments(), QStringList({QStringLiteral("--ecole"), QStringLiteral("élève"), QString()}));
    EXPECT_EQ(app->run().root()->parentWidget(), &view);

    app.reset();
    EXPECT_EQ(&pdf::printSink(), before.get());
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
