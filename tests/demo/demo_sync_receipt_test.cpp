// A payment taken offline and pushed by a synchronisation run: the service numbers its receipt
// as it numbers an online payment, and the client's journal and the student's account read
// that number back in place of the provisional one.

#include "demo_fixture.h"

#include "core/core_providers.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/network/connectivity_source.h"
#include "core/sync/sync_engine.h"
#include "demo-service/demo_school.h"
#include "demo_app_fixture.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/state/provider_scope.h"

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::test;

namespace {

// In CP A of Les Palmiers, with a schedule for the year.
const QString eleveIdRecu = QStringLiteral("eleve_lp_0014");

// Drives the client's own payment code against the demo service: entrer builds the provider scope,
// and encaisser then takes payments through it, online or offline according to source->up. The
// second test pushes its operations by hand and needs no scope.
class DemoSyncReceipt : public DemoFixture {
protected:
    // The page is built on *scope, so it has to go first. The scope goes next, while the api it
    // borrows still exists, and the events both leave behind are drained before the base fixture
    // is torn down.
    ~DemoSyncReceipt() override {
        page.reset();
        scope.reset();
        drainEvents();
    }

    // Call it before encaisser or any scope->read: until then scope is null and user has no id.
    // The id comes from the session, so encaissePar names the account that signed in.
    void entrer() {
        const Json session = signIn("caissier@korvane.test");
        user.id = QString::fromStdString(session["user"]["id"].get<std::string>());
        user.role = UserRole::caissier;
        // The client is lent to the scope: the empty deleter leaves its lifetime to the fixture's
        // api. Connectivity comes from source, so a test goes offline by flipping one flag while
        // the client and the database stay the same.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(std::shared_ptr<ApiClient>(api.get(), [](ApiClient*) {})),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
            documentsFolderProvider.overrideWithValue([d = dir.path()] { return d; }),
            connectivitySourceProvider.overrideWithValue(source),
        });
    }

    // Takes one payment through the repository and returns it as the repository gives it back,
    // with its id and receipt number. A failure is recorded and p is returned with neither, since
    // ASSERT_ cannot be used in a function that returns a value.
    Paiement encaisser(qint64 montant) {
        const QString annee = anneeCourante();
        // The single allocation carries the whole amount, so the total and the allocations agree
        // whatever montant is. Its line id takes the first four characters of the year: a year
        // starting with 2026 gives grl_cls_lp_cp_2026_can.
        Paiement p{.eleveId = eleveIdRecu,
                   .anneeAcademique = annee,
                   .etablissementId = demo::DemoSchool::etablissementId,
                   .montantTotal = montant,
                   .mode = ModePaiement::especes,
                   .datePaiement = clock.nowUtc(),
                   .encaissePar = user.id,
                   .allocations = {AllocationPaiement{
                       QStringLiteral("grl_cls_lp_cp_%1_can").arg(annee.left(4)), montant}}};
        const auto pris = run(scope->read(fraisRepositoryProvider)->enregistrerPaiement(p));
        EXPECT_TRUE(pris.isSuccess());
        return pris.isSuccess() ? pris.value().value : p;
    }

    QTemporaryDir dir;
    // Shared with the scope's override, so a change of up made by the test is seen by the code
    // that asks for connectivity.
    std::shared_ptr<DemoSwitchableSource> source = std::make_shared<DemoSwitchableSource>();
    User user;
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<JournalCaissePage> page;
};

