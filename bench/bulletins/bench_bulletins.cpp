// One refresh of 2 000 grades through the grades repository's listerNotesParAffectation (the
// store's grades written on their natural keys in one transaction, then the read that answers),
// against the same INSERT OR REPLACE statements run by hand over SQLiteCpp in one transaction,
// then the same read. The service's answer is in memory on both sides; the ratio is the price of
// the natural keys, the checks, the mapping and the worker hop.
#include "bench/support/bench_support.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "framework/async/local_time_zone.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// All 2 000 grades belong to the single assignment and period below, one per student, so the final
// read returns every row written. The line printed by main spells the count out in its text, so a
// change here has to be carried there too.
constexpr int kNotes = 2000;
const QString kAffectation = QStringLiteral("mc_1");
const QString kPeriode = QStringLiteral("per_1");

class Up final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds kinds{ConnectivityKind::ethernet};
        co_return kinds;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    // Nothing in this class adds to the controller, so a listener hears no change and the ethernet
    // answer of current() stands for the whole run.
    state::StreamController<ConnectivityKinds> changes_;
};

// The service's answer, already received.
class InMemoryRemote final : public BulletinsRemoteDataSource {
public:
    // Filled by the Fixture constructor and then only read: the repository receives it as the
    // service's answer, and rawRefresh binds straight from it.
    std::vector<NoteDto> notes;
    QCoro::Task<std::vector<MatiereDto>> listerMatieres() override { co_return {}; }
    QCoro::Task<MatiereDto> creerMatiere(MatiereDto m) override { co_return m; }
    QCoro::Task<MatiereDto> modifierMatiere(MatiereDto m) override { co_return m; }
    QCoro::Task<std::vector<PeriodeEvaluationDto>> listerPeriodes(QString) override { co_return {}; }
    QCoro::Task<PeriodeEvaluationDto> creerPeriode(PeriodeEvaluationDto p) override { co_return p; }
    QCoro::Task<PeriodeEvaluationDto> modifierPeriode(PeriodeEvaluationDto p) override { co_return p; }
    QCoro::Task<std::vector<MatiereClasseDto>> listerAffectationsClasse(QString, QString) override { co_return {}; }
    // Both arguments are ignored, so the grades held must all belong to the pair the bench asks
    // for.
    QCoro::Task<std::vector<NoteDto>> listerNotesParAffectation(QString, QString) override {
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        std::vector<NoteDto> copie = notes;
        co_return copie;
    }
    QCoro::Task<std::vector<NoteDto>> enregistrerNotesEnLot(std::vector<NoteDto> n) override { co_return n; }
};

// Fields are grouped by type, not in the order of the SELECT, and the aggregate in rawRefresh is
// filled by position. Moving a field means moving its getColumn call as well; two strings swapped
// would still compile.
struct RawNote {
    std::string id, eleveId, matiereClasseId, periodeId, encodeePar;
    std::optional<std::string> observation;
    double valeur;
    int64_t dateAttribution, createdAt, updatedAt, version;
    bool absent;
};

