// The report-card use cases and providers in a provider scope over a repository that counts
// what reaches it, and the grades' academic year at midnight.

#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/clock.h"
#include "framework/state/provider_scope.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

using state::ProviderScope;

// Stands in for the real repository and counts the two calls these tests are about. The remaining
// methods answer with a failure, so a test that came to depend on them would not get a usable
// value.
class CompteurBulletins final : public BulletinsRepository {
public:
    int bulletins = 0;
    int classements = 0;

    QCoro::Task<Result<Bulletin>> genererBulletin(QString eleveId, QString periodeId) override {
        ++bulletins;
        Bulletin b;
        // The ids received are put into the card, so a test can tell from the result which key
        // reached the repository.
        b.nomComplet = eleveId;
        b.periode.id = periodeId;
        co_return Result<Bulletin>::success(std::move(b));
    }
    QCoro::Task<Result<std::vector<RangEleve>>> classementClasse(QString classeId, QString) override {
        ++classements;
        co_return Result<std::vector<RangEleve>>::success({RangEleve{classeId, 1, 1}});
    }

    QCoro::Task<Result<std::vector<Matiere>>> listerMatieres() override {
        co_return pasIci<std::vector<Matiere>>();
    }
    QCoro::Task<Result<Recorded<Matiere>>> creerMatiere(Matiere) override {
        co_return pasIci<Recorded<Matiere>>();
    }
    QCoro::Task<Result<Recorded<Matiere>>> modifierMatiere(Matiere) override {
        co_return pasIci<Recorded<Matiere>>();
    }
    QCoro::Task<Result<std::vector<PeriodeEvaluation>>> listerPeriodes(QString) override {
        co_return pasIci<std::vector<PeriodeEvaluation>>();
    }
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> creerPeriode(PeriodeEvaluation) override {
        co_return pasIci<Recorded<PeriodeEvaluation>>();
    }
    QCoro::Task<Result<Recorded<PeriodeEvaluation>>> modifierPeriode(PeriodeEvaluation) override {
        co_return pasIci<Recorded<PeriodeEvaluation>>();
    }
    QCoro::Task<Result<std::vector<MatiereClasse>>> listerAffectationsClasse(QString, QString) override {
        co_return pasIci<std::vector<MatiereClasse>>();
    }
    QCoro::Task<Result<std::vector<Note>>> listerNotesParAffectation(QString, QString) override {
        co_return pasIci<std::vector<Note>>();
    }
    QCoro::Task<Result<LotNotesEnregistre>> enregistrerNotesEnLot(std::vector<Note>, QSet<QString>) override {
        co_return pasIci<LotNotesEnregistre>();
    }

private:
    // `fail` gives something that converts to a Result of whatever type is asked for, so one
    // helper serves all the methods not used here.
    template <typename T> static Result<T> pasIci() { return fail(UnknownFailure::make()); }
};

// Timers that ignore their delay and run only when the test says so. Whoever arms one owns its
// handle; the list keeps a weak reference, so dropping the handle cancels the timer.
struct MinuteursManuels {
    std::vector<std::pair<std::weak_ptr<void>, std::function<void()>>> armes;
    // The returned function captures `this`, so the object must stay in place and outlive the
    // scope that uses it.
    ArmerMinuteur armer() {
        return [this](std::chrono::milliseconds, std::function<void()> action) -> std::shared_ptr<void> {
            // Only the lifetime of this integer matters; its value is never read.
            auto poignee = std::make_shared<int>(0);
            armes.emplace_back(poignee, std::move(action));
            return poignee;
        };
    }
    void declencher() {
        // The list is emptied before any action runs. An action that arms a new timer therefore
        // adds to a fresh list, which neither disturbs this loop nor fires before the next call.
        for (auto& [poignee, action] : std::exchange(armes, {}))
            if (!poignee.expired())
                action();
    }
};

} // namespace

class BulletinsCalculProviders : public ::testing::Test {
protected:
    // Waits until there is a value and no load under way. The second condition matters after an
    // invalidation, when an old value might still be held while the new one is computed.
    template <typename P> auto lire(const P& provider) {
        EXPECT_TRUE(
            spinUntil([&] { return scope.read(provider).hasValue() && !scope.read(provider).isLoading(); }));
        return scope.read(provider).value();
    }

