// One program run, several accounts one after the other (a school office's shared computer):
// every list the service gave one account is asked again, under the next account's token,
// before the next account sees it.

#include "core/auth/session_providers.h"
#include "features/annees_academiques/data/annees_academiques_data.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "features/communication/presentation/providers/whatsapp_providers.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "features/utilisateurs/presentation/providers/users_providers.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/state/provider.h"
#include "support/app_scope.h"
#include "sync_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

using namespace korvane;
using namespace korvane::test;

namespace {

// Whether the value read has settled, and then whether it is the service's success.
using Outcome = std::optional<bool>;

// Gives providers of different value types one common shape, so that a single parameterised test
// can run over all of them. An empty outcome means still loading, false an error or a refusal,
// true a success.
struct ServiceList {
    std::string name;
    std::function<Outcome(state::ProviderScope&)> read;
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter by name; without it
// the failure text would be a dump of the object's bytes.
void PrintTo(const ServiceList& list, std::ostream* os) {
    *os << list.name;
}

template <typename P> ServiceList listOf(std::string name, const P& provider) {
    // The provider is captured by copy, so the stored function does not depend on the reference
    // passed in.
    return {std::move(name), [provider](state::ProviderScope& scope) -> Outcome {
                const auto value = scope.read(provider);
                if (value.isLoading())
                    return std::nullopt;
                if (!value.isData())
                    return false;
                // A refusal can arrive in two ways: as an error of the provider, caught above, or
                // as data holding a result that is not a success. Values without isSuccess() have
                // only the first way, so for them any data counts as success.
                if constexpr (requires { value.valueOrNull()->isSuccess(); })
                    return value.valueOrNull()->isSuccess();
                else
                    return true;
            }};
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. A list provider is covered by this test only once it has an entry here.
std::vector<ServiceList> serviceLists() {
    return {
        listOf("AnneesAcademiques", anneesAcademiquesListeProvider),
        listOf("Etablissements", etablissementsListeProvider),
        listOf("Utilisateurs", usersListeProvider),
        listOf("ComptesSms", comptesSmsProvider),
        listOf("RecusWhatsApp", recusWhatsAppProvider),
        listOf("Examens", examensListeProvider),
        listOf("Certificats", certificatsListeProvider),
        listOf("Employes", employesListeProvider),
        listOf("ContratsDeVacation", vacataires::contratsListeProvider),
        listOf("ProgrammesLmd", programmesListeProvider),
    };
}

// These ids go into the tokens as their subject, and requests are told apart by that token alone.
const char* const kFirst = "u-admin";
const char* const kNext = "u-directeur";

class AccountChange : public AppScopeFixture, public ::testing::WithParamInterface<ServiceList> {
protected:
    AccountChange()
        : AppScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride),
                           syncScopeIdProvider.overrideWith(syncScopeOverride)}) {
        // Ties the scope's state to the signed-in user's id, which changes at sign-out and again
        // at the next sign-in. The test below depends on this registration.
        scope->resetStateOnChangeOf(sessionUserIdProvider);
        server.on("POST", "/auth/logout", Reply::empty(204));
        // The first account is given empty lists; the next one a refusal, so that what the page
        // shows tells whose answer it is.
        server.handle([this](const RecordedRequest& request) -> std::optional<Reply> {
            // No answer from here for other methods, which leaves the sign-out route registered
            // above and the sign-in to their own handling.
            if (request.method != "GET")
                return std::nullopt;
            // An empty array settles as true and a 403 as false. If both accounts were given
            // lists, an answer kept from the first could not be told from a fresh one.
            if (request.header(QStringLiteral("Authorization")) == bearer(kNext))
                return Reply::json(403, {{"message", "Accès refusé"}});
            return Reply::json(Json::array());
        });
    }
    static QString bearer(const char* id) { return QStringLiteral("Bearer ") + makeJwt({{"sub", id}}); }

    // Reads the list until it is no longer loading. If the wait ends first, the outcome stays
    // empty, which equals neither true nor false, so the caller's comparison fails.
    Outcome settled(const ServiceList& list) {
        Outcome outcome;
        spinUntil([&] { return (outcome = list.read(*scope)).has_value(); });
        return outcome;
    }
    // Counts GET requests only, so signing in and out does not make a list look as if it had been
    // asked. Each match adds one, as the condition converts to 0 or 1.
    int requestsUnder(const char* id) {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.header(QStringLiteral("Authorization")) == bearer(id);
        return n;
    }
    // The role and the etablissement differ between the two accounts, as they would for two real
    // users: the first has no etablissement, the second has one.
    Json account(const char* id, const char* role, const char* etablissement) {
        Json user = userJson(id, "x@ecole.ne", etablissement);
        user["role"] = role;
        return user;
    }
};

} // namespace

TEST_P(AccountChange, TheNextAccountGetsItsOwnAnswerNotThePreviousOnes) {
    const ServiceList& list = GetParam();
    signInAs(account(kFirst, "super_admin", nullptr));
    // Stops here if the first account has no successful answer, because there would then be
    // nothing to leak to the next one.
    ASSERT_EQ(settled(list), Outcome(true)) << list.name;
    ASSERT_GT(requestsUnder(kFirst), 0);

    // The sign-out runs to its end before the next sign-in starts, all within the same provider
    // scope; a new scope would hide any state that was kept.
    run(read(authNotifierProvider.notifier()).logout());
    signInAs(account(kNext, "directeur_etablissement", "etab_1"));

    EXPECT_EQ(settled(list), Outcome(false)) << list.name << ": the previous account's answer is shown";
    // The outcome alone is not enough, since a local error would also read as false. A request
    // bearing the second token shows that the service was really asked.
    EXPECT_GT(requestsUnder(kNext), 0) << list.name << ": not asked under the next account's token";
}

// Uses the list's name as the suffix in place of an index, so a failing test names the provider
// concerned.
INSTANTIATE_TEST_SUITE_P(ServiceLists, AccountChange, ::testing::ValuesIn(serviceLists()),
                         [](const auto& info) { return info.param.name; });
