// The data-access objects against the same SQL written by hand over SQLiteCpp: a student search
// over 50 000 local students and a batch of 2 000 grades. Both sides produce the same rows, or
// write the same values; the ratio is the cost of the worker hop, the checks and the mapping.
// The full sorted list is also measured against its floor: the same SELECT stepped through the
// sqlite3 C interface, each column read as a plain C value (what mapping to Qt types costs).
#include "bench/support/bench_support.h"
#include "core/database/app_database.h"
#include "core/database/daos/bulletins_dao.h"
#include "core/database/daos/eleves_dao.h"
#include "framework/async/local_time_zone.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// The report titles in main repeat this number and the next as text, so they have to be changed
// along with them.
constexpr int kEleves = 50000;
constexpr int kNotes = 2000;
// Lower case on purpose or not, it matches the first name "Hadiza", because SQLite's LIKE ignores
// case for ASCII letters.
const QString kRecherche = QStringLiteral("hadiza");

// This table and the next must keep 20 entries each, since the fixture indexes them with next() %
// 20. "Hadiza" has to stay among the first names for the search to find rows.
const char* const kNoms[] = {"Abdou",    "Issa",    "Maïga",   "Zongo",     "Kaboré", "Diallo", "Moussa",
                             "Oumarou",  "Sani",    "Hama",    "Garba",     "Touré",  "Souley", "Adamou",
                             "Boubacar", "Yacouba", "Ibrahim", "Mahamadou", "Kané",   "Djibo"};
const char* const kPrenoms[] = {"Awa",      "Aïchatou", "Fatouma", "Hadiza",     "Mariama",
                                "Rakia",    "Zeinabou", "Ali",     "Amadou",     "Boureima",
                                "Ousmane",  "Salou",    "Hamidou", "Rabiou",     "Nafissa",
                                "Balkissa", "Safiatou", "Abdoul",  "Souleymane", "Moctar"};

// Shared by the benchmarks. Students live in one file that both sides read, while grades go to two
// files, one for each writer. dir is declared first, so it is removed after the connections that
// use it are gone.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<SQLite::Database> rawNotes;
    std::vector<NotesTableCompanion> notes;

    QString folder(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }

    Fixture() {
        db = std::make_unique<AppDatabase>([f = folder("dao")] { return f; });
        // Makes sure the database file and its tables exist before the raw connection below, which
        // opens without OPEN_CREATE.
        test::run(db->execute(QStringLiteral("SELECT 1")));
        // The students are written once, by hand, into the file the DAO reads.
        {
            SQLite::Database raw(QDir(folder("dao")).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
                                 SQLite::OPEN_READWRITE);
            // A single transaction for the 50 000 inserts; a commit for each row would make the
            // preparation far longer.
            SQLite::Transaction tx(raw);
            SQLite::Statement ins(
                raw, "INSERT INTO eleves (id, matricule, nom, prenoms, date_naissance, sexe, "
                     "lieu_naissance, etablissement_id, classe_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // A fixed seed gives the same students on each run, so timings can be compared between
            // runs.
            quint32 seed = 12345;
            // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The first
            // value is 87628868, and its remainder by 20 is 8, so student el0 is named Sani.
            // Adding or moving a call to next() changes the rows that follow.
            auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
            for (int i = 0; i < kEleves; ++i) {
                ins.bind(1, QStringLiteral("el%1").arg(i).toStdString());
                ins.bind(2, QStringLiteral("M%1").arg(100000 + i).toStdString());
                ins.bind(3, kNoms[next() % 20]);
                ins.bind(4, kPrenoms[next() % 20]);
                // Stored as seconds since the epoch, the unit in which readEleve reads it back.
                // The random part spreads the dates over a little more than three years.
                ins.bind(5, static_cast<int64_t>(1262304000 + (next() % 100000000)));
                ins.bind(6, (next() % 2) ? "M" : "F");
                ins.bind(7, "Niamey");
                ins.bind(8, "e1");
                ins.bind(9, QStringLiteral("c%1").arg(next() % 200).toStdString());
                ins.exec();
                ins.reset();
            }
            tx.commit();
        }
        // The grades: the DAO writes into its database, the hand-written side into a file of its own.
        rawNotes = std::make_unique<SQLite::Database>(
            QDir(dir.path()).filePath(QStringLiteral("raw.sqlite")).toStdString(),
            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The table definition comes from the same NotesTable description as the application's
        // code, so the hand-written side does not keep its own copy of the columns.
        rawNotes->exec(NotesTable::info().createTableSql().toStdString());
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1741593600);
        for (int i = 0; i < kNotes; ++i) {
            // Pairs 50 students with 40 subjects without repeating a pair: i = 1999 gives el49,
            // mc39 and the grade 1999 % 21 = 4. The ids n0 to n1999 are distinct, so a batch does
            // not overwrite its own rows.
            NotesTableCompanion n;
            n.id = QStringLiteral("n%1").arg(i);
            n.eleveId = QStringLiteral("el%1").arg(i % 50);
            n.matiereClasseId = QStringLiteral("mc%1").arg(i / 50);
            n.periodeId = QStringLiteral("p1");
            n.valeur = double(i % 21);
            n.dateAttribution = now;
            n.encodeePar = QStringLiteral("u1");
            // The counterpart of the NULL that the hand-written insert binds in position 8.
            n.observation = std::optional<QString>();
            n.absent = i % 17 == 0;
            n.updatedAt = now;
            notes.push_back(n);
        }
    }
};

