#pragma once

#include "demo_fixture.h"

#include "app.h"
#include "app_router.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/network/connectivity_source.h"
#include "core/school_register/eleve.h"
#include "core/utils/date_utils.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/page_parts.h"
#include "demo-service/demo_service.h"
#include "features/auth/data/models/user_dto.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/frais/domain/entities/paiement.h"
#include "framework/async/clock.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/state/scope_work.h"
#include "framework/state/stream.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "main.h"
#include "support/async_test.h"
#include "support/fake_auth_repository.h"

#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace korvane::test {

// Chooses the first entry whose text starts with `prefix` once the list holds one, as a user's
// click does; false when none comes within 15 s.
inline bool chooseOnceListed(QComboBox* list, const QString& prefix) {
    const auto index = [&] {
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(prefix))
                return i;
        return -1;
    };
    if (!spinUntil([&] { return index() >= 0; }, 15000))
        return false;
    const int i = index();
    list->setCurrentIndex(i);
    emit list->activated(i);
    return true;
}

// A page's refusal on screen: `icone` ("lock", "warning", ...) and `texte` in the shared block.
inline bool refusalShown(const page_parts::MessageView* vue, const QString& icone, const QString& texte) {
    return vue && vue->isVisible() && vue->icone() == icone && vue->texte() == texte;
}

// The same in a list page's error block, with nothing to retry.
inline bool blockShowsRefusal(const BlocErreur* bloc, const QString& icone, const QString& texte) {
    return bloc && bloc->montreUnRefus() && refusalShown(bloc->refus(), icone, texte) &&
           !bloc->reessayer()->isVisible();
}

// A payment of today for a student of the demo school, in the current year, on the optional line
// `ligne` ("can", "tra") of the schedule of the student's class, taken by `encaissePar`; a mode
// other than cash carries a transaction reference and the sender's telephone.
inline Paiement paiementDemo(const Eleve& eleve, qint64 montant, ModePaiement mode = ModePaiement::especes,
                             const char* ligne = "can", const char* encaissePar = "usr_caissier") {
    const QString annee = DateUtils::anneeAcademiqueCourante();
    Paiement p;
    p.eleveId = eleve.id;
    p.anneeAcademique = annee;
    p.etablissementId = QStringLiteral("etab_lespalmiers");
    p.montantTotal = montant;
    p.mode = mode;
    p.datePaiement = async::clock().nowUtc();
    p.encaissePar = QString::fromLatin1(encaissePar);
    if (mode != ModePaiement::especes) {
        p.referenceTransaction = QStringLiteral("AM-20417");
        p.numeroTelephoneEmetteur = QStringLiteral("96 11 22 33");
    }
    p.allocations = {
        AllocationPaiement{QStringLiteral("grl_%1_%2_%3")
                               .arg(eleve.classeId.value_or(QString()), annee.left(4), QLatin1String(ligne)),
                           montant}};
    return p;
}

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

// A network the test cuts and brings back.
class DemoSwitchableSource final : public ConnectivitySource {
public:
    bool up = true;
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds kinds{up ? ConnectivityKind::ethernet : ConnectivityKind::none};
        co_return kinds;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// The client's own store, outbox and connectivity beside the demonstration service, for
// repositories built over them without the whole application.
class DemoStoreFixture : public DemoFixture {
protected:
    // The store's owner ends its work before its edges go.
    ~DemoStoreFixture() override { db->close(); }

    // A client of the service reached at `baseUrl` (a relay in front of it), under the session's
    // tokens.
    std::shared_ptr<ApiClient> clientThrough(const QString& baseUrl) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(baseUrl);
        config.network = &network;
        return std::make_shared<ApiClient>(tokens, config);
    }

    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<DemoSwitchableSource> source = std::make_shared<DemoSwitchableSource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
};

// The route table over that store, opened at one location for a user the service signed in.
class DemoRoutedFixture : public DemoStoreFixture {
protected:
    // As the program ends: the pages go, and their tasks with them; what the scope's builds and
    // background work still run gets its chance to end; then the scope.
    ~DemoRoutedFixture() override {
        view.reset();
        router.reset();
        if (scope)
            state::settleWork(*scope, std::chrono::seconds(5));
        scope.reset();
        drainEvents();
    }

    void ouvrir(const char* email, const QString& location) {
        const Json answer = signIn(email);
        const User user = UserDtoMapper::toEntity(UserDto::fromJson(answer["user"]));
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(shared), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            syncQueueDaoProvider.overrideWithValue(queue),
            authRepositoryProvider.overrideWithValue(std::make_shared<FakeAuthRepository>(user))});
        scope->read(authNotifierProvider);
        ASSERT_TRUE(spinUntil([&] { return !scope->read(authNotifierProvider).is<AuthChecking>(); }));
        router = std::make_unique<routing::Router>(
            routing::RouterConfig{.routes = appRouteTable(*scope), .initialLocation = location});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
    }
    template <typename P> P* page() const { return qobject_cast<P*>(view->currentPage()); }
    QString snackBar() const {
        auto* s = ui::currentSnackBar(view.get());
        return s ? s->text() : QString();
    }

    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;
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
        lancer();
        seConnecter(email);
    }
    // Starts the program over the fixture's store, secure storage and network, as a start of the
    // program does; nobody signs in.
    void lancer() {
        run_ = startKorvane({secureStorageProvider.overrideWithValue(secureStorage),
                             documentsFolderProvider.overrideWithValue([d = dir.path()] { return d; }),
                             connectivitySourceProvider.overrideWithValue(reseau),
                             apiClientConfigProvider.overrideWithValue(config)});
        app()->resize(1280, 720);
        app()->show();
    }
    // Signs in through the sign-in page on screen.
    void seConnecter(const QString& email) {
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<LoginPage*>(app()->routerView()->currentPage()); }));
        auto* login = qobject_cast<LoginPage*>(app()->routerView()->currentPage());
        login->emailField()->edit()->setText(email);
        login->passwordField()->edit()->setText(QStringLiteral("demo2026"));
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(
            spinUntil([&] { return app()->router()->location() == QLatin1String("/dashboard"); }, 15000));
    }
    KorvaneApp* app() const { return run_->root(); }

    // A request as the service answered it.
    struct Answered {
        QString method;
        QString path;
        int status = 0;
        QString account; // the signed-in caller's e-mail; empty when anonymous
    };
    // Every request the service answered, in order.
    std::vector<Answered> answered;
    demo::DemoService service{demo::DemoServiceOptions{
        .onRequest = [this](const QString& method, const QString& path, int status, const QString& account) {
            answered.push_back({method, path, status, account});
        }}};
    QNetworkAccessManager network;
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    // The secure storage the program is given: `secure` unless a test puts another before starting.
    std::shared_ptr<SecureStorage> secureStorage = secure;
    // Up unless a test cuts it.
    std::shared_ptr<DemoSwitchableSource> reseau = std::make_shared<DemoSwitchableSource>();
    ApiClientConfig config;
    std::unique_ptr<KorvaneRun> run_;
};

} // namespace korvane::test
