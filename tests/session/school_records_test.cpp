// What each account of a shared machine reads of the school's records kept in the one local store:
// only what the web service grants it. Accounts sign in one after the other on one store; the
// stand-in service grants or refuses each family of records per token, and each read is made
// online, then offline, through the repositories the session builds.

#include "core/auth/session_providers.h"
#include "core/sync/sync_providers.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/data/models/bulletins_mappers.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/data/models/classe_mappers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "support/app_scope.h"
#include "support/classes_fixture.h"
#include "support/frais_data_fixture.h"
#include "support/read_refusals.h"
#include "sync_scope.h"

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kParent = QStringLiteral("Accès réservé au personnel de l'établissement.");
const QString kJamais = QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte.");
const char* const kComptabilite = "Accès réservé à la comptabilité de l'établissement.";
const char* const kNotesRefusees = "Accès réservé aux enseignants et à la direction.";
const char* const kScolarite = "Accès réservé à la scolarité.";
const QString kSansClasse = QStringLiteral("Cet élève n'est affecté à aucune classe.");

// What a read gave: the number of records, or the failure's message.
template <typename T> QString lu(const Result<std::vector<T>>& r) {
    return r.isFailure() ? r.failure()->message() : QString::number(r.value().size());
}
template <typename T> QString lu(const Result<T>& r) {
    return r.isFailure() ? r.failure()->message() : QStringLiteral("1");
}

struct SchoolRead {
    const char* name;
    RecordFamily family;
    std::function<QString(state::ProviderScope&)> read;
    // What an account of another establishment, granted everything, reads offline.
    const char* otherEstablishment;
};

void PrintTo(const SchoolRead& r, std::ostream* os) {
    *os << r.name;
}

const SchoolRead kReads[] = {
    {"students", RecordFamily::eleves,
     [](state::ProviderScope& s) {
         return lu(run(s.read(eleveRepositoryProvider)->rechercher(FiltreEleves())));
     },
     "0"},
    {"student", RecordFamily::eleves,
     [](state::ProviderScope& s) {
         return lu(run(s.read(eleveRepositoryProvider)->obtenirParId(QStringLiteral("e1"))));
     },
     "Élève introuvable."},
    {"classes", RecordFamily::classes,
     [](state::ProviderScope& s) {
         return lu(run(s.read(classeRepositoryProvider)->rechercher(FiltreClasses())));
     },
     "0"},
    {"activeClasses", RecordFamily::classes,
     [](state::ProviderScope& s) { return lu(run(s.read(classeRepositoryProvider)->obtenirClasses())); },
     "0"},
    {"classRoster", RecordFamily::eleves,
     [](state::ProviderScope& s) {
         return lu(run(s.read(classeRepositoryProvider)->obtenirElevesDeClasse(QStringLiteral("c1"))));
     },
     "0"},
    {"feeSchedules", RecordFamily::frais,
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)->listerGrilles(QStringLiteral("2025-2026"))));
     },
     "0"},
    {"payments", RecordFamily::frais,
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements())));
     },
     "0"},
    {"financialFile", RecordFamily::frais,
     [](state::ProviderScope& s) {
         return lu(run(s.read(fraisRepositoryProvider)
                           ->obtenirDossierEleve(QStringLiteral("2025-2026"), QStringLiteral("e1"))));
     },
     "Ce dossier n'est pas disponible hors ligne : il n'a pas encore été ouvert en ligne sur ce poste."},
    {"subjects", RecordFamily::notes,
     [](state::ProviderScope& s) { return lu(run(s.read(bulletinsRepositoryProvider)->listerMatieres())); },
     "0"},
    {"periods", RecordFamily::notes,
     [](state::ProviderScope& s) {
         return lu(run(s.read(bulletinsRepositoryProvider)->listerPeriodes(QStringLiteral("2025-2026"))));
     },
     "0"},
};

// An account of the table, and the families the stand-in service refuses it.
struct Account {
    const char* id;
    const char* role;
    const char* etablissement;
    std::vector<std::pair<RecordFamily, const char*>> refused;
};

const Account kCaissier{"usr_caissier", "caissier", "etab_1", {}};
const Account kEnseignant{"usr_enseignant", "enseignant", "etab_1", {{RecordFamily::frais, kComptabilite}}};
const Account kSurveillant{"usr_surveillant",
                           "surveillant_general",
                           "etab_1",
                           {{RecordFamily::frais, kComptabilite}, {RecordFamily::notes, kNotesRefusees}}};
