// A report card and the class ranking of Tle C's first term, computed by the client from the
// grades the demonstration service sent, against the same figures recomputed from GET "/notes".

#include "demo_fixture.h"

#include "support/fake_connectivity.h"

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_service.h"
#include "core/utils/decimal_formatter.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"
#include "features/bulletins/data/models/bulletins_mappers.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "framework/json/json_reading.h"

#include <QTemporaryDir>

#include <iostream>
#include <map>

using namespace korvane;
using namespace korvane::test;

namespace {

// Computes each student's weighted average from the grades the service sends and holds the
// client's ranking and one report card against it. The client's side goes through the repository,
// which is first made to list subjects, terms, assignments and grades; the expected side reads
// "/notes" directly and adds up points and coefficients per student. An average exists only where
// the coefficients are not zero, so such totals are removed before averages are taken. Ranks are
// then compared for the whole class, and the card line by line for the first student ranked.
struct Cumul {
    double points = 0;
    qint64 coefficients = 0;
    double moyenne() const { return points / static_cast<double>(coefficients); }
};

class DemoBulletinsCalcul : public DemoFixture {
protected:
    DemoBulletinsCalcul() {
        // Set before the data sources below, which receive it; the store, queue and connectivity
        // already exist, since default member initialisers run before this body. The three
        // repositories share one store and one queue.
        shared = std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {});
        auto eleves = std::make_shared<EleveRepositoryImpl>(
            std::make_shared<EleveRemoteDataSourceImpl>(shared),
            std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);
        auto classes = std::make_shared<ClasseRepositoryImpl>(
            std::make_shared<ClasseRemoteDataSourceImpl>(shared),
            std::make_shared<ClasseLocalDataSourceImpl>(db), connectivity, queue);
        repository = std::make_unique<BulletinsRepositoryImpl>(
            std::make_shared<BulletinsRemoteDataSourceImpl>(shared),
            std::make_shared<BulletinsLocalDataSourceImpl>(db), connectivity, std::move(eleves),
            std::move(classes), queue);
    }
    ~DemoBulletinsCalcul() override {
        // The repository goes before the store and client it was built over, and pending events
        // run while those still exist.
        repository.reset();
        drainEvents();
    }

    template <typename T> T valeurDe(QCoro::Task<Result<T>> task) {
        const Result<T> result = run(std::move(task));
        EXPECT_FALSE(result.isFailure())
            << (result.isFailure() ? result.failure()->message().toStdString() : "");
        // A failure is recorded and a default value returned, so the caller goes on; where that
        // would make no sense, it asserts that the list is not empty.
        return result.valueOrNull().value_or(T{});
    }
    // Asks the service through the bare client, past the repository and its store, so the expected
    // figures do not depend on the code under test.
    Json lire(const QString& path, http::Query query) {
        http::RequestParams params;
        params.query = std::move(query);
        return run(client().get(path, std::move(params))).data;
    }
    // Built from the first four characters of the year: "2025-2026" gives "per_lp_2025_t1".
    QString trimestre1() const { return QStringLiteral("per_lp_%1_t1").arg(anneeCourante().left(4)); }

    QTemporaryDir dir;
    std::shared_ptr<ApiClient> shared;
    // Declared after `dir`, whose path is copied into the lambda, and before the queue, which is
    // built on the store.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>([folder = dir.path()] { return folder; });
    std::shared_ptr<SyncQueueDao> queue = std::make_shared<SyncQueueDao>(*db);
    std::shared_ptr<FakeConnectivitySource> source = std::make_shared<FakeConnectivitySource>();
    std::shared_ptr<ConnectivityService> connectivity = std::make_shared<ConnectivityService>(source);
    std::unique_ptr<BulletinsRepositoryImpl> repository;
};

} // namespace

