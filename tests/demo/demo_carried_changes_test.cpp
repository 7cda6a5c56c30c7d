// What an online save sends, a queued save sends too, against the demonstration service: a
// student's parents whose request failed or whose enrolment was queued, the instalments of a
// schedule and of an assignment made offline, and subjects and periods created offline, all reach
// the service at the next run; a creation the service refuses leaves nothing here.

#include "demo_app_fixture.h"

#include "support/answer_relay.h"

#include "core/sync/sync_engine.h"
#include "core/utils/date_utils.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/datasources/bulletins_remote_data_source.h"
#include "features/bulletins/data/repositories/bulletins_repository_impl.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/datasources/classe_remote_data_source.h"
#include "features/classes/data/repositories/classe_repository_impl.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/data/datasources/eleve_remote_data_source.h"
#include "features/eleves/data/repositories/eleve_repository_impl.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/data/datasources/frais_remote_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"

#include <set>

using namespace korvane;
using namespace korvane::test;

namespace {

// The one establishment of these tests: the students, schedule, subjects and period they write
// carry it, and the sync engine is built for it, so the two must stay the same.
const QString etabCarried = QStringLiteral("etab_lespalmiers");

// The student service as the client has it, but for the parents' requests, which go through a
// relay that drops them: the parents' request fails after the student was taken.
class ParentsCoupes final : public EleveRemoteDataSource {
public:
    // Both arguments are complete student services of the same type, so swapping them would
    // compile and cut the wrong requests: the first one answers, the second one fails.
    ParentsCoupes(std::shared_ptr<EleveRemoteDataSource> direct, std::shared_ptr<EleveRemoteDataSource> coupe)
        : direct_(std::move(direct))
        , coupe_(std::move(coupe)) {}
    QCoro::Task<std::vector<EleveDto>> rechercher(EleveSearchQuery query) override {
        return direct_->rechercher(std::move(query));
    }
    QCoro::Task<EleveDto> obtenirParId(QString id) override { return direct_->obtenirParId(std::move(id)); }
    QCoro::Task<EleveDto> creer(EleveDto eleve) override { return direct_->creer(std::move(eleve)); }
    QCoro::Task<EleveDto> modifier(EleveDto eleve) override { return direct_->modifier(std::move(eleve)); }
    QCoro::Task<void> archiver(QString id, QString statut) override {
        return direct_->archiver(std::move(id), std::move(statut));
    }
    // The one call handed to coupe_. The student's own creation has already gone through direct_
    // by then, which gives a student taken and parents refused an answer.
    QCoro::Task<void> enregistrerParents(QString eleveId, std::vector<ParentDto> parents) override {
        return coupe_->enregistrerParents(std::move(eleveId), std::move(parents));
    }

private:
    std::shared_ptr<EleveRemoteDataSource> direct_;
    std::shared_ptr<EleveRemoteDataSource> coupe_;
};

class DemoCarriedChanges : public DemoStoreFixture {
protected:
    // Pending events are run here because the base's members, the store among them, still exist
    // while this body executes.
    ~DemoCarriedChanges() override { drainEvents(); }

    // A run of the signed-in account; gives what it pushed.
    SyncReport synchroniser() {
        // Each call builds its own engine on the shared client, never on the relay's, so a parent
        // dropped by the relay during the save can get through in the run. The engine is disposed
        // of before it goes out of scope.
        SyncEngine engine(shared, connectivity, db, etabCarried, std::chrono::hours(1));
        const SyncReport report = run(engine.synchronize());
        run(engine.dispose());
        return report;
    }

    std::string fileAttente() {
        std::string out;
        // One "type status;" per row in the order of the ids, so a comparison checks content and
        // order at once: a failed parent followed by a waiting student reads "parent failed;eleve
        // pending;". An empty queue gives the empty string.
        for (const auto& row :
             run(db->query(QStringLiteral("SELECT entity_type || ' ' || status FROM sync_queue ORDER BY id"))))
            out += row.at(0).text().toStdString() + ";";
        return out;
    }

    // Looks straight into the service's school, past client and store. The result points into the
    // record findRecord gave and is null when there is none, so ask again after a run instead of
    // keeping it.
    const Json* enregistrement(const char* collection, const QString& id) {
        const demo::DemoRecord* r = service().school().findRecord(QString::fromLatin1(collection), id);
        return r ? &r->data : nullptr;
    }

