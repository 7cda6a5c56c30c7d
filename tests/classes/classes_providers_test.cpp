// The student and class providers: the lists follow their filters, the class pickers of other
// features keep every class whatever the class list page's filter, and everything works without a
// queue.

#include "support/classes_fixture.h"

#include "core/core_providers.h"
#include "features/classes/presentation/providers/classes_action_notifiers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/state/provider_scope.h"

#include <coroutine>

using namespace korvane;
using namespace korvane::test;

namespace {

// A student search whose answers wait until the test releases them, one search text at a time.
class HeldSearches final : public EleveRepository {
public:
    // What a search waits on. It keeps a plain pointer to the repository, which therefore has to
    // outlive each search still held.
    struct Waiter {
        HeldSearches* self;
        QString texte;
        // Never ready, so each search stops here, even when its release follows at once.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { self->waiting_.emplace_back(texte, h); }
        void await_resume() const noexcept {}
    };

    // Frees the oldest search waiting for this text. The search goes on only when the event loop
    // next runs, so a caller must drain events or wait before looking at the result. A text nobody
    // waits for fails the test.
    void release(const QString& texte) {
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->first == texte) {
                // The handle is copied out before the entry is erased, as the erase makes the
                // iterator invalid. The entry goes first, so the search is no longer counted as
                // waiting once it runs.
                const auto h = it->second;
                waiting_.erase(it);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
                return;
            }
        }
        ADD_FAILURE() << "nothing waits for " << texte.toStdString();
    }
    int waiting() const { return int(waiting_.size()); }

    QCoro::Task<Result<std::vector<Eleve>>> rechercher(FiltreEleves filtre) override {
        // A filter without a search text waits under the empty one, which is how the first,
        // unfiltered load is released.
        const QString texte = filtre.recherche.value_or(QString());
        co_await Waiter{this, texte};
        // The only student returned has the search text as its id, so a test can tell from the
        // list which search it came from.
        co_return Result<std::vector<Eleve>>::success({Eleve{.id = texte}});
    }
    QCoro::Task<Result<Eleve>> obtenirParId(QString) override { co_return fail(UnknownFailure::standard()); }
    QCoro::Task<Result<Recorded<Eleve>>> inscrire(Eleve) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<Recorded<Eleve>>> modifier(Eleve) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<Recorded<Unit>>> archiver(QString, StatutEleve) override {
        co_return Result<Recorded<Unit>>::success({});
    }

private:
    // A list of pairs and not a map, so that two searches for the same text can wait side by side
    // in order of arrival.
    std::vector<std::pair<QString, std::coroutine_handle<>>> waiting_;
};

using Providers = ClassesTest;

// Waits for the provider's answer, checks that it succeeded and returns its content. The reference
// points into a static shared by all calls with the same T, so the next such call overwrites it:
// use the result at once or copy it.
template <typename T>
const T& loaded(state::ProviderScope& scope, const state::FutureProvider<Result<T>>& p) {
    static std::optional<Result<T>> last;
    EXPECT_TRUE(spinUntil([&] { return scope.read(p).isData(); }));
    last = scope.read(p).value();
    EXPECT_FALSE(last->isFailure());
    return last->value();
}

// Two searches are held together and answered in reverse order. The list must keep the answer to
// the current filter, even when the older one arrives last.
TEST_F(Providers, AnAnswerForAReplacedFilterIsDropped) {
    auto held = std::make_shared<HeldSearches>();
    state::ProviderScope scope({eleveRepositoryProvider.overrideWithValue(held)});
    // Listening starts the first load without a read, and keeping the subscription leaves the list
    // watched while the filter changes.
    auto watching = scope.listen(elevesListeProvider, [](const auto&) {});
    drainEvents();
    held->release(QString());
    ASSERT_TRUE(spinUntil([&] { return scope.read(elevesListeProvider).isData(); }));

    scope.read(filtreElevesProvider.notifier()).set(FiltreEleves{.recherche = QStringLiteral("premier")});
    // Lets the search for "premier" really start. Without this turn the two changes could merge
    // into one, and no outdated search would be left to test.
    drainEvents();
    scope.read(filtreElevesProvider.notifier()).set(FiltreEleves{.recherche = QStringLiteral("second")});
    // Both are waiting: replacing the filter does not remove the first search, only its answer is
    // to be ignored.
    ASSERT_TRUE(spinUntil([&] { return held->waiting() == 2; }));
    held->release(QStringLiteral("second"));
    ASSERT_TRUE(spinUntil([&] {
        const auto v = scope.read(elevesListeProvider);
        return v.isData() && v.value().value().at(0).id == QStringLiteral("second");
    }));
    held->release(QStringLiteral("premier"));
    // The first turn runs the resumed search, the second whatever that posts in its turn. Checking
    // sooner could pass merely because the late answer had not arrived.
    drainEvents();
    drainEvents();
    EXPECT_EQ(scope.read(elevesListeProvider).value().value().at(0).id, QStringLiteral("second"));
}

