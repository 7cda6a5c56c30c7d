// The session state: its transitions, and what currentUserProvider and listeners see of them.

#include "features/auth/presentation/providers/auth_providers.h"
#include "framework/async/fire_and_forget.h"
#include "support/fake_auth_repository.h"

#include "session_fixture.h"

#include <QTimer>

#include <deque>

using namespace korvane;
using namespace korvane::test;

namespace {

// Builds a user in which only the id and the etablissement vary. Passing nullptr leaves the
// etablissement empty.
User someone(const char* id, const char* etablissementId = "etab_1") {
    User u{QString::fromUtf8(id), "awa@ecole.ne", "Diallo",    "Awa",
           UserRole::caissier,    std::nullopt,   std::nullopt};
    if (etablissementId)
        u.etablissementId = QString::fromUtf8(etablissementId);
    return u;
}

// Answers from a script, each one event-loop turn later.
std::shared_ptr<FakeAuthRepository> scripted() {
    auto fake = std::make_shared<FakeAuthRepository>();
    // Without the delay an answer could already be there when login() returns, and the tests could
    // not observe the checking and loading states in between.
    fake->answerNextTurn = true;
    return fake;
}

// Holds a session over a scripted repository. The notifier is created by the first read, so a test
// must queue its answers before it reads the state.
class SessionState : public ::testing::Test {
protected:
    std::shared_ptr<FakeAuthRepository> fake = scripted();
    // Declared after the fake because its initialiser uses it.
    state::ProviderScope scope{{authRepositoryProvider.overrideWithValue(fake)}};

