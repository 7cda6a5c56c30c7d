// Report cards and rankings read from the store through the grades repository, against SQL
// aggregations run over SQLiteCpp on the same file:
//  - a class of 60 students and 15 subjects: its 60 cards and its ranking, against one
//    aggregation giving each student's average and each assignment's class figures;
//  - a class of 2 000 students with 15 grades each: its ranking, against a GROUP BY / ORDER BY.
// The ratios are the price of the reads per card, the value types and the worker hops; the
// cards' trips to the worker alone, with nothing read, are measured beside them.
#include "bench/support/bench_support.h"
#include "bench/support/offline_client.h"
#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "framework/async/local_time_zone.h"
#include "support/async_test.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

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

// Coefficients are 1 + m % 5, so the 15 subjects go three times through 1 to 5 and weigh 45 in
// total.
constexpr int kMatieres = 15;
// The class, its assignments and the SQL filters all use this one value; a different year in any
// of them would leave the queries without rows.
const QString kAnnee = QStringLiteral("2025-2026");
const QString kPeriode = QStringLiteral("p1");

// Only the id and the class vary. The matricule and first names are derived from the id to keep
// students distinct: e_7 gets "M-e_7" and "Awa e_7".
ElevesTableCompanion eleveDe(const QString& id, const QString& classe) {
    ElevesTableCompanion c;
    c.id = id;
    c.matricule = QStringLiteral("M-") + id;
    c.nom = QStringLiteral("Diallo");
    c.prenoms = QStringLiteral("Awa ") + id;
    c.dateNaissance = QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC);
    c.sexe = QStringLiteral("F");
    c.lieuNaissance = QStringLiteral("Niamey");
    c.nationalite = QStringLiteral("Nigérienne");
    c.etablissementId = QStringLiteral("etab_1");
    c.classeId = classe;
    c.statut = QStringLiteral("inscrit");
    c.dateInscription = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
    // The three optional columns are given an explicit empty value rather than left unset.
    c.parentPrincipalId = std::optional<QString>();
    c.photoUrl = std::optional<QString>();
    c.observations = std::optional<QString>();
    c.derniereSynchronisation = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
    return c;
}

// One class of `eleves` students with a grade in each of the 15 subjects (one absent in 23),
// in a store of its own, and the repositories over it, offline.
struct ClassStore {
    // Declared first, hence destroyed last: the directory is removed only once the members using
    // its file are gone.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<BulletinsRepositoryImpl> repository;
    std::unique_ptr<SQLite::Database> raw;
    // Ids in insertion order; the cards benchmark walks this list to ask for one card per student.
    QStringList eleves;

    // Everything is written through the store first, each write run to its end by test::run, then
    // the repositories are built, and the raw connection is opened last on a file that is already
    // complete.
    explicit ClassStore(int nombre) {
        db = std::make_shared<AppDatabase>([f = dir.path()] { return f; });
        auto local = std::make_shared<BulletinsLocalDataSourceImpl>(db);
        std::vector<Matiere> matieres;
        std::vector<MatiereClasse> affectations;
        for (int m = 0; m < kMatieres; ++m) {
            matieres.push_back(Matiere{.id = QStringLiteral("m_%1").arg(m),
                                       .code = QStringLiteral("M%1").arg(m),
                                       .libelle = QStringLiteral("Matière %1").arg(m),
                                       .etablissementId = QStringLiteral("etab_1")});
            // Assignment mc_N teaches subject m_N to class c1. The coefficient repeats every five
            // subjects: mc_0 has 1, mc_4 has 5, mc_5 has 1 again.
            affectations.push_back(MatiereClasse{QStringLiteral("mc_%1").arg(m), QStringLiteral("m_%1").arg(m),
                                                 QStringLiteral("c1"), 1 + m % 5, kAnnee});
        }
        test::run(local->cacherMatieres(matieres));
        test::run(local->cacherAffectations(affectations));
        // The term runs from 1 October to 20 December, so the date given to the grades below, 20
        // November, falls inside it.
        test::run(local->cacherPeriodes({PeriodeEvaluation{
            .id = kPeriode,
            .type = TypePeriode::trimestre,
            .ordre = 1,
            .libelle = QStringLiteral("Trimestre 1"),
            .dateDebut = json::PreciseDateTime{QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC)},
            .dateFin = json::PreciseDateTime{QDateTime(QDate(2025, 12, 20), QTime(0, 0), Qt::UTC)},
            .anneeAcademique = kAnnee,
            .etablissementId = QStringLiteral("etab_1")}}));
        ClassesTableCompanion classe;
        classe.id = QStringLiteral("c1");
        classe.nom = QStringLiteral("Tle C");
        classe.niveau = QStringLiteral("terminale");
        classe.anneeAcademique = kAnnee;
        classe.etablissementId = QStringLiteral("etab_1");
        test::run(db->upsert(classe));