// Each side has a store in its own subfolder, so neither writes into the other's file. The
// directory is declared first and therefore destroyed last, after the connections that have files
// in it.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<InMemoryRemote> remote = std::make_shared<InMemoryRemote>();
    std::unique_ptr<BulletinsRepositoryImpl> repository;
    std::unique_ptr<SQLite::Database> raw;

    QString folder(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

    Fixture() {
        // A whole second in UTC, so the raw side loses nothing when it stores the date as seconds
        // since the epoch.
        const QDateTime quand = QDateTime(QDate(2025, 11, 20), QTime(10, 0), Qt::UTC);
        for (int i = 0; i < kNotes; ++i) {
            // Values run from 0 to 20 in quarter points, then start again: grade 7 gets 1.75,
            // grade 80 gets 20 and grade 81 gets 0. Every fiftieth grade, 40 in all, is marked
            // absent but keeps its value.
            remote->notes.push_back(NoteDto{.id = QStringLiteral("note_%1").arg(i),
                                            .eleveId = QStringLiteral("eleve_%1").arg(i),
                                            .matiereClasseId = kAffectation,
                                            .periodeId = kPeriode,
                                            .valeur = (i % 81) / 4.0,
                                            .dateAttribution = json::PreciseDateTime{quand},
                                            .encodeePar = QStringLiteral("usr_1"),
                                            .absent = i % 50 == 0});
        }
        // The path is captured by value, so the callback does not depend on this object when the
        // store calls it.
        db = std::make_shared<AppDatabase>([f = folder("repo")] { return f; });
        auto connectivity = std::make_shared<ConnectivityService>(std::make_shared<Up>());
        // The two nulls stand where the student and class repositories go, so this fixture suits
        // only calls that do without them.
        repository = std::make_unique<BulletinsRepositoryImpl>(remote, std::make_shared<BulletinsLocalDataSourceImpl>(db),
                                                               connectivity, nullptr, nullptr,
                                                               std::make_shared<SyncQueueDao>(*db));
        // An untimed first refresh puts the rows in place, so the timed ones replace existing
        // grades instead of filling an empty table.
        test::run(repository->listerNotesParAffectation(kAffectation, kPeriode));

        // The same schema, written by the hand-made side.
        auto other = std::make_shared<AppDatabase>([f = folder("raw")] { return f; });
        // The statement itself is of no interest: running it makes the store open and leave its
        // file and tables on disk for the connection below.
        test::run(other->execute(QStringLiteral("SELECT 1")));
        other->close();
        // OPEN_READWRITE without OPEN_CREATE throws when the file is missing, so the store above
        // has to have created it first.
        raw = std::make_unique<SQLite::Database>(
            QDir(folder("raw")).filePath(QStringLiteral("korvane.sqlite")).toStdString(), SQLite::OPEN_READWRITE);
        // Same warm-up as on the repository side: the timed passes then find their 2 000 rows
        // already there.
        rawRefresh();
    }

    std::size_t rawRefresh() {
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        {
            // One commit covers all the rows instead of one each. The transaction rolls back if an
            // exception leaves this block before commit, and the block's end releases the insert
            // statement before the read starts.
            SQLite::Transaction tx(*raw);
            // On a key conflict SQLite deletes the old row and inserts a new one, so the columns
            // not listed, created_at and version_locale, go back to their defaults at each
            // refresh.
            SQLite::Statement ins(*raw, "INSERT OR REPLACE INTO notes (id, eleve_id, matiere_classe_id, periode_id, "
                                        "valeur, date_attribution, encodee_par, observation, absent, updated_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const NoteDto& n : remote->notes) {
                ins.bind(1, n.id.toStdString());
                ins.bind(2, n.eleveId.toStdString());
                ins.bind(3, n.matiereClasseId.toStdString());
                ins.bind(4, n.periodeId.toStdString());
                ins.bind(5, n.valeur);
                ins.bind(6, static_cast<int64_t>(n.dateAttribution.when.toSecsSinceEpoch()));
                ins.bind(7, n.encodeePar.toStdString());
                // bind with an index alone binds NULL: the fixture gives no grade an observation.
                ins.bind(8);
                ins.bind(9, n.absent ? 1 : 0);
                ins.bind(10, now);
                ins.exec();
                // A statement that has run to its end must be reset before the next exec, which
                // would otherwise throw. The bindings survive the reset, so each pass sets all ten
                // again.
                ins.reset();
            }
            tx.commit();
        }
        SQLite::Statement st(*raw, "SELECT id, eleve_id, matiere_classe_id, periode_id, valeur, date_attribution, "
                                   "encodee_par, observation, absent, created_at, updated_at, version_locale "
                                   "FROM notes WHERE matiere_classe_id = ? AND periode_id = ?");
        st.bind(1, kAffectation.toStdString());
        st.bind(2, kPeriode.toStdString());
        std::vector<RawNote> out;
        while (st.executeStep()) {
            // Column numbers follow the SELECT, starting at 0: encodee_par is column 6 but the
            // fifth field, absent is column 8 but the last. A NULL observation becomes nullopt,
            // distinct from an empty text.
            out.push_back(RawNote{st.getColumn(0).getString(), st.getColumn(1).getString(),
                                  st.getColumn(2).getString(), st.getColumn(3).getString(),
                                  st.getColumn(6).getString(),
                                  st.getColumn(7).isNull() ? std::nullopt
                                                           : std::optional<std::string>(st.getColumn(7).getString()),
                                  st.getColumn(4).getDouble(), st.getColumn(5).getInt64(), st.getColumn(9).getInt64(),
                                  st.getColumn(10).getInt64(), st.getColumn(11).getInt64(),
                                  st.getColumn(8).getInt() != 0});
        }
        return out.size();
    }
};

// Null at start and handed to bench::runWithShared by main. The benchmarks dereference it, so they
// cannot run before it is set.
Fixture* fx = nullptr;
// Nanoseconds under the label each benchmark gives to bench::timed. The ratios and the closing
// line look the same labels up again.
std::map<std::string, double> nsPerIteration;

void BM_Raw_RefreshNotes(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "raw", [&] { n = fx->rawRefresh(); });
    // Rows read by the last pass; the repository reports the same counter, so unequal work on the
    // two sides would show.
    state.counters["rows"] = double(n);
}

void BM_Repository_RefreshNotes(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo", [&] {
        n = test::run(fx->repository->listerNotesParAffectation(kAffectation, kPeriode)).value().size();
    });
    state.counters["rows"] = double(n);
    // Tested with count because operator[] would insert a zero for a missing label and the ratio
    // would divide by it, for instance when a filter leaves the raw side out.
    if (nsPerIteration.count("raw"))
        state.counters["ratio_vs_raw"] = nsPerIteration["repo"] / nsPerIteration["raw"];
}

// The raw side is registered first so that its time is known when the repository side computes its
// ratio.
BENCHMARK(BM_Raw_RefreshNotes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_RefreshNotes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    // As the program does at start: local dates then cost no look-up of the zone file each.
    async::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    if (nsPerIteration.count("repo") && nsPerIteration.count("raw"))
        std::printf("Grades refresh of 2 000 grades: repository %.2f ms, SQLiteCpp %.2f ms, ratio %.2f\n",
                    nsPerIteration["repo"] / 1e6, nsPerIteration["raw"] / 1e6,
                    nsPerIteration["repo"] / nsPerIteration["raw"]);
    return 0;
}