TEST_F(DemoSyncReceipt, AnOfflinePaymentReadsBackWithTheServicesReceiptNumber) {
    entrer();
    source->up = false;
    const Paiement horsLigne = encaisser(10000);
    ASSERT_TRUE(horsLigne.numeroRecu.startsWith(QLatin1String("PROV-")))
        << horsLigne.numeroRecu.toStdString();

    source->up = true;
    // The engine reads its client, connectivity and database from the scope the repository uses,
    // so it finds the operation encaisser queued while the source was down.
    SyncEngine engine(scope->read(apiClientProvider), scope->read(connectivityServiceProvider),
                      scope->read(databaseProvider), demo::DemoSchool::etablissementId,
                      std::chrono::hours(1));
    const SyncReport report = run(engine.synchronize());
    // Exactly one: taking the payment offline queued one operation and nothing else.
    EXPECT_EQ(report.pushedCount, 1);
    // The engine works on the scope's database, so it is wound down while the scope is still
    // alive.
    run(engine.dispose());

    // The service's record: the next receipt number of the year, as an online payment gets.
    const demo::DemoRecord* record = service().school().findRecord(QStringLiteral("paiements"), horsLigne.id);
    ASSERT_TRUE(record);
    // A record without a number gives an empty string, which the prefix check below reports.
    const QString numero = demo::textOf(record->data, "numeroRecu").value_or(QString());
    EXPECT_TRUE(numero.startsWith("REC-" + anneeCourante().left(4) + "-")) << numero.toStdString();
    // Taken online straight after the push, to show that pushed and online payments draw on one
    // sequence.
    const Paiement enLigne = encaisser(5000);
    EXPECT_TRUE(enLigne.numeroRecu.startsWith("REC-" + anneeCourante().left(4) + "-"));
    // "REC-", four digits and "-" make nine characters, so mid(9) is the running number: after
    // REC-2026-0012 the online payment must read 13. Text that is not a number converts to 0 on
    // both sides and fails, as 0 is not 0 + 1.
    EXPECT_EQ(enLigne.numeroRecu.mid(9).toInt(), numero.mid(9).toInt() + 1);

    // The journal, read from the client's store, shows the service's number.
    page = std::make_unique<JournalCaissePage>(*scope);
    page->resize(1280, 720);
    page->show();
    // Looks the payment up by id, as the journal may also list the one just taken online and the
    // order of rows is not assumed. Empty means the row is not there yet.
    const auto numeroAuJournal = [&]() -> QString {
        for (int r = 0; r < page->modele()->rowCount(); ++r)
            if (page->modele()->paiement(r).id == horsLigne.id)
                return page->modele()->paiement(r).numeroRecu;
        return {};
    };
    // Waits for the row to appear, not for the right number, so a row still showing the
    // provisional number fails at the comparison below with both values printed.
    ASSERT_TRUE(spinUntil([&] { return !numeroAuJournal().isEmpty(); }));
    EXPECT_EQ(numeroAuJournal(), numero);

    // So does the student's account.
    const Json compte = run(client().get(QStringLiteral("/frais/comptes/") + eleveIdRecu)).data;
    // Stays empty when the account does not list the payment, and the comparison then fails.
    QString auCompte;
    for (const Json& p : compte["paiements"])
        if (p["id"] == horsLigne.id.toStdString())
            auCompte = QString::fromStdString(p["numeroRecu"].get<std::string>());
    EXPECT_EQ(auCompte, numero);
}

TEST_F(DemoSyncReceipt, APushedPaymentAnswersBothNumbersOnceAndKeepsItsNumberThroughLaterChanges) {
    signIn("caissier@korvane.test");
    // The payload as a client would queue it, with the provisional number in numeroRecu. The
    // service gives that number back as numeroProvisoire beside its own, which lets the two be
    // matched.
    const Json paiement{
        {"id", "pmt_1"},
        {"numeroRecu", "PROV-1790000000000001"},
        {"eleveId", eleveIdRecu.toStdString()},
        {"anneeAcademique", anneeCourante().toStdString()},
        {"etablissementId", demo::DemoSchool::etablissementId.toStdString()},
        {"montantTotal", 5000},
        {"mode", "especes"},
        {"statut", "enregistre"},
        {"encaissePar", "usr_caissier"},
        {"allocations", Json::array({{{"ligneTarifaireId",
                                       "grl_cls_lp_cp_" + anneeCourante().left(4).toStdString() + "_can"},
                                      {"montant", 5000}}})}};
    // The localOpId is left to the caller because it decides the outcome here: the same one again
    // is a repeat, a new one is a new operation. The record is pmt_1 throughout.
    const auto pousser = [&](const char* localOpId, const char* operation, const Json& payload) {
        Json op = Json::object();
        op["localOpId"] = localOpId;
        op["ressource"] = "paiement";
        op["operation"] = operation;
        op["entiteId"] = "pmt_1";
        op["payload"] = payload;
        op["clientUpdatedAt"] = "2026-12-14T08:00:00.000Z";
        return run(client().post("/sync/push", {{"operations", Json::array({op})}})).data["results"][0];
    };
    const Json premier = pousser("queue_1", "create", paiement);
    EXPECT_EQ(premier["numeroProvisoire"], "PROV-1790000000000001");
    const std::string numero = premier.value("numeroRecu", std::string());
    EXPECT_EQ(QString::fromStdString(numero).left(9), "REC-" + anneeCourante().left(4) + "-");
    // The same operation sent again gets the same answer, and no second number.
    EXPECT_EQ(pousser("queue_1", "create", paiement), premier);
    // Its validation, queued after it, goes through the journal and leaves the service's number.
    const Json valide{{"id", "pmt_1"},
                      {"statut", "valide"},
                      {"dateValidation", "2026-12-14T09:00:00.000"},
                      {"validePar", "usr_caissier"}};
    // A new localOpId, as queue_1 would get its first answer back. The payload has no numeroRecu,
    // so the number checked below can only be the one the record already had.
    EXPECT_EQ(pousser("queue_2", "update", valide)["status"], "success");
    const demo::DemoRecord* record = service().school().findRecord(QStringLiteral("paiements"), "pmt_1");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->data["numeroRecu"], numero);
    EXPECT_EQ(record->data["statut"], "valide");
}