        std::vector<Note> notes;
        const QDateTime quand(QDate(2025, 11, 20), QTime(9, 0), Qt::UTC);
        for (int e = 0; e < nombre; ++e) {
            const QString eleve = QStringLiteral("e_%1").arg(e);
            eleves << eleve;
            // Students are written one by one, 2 000 separate waits for the large class. This
            // lengthens the set-up but no measure, since it happens in the constructor.
            test::run(db->upsert(eleveDe(eleve, QStringLiteral("c1"))));
            // Values lie between 4.0 and 19.9: student 1 in subject 2 gets 4 + 27 / 10 = 6.7.
            // Absences fall where e * 7 + m is a multiple of 23, as for student 3 in subject 2.
            // The 15 subjects span fewer than 23 consecutive numbers, so a student misses one at
            // most and always keeps an average. An absent grade still carries a value, so readers
            // must test the flag.
            for (int m = 0; m < kMatieres; ++m)
                notes.push_back(Note{.id = QStringLiteral("n_%1_%2").arg(e).arg(m),
                                     .eleveId = eleve,
                                     .matiereClasseId = QStringLiteral("mc_%1").arg(m),
                                     .periodeId = kPeriode,
                                     .valeur = 4.0 + double((e * 13 + m * 7) % 160) / 10.0,
                                     .dateAttribution = json::PreciseDateTime{quand},
                                     .encodeePar = QStringLiteral("u1"),
                                     .absent = (e * 7 + m) % 23 == 0});
        }
        // All the grades go in one call, and the vector is moved because nothing reads it
        // afterwards.
        test::run(local->cacherNotes(std::move(notes)));