const Account kComptable{"usr_comptable", "comptable", "etab_1", {{RecordFamily::eleves, kScolarite}}};
const Account kParentCompte{"usr_parent", "parent", "etab_1", {}};
const Account kCenseur{"usr_censeur", "censeur", "etab_1", {}};
const Account kAutreDirecteur{"usr_directeur_2", "directeur_etablissement", "etab_2", {}};

// What `account` reads of the family once the service has answered it.
QString attendu(const Account& account, RecordFamily family) {
    if (QLatin1String(account.role) == QLatin1String("parent"))
        return kParent;
    for (const auto& [f, message] : account.refused)
        if (f == family)
            return QString::fromUtf8(message);
    return QStringLiteral("1");
}

// The session as the entry point installs it, over a store holding one record of each kind, the
// stand-in service answering those records and refusing per token.
class SharedStore : public AppScopeFixture {
protected:
    SharedStore()
        : AppScopeFixture(sessionOverrides()) {
        server.on("POST", "/auth/logout", Reply::empty(204));
        EleveDto eleve = eleveDto("e1", "25-0001", "Diallo");
        eleve.classeId = QStringLiteral("c1");
        const Classe c1 = classe("c1");
        const GrilleTarifaire g1 = grille("g1", "c1");
        Paiement recu = paiement("pmt_1", "REC-2026-00804", 20000, "e1");
        recu.allocations = {AllocationPaiement{QStringLiteral("g1_l0"), 20000}};
        const Matiere matiere{.id = QStringLiteral("mat_1"),
                              .code = QStringLiteral("MATH"),
                              .libelle = QStringLiteral("Mathématiques"),
                              .etablissementId = QStringLiteral("etab_1")};
        const PeriodeEvaluation periode{
            .id = QStringLiteral("per_1"),
            .libelle = QStringLiteral("1ᵉʳ Trimestre"),
            .dateDebut = json::PreciseDateTime{QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC)},
            .dateFin = json::PreciseDateTime{QDateTime(QDate(2025, 12, 20), QTime(0, 0), Qt::UTC)},
            .anneeAcademique = QStringLiteral("2025-2026"),
            .etablissementId = QStringLiteral("etab_1")};

        const auto db = database();
        run(ElevesDao(*db).upsert(EleveDtoMapper::toCompanion(eleve)));
        run(ClasseLocalDataSourceImpl(db).cacherClasse(c1));
        FraisLocalDataSourceImpl frais(db);
        run(frais.cacherGrille(g1));
        run(frais.cacherPaiement(recu));
        BulletinsLocalDataSourceImpl notes(db);
        run(notes.cacherMatiere(matiere));
        run(notes.cacherPeriode(periode));