class ScopeOverStore : public ClassesTest {
protected:
    // Builds the providers over the fixture's service and store. The queue is a parameter because
    // some tests pass none; the caller owns the scope and keeps it until its reads are done.
    std::unique_ptr<state::ProviderScope> scope(std::shared_ptr<SyncQueueDao> withQueue) {
        return std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(api), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            syncQueueDaoProvider.overrideWithValue(std::move(withQueue))});
    }
};

// The class list page's filter narrows its own list; the other pages' class list keeps every class.
TEST_F(ScopeOverStore, TheClassFilterNarrowsTheClassListPageOnly) {
    // Both classes are put in the store before the connection is cut, so the lists below can be
    // filled without the service.
    run(classeLocal->cacherClasse(classe("c6", "6e A", NiveauScolaire::sixieme)));
    run(classeLocal->cacherClasse(classe("c5", "5e A", NiveauScolaire::cinquieme)));
    source->setOnline(false);
    auto owned = scope(queue);
    auto& s = *owned;
    EXPECT_EQ(idsOf(loaded(s, classesFiltreesProvider)).size(), 2u);
    EXPECT_EQ(idsOf(loaded(s, classesListeProvider)).size(), 2u);
    // Text and level both point to c5, leaving one class of the two in the filtered list.
    s.read(filtreClassesProvider.notifier())
        .set(FiltreClasses{.recherche = QStringLiteral("5e"), .niveau = NiveauScolaire::cinquieme});
    drainEvents();
    EXPECT_EQ(idsOf(loaded(s, classesFiltreesProvider)), std::vector<QString>{"c5"});
    // The unfiltered list is read after the change, so a filter wrongly shared between the two
    // would show here as a single class.
    EXPECT_EQ(idsOf(loaded(s, classesListeProvider)).size(), 2u);
}

TEST_F(ScopeOverStore, WithoutAQueueBothRepositoriesWorkAndNothingIsQueuedOrPruned) {
    // A student the service will not list later on, used to see whether the store removes it.
    eleveLocal("absent", std::nullopt);
    auto owned = scope(nullptr);
    auto& s = *owned;

    source->setOnline(false);
    Eleve nouveau{.id = QStringLiteral("e_new"),
                  .nom = QStringLiteral("Bako"),
                  .prenoms = QStringLiteral("Ali"),
                  .dateNaissance = QDateTime(QDate(2012, 1, 1), QTime(0, 0)),
                  .lieuNaissance = QStringLiteral("Niamey"),
                  .etablissementId = QStringLiteral("etab_1"),
                  .dateInscription = QDateTime(QDate(2025, 3, 1), QTime(8, 0)),
                  .parents = {ParentEleve{.id = QStringLiteral("p1"),
                                          .nom = QStringLiteral("Bako"),
                                          .prenoms = QStringLiteral("Issa"),
                                          .telephone = QStringLiteral("96000001"),
                                          .estPrincipal = true}}};
    EXPECT_FALSE(run(s.read(inscrireEleveUseCaseProvider)->call(nouveau)).isFailure());
    EXPECT_FALSE(run(s.read(creerClasseUseCaseProvider)->call(classe("c1"))).isFailure());
    // Both records were made offline, where a queue would have received an entry for each.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), "0");

    source->setOnline(true);
    server.on("GET", "/eleves", Reply::json(Json::array()));
    // The service answers with no student, yet the new one and the old one are both still listed:
    // without a queue, being missing from the answer does not remove a student from the store.
    EXPECT_EQ(idsOf(loaded(s, elevesListeProvider)), (std::vector<QString>{"e_new", "absent"}));
}

