// The program against the demonstration service on a desktop whose keyring refuses: the prompt
// to create or unlock it dismissed, or the keyring locked. The keyring is asked once a run; the
// sign-in page says why a session was not restored; the sign-in goes on with the session in memory
// for the run, the user is told once, and the next start asks for a new sign-in.

#include "demo_app_fixture.h"

#include "core/widgets/bloc_erreur.h"
#include "features/auth/data/repositories/auth_repository_impl.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "framework/ui/async_value_view.h"
#include "plugins/secure_storage/keychain_secure_storage.h"

#include <QAction>
#include <QHash>

using namespace korvane;
using namespace korvane::test;

namespace {

// A keyring that refuses reads, writes (and deletions), or both, as a dismissed prompt does.
class RefusingKeyring : public SecureStorage {
public:
    bool refuseReads = false;
    bool refuseWrites = false;
    // No keyring service at all: not a refusal.
    bool absent = false;
    QHash<QString, QString> entries;
    // Each call is a prompt when the keyring is locked.
    int calls = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++calls;
        if (absent)
            throw SecureStorageUnavailable(
                QStringLiteral("Trousseau sécurisé : échec de la lecture (aucun service)"));
        if (refuseReads)
            throw SecureStorageError(refusal(QStringLiteral("la lecture")));
        const auto it = entries.constFind(key);
        if (it == entries.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++calls;
        if (refuseWrites)
            throw SecureStorageError(refusal(QStringLiteral("l'écriture")));
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        ++calls;
        if (refuseWrites)
            throw SecureStorageError(refusal(QStringLiteral("la suppression")));
        entries.remove(key);
        co_return;
    }

private:
    static QString refusal(const QString& operation) {
        return QStringLiteral("Trousseau sécurisé : échec de %1 (Object does not exist at path "
                              "/org/freedesktop/secrets/collection/login)")
            .arg(operation);
    }
};

class DemoKeyring : public DemoAppFixture {
protected:
    DashboardPage* dashboard() const {
        return qobject_cast<DashboardPage*>(app()->routerView()->currentPage());
    }
    AuthState session() const { return run_->scope().read(authNotifierProvider); }
    bool noticeShown() const {
        const ui::SnackBar* snack = ui::currentSnackBar(app());
        return snack && snack->text() == KorvaneApp::runOnlySessionNotice;
    }
    // A start of the program over `keyring`, as a new process would make it.
    void startOver(const std::shared_ptr<RefusingKeyring>& keyring) {
        run_.reset();
        secureStorage = std::make_shared<FallbackSecureStorage>(keyring);
        lancer();
    }
    bool whyShown() const {
        const ui::SnackBar* snack = ui::currentSnackBar(app());
        return snack && snack->text() == AuthRepositoryImpl::sessionNotRead &&
               snack->kind() == ui::SnackBarKind::Warning;
    }
    // The start ends on the sign-in page; it says why the session was not restored when the
    // keyring refused to be read, and nothing otherwise.
    void expectSignInAsked(bool toldWhy) {
        ASSERT_TRUE(spinUntil([&] { return app()->router()->location() == QLatin1String("/login"); }, 15000));
        const AuthState s = session();
        const auto* out = s.as<AuthUnauthenticated>();
        ASSERT_TRUE(out) << s.toString().toStdString();
        if (toldWhy) {
            EXPECT_EQ(out->message, AuthRepositoryImpl::sessionNotRead);
            EXPECT_TRUE(spinUntil([&] { return whyShown(); }));
        } else {
            EXPECT_FALSE(out->message);
            drainEvents();
            EXPECT_EQ(ui::currentSnackBar(app()), nullptr);
        }
    }
};

} // namespace

TEST_F(DemoKeyring, ARefusingKeyringKeepsTheSessionForTheRunSaysSoOnceAndTheNextStartAsksForASignIn) {
    const struct Case {
        const char* name;
        bool refuseReads;
        bool refuseWrites;
        bool absent = false;
    } cases[] = {
        {"écritures refusées", false, true},
        {"lectures refusées, une ancienne session dedans", true, false},
        {"tout refusé", true, true},
        {"aucun trousseau", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto keyring = std::make_shared<RefusingKeyring>();
        keyring->refuseReads = c.refuseReads;
        keyring->refuseWrites = c.refuseWrites;
        keyring->absent = c.absent;
        if (c.refuseReads)
            keyring->entries.insert(TokenStorage::accessTokenKey, QStringLiteral("jeton.d.hier"));

        startOver(keyring);
        ASSERT_NO_FATAL_FAILURE(expectSignInAsked(c.refuseReads));
        // A keyring refused once is not asked again in the run: no second prompt at the sign-in.
        const int callsAtStart = keyring->calls;
        ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("directeur@korvane.test")));
        if (c.refuseReads) {
            EXPECT_EQ(keyring->calls, callsAtStart);
        }
        const AuthState s = session();
        ASSERT_TRUE(s.is<AuthAuthenticated>()) << s.toString().toStdString();
        EXPECT_TRUE(noticeShown());
        EXPECT_EQ(ui::currentSnackBar(app())->kind(), ui::SnackBarKind::Warning);

        // The session works for the run: the figures come under its token.
        ASSERT_TRUE(spinUntil([&] { return dashboard(); }));
        ASSERT_TRUE(spinUntil(
            [&] { return dashboard()->etatChiffres()->face() == ui::AsyncValueView::Face::Data; }, 15000));
        EXPECT_TRUE(dashboard()->etatChiffres()->isVisible())
            << dashboard()->blocErreur()->message().toStdString();

        // Told once a run: the sign-in page after a sign-out, and a second sign-in, say nothing more.
        ui::hideSnackBar(app());
        dashboard()->avatar()->actionDeconnexion()->trigger();
        ASSERT_TRUE(spinUntil([&] { return app()->router()->location() == QLatin1String("/login"); }));
        drainEvents();
        EXPECT_FALSE(whyShown());
        ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("censeur@korvane.test")));
        drainEvents();
        EXPECT_FALSE(noticeShown());

        // Nothing of it reached the keyring: the next start asks for a new sign-in.
        EXPECT_FALSE(keyring->entries.contains(TokenStorage::refreshTokenKey));
        startOver(keyring);
        ASSERT_NO_FATAL_FAILURE(expectSignInAsked(c.refuseReads));
        run_.reset();
    }
}