        // The service holds the same records.
        server.on("GET", "/eleves", Reply::json(Json::array({eleve.toJson()})));
        server.on("GET", "/eleves/e1", Reply::json(eleve.toJson()));
        // Waiting for a class.
        server.on("GET", "/eleves/e2", Reply::json(eleveDto("e2", "26-0001", "Sow").toJson()));
        server.on("GET", "/classes", Reply::json(Json::array({ClasseEntityMapper::toDto(c1).toJson()})));
        server.on("GET", "/frais/grilles", Reply::json(Json::array({grilleJson(g1)})));
        server.on("GET", "/frais/grilles/par-classe", Reply::json(grilleJson(g1)));
        server.on("GET", "/frais/bourses-remises", Reply::json(Json::array()));
        server.on("GET", "/frais/paiements", Reply::json(Json::array({paiementJson(recu)})));
        server.on("GET", "/matieres",
                  Reply::json(Json::array({MatiereEntityMapper::toDto(matiere).toJson()})));
        server.on("GET", "/periodes-evaluation",
                  Reply::json(Json::array({PeriodeEntityMapper::toDto(periode).toJson()})));
        std::vector<RefusedRead> refus;
        for (const Account* account : {&kEnseignant, &kSurveillant, &kComptable})
            for (const auto& [family, message] : account->refused)
                refus.push_back({account->id, family, message});
        refuseReads(server, std::move(refus));
    }

    static std::vector<state::Override> sessionOverrides() {
        return {syncScopeIdProvider.overrideWith(syncScopeOverride),
                sessionUserIdProvider.overrideWith(sessionUserIdOverride),
                recordReaderProvider.overrideWith(recordReaderOverride)};
    }

    // Signs `account` in (online, as a sign-in needs).
    void signIn(const Account& account) {
        connectivity->setOnline(true);
        Json user = userJson(account.id, "compte@ecole.ne", account.etablissement);
        user["role"] = account.role;
        ASSERT_NO_FATAL_FAILURE(signInAs(user));
        drainEvents();
    }
    void signOut() {
        connectivity->setOnline(true);
        run(scope->read(authNotifierProvider.notifier()).logout());
        drainEvents();
    }
    // The program started again over the same store, its client giving up after `timeout`; a
    // read whose records the store holds waits `listWait` for the service.
    void restart(std::chrono::milliseconds timeout = 10s,
                 std::optional<std::chrono::milliseconds> listWait = {}) {
        settleTasks();
        scope.reset();
        drainEvents();
        auto all = overrides();
        for (auto& o : sessionOverrides())
            all.push_back(std::move(o));
        all.push_back(apiClientConfigProvider.overrideWithValue(apiConfig(timeout)));
        if (listWait)
            all.push_back(listWaitProvider.overrideWithValue(*listWait));
        scope = std::make_unique<state::ProviderScope>(std::move(all));
    }

    // From now on every request of the fees' endpoints gets `reply`; nothing: the other rules answer.
    void answerFees(std::optional<Reply> reply) {
        if (!fees_) {
            fees_ = std::make_shared<std::optional<Reply>>();
            server.handle([fees = fees_](const RecordedRequest& r) -> std::optional<Reply> {
                if (r.method == QLatin1String("GET") && familyOfPath(r.path) == RecordFamily::frais)
                    return *fees;
                return std::nullopt;
            });
        }
        *fees_ = std::move(reply);
    }
    int feesRequests() const {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += familyOfPath(r.path) == RecordFamily::frais ? 1 : 0;
        return n;
    }
    // The cash journal, which the store alone answers.
    QString journal() {
        return lu(run(scope->read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements())));
    }
    QCoro::Task<Result<std::vector<GrilleTarifaire>>> grilles() {
        return scope->read(fraisRepositoryProvider)->listerGrilles(QStringLiteral("2025-2026"));
    }

private:
    std::shared_ptr<std::optional<Reply>> fees_;
};

class SchoolRecords : public SharedStore, public ::testing::WithParamInterface<SchoolRead> {
protected:
    QString readOnline() {
        connectivity->setOnline(true);
        return GetParam().read(*scope);
    }
    QString readOffline() {
        connectivity->setOnline(false);
        drainEvents();
        return GetParam().read(*scope);
    }
};

} // namespace

TEST_P(SchoolRecords, EachAccountReadsTheStoredRowsOfWhatTheServiceGrantsIt) {
    const RecordFamily family = GetParam().family;
    for (const Account* account : {&kCaissier, &kEnseignant, &kSurveillant, &kParentCompte}) {
        SCOPED_TRACE(account->role);
        ASSERT_NO_FATAL_FAILURE(signIn(*account));
        // Online the service is asked before anything stored is shown; offline its verdict holds.
        EXPECT_EQ(readOnline(), attendu(*account, family));
        EXPECT_EQ(readOffline(), attendu(*account, family));
        signOut();
    }

    // An account the service was never asked about reads nothing of another's rows offline.
    ASSERT_NO_FATAL_FAILURE(signIn(kCenseur));
    EXPECT_EQ(readOffline(), kJamais);
    signOut();

    // An account of another establishment, granted everything, reads none of this one's rows.
    ASSERT_NO_FATAL_FAILURE(signIn(kAutreDirecteur));
    readOnline();
    EXPECT_EQ(readOffline(), QString::fromUtf8(GetParam().otherEstablishment));
    signOut();

    // The verdicts are kept in the store: after a restart, offline, the teacher still reads what
    // the service granted it, and is still refused the rest with the service's words.
    settleTasks();
    scope.reset();
    drainEvents();
    scope = std::make_unique<state::ProviderScope>([this] {
        auto all = overrides();
        for (auto& o : sessionOverrides())
            all.push_back(std::move(o));
        return all;
    }());
    ASSERT_NO_FATAL_FAILURE(signIn(kEnseignant));
    server.clearRequests();
    EXPECT_EQ(readOffline(), attendu(kEnseignant, family));
    EXPECT_TRUE(server.requests().empty());
}