    // The students of the service to whom instalments were generated, by id.
    std::set<std::string> elevesAvecEcheancier(const QString& annee) {
        // A set, because a student can have several records of instalments and should count once.
        // A record without a year reads as null, equals no year and is passed over.
        std::set<std::string> ids;
        for (const demo::DemoRecord& r : service().school().records(QStringLiteral("echeanciers")))
            if (r.data.value("anneeAcademique", Json()) == annee.toStdString())
                ids.insert(r.data["eleveId"].get<std::string>());
        return ids;
    }

    // No matricule is set here, so one found later was given on the way. The parent is the father
    // and the main contact, the two facts parentSurLeService looks for; change them together.
    static Eleve eleve(const char* id, const char* parentId) {
        Eleve e;
        e.id = QString::fromLatin1(id);
        e.nom = QStringLiteral("Bako");
        e.prenoms = QStringLiteral("Aïcha");
        e.dateNaissance = QDateTime(QDate(2019, 3, 2), QTime(0, 0), Qt::UTC);
        e.sexe = Sexe::feminin;
        e.etablissementId = etabCarried;
        e.classeId = QStringLiteral("cls_lp_ci");
        e.dateInscription = async::clock().nowUtc();
        e.parents = {ParentEleve{.id = QString::fromLatin1(parentId),
                                 .nom = QStringLiteral("Bako"),
                                 .prenoms = QStringLiteral("Issa"),
                                 .lien = LienParente::pere,
                                 .telephone = QStringLiteral("96 00 11 22"),
                                 .estPrincipal = true}};
        return e;
    }