Fixture* fx = nullptr;
// Nanoseconds per iteration, keyed by side and scenario, such as "dao_texte" and "raw_texte".
std::map<std::string, double> nsPerIteration;

// Adds the counter only when both times are known. The raw benchmark must therefore have run
// before the DAO one that calls this.
void ratio(benchmark::State& state, const std::string& dao, const std::string& raw) {
    if (nsPerIteration.count(dao) && nsPerIteration.count(raw))
        state.counters["ratio_vs_raw"] = nsPerIteration[dao] / nsPerIteration[raw];
}

// ---- student search ----

EleveRow readEleve(SQLite::Statement& st) {
    // The queries use SELECT *, so the indices below follow the column order of the eleves table;
    // a column added in the middle or moved there shifts them.
    auto text = [&](int i) {
        return QString::fromUtf8(st.getColumn(i).getText(), st.getColumn(i).getBytes());
    };
    // Keeps NULL apart from an empty text, which comes back as an optional that holds an empty
    // string.
    auto optText = [&](int i) { return st.getColumn(i).isNull() ? std::optional<QString>() : text(i); };
    // Produces a date in local time, so the result depends on the process's time zone.
    auto date = [&](int i) { return QDateTime::fromSecsSinceEpoch(st.getColumn(i).getInt64()); };
    EleveRow::Fields f;
    f.id = text(0);
    f.matricule = text(1);
    f.nom = text(2);
    f.prenoms = text(3);
    f.dateNaissance = date(4);
    f.sexe = text(5);
    f.lieuNaissance = text(6);
    f.nationalite = text(7);
    f.etablissementId = text(8);
    f.classeId = optText(9);
    f.statut = text(10);
    f.dateInscription = date(11);
    f.parentPrincipalId = optText(12);
    f.photoUrl = optText(13);
    f.observations = optText(14);
    f.createdAt = date(15);
    f.updatedAt = date(16);
    f.versionLocale = st.getColumn(17).getInt64();
    f.derniereSynchronisation =
        st.getColumn(18).isNull() ? std::optional<QDateTime>() : std::optional<QDateTime>(date(18));
    return EleveRow(std::move(f));
}

