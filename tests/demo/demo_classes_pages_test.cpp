// The class form and the assignment page driven offscreen against the demonstration service:
// a class created, filled with students without class, partly emptied, and the super
// administrator's establishment picker.

#include "demo_fixture.h"

#include "app_router.h"
#include "core/core_providers.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "features/auth/data/models/user_dto.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "features/auth/domain/repositories/auth_repository.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/classes/presentation/pages/affectation_eleves_page.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

namespace {

class Connected final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds kinds{ConnectivityKind::ethernet};
        co_return kinds;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// The user the service signed in, as the start-up check finds them.
class SignedIn final : public AuthRepository {
public:
    explicit SignedIn(User user)
        : user_(std::move(user)) {}
    QCoro::Task<Result<AuthSession>> login(QString, QString) override {
        co_return Success{AuthSession{user_}};
    }
    QCoro::Task<Result<Unit>> logout() override { co_return success(); }
    QCoro::Task<Result<std::optional<User>>> getCurrentUser() override {
        co_return Success<std::optional<User>>{user_};
    }

private:
    User user_;
};

class DemoClassesPages : public DemoFixture {
protected:
    ~DemoClassesPages() override {
        view.reset();
        router.reset();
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
            authRepositoryProvider.overrideWithValue(std::make_shared<SignedIn>(user))});
        scope->read(authNotifierProvider);
        ASSERT_TRUE(spinUntil([&] { return !scope->read(authNotifierProvider).is<AuthChecking>(); }));
        router = std::make_unique<routing::Router>(
            routing::RouterConfig{.routes = appRouteTable(*scope), .initialLocation = location});
        view = std::make_unique<routing::RouterView>(router.get());
        view->resize(1280, 720);
        view->show();
        drainEvents();
    }
    QString snackBar() const {
        auto* s = ui::currentSnackBar(view.get());
        return s ? s->text() : QString();
    }
    template <typename P> P* page() const { return qobject_cast<P*>(view->currentPage()); }
    Json roster(const QString& classeId) {
        http::RequestParams params;
        params.query = {{QStringLiteral("classeId"), classeId}};
        return run(client().get(QStringLiteral("/eleves"), params)).data;
    }
    static std::size_t taille(const Json& answer) {
        return answer.is_array() ? answer.size() : answer["data"].size();
    }
    void cocher(AffectationElevesPage* p, const AffectationElevesPage::Onglet& o, int n) {
        for (int i = 0; i < n; ++i) {
            QTest::mouseClick(p->lignes(o).at(std::size_t(i)), Qt::LeftButton);
            drainEvents();
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<ConnectivityService> connectivity =
        std::make_shared<ConnectivityService>(std::make_shared<Connected>());
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<routing::Router> router;
    std::unique_ptr<routing::RouterView> view;
};

} // namespace

TEST_F(DemoClassesPages, TheDirectorCreatesAClassAndFillsItThroughThePages) {
    ouvrir("directeur@korvane.test", QStringLiteral("/classes/creer"));
    auto* form = page<ClasseFormPage>();
    ASSERT_TRUE(form);
    form->champNom()->edit()->setText(QStringLiteral("6e C"));
    form->champAnnee()->edit()->setText(QStringLiteral("2025-2026"));
    form->champEffectif()->edit()->setText(QStringLiteral("30"));
    QTest::mouseClick(form->boutonSoumettre(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/classes"; }));
    EXPECT_EQ(snackBar(), "Classe « 6e C » créée");

    // The service holds it.
    const Json classes = run(client().get(QStringLiteral("/classes"))).data;
    const Json& liste = classes.is_array() ? classes : classes["data"];
    QString id;
    for (const Json& c : liste)
        if (c["nom"] == "6e C") {
            id = QString::fromStdString(c["id"].get<std::string>());
            EXPECT_EQ(c["effectifMax"], 30);
        }
    ASSERT_FALSE(id.isEmpty());

    ui::hideSnackBar(view.get());
    router->go(QStringLiteral("/classes/") + id + QStringLiteral("/affectation"));
    drainEvents();
    auto* p = page<AffectationElevesPage>();
    ASSERT_TRUE(p);
    ASSERT_TRUE(spinUntil([&] { return !p->lignes(p->ajout()).empty(); }));
    EXPECT_GE(p->lignes(p->ajout()).size(), 3u);
    cocher(p, p->ajout(), 3);
    QTest::mouseClick(p->ajout().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "3 élèves affectés avec succès");
    EXPECT_EQ(taille(roster(id)), 3u);
    ASSERT_TRUE(spinUntil([&] { return p->lignes(p->retrait()).size() == 3; }));
    const Json detail = run(client().get(QStringLiteral("/classes/") + id)).data;
    EXPECT_EQ((detail.contains("data") ? detail["data"] : detail)["effectifActuel"], 3);

    ui::hideSnackBar(view.get());
    p->onglets()->setCurrentIndex(1);
    cocher(p, p->retrait(), 1);
    QTest::mouseClick(p->retrait().bouton, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), "1 élève affecté avec succès");
    EXPECT_EQ(taille(roster(id)), 2u);
}

TEST_F(DemoClassesPages, TheSuperAdministratorsPickerListsTheDemoEstablishments) {
    ouvrir("admin@korvane.test", QStringLiteral("/classes/creer"));
    auto* form = page<ClasseFormPage>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(spinUntil([&] { return form->etablissementVisible(); }));
    EXPECT_EQ(form->choixEtablissement()->count(), 3);
}