    // Whether the service's student lists the parent as its father, and holds the parent.
    bool parentSurLeService(const char* eleveId, const char* parentId) {
        // Two separate records must be there: the student, whose list names the parent, and the
        // parent himself. Either one missing gives false.
        const Json* e = enregistrement("eleves", QString::fromLatin1(eleveId));
        if (!e || !enregistrement("parents", QString::fromLatin1(parentId)))
            return false;
        // The first entry with the parent's id decides: if it has another link, or is not the main
        // contact, the answer is false without looking further.
        for (const Json& p : e->value("parents", Json::array()))
            if (p.value("id", Json()) == parentId)
                return p.value("lien", Json()) == "pere" && p.value("estPrincipal", Json()) == true;
        return false;
    }
};

TEST_F(DemoCarriedChanges, AnEnrolmentsParentsReachTheServiceWhenTheirRequestFailedOrTheEnrolmentWaited) {
    signIn("directeur@korvane.test");
    // The relay stands in front of the service's port and drops what passes through it. Just the
    // client built on its address is cut; the shared one still reaches the service.
    AnswerRelay relay(service().port());
    relay.setMode(AnswerRelay::Mode::Drop);
    const auto coupe = clientThrough(relay.baseUrl());
    EleveRepositoryImpl eleves(std::make_shared<ParentsCoupes>(std::make_shared<EleveRemoteDataSourceImpl>(shared),
                                                               std::make_shared<EleveRemoteDataSourceImpl>(coupe)),
                               std::make_shared<EleveLocalDataSourceImpl>(db), connectivity, queue);

    // Online, the parents' request fails once the student is taken: the student stands, the parent
    // waits in the queue, and a read of the student keeps it in the store.
    const auto inscrit = run(eleves.inscrire(eleve("eleve_carried_1", "par_carried_1")));
    ASSERT_FALSE(inscrit.isFailure()) << inscrit.failure()->message().toStdString();
    // The save does not count as deferred although its parent is still waiting: the flag follows
    // the student, whom the service took and gave a matricule.
    EXPECT_FALSE(inscrit.value().deferred);
    EXPECT_FALSE(inscrit.value().value.matricule.isEmpty());
    EXPECT_FALSE(parentSurLeService("eleve_carried_1", "par_carried_1"));
    EXPECT_EQ(fileAttente(), "parent failed;") << "sent without an answer: it waits for a run";
    // At this point the service does not know the parent, so a read that simply replaced the
    // stored student with the service's answer would lose him.
    const auto lu = run(eleves.obtenirParId(QStringLiteral("eleve_carried_1")));
    ASSERT_FALSE(lu.isFailure());
    ASSERT_EQ(lu.value().parents.size(), 1u);
    EXPECT_EQ(lu.value().parents[0].id, "par_carried_1");

    // Offline, the enrolment and its parent wait together.
    source->up = false;
    const auto attendu = run(eleves.inscrire(eleve("eleve_carried_2", "par_carried_2")));
    ASSERT_FALSE(attendu.isFailure());
    EXPECT_TRUE(attendu.value().deferred);
    // The order matters: the earlier failure keeps its place, and the second student comes before
    // his parent, whose request needs a student the service already holds.
    EXPECT_EQ(fileAttente(), "parent failed;eleve pending;parent pending;");

    source->up = true;
    const SyncReport rapport = synchroniser();
    // Failures and conflicts are added so that either breaks the check, and the queue is printed
    // to show which row stayed behind.
    EXPECT_EQ(rapport.failedCount + rapport.conflictCount, 0) << fileAttente();
    EXPECT_EQ(fileAttente(), "");
    EXPECT_TRUE(parentSurLeService("eleve_carried_1", "par_carried_1"));
    EXPECT_TRUE(parentSurLeService("eleve_carried_2", "par_carried_2"));
    // The helper left the matricule unset, so finding one here shows that an enrolment which
    // waited is numbered as one made online is.
    const Json* queued = enregistrement("eleves", QStringLiteral("eleve_carried_2"));
    ASSERT_TRUE(queued);
    EXPECT_FALSE(queued->value("matricule", std::string()).empty());
}

TEST_F(DemoCarriedChanges, AScheduleAndAnAssignmentMadeOfflineGetTheirInstalmentsOnTheService) {
    signIn("directeur@korvane.test");
    const QString annee = DateUtils::anneeAcademiqueCourante();
    FraisRepositoryImpl frais(std::make_shared<FraisRemoteDataSourceImpl>(shared),
                              std::make_shared<FraisLocalDataSourceImpl>(db), connectivity, queue);
    ClasseRepositoryImpl classes(std::make_shared<ClasseRemoteDataSourceImpl>(shared),
                                 std::make_shared<ClasseLocalDataSourceImpl>(db), connectivity, queue);

    // One pass sorts the school's students: those of the class that will get the schedule, and the
    // first one without a class, for the assignment. A missing classeId reads as null and counts
    // as no class.
    std::set<std::string> tlc;
    QString sansClasse;
    for (const demo::DemoRecord& r : service().school().records(QStringLiteral("eleves"))) {
        if (r.data.value("etablissementId", Json()) != etabCarried.toStdString())
            continue;
        if (r.data.value("classeId", Json()) == "cls_lp_tlc")
            tlc.insert(r.id().toStdString());
        else if (r.data.value("classeId", Json()).is_null() && sansClasse.isEmpty())
            sansClasse = r.id();
    }
    // Without these two checks the loop over the class at the end could run over nothing and pass.
    ASSERT_FALSE(tlc.empty());
    ASSERT_FALSE(sansClasse.isEmpty());
    const std::set<std::string> avant = elevesAvecEcheancier(annee);
    // This student must start without instalments for the year; otherwise finding some after the
    // run would not show that the queued assignment brought them.
    EXPECT_FALSE(avant.count(sansClasse.toStdString()));

    source->up = false;
    GrilleTarifaire grille{.classeId = QStringLiteral("cls_lp_tlc"),
                           .anneeAcademique = annee,
                           .etablissementId = etabCarried,
                           .lignes = {LigneTarifaire{.id = QStringLiteral("ln_carried_1"),
                                                     .type = TypeFrais::scolarite,
                                                     .libelle = QStringLiteral("Scolarité"),
                                                     .montant = 90000,
                                                     .dateEcheance = async::clock().nowUtc().addDays(30),
                                                     .ordre = 1}}};
    const auto grilleEcrite = run(frais.creerGrille(grille));
    ASSERT_FALSE(grilleEcrite.isFailure());
    EXPECT_TRUE(grilleEcrite.value().deferred);
    // The student goes to a different class from the one whose schedule was just written, so his
    // instalments come from the assignment's own queued row and not from the schedule's.
    const auto affectation = run(classes.affecterEleves(QStringLiteral("cls_lp_ci"), {sansClasse}));
    ASSERT_FALSE(affectation.isFailure());
    EXPECT_TRUE(affectation.value().deferred);
    // Each of the two writes queues two rows, the change and then the instalments that depend on
    // it. With the change alone, the service would hold the schedule and the assignment but no
    // instalments.
    EXPECT_EQ(fileAttente(), "grille pending;echeancier pending;eleve pending;echeancier pending;");

    source->up = true;
    const SyncReport rapport = synchroniser();
    EXPECT_EQ(rapport.failedCount + rapport.conflictCount, 0) << fileAttente();
    EXPECT_EQ(fileAttente(), "");
    const std::set<std::string> apres = elevesAvecEcheancier(annee);
    // Every student of the class is checked by id, and the id is printed, so a partly generated
    // schedule names who is missing.
    for (const std::string& id : tlc)
        EXPECT_TRUE(apres.count(id)) << id;
    EXPECT_TRUE(apres.count(sansClasse.toStdString()));
    // The record's id is made of student and year: student e1 in year Y gives ech_e1_Y. The
    // two-argument form of arg fills both places in one pass, so a percent sign in the first value
    // cannot be taken for a place.
    const Json* echeancier =
        enregistrement("echeanciers", QStringLiteral("ech_%1_%2").arg(sansClasse, annee));
    ASSERT_TRUE(echeancier);
    // The instalments must carry the class he was assigned to offline, not the null class he had
    // on the service before the run.
    EXPECT_EQ(echeancier->value("classeId", Json()), "cls_lp_ci");
}

TEST_F(DemoCarriedChanges, ASubjectAndAPeriodCreatedOfflineReachTheServiceAndARefusedCreationLeavesNoRow) {
    signIn("censeur@korvane.test");
    const QString annee = DateUtils::anneeAcademiqueCourante();
    // The year's first four characters are its starting year: with 2024 the semester runs from 1
    // October 2024 to 28 February 2025, across the turn of the year, hence debut + 1 for the end.
    const int debut = annee.left(4).toInt();
    BulletinsRepositoryImpl bulletins(std::make_shared<BulletinsRemoteDataSourceImpl>(shared),
                                      std::make_shared<BulletinsLocalDataSourceImpl>(db), connectivity, nullptr,
                                      nullptr, queue);

    source->up = false;
    // No id is given; the one in the result is what the checks below use to find the subject on
    // the service.
    const auto matiere = run(bulletins.creerMatiere(
        Matiere{.code = QStringLiteral("LAT"), .libelle = QStringLiteral("Latin"), .etablissementId = etabCarried}));
    ASSERT_FALSE(matiere.isFailure());
    PeriodeEvaluation semestre{.type = TypePeriode::semestre,
                               .ordre = 1,
                               .libelle = QStringLiteral("1er Semestre"),
                               .dateDebut = json::PreciseDateTime{QDateTime(QDate(debut, 10, 1), QTime(0, 0))},
                               .dateFin = json::PreciseDateTime{QDateTime(QDate(debut + 1, 2, 28), QTime(0, 0))},
                               .anneeAcademique = annee,
                               .etablissementId = etabCarried};
    const auto periode = run(bulletins.creerPeriode(semestre));
    ASSERT_FALSE(periode.isFailure());
    EXPECT_EQ(fileAttente(), "matiere pending;periode pending;");
    // Nothing may have reached the service yet, otherwise finding the subject after the run would
    // prove nothing about the queue.
    EXPECT_FALSE(enregistrement("matieres", matiere.value().value.id));

    source->up = true;
    const SyncReport rapport = synchroniser();
    EXPECT_EQ(rapport.failedCount + rapport.conflictCount, 0) << fileAttente();
    EXPECT_EQ(fileAttente(), "");
    // Looked up by the id handed out offline: the service must keep that id, or rows here that
    // refer to the subject would point at nothing there.
    const Json* matiereServie = enregistrement("matieres", matiere.value().value.id);
    ASSERT_TRUE(matiereServie);
    EXPECT_EQ(matiereServie->value("code", Json()), "LAT");
    const Json* periodeServie = enregistrement("periodes", periode.value().value.id);
    ASSERT_TRUE(periodeServie);
    EXPECT_EQ(periodeServie->value("type", Json()), "semestre");

    // Online, a code the service already holds is refused in its words, and the row goes.
    const auto refusee = run(bulletins.creerMatiere(Matiere{.id = QStringLiteral("mat_carried_math"),
                                                            .code = QStringLiteral("MATH"),
                                                            .libelle = QStringLiteral("Mathématiques bis"),
                                                            .etablissementId = etabCarried}));
    // A refusal is an answer, unlike the dropped request of the first test: the save fails, and
    // neither the row nor a queue entry may remain, since a later run would send the same refused
    // code again.
    ASSERT_TRUE(refusee.isFailure());
    EXPECT_TRUE(
        run(db->query(QStringLiteral("SELECT id FROM matieres WHERE id = 'mat_carried_math'"))).empty());
    EXPECT_EQ(fileAttente(), "");
}

} // namespace
