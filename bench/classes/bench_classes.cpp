// One class-list refresh receiving 2 000 classes through the repository (read of the store, the
// batch of INSERT OR REPLACE, the queue read and the pruning against 2 000 local classes, the read
// that answers), against the same statements written by hand over SQLiteCpp. The service's
// answer is in memory on both sides; the ratio is the price of the worker hop, the integrity
// checks, the mapping and the coroutines.
#include "bench/support/bench_support.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// The heading that main prints spells out 2 000 by hand, so a change here has to be made there as
// well.
constexpr int kClasses = 2000;

// Reports a wired connection to whoever asks. Nothing in the class adds to changes_, so a listener
// of changes() receives no event and the connection state stays the same during a measurement.
class Up final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override {
        ConnectivityKinds kinds{ConnectivityKind::ethernet};
        co_return kinds;
    }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// The service's answer, already received.
class InMemoryRemote final : public ClasseRemoteDataSource {
public:
    // The one list both sides work from: rechercher and obtenirClasses copy it for the repository,
    // and rawRefresh walks it directly. It has to be filled before the first refresh and then left
    // alone, or the two sides would no longer do the same work.
    std::vector<ClasseDto> classes;
    QCoro::Task<std::vector<ClasseDto>> rechercher(ClasseSearchQuery) override {
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        std::vector<ClasseDto> copie = classes;
        co_return copie;
    }
    // The overrides that do not return the list complete the interface with an empty answer or
    // hand back their argument.
    QCoro::Task<ClasseDto> obtenirParId(QString) override { co_return ClasseDto{}; }
    QCoro::Task<ClasseDto> creer(ClasseDto c) override { co_return c; }
    QCoro::Task<ClasseDto> modifier(ClasseDto c, bool) override { co_return c; }
    QCoro::Task<void> supprimer(QString, bool) override { co_return; }
    QCoro::Task<void> affecterEleves(QString, QStringList) override { co_return; }
    QCoro::Task<void> desaffecterEleves(QString, QStringList) override { co_return; }
    QCoro::Task<std::vector<EleveDto>> obtenirElevesDeClasse(QString) override { co_return {}; }
    QCoro::Task<std::vector<EleveDto>> obtenirElevesSansClasse(QString) override { co_return {}; }
    QCoro::Task<std::vector<ClasseDto>> obtenirClasses() override {
        std::vector<ClasseDto> copie = classes;
        co_return copie;
    }
    QCoro::Task<ClasseDto> creerClasse(QString, QString, QString, QString) override { co_return ClasseDto{}; }
    QCoro::Task<void> genererEcheances(nlohmann::ordered_json) override { co_return; }
};

// Must keep five entries, because the fixture picks one with i % 5. Each level therefore gets 400
// of the 2 000 classes.
const char* const kNiveaux[] = {"college_6e", "college_5e", "college_4e", "college_3e", "lycee_2nd"};

// Filled by position in rawRead, so the field order here and the column order there have to change
// together. The nullable filiere comes after the plain strings, unlike in the SELECT.
struct RawClasse {
    std::string id, nom, niveau, annee, etablissement;
    std::optional<std::string> filiere;
    int64_t effectifMax, effectifActuel, createdAt, updatedAt, version;
    bool actif;
};

