#pragma once

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_source.h"
#include "demo-service/demo_service.h"
#include "features/auth/presentation/pages/login_page.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/stream.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "main.h"
#include "support/async_test.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvane::test {

// A machine whose network is up, as far as the client can tell.
class DemoConnectedSource final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        co_return ConnectivityKinds{ConnectivityKind::ethernet};
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// The whole client against the demonstration service, signed in through its sign-in page.
class DemoAppFixture : public ::testing::Test {
protected:
    DemoAppFixture() {
        if (service.listen(0) == 0)
            throw std::runtime_error("demo service: cannot listen");
        config.baseUrl = ApiBaseUrl::check(service.baseUrl());
        config.network = &network;
    }

    void demarrer(const QString& email) {
        run_ =
            startKorvane({secureStorageProvider.overrideWithValue(secure),
                          documentsFolderProvider.overrideWithValue([d = dir.path()] { return d; }),
                          connectivitySourceProvider.overrideWithValue(std::make_shared<DemoConnectedSource>()),
                          apiClientConfigProvider.overrideWithValue(config)});
        app()->resize(1280, 720);
        app()->show();
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<LoginPage*>(app()->routerView()->currentPage()); }));
        auto* login = qobject_cast<LoginPage*>(app()->routerView()->currentPage());
        login->emailField()->edit()->setText(email);
        login->passwordField()->edit()->setText(QStringLiteral("demo2026"));
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(
            spinUntil([&] { return app()->router()->location() == QLatin1String("/dashboard"); }, 15000));
    }
    KorvaneApp* app() const { return run_->root(); }

    demo::DemoService service;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ApiClientConfig config;
    std::unique_ptr<KorvaneRun> run_;
};

} // namespace korvane::test