// An empty text selects the whole sorted list, which lets the search and the full-list benchmarks
// share this function and its mapping.
std::vector<EleveRow> rawSearch(SQLite::Database& raw, const QString& text) {
    const bool withText = !text.isEmpty();
    SQLite::Statement st(
        raw, withText ? "SELECT * FROM eleves WHERE matricule LIKE ? OR nom LIKE ? OR prenoms LIKE ? "
                        "ORDER BY nom ASC, prenoms ASC"
                      : "SELECT * FROM eleves ORDER BY nom ASC, prenoms ASC");
    if (withText) {
        // "hadiza" becomes "%hadiza%", which matches anywhere in the number, the name or the first
        // names. The same pattern is bound once for each of the three placeholders.
        const std::string p = (QLatin1Char('%') + text + QLatin1Char('%')).toStdString();
        st.bind(1, p);
        st.bind(2, p);
        st.bind(3, p);
    }
    std::vector<EleveRow> rows;
    while (st.executeStep())
        rows.push_back(readEleve(st));
    return rows;
}

void BM_Raw_RechercheTexte(benchmark::State& state) {
    // A second, read-only connection to the file the DAO uses. It is opened outside the timed
    // part, so only preparing, stepping and mapping are counted.
    SQLite::Database raw(QDir(fx->folder("dao")).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
                         SQLite::OPEN_READONLY);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "raw_texte", [&] { n = rawSearch(raw, kRecherche).size(); });
    state.counters["rows"] = double(n);
}

void BM_Dao_RechercheTexte(benchmark::State& state) {
    ElevesDao dao(*fx->db);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "dao_texte",
                 [&] { n = test::run(dao.rechercher({.recherche = kRecherche})).size(); });
    state.counters["rows"] = double(n);
    ratio(state, "dao_texte", "raw_texte");
}

void BM_Raw_ListeComplete(benchmark::State& state) {
    SQLite::Database raw(QDir(fx->folder("dao")).filePath(QStringLiteral("korvane.sqlite")).toStdString(),
                         SQLite::OPEN_READONLY);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "raw_liste", [&] { n = rawSearch(raw, QString()).size(); });
    state.counters["rows"] = double(n);
}

void BM_C_ListeComplete(benchmark::State& state) {
    sqlite3* raw = nullptr;
    const QByteArray path = QDir(fx->folder("dao")).filePath(QStringLiteral("korvane.sqlite")).toUtf8();
    // Returning here leaves "c_liste" unrecorded, so the comparison with the C interface is left
    // out of the counters and the final report.
    if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::size_t n = 0;
    // Gives each value read a use, so that the compiler cannot drop the reads; it is handed to
    // DoNotOptimize at the end.
    std::int64_t checksum = 0;
    bench::timed(state, nsPerIteration, "c_liste", [&] {
        // Prepared and finalized in each iteration, as rawSearch does with its Statement, so both
        // pay for compiling the query.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT * FROM eleves ORDER BY nom ASC, prenoms ASC", -1, &st, nullptr);
        // n is captured by reference and outlives the iteration; without this reset the row
        // counter would add up over the runs.
        n = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                // Asks for the stored type first, so that a value is read without conversion. NULL
                // falls to the default case and reads nothing.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    checksum += sqlite3_column_int64(st, i);
                    break;
                case SQLITE_TEXT:
                    // SQLite ends the text with a zero, so the first character exists even for an
                    // empty string. The pointer is valid only until the next step, which is enough
                    // here.
                    checksum += reinterpret_cast<const char*>(sqlite3_column_text(st, i))[0];
                    checksum += sqlite3_column_bytes(st, i);
                    break;
                default:
                    break;
                }
            }
            ++n;
        }
        // Must come before sqlite3_close, which refuses to close a connection that still has a
        // statement open.
        sqlite3_finalize(st);
    });
    benchmark::DoNotOptimize(checksum);
    sqlite3_close(raw);
    state.counters["rows"] = double(n);
}