// Holds two databases in separate folders of one temporary directory. dir is declared first and so
// destroyed last, once the repository and the raw connection have let go of their files.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<InMemoryRemote> remote = std::make_shared<InMemoryRemote>();
    std::unique_ptr<ClasseRepositoryImpl> repository;
    std::unique_ptr<SQLite::Database> raw;

    QString folder(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

    Fixture() {
        for (int i = 0; i < kClasses; ++i) {
            // Fields not named here keep their defaults. For i = 1999 the level is kNiveaux[4],
            // lycee_2nd, and effectifActuel is 1999 % 45 = 19; the remainder stays below the
            // maximum of 45.
            remote->classes.push_back(ClasseDto{.id = QStringLiteral("cls_%1").arg(i),
                                                .nom = QStringLiteral("Classe %1").arg(i),
                                                .niveau = QString::fromLatin1(kNiveaux[i % 5]),
                                                .anneeAcademique = QStringLiteral("2025-2026"),
                                                .etablissementId = QStringLiteral("etab_1"),
                                                .effectifMax = 45,
                                                .effectifActuel = i % 45});
        }
        db = std::make_shared<AppDatabase>([f = folder("repo")] { return f; });
        auto connectivity = std::make_shared<ConnectivityService>(std::make_shared<Up>());
        repository =
            std::make_unique<ClasseRepositoryImpl>(remote, std::make_shared<ClasseLocalDataSourceImpl>(db),
                                                   connectivity, std::make_shared<SyncQueueDao>(*db));
        // The 2 000 local classes the pruning walks: a first refresh writes them.
        test::run(repository->rechercher({}));

        // The same schema, written by the hand-made side.
        auto other = std::make_shared<AppDatabase>([f = folder("raw")] { return f; });
        // Run for its side effect: the raw connection below opens without OPEN_CREATE and would
        // throw if the file were not there yet. This database is closed again first, leaving the
        // file to the hand-written side.
        test::run(other->execute(QStringLiteral("SELECT 1")));
        other->close();
        raw = std::make_unique<SQLite::Database>(
            QDir(folder("raw")).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
            SQLite::OPEN_READWRITE);
        // Fills the raw table once, so that timed runs replace and walk 2 000 existing rows, as
        // they do on the repository side.
        rawRefresh();
    }

    std::vector<RawClasse> rawRead() {
        SQLite::Statement st(
            *raw, "SELECT id, nom, niveau, filiere, annee_academique, etablissement_id, effectif_max, "
                  "effectif_actuel, actif, created_at, updated_at, version_locale FROM classes "
                  "ORDER BY niveau, nom");
        std::vector<RawClasse> out;
        while (st.executeStep()) {
            // The indices follow the order of RawClasse rather than that of the SELECT: columns 4
            // and 5 come before the nullable 3, and actif, column 8, comes last.
            out.push_back(RawClasse{
                st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                st.getColumn(4).getString(), st.getColumn(5).getString(),
                st.getColumn(3).isNull() ? std::nullopt
                                         : std::optional<std::string>(st.getColumn(3).getString()),
                st.getColumn(6).getInt64(), st.getColumn(7).getInt64(), st.getColumn(9).getInt64(),
                st.getColumn(10).getInt64(), st.getColumn(11).getInt64(), st.getColumn(8).getInt() != 0});
        }
        return out;
    }

    std::size_t rawRefresh() {
        // The result is dropped on purpose; this stands for the repository's first read of the
        // store.
        rawRead();
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        {
            // One commit covers the 2 000 inserts instead of one for each. If a statement throws
            // before commit(), the destructor rolls the batch back.
            SQLite::Transaction tx(*raw);
            // REPLACE deletes the row with the same id and inserts a new one, so the columns left
            // out, created_at and version_locale, go back to their defaults.
            SQLite::Statement ins(
                *raw, "INSERT OR REPLACE INTO classes (id, nom, niveau, filiere, annee_academique, "
                      "etablissement_id, effectif_max, effectif_actuel, actif, updated_at) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            for (const ClasseDto& c : remote->classes) {
                ins.bind(1, c.id.toStdString());
                ins.bind(2, c.nom.toStdString());
                // The level passes through NiveauScolaire, so the text stored is the name() of the
                // parsed value and not the received string.
                ins.bind(3, NiveauScolaire::fromString(c.niveau).name().toStdString());
                // A bind with an index and no value binds NULL, here for filiere.
                ins.bind(4);
                ins.bind(5, c.anneeAcademique.toStdString());
                ins.bind(6, c.etablissementId.toStdString());
                ins.bind(7, static_cast<int64_t>(c.effectifMax));
                ins.bind(8, static_cast<int64_t>(c.effectifActuel));
                ins.bind(9, c.actif ? 1 : 0);
                ins.bind(10, now);
                ins.exec();
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                ins.reset();
            }
            tx.commit();
        }
        // Ids of the classes that still have a pending or failed entry in the queue; the pruning
        // below spares them even if the service did not send them.
        QSet<QString> enFile;
        {
            SQLite::Statement st(*raw,
                                 "SELECT entity_id, entity_type FROM sync_queue WHERE status IN ('pending', "
                                 "'failed') ORDER BY timestamp, id LIMIT 100000");
            while (st.executeStep()) {
                if (st.getColumn(1).getString() == "classe")
                    enFile.insert(QString::fromStdString(st.getColumn(0).getString()));
            }
        }
        // A hash set keeps the pruning to one look-up per local class; scanning the received list
        // instead could take up to 2 000 × 2 000 comparisons.
        QSet<QString> recues;
        for (const ClasseDto& c : remote->classes)
            recues.insert(c.id);
        SQLite::Statement del(*raw, "DELETE FROM classes WHERE id = ?");
        // rawRead returns a finished vector, so no SELECT is still being stepped while rows are
        // deleted.
        for (const RawClasse& c : rawRead()) {
            const QString id = QString::fromStdString(c.id);
            // With this data the branch is not entered: local and received ids are both cls_0 to
            // cls_1999. The loop measures look-ups, not deletions.
            if (!recues.contains(id) && !enFile.contains(id)) {
                del.bind(1, c.id);
                del.exec();
                del.reset();
            }
        }
        return rawRead().size();
    }
};

Fixture* fx = nullptr;
// Nanoseconds per iteration under the keys "raw" and "repo". Readers test count() first, since
// operator[] would insert a zero for a benchmark that a filter left out.
std::map<std::string, double> nsPerIteration;

void BM_Raw_RefreshClasses(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "raw", [&] { n = fx->rawRefresh(); });
    state.counters["rows"] = double(n);
}

void BM_Repository_RefreshClasses(benchmark::State& state) {
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "repo",
                 [&] { n = test::run(fx->repository->rechercher({})).value().size(); });
    state.counters["rows"] = double(n);
    // The ratio needs the raw time to be recorded already, which is why the raw benchmark is
    // registered first.
    if (nsPerIteration.count("raw"))
        state.counters["ratio_vs_raw"] = nsPerIteration["repo"] / nsPerIteration["raw"];
}

BENCHMARK(BM_Raw_RefreshClasses)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Repository_RefreshClasses)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    if (nsPerIteration.count("repo") && nsPerIteration.count("raw"))
        std::printf(
            "Class-list refresh of 2 000 classes: repository %.2f ms, SQLiteCpp %.2f ms, ratio %.2f\n",
            nsPerIteration["repo"] / 1e6, nsPerIteration["raw"] / 1e6,
            nsPerIteration["repo"] / nsPerIteration["raw"]);
    return 0;
}