TEST_F(ScopeOverStore, AClassMadeOrFilledElsewhereReachesTheStudentPages) {
    eleveLocal("e1", std::nullopt);
    source->setOnline(false);
    auto owned = scope(queue);
    auto& s = *owned;
    // What the student pages hold before: no class, a student without one.
    EXPECT_TRUE(loaded(s, classesProvider).empty());
    // These reads come first on purpose: they make the providers hold the old state, so the later
    // ones prove that it was replaced and not merely loaded for the first time.
    EXPECT_FALSE(loaded(s, elevesListeProvider).at(0).classeId.has_value());
    // The student's page, open all along.
    const auto fiche = s.listen(eleveDetailProvider("e1"), [](const auto&) {});
    ASSERT_TRUE(spinUntil([&] { return s.read(eleveDetailProvider("e1")).isData(); }));

    run(s.read(classeFormProvider.notifier()).creer(classe("c6", "6e B")));
    ASSERT_TRUE(std::holds_alternative<ClasseFormSuccess>(s.read(classeFormProvider)));
    // Nothing here asks for a reload: the successful creation alone has to make the student pages'
    // class list read the store again.
    EXPECT_EQ(idsOf(loaded(s, classesProvider)), std::vector<QString>{"c6"});

    run(s.read(affectationProvider.notifier()).affecter("c6", {"e1"}));
    ASSERT_TRUE(std::holds_alternative<AffectationSucces>(s.read(affectationProvider)));
    EXPECT_EQ(loaded(s, elevesListeProvider).at(0).classeId, "c6");
    // The open page may be loading again after the assignment, so its data is awaited before its
    // class is read.
    ASSERT_TRUE(spinUntil([&] { return s.read(eleveDetailProvider("e1")).isData(); }));
    EXPECT_EQ(s.read(eleveDetailProvider("e1")).value().value().classeId, "c6");

    // Removal has to refresh the students as well, and leaves the class empty, not set to a blank
    // id.
    run(s.read(affectationProvider.notifier()).desaffecter("c6", {"e1"}));
    EXPECT_FALSE(loaded(s, elevesListeProvider).at(0).classeId.has_value());
}

// A class read again from the service (its form or page opened) is kept in the store: the lists
// that show an older copy of it read the store again, so that every page shows one capacity.
TEST_F(ScopeOverStore, AClassReadAgainBringsTheListsShowingAnOlderCopyUpToDate) {
    run(classeLocal->cacherClasse(classe("c6")));
    source->setOnline(false);
    auto owned = scope(queue);
    auto& s = *owned;
    // Both lists stay watched for the whole test, like pages left open, and have to change without
    // being invalidated by the test.
    const auto liste = s.listen(classesListeProvider, [](const auto&) {});
    const auto filtree = s.listen(classesFiltreesProvider, [](const auto&) {});
    // Fixes the starting capacity at 45 in both lists, so the 52 seen later can only come from the
    // service.
    ASSERT_EQ(loaded(s, classesListeProvider).at(0).effectifMax, 45);
    ASSERT_EQ(loaded(s, classesFiltreesProvider).at(0).effectifMax, 45);

    Json changee = classeJson("c6");
    changee["effectifMax"] = 52;
    server.on("GET", "/classes/c6", Reply::json(changee));
    // The service gives the new capacity in its list as well, so a list that asks it again does
    // not bring back the old figure.
    server.on("GET", "/classes", Reply::json(Json::array({changee})));
    // The answers are set up first, since being online again may be enough to start a request.
    source->setOnline(true);
    const auto detail = s.listen(classeDetailProvider(QStringLiteral("c6")), [](const auto&) {});
    // Gives -1 while a list is loading or has failed, so the waits below keep trying and do not
    // read a value that is not there.
    const auto effectif = [&](const auto& p) -> qint64 {
        const auto v = s.read(p);
        return v.isData() && v.value().isSuccess() ? v.value().value().at(0).effectifMax : -1;
    };
    // The class itself must have arrived with its new capacity before the lists are expected to
    // follow.
    ASSERT_TRUE(spinUntil([&] {
        const auto v = s.read(classeDetailProvider(QStringLiteral("c6")));
        return v.isData() && v.value().isSuccess() && v.value().value().effectifMax == 52;
    }));
    EXPECT_TRUE(spinUntil([&] { return effectif(classesListeProvider) == 52; }));
    EXPECT_TRUE(spinUntil([&] { return effectif(classesFiltreesProvider) == 52; }));
}

} // namespace