        // With an unreachable service and an offline connectivity, the times hold store reads and
        // no network wait.
        auto api = bench::unreachableApi();
        auto connectivity = bench::offlineConnectivity();
        auto queue = std::make_shared<SyncQueueDao>(*db);
        // The student and class repositories share this db with the grades one, so what a card
        // looks up comes from the same file as its grades.
        auto elevesRepo = std::make_shared<EleveRepositoryImpl>(std::make_shared<EleveRemoteDataSourceImpl>(api),
                                                                std::make_shared<EleveLocalDataSourceImpl>(db),
                                                                connectivity, queue);
        auto classesRepo = std::make_shared<ClasseRepositoryImpl>(std::make_shared<ClasseRemoteDataSourceImpl>(api),
                                                                  std::make_shared<ClasseLocalDataSourceImpl>(db),
                                                                  connectivity, queue);
        repository = std::make_shared<BulletinsRepositoryImpl>(std::make_shared<BulletinsRemoteDataSourceImpl>(api),
                                                               local, connectivity, elevesRepo, classesRepo, queue);
        // A second connection on the file the store keeps open, so both sides read identical rows.
        // Read-only mode neither creates the file nor lets the raw side alter what the repository
        // reads.
        raw = std::make_unique<SQLite::Database>(
            QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString(), SQLite::OPEN_READONLY);
    }

    // Each student's coefficient-weighted average over the class's assignments of the year,
    // best first.
    std::vector<std::pair<std::string, double>> rawRanking() {
        // Absent grades are filtered out before grouping, so their coefficient leaves the divisor
        // too: 12 with coefficient 1 and 15 with coefficient 3 give 57 / 4 = 14.25, and a missed
        // subject changes neither sum. Students with equal averages come in no set order, and no
        // rank number is computed. The statement is prepared at each call, so its preparation is
        // part of the raw time.
        SQLite::Statement st(*raw, "SELECT n.eleve_id, SUM(n.valeur * mc.coefficient) / SUM(mc.coefficient) AS m "
                                   "FROM notes n JOIN matieres_classes mc ON mc.id = n.matiere_classe_id "
                                   "WHERE mc.classe_id = ? AND mc.annee_academique = ? AND n.periode_id = ? "
                                   "AND n.absent = 0 GROUP BY n.eleve_id ORDER BY m DESC");
        st.bind(1, "c1");
        st.bind(2, kAnnee.toStdString());
        st.bind(3, kPeriode.toStdString());
        std::vector<std::pair<std::string, double>> out;
        while (st.executeStep())
            out.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getDouble());
        return out;
    }

    // The class figures of each assignment: average, highest and lowest of the grades given.
    std::vector<std::tuple<std::string, double, double, double>> rawFigures() {
        // The average here is not weighted, since all the grades of one assignment share a
        // coefficient; the join serves only to keep the class and year. An assignment with no
        // grade given would have no row at all, rather than a row of zeros.
        SQLite::Statement st(*raw, "SELECT n.matiere_classe_id, AVG(n.valeur), MAX(n.valeur), MIN(n.valeur) "
                                   "FROM notes n JOIN matieres_classes mc ON mc.id = n.matiere_classe_id "
                                   "WHERE mc.classe_id = ? AND mc.annee_academique = ? AND n.periode_id = ? "
                                   "AND n.absent = 0 GROUP BY n.matiere_classe_id");
        st.bind(1, "c1");
        st.bind(2, kAnnee.toStdString());
        st.bind(3, kPeriode.toStdString());
        std::vector<std::tuple<std::string, double, double, double>> out;
        while (st.executeStep())
            out.emplace_back(st.getColumn(0).getString(), st.getColumn(1).getDouble(), st.getColumn(2).getDouble(),
                             st.getColumn(3).getDouble());
        return out;
    }
};

// Each store has its own directory, so both can use the class id c1 and the same student ids
// without clashing. They hold 900 and 30 000 grades, written once before the measures.
struct Fixture {
    ClassStore classe{60};
    ClassStore grande{2000};
};

Fixture* fx = nullptr;
// Nanoseconds by label. The suffix tells the class size, and a ratio only makes sense between
// labels of the same suffix, the empty trips being set against raw60.
std::map<std::string, double> nsPerIteration;

// Two queries stand for all 60 cards and the ranking: the figures shared by the cards, then every
// student's average. Nothing is assembled into cards on this side.
void BM_Raw_CardsAndRanking(benchmark::State& state) {
    bench::timed(state, nsPerIteration, "raw60", [] {
        auto figures = fx->classe.rawFigures();
        auto ranking = fx->classe.rawRanking();
        benchmark::DoNotOptimize(figures.data());
        benchmark::DoNotOptimize(ranking.data());
    });
}

void BM_Repository_CardsAndRanking(benchmark::State& state) {
    bench::timed(state, nsPerIteration, "repo60", [] {
        double somme = 0;
        // Cards are asked for one after the other, each run to its end before the next, so their
        // waits add up instead of overlapping.
        for (const QString& eleve : fx->classe.eleves) {
            const auto bulletin = test::run(fx->classe.repository->genererBulletin(eleve, kPeriode));
            // The averages are summed so that each card's result is used; the total itself means
            // nothing.
            somme += bulletin.value().moyenneGenerale();
        }
        const auto rangs = test::run(fx->classe.repository->classementClasse(QStringLiteral("c1"), kPeriode));
        benchmark::DoNotOptimize(somme);
        benchmark::DoNotOptimize(rangs.value().data());
    });
    // Guarded by count because a filter can leave the raw side out, and operator[] would then
    // create a zero divisor.
    if (nsPerIteration.count("raw60"))
        state.counters["ratio_vs_raw"] = nsPerIteration["repo60"] / nsPerIteration["raw60"];
}