// A grant kept from an earlier sign-in is asked again at the family's first read: a service that
// answers within the lists' wait has its refusal shown in place of the rows. The fee schedules,
// which wait for nothing when the store holds some, show them under the grant kept while the
// question goes on, and the refusal it brings is the next read's.
TEST_P(SchoolRecords, AGrantKeptFromAnEarlierSignInIsAskedAgainAtTheFirstRead) {
    const char* const retire = "Droit retiré par l'administrateur.";
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    ASSERT_EQ(readOnline(), "1");
    signOut();

    // The service withdraws the right between two sign-ins of the same account.
    refuseReads(server, {{kCaissier.id, GetParam().family, retire}});
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    if (std::string(GetParam().name) == "feeSchedules") {
        EXPECT_EQ(readOnline(), "1");
        settleTasks();
    }
    EXPECT_EQ(readOnline(), QString::fromUtf8(retire));
    EXPECT_EQ(readOffline(), QString::fromUtf8(retire));
}

// A read that asks a student before the fees keeps a verdict of the fees only from the fees'
// own answers.
TEST_F(SharedStore, TheFinancialFileKeepsNoFeesVerdictFromItsStudentRequest) {
    const auto paiementsHorsLigne = [this] {
        connectivity->setOnline(false);
        drainEvents();
        return lu(run(scope->read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements())));
    };
    struct Cas {
        const char* name;
        const Account* account;
        bool feesAskedFirst;
        const char* eleveId;
        QString file;
        QString paymentsOffline;
    };
    const Cas cas[] = {
        // Ends on the student, before any fee endpoint: no grant.
        {"never asked, no class", &kCaissier, false, "e2", kSansClasse, kJamais},
        // The refusal the fees' own endpoint gave stays.
        {"refused, no class", &kEnseignant, true, "e2", kSansClasse, QString::fromUtf8(kComptabilite)},
        // The student request's refusal is the students' verdict, not the fees'.
        {"students refused", &kComptable, false, "e1", QString::fromUtf8(kScolarite), kJamais},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(signIn(*c.account));
        if (c.feesAskedFirst) {
            ASSERT_EQ(lu(run(scope->read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements()))),
                      QString::fromUtf8(kComptabilite));
        }
        const auto dossier =
            run(scope->read(fraisRepositoryProvider)
                    ->obtenirDossierEleve(QStringLiteral("2025-2026"), QString::fromLatin1(c.eleveId)));
        EXPECT_EQ(lu(dossier), c.file);
        EXPECT_EQ(paiementsHorsLigne(), c.paymentsOffline);
        signOut();
    }
}