void BM_Dao_ListeComplete(benchmark::State& state) {
    ElevesDao dao(*fx->db);
    std::size_t n = 0;
    bench::timed(state, nsPerIteration, "dao_liste", [&] { n = test::run(dao.rechercher({})).size(); });
    state.counters["rows"] = double(n);
    ratio(state, "dao_liste", "raw_liste");
    // Compares the same run with its floor as well, if the C benchmark has already been timed.
    if (nsPerIteration.count("c_liste"))
        state.counters["ratio_vs_c"] = nsPerIteration["dao_liste"] / nsPerIteration["c_liste"];
}

// ---- batch of grades ----

void BM_Raw_NotesEnLot(benchmark::State& state) {
    SQLite::Database& raw = *fx->rawNotes;
    // Prepared once, outside the timed part; each run then pays for the bindings, the steps and
    // the commit. From the second run on, the ids exist and REPLACE rewrites the rows.
    SQLite::Statement ins(
        raw, "INSERT OR REPLACE INTO notes (id, eleve_id, matiere_classe_id, periode_id, valeur, "
             "date_attribution, encodee_par, observation, absent, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bench::timed(state, nsPerIteration, "raw_notes", [&] {
        // Opened for each run, so the cost of one commit is part of each measurement.
        SQLite::Transaction tx(raw);
        for (const NotesTableCompanion& n : fx->notes) {
            // value() expects the field to be set; the fixture fills the ones read here for each
            // grade.
            ins.bind(1, n.id.value().toStdString());
            ins.bind(2, n.eleveId.value().toStdString());
            ins.bind(3, n.matiereClasseId.value().toStdString());
            ins.bind(4, n.periodeId.value().toStdString());
            ins.bind(5, n.valeur.value());
            ins.bind(6, static_cast<int64_t>(n.dateAttribution.value().toSecsSinceEpoch()));
            ins.bind(7, n.encodeePar.value().toStdString());
            ins.bind(8);
            ins.bind(9, n.absent.value() ? 1 : 0);
            ins.bind(10, static_cast<int64_t>(n.updatedAt.value().toSecsSinceEpoch()));
            ins.exec();
            ins.reset();
        }
        tx.commit();
    });
}

void BM_Dao_NotesEnLot(benchmark::State& state) {
    BulletinsDao dao(*fx->db);
    bench::timed(state, nsPerIteration, "dao_notes", [&] { test::run(dao.upsertNotesEnLot(fx->notes)); });
    ratio(state, "dao_notes", "raw_notes");
}

// Registration order is running order: a raw or C benchmark comes before the DAO one that divides
// by its time. MinTime asks for at least two seconds of measurement, which steadies the mean.
BENCHMARK(BM_Raw_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Dao_RechercheTexte)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Raw_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_C_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Dao_ListeComplete)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Raw_NotesEnLot)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Dao_NotesEnLot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints nothing when a filter left out one of the two, which also avoids dividing by an absent
// time.
void report(const char* what, const std::string& dao, const std::string& raw) {
    if (nsPerIteration.count(dao) && nsPerIteration.count(raw))
        std::printf("%s: DAO %.2f ms, SQLiteCpp %.2f ms, ratio %.2f\n", what, nsPerIteration[dao] / 1e6,
                    nsPerIteration[raw] / 1e6, nsPerIteration[dao] / nsPerIteration[raw]);
}

} // namespace

int main(int argc, char** argv) {
    // As the application does at its start.
    async::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    report("Student search \"hadiza\" over 50 000", "dao_texte", "raw_texte");
    report("Every student of 50 000, sorted", "dao_liste", "raw_liste");
    // Written out instead of using report, whose text names SQLiteCpp as the other side.
    if (nsPerIteration.count("dao_liste") && nsPerIteration.count("c_liste"))
        std::printf("Every student of 50 000, sorted: DAO %.2f ms, sqlite3 C interface %.2f ms, ratio %.2f\n",
                    nsPerIteration["dao_liste"] / 1e6, nsPerIteration["c_liste"] / 1e6,
                    nsPerIteration["dao_liste"] / nsPerIteration["c_liste"]);
    report("Batch of 2 000 grades", "dao_notes", "raw_notes");
    return 0;
}