// The request went through but its answer was lost (a program closed or killed before it came):
// the queued copy, the payment with its provisional number, reaches the service later and applies
// as the same result: one payment, its number kept here and there. So does a validation whose
// answer was lost, although the journal validates a payment only once.
TEST_F(DemoSyncReceipt, ACopyOfAPaymentTheServiceAlreadyHoldsAppliesAsTheSameResult) {
    entrer();
    const QString annee = anneeCourante();
    // Unlike in encaisser, the id and the provisional number are set here, because this same
    // object is replayed later as the queued copy.
    Paiement provisoire{
        .id = QStringLiteral("pmt_perdu"),
        .numeroRecu = QStringLiteral("PROV-1790000000000042"),
        .eleveId = eleveIdRecu,
        .anneeAcademique = annee,
        .etablissementId = demo::DemoSchool::etablissementId,
        .montantTotal = 6000,
        .mode = ModePaiement::especes,
        .datePaiement = clock.nowUtc(),
        .encaissePar = user.id,
        .allocations = {AllocationPaiement{QStringLiteral("grl_cls_lp_cp_%1_can").arg(annee.left(4)), 6000}}};
    const auto pris = run(scope->read(fraisRepositoryProvider)->enregistrerPaiement(provisoire));
    ASSERT_TRUE(pris.isSuccess());
    const QString numero = pris.value().value.numeroRecu;
    ASSERT_TRUE(numero.startsWith("REC-")) << numero.toStdString();
    const auto queue = scope->read(syncQueueDaoProvider);
    // Nothing pending shows that the payment went straight to the service. An operation left here
    // would also spoil the count of one in copie.
    ASSERT_TRUE(run(queue->findPending()).empty());
    // Counted with the payment already in, so the same size at the end means the copies added no
    // record.
    const std::size_t paiements = service().school().records(QStringLiteral("paiements")).size();
    SyncEngine engine(scope->read(apiClientProvider), scope->read(connectivityServiceProvider),
                      scope->read(databaseProvider), demo::DemoSchool::etablissementId,
                      std::chrono::hours(1));
    // Queues one operation and runs one synchronisation for it. It must count as pushed, neither
    // failed nor in conflict, and leave the queue empty; otherwise the client would send it again.
    const auto copie = [&](const QString& operation, const Json& payload) {
        run(queue->enqueue({.entityId = provisoire.id,
                            .entityType = QStringLiteral("paiement"),
                            .operation = operation,
                            .payload = QString::fromStdString(payload.dump())}));
        const SyncReport report = run(engine.synchronize());
        EXPECT_EQ(report.pushedCount, 1);
        EXPECT_EQ(report.failedCount + report.conflictCount, 0);
        EXPECT_TRUE(run(queue->findPending()).empty());
    };

    // The copy as it was written before the request.
    copie(QStringLiteral("create"), PaiementEntityMapper::toDto(provisoire).toJson());
    // The journal validates the payment online first, so the update queued next asks for a state
    // the payment already has.
    ASSERT_TRUE(
        run(scope->read(fraisRepositoryProvider)->validerPaiement(provisoire.id, user.id)).isSuccess());
    copie(QStringLiteral("update"),
          Json{{"id", provisoire.id.toStdString()},
               {"statut", "valide"},
               {"dateValidation", clock.nowLocal().toString(Qt::ISODateWithMs).toStdString()},
               {"validePar", user.id.toStdString()}});
    run(engine.dispose());

    EXPECT_EQ(service().school().records(QStringLiteral("paiements")).size(), paiements);
    const demo::DemoRecord* record =
        service().school().findRecord(QStringLiteral("paiements"), provisoire.id);
    ASSERT_TRUE(record);
    // textOf gives an optional: a missing field compares unequal to the expected text.
    EXPECT_EQ(demo::textOf(record->data, "numeroRecu"), numero);
    EXPECT_EQ(demo::textOf(record->data, "statut"), QStringLiteral("valide"));
    EXPECT_EQ(record->data["montantTotal"], 6000);
    // Reads the client's own table, since the runs could have put the provisional number or the
    // earlier status back there while the service's record stayed right.
    const auto local =
        run(scope->read(databaseProvider)
                ->query(QStringLiteral("SELECT numero_recu, statut FROM paiements WHERE id = ?"),
                        {provisoire.id}));
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local[0].at(0).text(), numero);
    EXPECT_EQ(local[0].at(1).text(), QStringLiteral("valide"));
}

} // namespace
