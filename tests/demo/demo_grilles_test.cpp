// The schedule list and the schedule editor driven offscreen against the demonstration service:
// the demo classes' schedules listed by class name, and an amount changed in the editor reaching
// the service.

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
#include "features/frais/presentation/pages/grille_form_page.h"
#include "features/frais/presentation/pages/grilles_liste_page.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/presentation/widgets/grilles_widgets.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <set>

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

class DemoGrilles : public DemoFixture {
protected:
    ~DemoGrilles() override {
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
    template <typename P> P* page() const { return qobject_cast<P*>(view->currentPage()); }
    QString snackBar() const {
        auto* s = ui::currentSnackBar(view.get());
        return s ? s->text() : QString();
    }
    Json grillesDuService(const QString& annee) {
        http::RequestParams params;
        params.query = {{QStringLiteral("anneeAcademique"), annee},
                        {QStringLiteral("actif"), QStringLiteral("true")}};
        return run(client().get(QStringLiteral("/frais/grilles"), params)).data;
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

TEST_F(DemoGrilles, TheDirectorSeesTheSchedulesByClassNameAndChangesAnAmount) {
    ouvrir("directeur@korvane.test", QStringLiteral("/frais/grilles"));
    auto* liste = page<GrillesListePage>();
    ASSERT_TRUE(liste);
    const QString annee = scope->read(anneeAcademiqueCouranteProvider);
    const Json service = grillesDuService(annee);
    ASSERT_FALSE(service.empty());

    // The first reload shows the store; the refresh it started brings the service's schedules
    // in for the next one.
    ASSERT_TRUE(spinUntil(
        [&] {
            if (liste->cartes().size() == service.size())
                return true;
            if (liste->etatCorps() != "chargement")
                liste->boutonActualiser()->click();
            return false;
        },
        15000));
    // Every card names its class: the classes of the service are known.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* c : liste->cartes())
            if (c->titre().startsWith("Classe "))
                return false;
        return true;
    }));

    auto* carte = liste->cartes().front();
    const QString id = carte->grilleId();
    QTest::mouseClick(carte, Qt::LeftButton);
    auto* editeur = page<GrilleFormPage>();
    ASSERT_TRUE(editeur);
    ASSERT_TRUE(spinUntil([&] { return !editeur->occupe() && !editeur->lignes().empty(); }));
    const qint64 nouveau = editeur->lignes()[0]->montant() + 2500;
    editeur->editeurs()[0]->champMontant()->edit()->setText(QString::number(nouveau));
    QTest::mouseClick(editeur->boutonEnregistrer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router->location() == "/frais/grilles"; }, 15000));
    EXPECT_EQ(snackBar(), "Grille tarifaire modifiée.");

    bool trouvee = false;
    for (const Json& g : grillesDuService(annee)) {
        if (g["id"] != id.toStdString())
            continue;
        trouvee = true;
        EXPECT_EQ(g["lignes"][0]["montant"].get<qint64>(), nouveau);
    }
    EXPECT_TRUE(trouvee);
}
