// What each account of a shared machine reads of the school's records kept in the one local store:
// staff the rows stored there, a parent none of them (the service refuses a parent those records),
// through the repositories the session builds.

#include "core/auth/session_providers.h"
#include "core/sync/sync_providers.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "support/app_scope.h"
#include "support/classes_fixture.h"
#include "support/frais_data_fixture.h"
#include "sync_scope.h"

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kRefus = QStringLiteral("Accès réservé au personnel de l'établissement.");

// What a read gave: the number of records, or the failure's message.
template <typename T> QString lu(const Result<std::vector<T>>& r) {
    return r.isFailure() ? r.failure()->message() : QString::number(r.value().size());
}
template <typename T> QString lu(const Result<T>& r) {
    return r.isFailure() ? r.failure()->message() : QStringLiteral("1");
}

struct SchoolRead {
    const char* name;
    std::function<QString(state::ProviderScope&)> read;
};

void PrintTo(const SchoolRead& r, std::ostream* os) {
    *os << r.name;
}

const SchoolRead kReads[] = {
    {"students",
     [](state::ProviderScope& s) {
         return lu(run(s.read(eleveRepositoryProvider)->rechercher(FiltreEleves())));
     }},
    {"student",
     [](state::ProviderScope& s) {
         return lu(run(s.read(eleveRepositoryProvider)->obtenirParId(QStringLiteral("e1"))));
     }},
    {"classes",
     [](state::ProviderScope& s) {
         return lu(run(s.read(classeRepositoryProvider)->rechercher(FiltreClasses())));
     }},
    {"activeClasses",
     [](state::ProviderScope& s) { return lu(run(s.read(classeRepositoryProvider)->obtenirClasses())); }},
    {"classRoster",
     [](state::ProviderScope& s) {
         return lu(run(s.read(classeRepositoryProvider)->obtenirElevesDeClasse(QStringLiteral("c1"))));
     }},
    {"feeSchedules",
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)->listerGrilles(QStringLiteral("2025-2026"))));
     }},
    {"payments",
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements())));
     }},
    {"financialFile",
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)
                           ->obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1"))));
     }},
    {"subjects",
     [](state::ProviderScope& s) { return lu(run(s.read(bulletinsRepositoryProvider)->listerMatieres())); }},
    {"periods",
     [](state::ProviderScope& s) {
         return lu(run(s.read(bulletinsRepositoryProvider)->listerPeriodes(QStringLiteral("2025-2026"))));
     }},
};

// The session as the entry point installs it, over a store holding one record of each kind,
// read offline so that the store alone answers.
class SchoolRecords : public AppScopeFixture, public ::testing::WithParamInterface<SchoolRead> {
protected:
    SchoolRecords()
        : AppScopeFixture({syncScopeIdProvider.overrideWith(syncScopeOverride),
                           sessionUserIdProvider.overrideWith(sessionUserIdOverride),
                           schoolRecordsReadableProvider.overrideWith(schoolRecordsOverride)}) {
        server.on("POST", "/auth/logout", Reply::empty(204));
        const auto db = database();
        EleveDto eleve = eleveDto("e1", "25-0001", "Diallo");
        eleve.classeId = QStringLiteral("c1");
        run(ElevesDao(*db).upsert(EleveDtoMapper::toCompanion(eleve)));
        run(ClasseLocalDataSourceImpl(db).cacherClasse(classe("c1")));
        FraisLocalDataSourceImpl frais(db);
        run(frais.cacherGrille(grille("g1", "c1")));
        Paiement recu = paiement("pmt_1", "REC-2026-00804", 20000, "e1");
        recu.allocations = {AllocationPaiement{QStringLiteral("g1_l0"), 20000}};
        run(frais.cacherPaiement(recu));
        BulletinsLocalDataSourceImpl notes(db);
        run(notes.cacherMatiere(Matiere{.id = QStringLiteral("mat_1"),
                                        .code = QStringLiteral("MATH"),
                                        .libelle = QStringLiteral("Mathématiques"),
                                        .etablissementId = QStringLiteral("etab_1")}));
        run(notes.cacherPeriode(PeriodeEvaluation{
            .id = QStringLiteral("per_1"),
            .libelle = QStringLiteral("1ᵉʳ Trimestre"),
            .dateDebut = json::PreciseDateTime{QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC)},
            .dateFin = json::PreciseDateTime{QDateTime(QDate(2025, 12, 20), QTime(0, 0), Qt::UTC)},
            .anneeAcademique = QStringLiteral("2025-2026"),
            .etablissementId = QStringLiteral("etab_1")}));
    }

    // Signs `role` in (online, as a first sign-in needs), then cuts the network.
    void signInOffline(const char* id, const char* role) {
        connectivity->setOnline(true);
        Json user = userJson(id, "compte@ecole.ne");
        user["role"] = role;
        ASSERT_NO_FATAL_FAILURE(signInAs(user));
        connectivity->setOnline(false);
        drainEvents();
    }
    void signOut() {
        connectivity->setOnline(true);
        run(scope->read(authNotifierProvider.notifier()).logout());
        drainEvents();
    }
};

} // namespace

TEST_P(SchoolRecords, StaffReadTheStoredRowsAndTheNextParentNone) {
    ASSERT_NO_FATAL_FAILURE(signInOffline("usr_caissier", "caissier"));
    EXPECT_EQ(GetParam().read(*scope), "1");

    signOut();
    ASSERT_NO_FATAL_FAILURE(signInOffline("usr_parent", "parent"));
    EXPECT_EQ(GetParam().read(*scope), kRefus);

    // The next staff account finds the rows where they were.
    signOut();
    ASSERT_NO_FATAL_FAILURE(signInOffline("usr_directeur", "directeur_etablissement"));
    EXPECT_EQ(GetParam().read(*scope), "1");
}

INSTANTIATE_TEST_SUITE_P(Reads, SchoolRecords, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<SchoolRead>& info) {
                             return std::string(info.param.name);
                         });
