// The fee providers and the payment form notifier in a provider scope.

#include "support/frais_data_fixture.h"

#include "core/core_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/state/provider_scope.h"
#include "support/fake_frais_repository.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using state::ProviderScope;

// Counts the reads that reach it; payments succeed under "pmt_1" unless told otherwise, and
// every file is an empty one.
std::shared_ptr<FakeFraisRepository> compteur() {
    auto fake = std::make_shared<FakeFraisRepository>();
    fake->enregistrement = [](Paiement p) {
        return Result<Paiement>::success(p.copyWith(QStringLiteral("pmt_1"), QStringLiteral("R-1")));
    };
    fake->dossier = [](const QString&, const QString&) {
        return Result<DossierFinancier>::success(DossierFinancier(grille("g1", "c1"), {}, {}, {}));
    };
    return fake;
}

// One-shot timers the test fires.
struct ManualTimers {
    // Only a weak reference to each handle is kept here. Whoever armed the timer owns it, and
    // letting go of the handle cancels the action.
    std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> armed;
    ArmerMinuteur armer() {
        // The delay is ignored because the test decides when to fire. The function captures this
        // object, which must therefore outlive everything that may still arm a timer.
        return [this](std::chrono::milliseconds, std::function<void()> action) -> std::shared_ptr<void> {
            auto handle = std::make_shared<int>(0);
            armed.emplace_back(handle, std::move(action));
            return handle;
        };
    }
    void fireAll() {
        // The list is emptied before the actions run. An action that arms a new timer then adds to
        // a new list, so the loop is not disturbed and the new timer waits for the next call.
        auto now = std::exchange(armed, {});
        for (auto& [handle, action] : now)
            if (!handle.expired())
                action();
    }
};

class FraisProviders : public FraisDataTest {
protected:
    std::shared_ptr<FakeFraisRepository> counting = compteur();
    // Declared before the scope, and so destroyed after it, because the scope holds a function
    // that points to these timers.
    ManualTimers timers;
    ProviderScope scope{{fraisRepositoryProvider.overrideWithValue(counting),
                         minuteurMinuitProvider.overrideWithValue(timers.armer())}};

    // Having a value is not enough, since the wait must also outlast any loading still under way.
    // The assertion leaves only this helper, so after a timeout the calling test goes on.
    template <typename P> void waitData(const P& provider) {
        ASSERT_TRUE(
            spinUntil([&] { return scope.read(provider).hasValue() && !scope.read(provider).isLoading(); }));
    }
};

// Two pupils in the same year, giving two separate files.
const DossierEleveKey cleA{QStringLiteral("e1"), QStringLiteral("2025-2026")};
const DossierEleveKey cleB{QStringLiteral("e2"), QStringLiteral("2025-2026")};

TEST_F(FraisProviders, ASuccessfulPaymentRefetchesTheListAndEveryOpenFile) {
    // The three subscriptions are held until the end of the test, so the list and both files stay
    // open while payments are made.
    auto s1 = scope.listen(paiementsListeProvider, [](auto&&...) {});
    auto s2 = scope.listen(dossierFinancierProvider(cleA), [](auto&&...) {});
    auto s3 = scope.listen(dossierFinancierProvider(cleB), [](auto&&...) {});
    waitData(paiementsListeProvider);
    waitData(dossierFinancierProvider(cleA));
    waitData(dossierFinancierProvider(cleB));
    // The starting point is one search and one load for each of the two files.
    ASSERT_EQ(counting->recherches, 1);
    ASSERT_EQ(counting->dossiers, 2);

    run(scope.read(paiementFormProvider.notifier()).encaisser(paiement()));
    const PaiementFormState apres = scope.read(paiementFormProvider);
    // The pointer refers into the local copy of the state, so that copy must stay alive while it
    // is used.
    const auto* succes = std::get_if<PaiementFormSuccess>(&apres);
    ASSERT_NE(succes, nullptr);
    EXPECT_EQ(succes->paiement.numeroRecu, "R-1");
    // One successful payment adds one search, 1 + 1 = 2, and reloads both files, 2 + 2 = 4,
    // although it concerns a single pupil.
    ASSERT_TRUE(spinUntil([&] { return counting->recherches == 2 && counting->dossiers == 4; }));

    // A refused payment ends in the error state and must not reload anything.
    counting->refuser = true;
    run(scope.read(paiementFormProvider.notifier()).encaisser(paiement()));
    EXPECT_TRUE(std::holds_alternative<PaiementFormError>(scope.read(paiementFormProvider)));
    // Pending events are run before counting; otherwise a reload still waiting in the queue would
    // go unnoticed.
    drainEvents();
    EXPECT_EQ(counting->recherches, 2);
    EXPECT_EQ(counting->dossiers, 4);
    scope.read(paiementFormProvider.notifier()).reset();
    EXPECT_TRUE(std::holds_alternative<PaiementFormIdle>(scope.read(paiementFormProvider)));
}