    AuthState current() { return scope.read(authNotifierProvider); }
    AuthNotifier& notifier() { return scope.read(authNotifierProvider.notifier()); }
    QString currentUserId() {
        const auto user = scope.read(currentUserProvider);
        return user ? user->id : QStringLiteral("-");
    }
    // Waits for the state to differ from the one given, whatever comes next, so the caller must
    // pass the state held at that moment and then check the new one.
    void settle(const AuthState& busy) {
        ASSERT_TRUE(spinUntil([&] { return current() != busy; }));
    }
};

TEST_F(SessionState, TheCheckRunsOnceAfterTheFirstRead) {
    fake->restores.push_back(Success<std::optional<User>>{someone("u1")});

    EXPECT_EQ(current(), AuthState::checking());
    EXPECT_EQ(currentUserId(), "-");
    // The first read returns at once with the checking state; the repository is asked only on a
    // later turn of the event loop.
    EXPECT_TRUE(fake->calls.isEmpty());

    settle(AuthState::checking());
    EXPECT_EQ(current().toString(), "AuthAuthenticated(u1)");
    EXPECT_EQ(currentUserId(), "u1");
    // Leaves time for a second check to show itself; the reads above must not have started one.
    drainEvents();
    EXPECT_EQ(fake->calls, QStringList{"getCurrentUser"});
}

TEST_F(SessionState, OutcomesOfTheCheck) {
    struct Case {
        Result<std::optional<User>> restore;
        const char* state;
    };
    // A failure to restore the session ends as signed out with the failure's message, not as
    // AuthError, which a refused login gives.
    const Case cases[] = {
        {Success<std::optional<User>>{std::nullopt}, "AuthUnauthenticated"},
        {fail(CacheFailure::make("Base locale illisible")), "AuthUnauthenticated(Base locale illisible)"},
        {Success<std::optional<User>>{someone("u1")}, "AuthAuthenticated(u1)"},
    };
    for (const Case& c : cases) {
        auto repository = scripted();
        repository->restores.push_back(c.restore);
        // The check runs once per scope, so each case needs a scope and a repository of its own.
        state::ProviderScope own({authRepositoryProvider.overrideWithValue(repository)});
        EXPECT_TRUE(own.read(authNotifierProvider).is<AuthChecking>());
        ASSERT_TRUE(spinUntil([&] { return !own.read(authNotifierProvider).is<AuthChecking>(); }));
        EXPECT_EQ(own.read(authNotifierProvider).toString(), c.state);
    }
    EXPECT_EQ(AuthState(AuthUnauthenticated{}), AuthState::unauthenticated());
}

TEST_F(SessionState, EveryNewStateIsSeenOnceInOrder) {
    fake->restores.push_back(fail(UnknownFailure::make("Session illisible")));
    const auto refused = AuthFailure::make("Identifiants incorrects.");
    fake->loginAnswers.push_back(fail(refused));
    fake->loginAnswers.push_back(Success<AuthSession>{AuthSession{someone("u1")}});

    // Reading the current user inside the listener shows that currentUserProvider already agrees
    // with the new state when the listener is called.
    QStringList seen;     // (state, current user) as each listener call finds them
    QStringList userSeen; // each change of currentUserProvider
    auto states = scope.listen(authNotifierProvider,
                               [&](const AuthState& s) { seen << s.toString() + " / " + currentUserId(); });
    auto users = scope.listen(currentUserProvider, [&](const std::optional<User>& u) {
        userSeen << (u ? u->id : QStringLiteral("-"));
    });
    settle(AuthState::checking());

    // Started without waiting, so that the loading state can be seen before the answer arrives.
    async::fireAndForget(notifier().login(QStringLiteral("Awa@Ecole.ne "), QStringLiteral("faux")));
    EXPECT_EQ(current(), AuthState::loading());
    settle(AuthState::loading());
    const AuthState refus = current();
    ASSERT_TRUE(refus.is<AuthError>());
    EXPECT_EQ(refus.as<AuthError>()->failure, refused);

    async::fireAndForget(notifier().login(QStringLiteral("awa@ecole.ne"), QStringLiteral("secret")));
    EXPECT_EQ(current(), AuthState::loading());
    settle(AuthState::loading());

    async::fireAndForget(notifier().logout());
    EXPECT_TRUE(current().is<AuthAuthenticated>()) << "unchanged until the sign-out completes";
    // The argument is evaluated before the wait begins, so this waits for the authenticated state
    // to be left.
    settle(current());

    // The checking state is not in the list, because a listener is told of changes and not of the
    // value present when it subscribes.
    EXPECT_EQ(seen, (QStringList{
                        "AuthUnauthenticated(Session illisible) / -",
                        "AuthLoading / -",
                        "AuthError(AuthFailure(AUTH_ERROR): Identifiants incorrects.) / -",
                        "AuthLoading / -",
                        "AuthAuthenticated(u1) / u1",
                        "AuthUnauthenticated / -",
                    }));
    // Six states but two entries: moving between states without a user leaves the current user
    // unchanged, so its listeners are not called.
    EXPECT_EQ(userSeen, (QStringList{"u1", "-"}));
    // The texts reach the use case as typed; it normalises the address.
    EXPECT_EQ(fake->calls, (QStringList{"getCurrentUser", "login awa@ecole.ne faux",
                                        "login awa@ecole.ne secret", "logout"}));
}

TEST_F(SessionState, AStateEndingAfterTheScopeIsDropped) {
    fake->restores.push_back(Success<std::optional<User>>{std::nullopt});
    fake->loginAnswers.push_back(Success<AuthSession>{AuthSession{someone("u1")}});
    // A separate scope on the heap, so that the test can destroy it while a login is still
    // pending.
    auto own = std::make_unique<state::ProviderScope>(
        std::vector<state::Override>{authRepositoryProvider.overrideWithValue(fake)});
    ASSERT_TRUE(spinUntil([&] { return own->read(authNotifierProvider).is<AuthUnauthenticated>(); }));
    async::fireAndForget(own->read(authNotifierProvider.notifier()).login("a@b", "c"));
    // The login has started but its answer is due a turn later, so it arrives when the notifier no
    // longer exists. It must be dropped without touching the freed state.
    own.reset();
    drainEvents();
    // The scripted answer was taken, which proves that the login reached the repository and that
    // this was not a call that never started.
    EXPECT_TRUE(fake->loginAnswers.empty());
}

} // namespace