// What the card's steps cost before any read: each card is four trips to the store's worker
// (the student, the period, the class, then the card's reads), here with empty jobs.
QCoro::Task<int> allersRetours(std::shared_ptr<AppDatabase> db, int nombre) {
    // Each job returns 1, so the result equals the number of trips made. The store is taken by
    // value: the coroutine holds its own reference while it is suspended.
    int faits = 0;
    // Awaiting inside the loop keeps the trips strictly one after the other, as the steps of a
    // card are; started together, they would hide part of the waiting.
    for (int i = 0; i < nombre; ++i)
        faits += co_await db->run([](sql::Connection&) { return 1; });
    co_return faits;
}

void BM_EmptyTrips_FourPerCard(benchmark::State& state) {
    // For 60 students this makes 240 trips. The figure tells how much of the repository's time is
    // the passage to the worker and back, whatever is read there.
    bench::timed(state, nsPerIteration, "trips60", [] {
        benchmark::DoNotOptimize(test::run(allersRetours(fx->classe.db, 4 * int(fx->classe.eleves.size()))));
    });
}

// The ranking query alone, without the class figures, because the repository side below asks only
// for the ranking.
void BM_Raw_Ranking2000(benchmark::State& state) {
    bench::timed(state, nsPerIteration, "raw2000", [] {
        auto ranking = fx->grande.rawRanking();
        benchmark::DoNotOptimize(ranking.data());
    });
}

void BM_Repository_Ranking2000(benchmark::State& state) {
    bench::timed(state, nsPerIteration, "repo2000", [] {
        const auto rangs = test::run(fx->grande.repository->classementClasse(QStringLiteral("c1"), kPeriode));
        benchmark::DoNotOptimize(rangs.value().data());
    });
    if (nsPerIteration.count("raw2000"))
        state.counters["ratio_vs_raw"] = nsPerIteration["repo2000"] / nsPerIteration["raw2000"];
}

// Each raw benchmark is registered before its repository counterpart, which needs the raw time to
// report its ratio.
BENCHMARK(BM_Raw_CardsAndRanking)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Repository_CardsAndRanking)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EmptyTrips_FourPerCard)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Raw_Ranking2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Repository_Ranking2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    // As the program does at start.
    async::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    bench::runWithShared(argc, argv, fx);
    // Takes the labels of the two sides and prints nothing unless both ran. Dividing by 1e6 turns
    // nanoseconds into milliseconds; the ratio needs no conversion.
    auto ligne = [](const char* quoi, const char* repo, const char* raw) {
        if (nsPerIteration.count(repo) && nsPerIteration.count(raw))
            std::printf("%s: repository %.2f ms, SQL %.2f ms, ratio %.2f\n", quoi, nsPerIteration[repo] / 1e6,
                        nsPerIteration[raw] / 1e6, nsPerIteration[repo] / nsPerIteration[raw]);
    };
    ligne("60 report cards and the ranking of a 60-student class", "repo60", "raw60");
    // Written out separately because the trips have no SQL counterpart: they are compared with the
    // aggregations of the 60-student class.
    if (nsPerIteration.count("trips60") && nsPerIteration.count("raw60"))
        std::printf("Four empty trips to the store's worker per card, 60 cards: %.2f ms, ratio %.2f to the SQL\n",
                    nsPerIteration["trips60"] / 1e6, nsPerIteration["trips60"] / nsPerIteration["raw60"]);
    ligne("Ranking of 2 000 students", "repo2000", "raw2000");
    return 0;
}