    std::shared_ptr<CompteurBulletins> compteur = std::make_shared<CompteurBulletins>();
    MinuteursManuels minuteurs;
    // Declared last, so it is destroyed first, while the repository and the timers it uses still
    // exist.
    ProviderScope scope{{bulletinsRepositoryProvider.overrideWithValue(compteur),
                         minuteurMinuitProvider.overrideWithValue(minuteurs.armer())}};
};

TEST_F(BulletinsCalculProviders, EmptyIdsAreRefusedBeforeTheRepository) {
    const auto generer = scope.read(genererBulletinUseCaseProvider);
    const auto classer = scope.read(classementClasseUseCaseProvider);
    const struct {
        Result<Bulletin> bulletin;
        const char* message;
    } bulletins[] = {
        {run(generer->call("", "p1")), "Élève requis pour générer le bulletin."},
        {run(generer->call("", "")), "Élève requis pour générer le bulletin."},
        {run(generer->call("e1", "")), "Période requise pour générer le bulletin."},
    };
    for (const auto& c : bulletins) {
        ASSERT_TRUE(c.bulletin.isFailure());
        EXPECT_TRUE(c.bulletin.failure()->is<ValidationFailure>());
        EXPECT_EQ(c.bulletin.failure()->message(), QString::fromUtf8(c.message));
    }
    for (const auto& [classe, periode] : {std::pair{"", "p1"}, {"c1", ""}}) {
        const auto r = run(classer->call(classe, periode));
        ASSERT_TRUE(r.isFailure());
        EXPECT_TRUE(r.failure()->is<ValidationFailure>());
        EXPECT_EQ(r.failure()->message(), QStringLiteral("Classe et période sont obligatoires."));
    }
    // Validation has to come before the repository: none of the five refused calls may have been
    // counted.
    EXPECT_EQ(compteur->bulletins + compteur->classements, 0);
}

TEST_F(BulletinsCalculProviders, AMemberIsComputedOnceSharedByEqualKeysAndRecomputedAfterInvalidation) {
    const auto a = lire(bulletinProvider(BulletinKey{"e1", "p1"}));
    ASSERT_TRUE(a.isSuccess());
    EXPECT_EQ(a.value().nomComplet, QStringLiteral("e1"));
    // The key is built anew with equal contents, so sharing must rest on comparing keys by value.
    // The count stays at 1 after this second read.
    lire(bulletinProvider(BulletinKey{"e1", "p1"}));
    lire(classementClasseProvider(ClassementKey{"c1", "p1"}));
    lire(classementClasseProvider(ClassementKey{"c1", "p1"}));
    EXPECT_EQ(compteur->bulletins, 1);
    EXPECT_EQ(compteur->classements, 1);

    lire(bulletinProvider(BulletinKey{"e2", "p1"}));
    EXPECT_EQ(compteur->bulletins, 2);

    // Invalidates the provider for all its keys at once: the cards of e1 and e2 are both computed
    // again, taking the count from 2 to 4, and the one ranking goes from 1 to 2.
    scope.invalidate(bulletinProvider);
    scope.invalidate(classementClasseProvider);
    lire(bulletinProvider(BulletinKey{"e1", "p1"}));
    lire(bulletinProvider(BulletinKey{"e2", "p1"}));
    lire(classementClasseProvider(ClassementKey{"c1", "p1"}));
    EXPECT_EQ(compteur->bulletins, 4);
    EXPECT_EQ(compteur->classements, 2);
}

TEST(BulletinsAnnee, TheGradesYearMovesOnAtMidnight) {
    // One minute before 1 September in local time, the day the expected academic year changes from
    // 2025-2026 to 2026-2027.
    async::FixedClock horloge(QDateTime(QDate(2026, 8, 31), QTime(23, 59), Qt::LocalTime));
    async::ScopedClock avecHorloge(horloge);
    MinuteursManuels minuteurs;
    ProviderScope portee{{minuteurMinuitProvider.overrideWithValue(minuteurs.armer())}};
    // Holds a subscription for the whole test, so the provider stays in use between the two reads.
    auto s = portee.listen(anneeAcademiqueBulletinsProvider, [](auto&&...) {});
    EXPECT_EQ(portee.read(anneeAcademiqueBulletinsProvider), "2025-2026");

    // The clock must move before the timers fire, or the year would be worked out again from 31
    // August. The events are then drained so that the change has taken effect before the read.
    horloge.set(QDateTime(QDate(2026, 9, 1), QTime(0, 0, 1), Qt::LocalTime));
    minuteurs.declencher();
    drainEvents();
    EXPECT_EQ(portee.read(anneeAcademiqueBulletinsProvider), "2026-2027");
}
