// The program against the demonstration service on a desktop whose keyring refuses: the prompt
// to create or unlock it dismissed, or the keyring locked. The sign-in goes on with the session
// in memory for the run, the user is told once, and the next start asks for a new sign-in.

#include "demo_app_fixture.h"

#include "core/widgets/bloc_erreur.h"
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
    QHash<QString, QString> entries;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (refuseReads)
            throw SecureStorageError(refusal(QStringLiteral("la lecture")));
        const auto it = entries.constFind(key);
        if (it == entries.constEnd())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (refuseWrites)
            throw SecureStorageError(refusal(QStringLiteral("l'écriture")));
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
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
    // The start ends on the sign-in page, without a message.
    void expectSignInAsked() {
        ASSERT_TRUE(spinUntil([&] { return app()->router()->location() == QLatin1String("/login"); }, 15000));
        const AuthState s = session();
        const auto* out = s.as<AuthUnauthenticated>();
        ASSERT_TRUE(out) << s.toString().toStdString();
        EXPECT_FALSE(out->message);
        EXPECT_EQ(ui::currentSnackBar(app()), nullptr);
    }
};

} // namespace

TEST_F(DemoKeyring, ARefusingKeyringKeepsTheSessionForTheRunSaysSoOnceAndTheNextStartAsksForASignIn) {
    const struct Case {
        const char* name;
        bool refuseReads;
        bool refuseWrites;
    } cases[] = {
        {"écritures refusées", false, true},
        {"lectures refusées, une ancienne session dedans", true, false},
        {"tout refusé", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto keyring = std::make_shared<RefusingKeyring>();
        keyring->refuseReads = c.refuseReads;
        keyring->refuseWrites = c.refuseWrites;
        if (c.refuseReads)
            keyring->entries.insert(TokenStorage::accessTokenKey, QStringLiteral("jeton.d.hier"));

        startOver(keyring);
        ASSERT_NO_FATAL_FAILURE(expectSignInAsked());
        ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("directeur@korvane.test")));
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

        // Told once a run: a second sign-in says nothing more.
        ui::hideSnackBar(app());
        dashboard()->avatar()->actionDeconnexion()->trigger();
        ASSERT_NO_FATAL_FAILURE(seConnecter(QStringLiteral("censeur@korvane.test")));
        drainEvents();
        EXPECT_FALSE(noticeShown());

        // Nothing of it reached the keyring: the next start asks for a new sign-in.
        EXPECT_FALSE(keyring->entries.contains(TokenStorage::refreshTokenKey));
        startOver(keyring);
        ASSERT_NO_FATAL_FAILURE(expectSignInAsked());
        run_.reset();
    }
}