// A grant kept from an earlier sign-in whose question the service leaves without an answer (no
// answer in time, a server error) is not asked again at every read: it serves until one of the
// fees' endpoints answers.
TEST_F(SharedStore, AQuestionLeftUnansweredIsAskedOnceNotAtEveryRead) {
    restart(500ms);
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    ASSERT_EQ(journal(), "1");
    signOut();

    struct Cas {
        const char* name;
        Reply silence;
        bool listFirst; // the fee schedules' refresh asks first, else the journal's question
    };
    const Cas cas[] = {
        {"time-out, journal", Reply::noAnswer(), false},
        {"server error, journal", Reply::json(503, {{"message", "Service indisponible"}}), false},
        {"time-out, schedules", Reply::noAnswer(), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
        answerFees(c.silence);
        server.clearRequests();
        EXPECT_EQ(c.listFirst ? lu(run(grilles())) : journal(), "1");
        EXPECT_EQ(journal(), "1");
        EXPECT_EQ(journal(), "1");
        // The schedules show the store at once; their refresh's question may still be on its way.
        EXPECT_TRUE(spinUntil([&] { return feesRequests() >= 1; }));
        EXPECT_EQ(feesRequests(), 1);
        answerFees(std::nullopt);
        signOut();
    }
}

// Once one of the fees' endpoints answers, the next read that is not granted in this sign-in asks
// again, unless that answer granted the fees; a server error is no answer.
TEST_F(SharedStore, AfterAnAnswerOfTheFeesTheNextReadAsksAgainUnlessItGranted) {
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    ASSERT_EQ(journal(), "1");
    signOut();

    struct Cas {
        const char* name;
        Reply answer;
        int asked;
        QString journal;
    };
    const Cas cas[] = {
        {"granted", Reply::json(Json::array({grilleJson(grille("g1", "c1"))})), 0, "1"},
        {"not found", Reply::json(404, {{"message", "Introuvable"}}), 1, "1"},
        {"server error", Reply::json(502, {{"message", "Passerelle"}}), 0, "1"},
        {"refused", Reply::json(403, {{"message", kComptabilite}}), 1, QString::fromUtf8(kComptabilite)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
        answerFees(Reply::json(503, {{"message", "Service indisponible"}}));
        ASSERT_EQ(journal(), "1");

        // The schedules come from the store without waiting for their refresh, whose answer comes
        // after.
        auto gate = std::make_shared<AnswerGate>();
        answerFees(c.answer.heldBy(gate));
        auto lecture = start(grilles());
        ASSERT_TRUE(spinUntil([&] { return lecture.done(); }, 3000));
        EXPECT_EQ(lu(lecture.value()), "1");
        gate->release();
        settleTasks();

        server.clearRequests();
        answerFees(c.answer);
        EXPECT_EQ(journal(), c.journal);
        EXPECT_EQ(feesRequests(), c.asked);
        answerFees(std::nullopt);
        signOut();
    }
}

// A family an account was never granted, left unanswered while the service is out of reach, is
// asked again at the next read once the service answers any request of the account; while it
// answers none, nothing asks the family again. Without other requests, the read that finds the
// family left unanswered asks the service whether it answers, so that the read after asks again.
TEST_F(SharedStore, AFamilyLeftUnansweredIsAskedAgainOnceTheServiceAnswersAnyRequest) {
    restart(500ms);
    // The service stopped behind its gateway: every request gets its 503.
    auto arrete = std::make_shared<bool>(false);
    server.handle([arrete](const RecordedRequest&) -> std::optional<Reply> {
        if (*arrete)
            return Reply::json(503, {{"message", "Service indisponible"}});
        return std::nullopt;
    });
    struct Cas {
        const char* name;
        const char* account;        // never asked before: a grant would be kept
        std::optional<Reply> other; // what another request of the account gets, the service back
        bool asksAgain;
    };
    const Cas cas[] = {
        {"a success", "usr_censeur_1", Reply::json(Json::object()), true},
        {"a 404", "usr_censeur_2", Reply::json(404, {{"message", "Introuvable"}}), true},
        {"a server error", "usr_censeur_3", Reply::json(503, {{"message", "Service indisponible"}}), false},
        {"no answer", "usr_censeur_4", Reply::noAnswer(), false},
        {"no other request", "usr_censeur_5", std::nullopt, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(signIn(Account{c.account, "censeur", "etab_1", {}}));
        *arrete = true;
        server.clearRequests();
        EXPECT_EQ(journal(), kJamais);
        EXPECT_EQ(journal(), kJamais);
        EXPECT_EQ(feesRequests(), 1);
        // The second read's question whether the service answers got its 503.
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/health") == 1; }));
        settleTasks();

        *arrete = false;
        if (c.other) {
            server.once("GET", "/dashboard/snapshot", *c.other);
            static_cast<void>(run(async::settle(api()->client().get(QStringLiteral("/dashboard/snapshot")))));
        }
        server.clearRequests();
        EXPECT_EQ(journal(), c.asksAgain ? QStringLiteral("1") : kJamais);
        EXPECT_EQ(feesRequests(), c.asksAgain ? 1 : 0);
        // The service answered the question whether it answers: the next read asks.
        if (!c.asksAgain) {
            EXPECT_TRUE(spinUntil([&] { return server.count("GET", "/health") == 1; }));
            settleTasks();
            EXPECT_EQ(journal(), "1");
            EXPECT_EQ(feesRequests(), 1);
        }
        signOut();
    }
}

// Once the service leaves a request unanswered, a read whose records the store holds for an
// account granted them answers from the store without waiting, its refresh or question going on in
// the background: whether the service falls silent while the read waits, or was silent already.
TEST_P(SchoolRecords, WhileTheServiceLeavesRequestsUnansweredTheStoreAnswersAtOnce) {
    // No time-out ends a wait here.
    restart(10min);
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    ASSERT_EQ(readOnline(), "1");
    signOut();

    // From now on every read gets its answer only at the end: an answer to one read of the page
    // (the student's class for the financial file) would end the spell without answers.
    auto gate = std::make_shared<AnswerGate>();
    server.handle([gate](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method == QLatin1String("GET"))
            return Reply::json(503, {{"message", "Service indisponible"}}).heldBy(gate);
        return std::nullopt;
    });
    // A new sign-in: the grant kept is to be asked again before the store is shown.
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    server.once("GET", "/dashboard/snapshot", Reply::json(503, {{"message", "Indisponible"}}).after(300ms));
    auto autre = start(async::settle(api()->client().get(QStringLiteral("/dashboard/snapshot"))));
    EXPECT_EQ(readOnline(), "1");
    ASSERT_TRUE(spinUntil([&] { return autre.done(); }));
    EXPECT_EQ(readOnline(), "1");
    EXPECT_EQ(readOnline(), "1");

    gate->release();
    settleTasks();
}

// The reads that waited, after a sign-in, for the service to answer the question of a grant kept
// from an earlier one: a list over the store, the active classes, the payments the store alone
// answers.
struct KeptGrantRead {
    const char* name;
    RecordFamily family;
    QCoro::Task<QString> (*read)(state::ProviderScope&);
};

void PrintTo(const KeptGrantRead& r, std::ostream* os) {
    *os << r.name;
}

QCoro::Task<QString> studentsRead(state::ProviderScope& s) {
    auto lecture = s.read(eleveRepositoryProvider)->rechercher(FiltreEleves());
    const auto r = co_await std::move(lecture);
    co_return lu(r);
}
QCoro::Task<QString> activeClassesRead(state::ProviderScope& s) {
    auto lecture = s.read(classeRepositoryProvider)->obtenirClasses();
    const auto r = co_await std::move(lecture);
    co_return lu(r);
}
QCoro::Task<QString> paymentsRead(state::ProviderScope& s) {
    auto lecture = s.read(fraisRepositoryProvider)->rechercherPaiements(FiltrePaiements());
    const auto r = co_await std::move(lecture);
    co_return lu(r);
}

const KeptGrantRead kKeptGrantReads[] = {
    {"students", RecordFamily::eleves, &studentsRead},
    {"activeClasses", RecordFamily::classes, &activeClassesRead},
    {"payments", RecordFamily::frais, &paymentsRead},
};

class KeptGrant : public SharedStore, public ::testing::WithParamInterface<KeptGrantRead> {};

// After a new sign-in, the service slow to answer the family's question (it answers only when the
// test lets it): the store's rows show within the lists' wait, under the grant kept, the question
// going on; the refusal it then brings is kept, and the next read gives it.
TEST_P(KeptGrant, AfterASignInTheStoreShowsWithinTheListsWaitWhileTheGrantIsAskedAgain) {
    const char* const retire = "Droit retiré par l'administrateur.";
    restart(10min, 50ms);
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    auto premiere = start(GetParam().read(*scope));
    ASSERT_TRUE(spinUntil([&] { return premiere.done(); }));
    ASSERT_EQ(premiere.value(), "1");
    signOut();

    auto gate = std::make_shared<AnswerGate>();
    server.handle(
        [gate, family = GetParam().family, retire](const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method == QLatin1String("GET") && familyOfPath(r.path) == family)
                return Reply::json(403, {{"message", retire}}).heldBy(gate);
            return std::nullopt;
        });
    ASSERT_NO_FATAL_FAILURE(signIn(kCaissier));
    auto lecture = start(GetParam().read(*scope));
    ASSERT_TRUE(spinUntil([&] { return lecture.done(); }, 3000));
    EXPECT_EQ(lecture.value(), "1");

    gate->release();
    settleTasks();
    connectivity->setOnline(false);
    drainEvents();
    auto apres = start(GetParam().read(*scope));
    ASSERT_TRUE(spinUntil([&] { return apres.done(); }));
    EXPECT_EQ(apres.value(), QString::fromUtf8(retire));
}

INSTANTIATE_TEST_SUITE_P(Reads, KeptGrant, ::testing::ValuesIn(kKeptGrantReads),
                         [](const ::testing::TestParamInfo<KeptGrantRead>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Reads, SchoolRecords, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<SchoolRead>& info) {
                             return std::string(info.param.name);
                         });