TEST_F(DemoBulletinsCalcul, TleCFirstTermCardAndRankingAgreeWithTheServicesGrades) {
    signIn("censeur@korvane.test");
    const QString classe = QStringLiteral("cls_lp_tlc");
    const QString periode = trimestre1();

    // The grades road: subjects, terms, assignments, then every assignment's grades.
    ASSERT_FALSE(valeurDe(repository->listerMatieres()).empty());
    ASSERT_FALSE(valeurDe(repository->listerPeriodes(anneeCourante())).empty());
    const auto affectations = valeurDe(repository->listerAffectationsClasse(classe, anneeCourante()));
    ASSERT_FALSE(affectations.empty());
    // The lists returned are dropped: the calls are made so that the repository has fetched the
    // grades before it is asked for a ranking.
    for (const MatiereClasse& a : affectations)
        valeurDe(repository->listerNotesParAffectation(a.id, periode));

    // The same figures from the service's own answers.
    std::map<QString, Cumul> attendus;
    // By student, then by assignment, to find the grade behind a line of the card.
    std::map<QString, std::map<QString, NoteDto>> notesParEleve;
    for (const MatiereClasse& a : affectations) {
        const auto notes =
            json::mapObjects(lire(QStringLiteral("/notes"), {{QStringLiteral("matiereClasseId"), a.id},
                                                             {QStringLiteral("periodeId"), periode}}),
                             "notes", NoteDto::fromJson);
        for (const NoteDto& n : notes) {
            // Kept before the test for absence: the card must show an absence too, although it
            // counts for nothing in the average.
            notesParEleve[n.eleveId].insert_or_assign(a.id, n);
            if (n.absent)
                continue;
            // For example 12 with coefficient 5 and 9 with coefficient 3 give 60 + 27 = 87 points
            // over 8, an average of 10.875.
            attendus[n.eleveId].points += n.valeur * static_cast<double>(a.coefficient);
            attendus[n.eleveId].coefficients += a.coefficient;
        }
    }
    // An absence creates no total, so a student absent throughout is not in the map. What goes
    // here is a student whose counted grades all have coefficient 0, for whom the average would be
    // 0 / 0.
    std::erase_if(attendus, [](const auto& e) { return e.second.coefficients == 0; });
    ASSERT_GE(attendus.size(), 2u);

    const auto rangs = valeurDe(repository->classementClasse(classe, periode));
    // Same size, and each ranked student known below: nobody without an average may be ranked.
    ASSERT_EQ(rangs.size(), attendus.size());
    for (const RangEleve& r : rangs) {
        // Comes before the use of [], which would add an empty total for an unknown student and so
        // change the map being compared.
        ASSERT_TRUE(attendus.count(r.eleveId)) << r.eleveId.toStdString();
        // Averages are compared in whole hundredths, so two that differ only beyond the second
        // decimal share a rank.
        const qint64 mienne = *DecimalFormatter::hundredths(attendus[r.eleveId].moyenne());
        const auto devant = std::count_if(attendus.begin(), attendus.end(), [&](const auto& e) {
            return *DecimalFormatter::hundredths(e.second.moyenne()) > mienne;
        });
        // One more than the number of students strictly ahead: 14.50, 12.00, 12.00 and 9.00 rank
        // 1, 2, 2 and 4.
        EXPECT_EQ(r.rang, devant + 1) << r.eleveId.toStdString();
        EXPECT_EQ(r.total, static_cast<qint64>(attendus.size()));
    }

    const RangEleve premier = rangs.front();
    const Bulletin carte = valeurDe(repository->genererBulletin(premier.eleveId, periode));
    // One line for each assignment of the class, including those where the student has no grade.
    ASSERT_EQ(carte.lignes.size(), affectations.size());
    EXPECT_EQ(carte.classeId, classe);
    // A small tolerance, because sums of floating-point products can differ in their last digits
    // with the order of addition.
    EXPECT_NEAR(carte.totalPoints(), attendus[premier.eleveId].points, 1e-9);
    EXPECT_EQ(carte.totalCoefficients(), attendus[premier.eleveId].coefficients);
    EXPECT_EQ(DecimalFormatter::twoDecimals(carte.moyenneGenerale()),
              DecimalFormatter::twoDecimals(attendus[premier.eleveId].moyenne()));
    for (const LigneBulletin& l : carte.lignes) {
        const auto& siennes = notesParEleve[premier.eleveId];
        // A line names its subject while the grades are kept by assignment, so the assignment is
        // found first through the subject's id.
        const auto affectation =
            std::find_if(affectations.begin(), affectations.end(),
                         [&](const MatiereClasse& a) { return a.matiereId == l.matiere.id; });
        ASSERT_NE(affectation, affectations.end());
        const auto n = siennes.find(affectation->id);
        // A grade must be on the card exactly when the service sent one; a recorded absence counts
        // as sent, a missing grade does not.
        ASSERT_EQ(l.note.has_value(), n != siennes.end()) << l.matiere.libelle.toStdString();
        if (l.note) {
            EXPECT_EQ(l.note->absent, n->second.absent);
            EXPECT_EQ(l.note->valeur, n->second.valeur);
        }
        EXPECT_EQ(l.coefficient, affectation->coefficient);
    }
    // Printed for whoever reads the test's output; no check depends on it.
    std::cout << "Bulletin : " << carte.nomComplet.toStdString() << " (" << carte.classeLibelle.toStdString()
              << "), moyenne " << DecimalFormatter::twoDecimals(carte.moyenneGenerale()).toStdString() << ", "
              << Mention(carte.mention()).libelle().toStdString() << ", rang "
              << premier.rangAffichage().toStdString() << std::endl;
}