TEST_F(FraisProviders, AnInvalidPaymentIsAFormErrorWithItsFields) {
    Paiement p = paiement();
    // Without allocations the amount is no longer covered, and the form reports it as a validation
    // failure.
    p.allocations.clear();
    run(scope.read(paiementFormProvider.notifier()).encaisser(p));
    const PaiementFormState etat = scope.read(paiementFormProvider);
    const auto* erreur = std::get_if<PaiementFormError>(&etat);
    ASSERT_NE(erreur, nullptr);
    EXPECT_TRUE(erreur->failure->is<ValidationFailure>());
}

TEST_F(FraisProviders, EqualKeysShareOneFileAndAnotherYearHasItsOwn) {
    waitData(dossierFinancierProvider(cleA));
    // This key is a new object with the same texts as cleA, so it must reach the file already
    // loaded and leave the count at 1.
    waitData(dossierFinancierProvider(DossierEleveKey{QStringLiteral("e1"), QStringLiteral("2025-2026")}));
    EXPECT_EQ(counting->dossiers, 1);
    waitData(dossierFinancierProvider(DossierEleveKey{QStringLiteral("e1"), QStringLiteral("2024-2025")}));
    EXPECT_EQ(counting->dossiers, 2);
}

TEST_F(FraisProviders, ANewJournalFilterRebuildsThePaymentList) {
    auto s = scope.listen(paiementsListeProvider, [](auto&&...) {});
    waitData(paiementsListeProvider);
    FiltrePaiements filtre;
    filtre.mode = ModePaiement::cheque;
    // Setting the filter is the only action: the list must search again by itself, and with this
    // very filter.
    scope.read(filtrePaiementsProvider.notifier()).definir(filtre);
    ASSERT_TRUE(spinUntil([&] { return counting->recherches == 2; }));
    EXPECT_EQ(counting->dernierFiltre, filtre);
}

TEST_F(FraisProviders, TheYearMovesOnAtMidnight) {
    // The clock is replaced before the scope exists, so the first year computed already comes from
    // it. It stands one minute before the change of academic year.
    async::FixedClock horloge(QDateTime(QDate(2026, 8, 31), QTime(23, 59), Qt::LocalTime));
    async::ScopedClock avecHorloge(horloge);
    ProviderScope portee{{fraisRepositoryProvider.overrideWithValue(counting),
                          minuteurMinuitProvider.overrideWithValue(timers.armer())}};
    // The schedule list is kept open so that a change of year has something to reload.
    auto s = portee.listen(grillesListeProvider, [](auto&&...) {});
    EXPECT_EQ(portee.read(anneeAcademiqueCouranteProvider), "2025-2026");
    ASSERT_TRUE(spinUntil([&] { return counting->anneesGrilles.size() == 1; }));

    // The clock moves before the timer fires, since the year is worked out again from the current
    // date: 31 August 2026 gives "2025-2026", 1 September gives "2026-2027".
    horloge.set(QDateTime(QDate(2026, 9, 1), QTime(0, 0), Qt::LocalTime));
    timers.fireAll();
    drainEvents();
    EXPECT_EQ(portee.read(anneeAcademiqueCouranteProvider), "2026-2027");
    ASSERT_TRUE(spinUntil([&] { return counting->anneesGrilles.size() == 2; }));
    EXPECT_EQ(counting->anneesGrilles.back(), "2026-2027");
}

TEST_F(FraisProviders, ATimerFiredOnTheSameYearRearms) {
    EXPECT_EQ(scope.read(anneeAcademiqueCouranteProvider), "2025-2026");
    timers.fireAll();
    // Firing empties the list of armed timers, so the one found here is new: the provider arms
    // another even when the year has not changed.
    EXPECT_EQ(timers.armed.size(), 1u);
    EXPECT_EQ(scope.read(anneeAcademiqueCouranteProvider), "2025-2026");
}

// The real wiring over the store and the stand-in: the queue's DAO needs no synchronisation scope,
// and an unreadable online file reaches the provider as its error.
TEST_F(FraisDataTest, ProvidersOverTheStoreQueueAnOfflinePaymentAndShowAMalformedFileAsAnError) {
    ProviderScope portee{{databaseProvider.overrideWithValue(db), apiClientProvider.overrideWithValue(api),
                          connectivityServiceProvider.overrideWithValue(connectivity)}};
    // With the source down the payment still succeeds, but it is marked as deferred and leaves a
    // creation entry in the queue.
    source->up = false;
    run(portee.read(paiementFormProvider.notifier()).encaisser(paiement()));
    const PaiementFormState etat = portee.read(paiementFormProvider);
    ASSERT_TRUE(std::holds_alternative<PaiementFormSuccess>(etat));
    EXPECT_TRUE(std::get<PaiementFormSuccess>(etat).deferred);
    EXPECT_EQ(scalar("SELECT entity_type || '|' || operation FROM sync_queue"), "paiement|create");

    source->up = true;
    server.onPrefix("GET", "/eleves/", Reply::json({{"id", "e1"}, {"classeId", "c1"}}));
    // The pupil's answer leads on to class "c1", whose schedule reply holds only a numeric id, so
    // the file cannot be built.
    server.on("GET", "/frais/grilles/par-classe", Reply::json({{"id", 3}}));
    auto s = portee.listen(dossierFinancierProvider(cleA), [](auto&&...) {});
    ASSERT_TRUE(spinUntil([&] { return portee.read(dossierFinancierProvider(cleA)).hasError(); }));
}

} // namespace
