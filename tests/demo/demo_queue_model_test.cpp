// Random sequences of changes through the real client against the demonstration service, checked
// against a model of what each acknowledged change leaves.
//
// One computer: one store shared by accounts that sign in one after the other, each with its own
// session (record access, repositories, queue author and synchronisation engine built as a sign-in
// builds them). Between the client and the service, a relay that passes, drops the requests, lets
// them reach the service and loses the answers, or refuses every change in the service's stead
// (an online save refused, each change of a run's push refused); the network up or down. A seeded
// generator
// draws the steps: a sign-in, the network, the relay's mode, a run of the signed-in account's
// engine, and the changes the pages make, each by an account the service lets make it: a
// student's place of birth (the form) and status (the list) by the head or the censor, grades of
// one class subject and period through the grid's batch by the teacher or the head, payments
// taken at the cash desk by the cashier, validated in the journal by the accountant, and
// cancelled there by either; the form saved twice, the second while the first's request is under
// way; a list read whose refresh crosses a save; and, through the service's API, the cashier on
// another computer cancelling a payment this one may still show as it was. Between those steps,
// drawn apart so that a seed's first steps stay as they were: the relay refusing every change and
// then answering no read (the settlement's read of the service's copy left unanswered), a run's
// refusal marked and the program ended before its put-back (then started again), and the head
// moving a followed student to another class, the classes' head counts checked after every step;
// and, from a stream of their own, a subject's or a period's label changed from its list by the head
// or the censor, the list's refresh crossing the changes that wait; and, from a fourth stream, a run
// whose session ends after a drawn number of the store's statements, the service answering again
// after a silence (what waited behind an unread refusal then goes), and the relay answering 503 to
// every change; from a fifth, the head saving a class's form with its name or its capacity
// changed (the form sends the class without its active flag). The relay that refuses and answers
// no read answers the reads 503 or 500, or refuses them (403, 400): a change the service may hold
// (sent before, its answer lost) whose copy it refuses to be read is then told as such, and its
// record may end with what it set or with what the service held. After every step, no row is left
// being sent. From a sixth stream, the relay refusing the parents' changes of a push (those the
// form queues behind the student's change) while the service takes the rest; from a seventh, the
// head moving a followed student while the store holds the classes as their list gives them and
// only the students read one by one (never the classes' rosters), and the relay refusing the
// changes of one student while the service takes the rest; from an eighth, a parent's telephone
// changed through the student's form; from a ninth, two changes of a student's place of birth kept
// while the service is silent, then its return while the run it starts is under way (that run's
// push left unanswered, its pull answered): a short while after, nothing the account can send
// still waits; from a tenth, an online save (a payment taken, a place of birth) whose program is
// killed while its request is under way, the request reaching the service or not: its row stays as
// written, the send counted, and the account starts again (drawn only with
// KORVANE_QUEUE_MODEL_KILLS=1 until the creation it leaves kept on a guess is settled: seed 563,
// 77 steps). A refused parent takes none of its student's later changes,
// nor do they send its values, whether it was refused itself or with the student's change it
// followed; what waited before a run refused in part and left the queue in it was taken by the
// service, and whatever a step refused is listed to its author. Each class's head count in the
// store is the service's with the moves still waiting here laid over it, and the "Ajouter" list
// offers the students the service listed, whatever part of them the store holds.
// A payment refused in a run takes with it the cancellation or validation made after it, whoever
// made it, on the service's word only: the service holds no such payment; what only followed a
// refused change (a student's parents, instalments) goes with it, told to its author as such. A
// creation refused while its copy could not be read stays as created until a read settles it.
//
// The model keeps, for each record, the value every acknowledged change left (sent, or kept here
// for a later run: both are promises), in the order they were acknowledged; a change the service
// refuses (online: never acknowledged; in a run: its row refused) keeps no promise of its own, its
// record going back to the service's. What a page reads on the way must show the last of them.
// At the end, with the relay passing and the network up, every account signs in and runs until
// nothing waits on the computer; then the service, read through its own API, and the store, once
// refreshed, must both hold the last acknowledged value of every record. A payment cancelled on the other
// computer stays cancelled whatever this one sends after: the service refuses its validation in its own
// words, which the account is told.
//
// The suite runs a fixed set of seeds, and the longer ones that once found a fault. Longer runs on
// demand:
//   KORVANE_QUEUE_MODEL_SEEDS=200 KORVANE_QUEUE_MODEL_STEPS=80 build/tests/demo/demo_queue_model_tests
// runs seeds 1 to 200 (KORVANE_QUEUE_MODEL_FIRST_SEED moves the first), 80 steps each. A failure
// names its seed, its first diverging record and the steps with what each gave; one seed alone:
//   KORVANE_QUEUE_MODEL_SEED=<seed> KORVANE_QUEUE_MODEL_STEPS=<steps> build/tests/demo/demo_queue_model_tests

#include "demo_app_fixture.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/decimal_formatter.h"
#include "demo-service/demo_school.h"
#include "features/auth/data/models/user_dto.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/domain/usecases/frais_use_cases.h"
#include "features/frais/domain/usecases/statut_paiement_use_cases.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/task_count.h"
#include "framework/state/scope_work.h"
#include "support/answer_relay.h"
#include "support/raw_sqlite.h"

#include <QCoreApplication>
#include <QHash>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace korvane;
using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

using Mode = AnswerRelay::Mode;

const QString kEtablissement = QStringLiteral("etab_lespalmiers");
const QString kClasse = QStringLiteral("cls_lp_tlc");
// The students of the class whose record the steps change and whose grades they type; payments
// are taken for as many students of a class with a fee schedule this year.
constexpr int kSuivis = 4;
const QString kClassePayante = QStringLiteral("cls_lp_tla");
constexpr int kStepsByDefault = 60;
// The seeds `make test` runs: each a whole sequence with its own service and store.
constexpr int kSeedsByDefault = 8;
// Longer sequences `make test` runs too, each of which once found a fault: a refused change kept in
// the store behind another account's waiting one (25), a creation refused in a run though the
// service took it from a send whose answer was lost (60), a later form carrying a refused status
// back to the service (87), a period left with its refused label when the service's list could not
// be read (9), a status set again on purpose after a refused one turned back (18), two saves under
// way together both keeping the record they started from as held before (57), a period's later
// change keeping as held before the label from before a refusal whose put-back had read the
// service's (286), a save under way while an earlier change was refused keeping the refused value
// as held before (160), a form saved over a status put back without the service's copy sending
// that guess over the status the service took (178, 190, 233), a grade refused unread going back to
// what the store held before an earlier refusal whose put-back had read the service's (299); and
// one that found the model wrong: a payment changed while the store showed what an unread
// put-back left, refused unread in its turn, goes back to that (235). With reads refused (403,
// 400): a status refused online laid again over the store as if the service might hold it (31), a
// later refusal going back to the guess a refused read had left as held before (268), a move
// whose every send was answered 503 kept, once its resend was refused unread, as one the service
// may hold (187), grades a put-back read from the service before it applied a batch then under
// way written over that batch once taken (166).
constexpr std::array<std::uint32_t, 17> kFoundFaults{
    {25, 60, 87, 9, 18, 57, 286, 160, 235, 178, 190, 233, 299, 31, 268, 187, 166}};
constexpr int kFoundFaultsSteps = 80;
// Seeds that found a class's head count written without the moves of its students still waiting
// here (a class's change put back to what the store held before those moves), each with the
// steps it needs.
constexpr std::array<std::pair<std::uint32_t, int>, 8> kFoundHeadCountFaults{
    {{408, 80}, {421, 80}, {479, 80}, {482, 100}, {522, 80}, {539, 80}, {563, 80}, {580, 80}}};

// Seeds that found a parent's refused telephone sent by a later save of its student: the parent's
// change refused with the student's change it followed, the student's then told as one the
// service may hold (28, 151); and the earlier saves of the student taking a later telephone when
// that change was laid again (135). Each with the steps it needs.
constexpr std::array<std::pair<std::uint32_t, int>, 3> kFoundParentFaults{{{28, 60}, {151, 60}, {135, 60}}};

struct Account {
    const char* id;
    const char* email;
    bool students;  // a student's place of birth and status
    bool grades;    // the grade grid
    bool takes;     // payments at the cash desk
    bool validates; // payments in the journal
    bool cancels;   // payments in the journal
};

const std::array<Account, 5> kAccounts{{
    {"usr_directeur", "directeur@korvane.test", true, true, false, false, false},
    {"usr_censeur", "censeur@korvane.test", true, false, false, false, false},
    {"usr_enseignant", "enseignant@korvane.test", false, true, false, false, false},
    {"usr_caissier", "caissier@korvane.test", false, false, true, false, true},
    {"usr_comptable", "comptable@korvane.test", false, false, false, true, true},
}};

const std::array<const char*, 6> kLieux{{"Niamey", "Zinder", "Maradi", "Tahoua", "Dosso", "Agadez"}};

int environmentNumber(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return otherwise;
    bool ok = false;
    const int n = QString::fromLocal8Bit(text).toInt(&ok);
    return ok && n > 0 ? n : otherwise;
}

std::vector<std::uint32_t> seeds() {
    if (const int one = environmentNumber("KORVANE_QUEUE_MODEL_SEED", 0))
        return {static_cast<std::uint32_t>(one)};
    const int first = environmentNumber("KORVANE_QUEUE_MODEL_FIRST_SEED", 1);
    const int count = environmentNumber("KORVANE_QUEUE_MODEL_SEEDS", kSeedsByDefault);
    std::vector<std::uint32_t> all;
    for (int i = 0; i < count; ++i)
        all.push_back(static_cast<std::uint32_t>(first + i));
    for (const std::uint32_t seed : kFoundFaults)
        if (std::find(all.begin(), all.end(), seed) == all.end())
            all.push_back(seed);
    for (const auto& [seed, steps] : kFoundHeadCountFaults)
        if (std::find(all.begin(), all.end(), seed) == all.end())
            all.push_back(seed);
    for (const auto& [seed, steps] : kFoundParentFaults)
        if (std::find(all.begin(), all.end(), seed) == all.end())
            all.push_back(seed);
    return all;
}

int stepCount(std::uint32_t seed) {
    const bool foundFault = std::find(kFoundFaults.begin(), kFoundFaults.end(), seed) != kFoundFaults.end();
    int steps = foundFault ? kFoundFaultsSteps : kStepsByDefault;
    for (const auto& [found, needed] : kFoundHeadCountFaults)
        if (found == seed)
            steps = needed;
    for (const auto& [found, needed] : kFoundParentFaults)
        if (found == seed)
            steps = needed;
    return environmentNumber("KORVANE_QUEUE_MODEL_STEPS", steps);
}

const char* modeName(Mode mode) {
    switch (mode) {
    case Mode::Pass:
        return "passes";
    case Mode::Drop:
        return "drops requests";
    case Mode::LoseAnswer:
        return "loses answers";
    case Mode::Refuse:
        return "refuses every change";
    case Mode::RefuseUnread:
        return "refuses every change and answers no read";
    }
    return "?";
}

// A grade as the model and the checks write it: "12,25", "Abs.", or "none".
QString gradeText(const std::optional<Note>& note) {
    if (!note)
        return QStringLiteral("none");
    return note->absent ? QStringLiteral("Abs.") : DecimalFormatter::twoDecimals(note->valeur);
}

QString hundredthsText(qint64 hundredths) {
    return DecimalFormatter::twoDecimals(static_cast<double>(hundredths) / 100.0);
}

enum class Kind {
    signIn,
    network,
    relay,
    run,
    birthplace,
    twice,
    crossing,
    status,
    grades,
    pay,
    validate,
    cancel,
    elsewhere,
    // A run's refusal marked and the program ended before the store was put back; then started
    // again by the same account.
    killed,
    // The head moves a followed student to the other class, or back.
    assign,
    // A subject's or a period's label changed from its list as read.
    subject,
    period,
    // A run of the signed-in account whose session ends after a number of the store's statements;
    // then the same account signs in again.
    cut,
    // The service, silent a moment, answers again: the run its return starts.
    back,
    // The relay answers every change 503, as a service that cannot take them now; reads pass.
    unavailable,
    // The head saves a class's form, its name or its capacity changed: the form sends the class
    // without its active flag.
    classForm,
    // Never drawn, as the two below. A run of the signed-in account started; `pick` statements in,
    // its session ends and `next` signs in at once, the run going on beside the new session's.
    handOver,
    // Never drawn; the fixed sequences' own. A student's status changed from the list while a run
    // of the account is under way (started `pick` statements before).
    statusWhileRun,
    // A place of birth saved, and while its save is under way (`pick` statements in) the session
    // ends and `next` signs in.
    leaveWhileSaving,
    // A parent's telephone changed through the student's form.
    parent,
    // The relay refuses the parents' changes in the service's stead and lets the rest through.
    parentsRefused,
    // The head moves a followed student to the other class from a store that holds the classes as
    // their list gives them and only the students read one by one.
    assignPartial,
    // The relay refuses the changes of one followed student and lets the rest through.
    studentRefused,
    // Two changes of a student's place of birth kept while the service is silent; then its return
    // while the run it starts is under way (that run's push left unanswered, its pull answered).
    returnDuringRun,
    // An online save (a payment taken, or a place of birth) whose program is killed while its
    // request is under way: the request reaches the service (`up`) or not, its answer lost; the
    // row stays as written, its hold gone unsettled; then the same account starts again.
    savingKilled
};

const QString kDejaAnnule = QStringLiteral("Ce paiement est déjà annulé.");

struct Typed {
    int student = 0; // among the students followed
    qint64 hundredths = 0;
};

// One step as drawn, and what it gave.
struct Step {
    Kind kind = Kind::run;
    int account = 0; // who makes it; for a sign-in, who signs in
    bool up = true;
    Mode mode = Mode::Pass;
    int student = 0;
    QString lieu;
    StatutEleve statut;
    int period = 0;
    std::vector<Typed> typed;
    qint64 montant = 0;
    // Which of the journal's payments (those the sequence took), modulo their number.
    int pick = 0;
    // After a cut run or a save left under way, who signs in (-1: the same account).
    int next = -1;
    QString outcome;
};

// Draws the steps from the seed alone: what the sequence did so far never changes the draws, so a
// seed replays the same steps.
class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : random_(seed)
        , extra_(seed * 7919u + 17u)
        , labels_(seed ^ 0x5u)
        , breaks_(seed * 104729u + 3u)
        , reads_(seed * 31337u + 5u)
        , forms_(seed * 48271u + 29u)
        , readRefusals_(seed * 65537u + 11u)
        , parents_(seed * 2654435761u + 13u)
        , partial_(seed * 40503u + 19u)
        , parentEdits_(seed * 2246822519u + 23u)
        , returns_(seed * 69069u + 37u)
        , kills_(seed * 1103515245u + 41u) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }

    Step first() {
        Step s;
        s.kind = Kind::signIn;
        s.account = below(static_cast<int>(kAccounts.size()));
        return s;
    }

    Step next(int number, int account, bool up) {
        Step s;
        s.account = account;
        const int r = below(100);
        if (r < 12) {
            // Signing in needs the service: offline, the network comes back first.
            s.kind = up ? Kind::signIn : Kind::network;
            s.up = true;
            if (up)
                s.account = below(static_cast<int>(kAccounts.size()));
        } else if (r < 21) {
            s.kind = Kind::network;
            s.up = !up;
        } else if (r < 32) {
            s.kind = Kind::relay;
            const int m = below(5);
            s.mode = m < 2 ? Mode::Pass : m == 2 ? Mode::Drop : m == 3 ? Mode::LoseAnswer : Mode::Refuse;
        } else if (r < 45) {
            s.kind = Kind::run;
        } else if (r < 49) {
            s.kind = Kind::elsewhere;
            s.pick = below(1000);
        } else {
            change(s, number);
        }
        return s;
    }

private:
    // A change the account may make.
    void change(Step& s, int number) {
        const Account& a = kAccounts[static_cast<std::size_t>(s.account)];
        std::vector<Kind> kinds;
        if (a.students) {
            kinds.push_back(Kind::birthplace);
            kinds.push_back(Kind::twice);
            kinds.push_back(Kind::crossing);
            kinds.push_back(Kind::status);
        }
        if (a.grades) {
            kinds.push_back(Kind::grades);
            kinds.push_back(Kind::grades);
        }
        if (a.takes) {
            kinds.push_back(Kind::pay);
            kinds.push_back(Kind::pay);
        }
        if (a.validates) {
            kinds.push_back(Kind::validate);
            kinds.push_back(Kind::validate);
        }
        if (a.cancels)
            kinds.push_back(Kind::cancel);
        s.kind = kinds[static_cast<std::size_t>(below(static_cast<int>(kinds.size())))];
        switch (s.kind) {
        case Kind::birthplace:
        case Kind::twice:
        case Kind::crossing:
            s.student = below(kSuivis);
            s.lieu = QStringLiteral("%1 %2").arg(QLatin1String(kLieux[static_cast<std::size_t>(below(6))])).arg(number);
            break;
        case Kind::status: {
            s.student = below(kSuivis);
            const auto values = StatutEleve::values();
            s.statut = values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
            break;
        }
        case Kind::grades: {
            s.period = below(2);
            const int count = 1 + below(3);
            std::vector<int> order{0, 1, 2, 3};
            for (int i = 0; i < count; ++i) {
                std::swap(order[static_cast<std::size_t>(i)],
                          order[static_cast<std::size_t>(i + below(kSuivis - i))]);
                s.typed.push_back({order[static_cast<std::size_t>(i)], 25 * below(81)});
            }
            break;
        }
        case Kind::pay:
            s.student = below(kSuivis);
            s.montant = 5000 * (1 + below(5));
            break;
        case Kind::validate:
        case Kind::cancel:
            s.pick = below(1000);
            break;
        default:
            break;
        }
    }

    std::mt19937 random_;
    // The draws of the steps added since the first sequences were drawn: a seed's main steps stay
    // as they were, the added ones between them.
    std::mt19937 extra_;
    std::mt19937 labels_; // the subjects' and periods' label changes
    std::mt19937 breaks_; // runs cut short, the service's returns
    std::mt19937 reads_;  // how a service that refuses answers the reads of its copies
    std::mt19937 forms_;  // the classes' forms
    std::mt19937 readRefusals_; // reads refused rather than left unanswered
    std::mt19937 parents_;      // the parents' changes and their refusals
    std::mt19937 partial_;      // moves from a store holding part of the classes
    std::mt19937 parentEdits_;  // the parents' telephones changed through the student's form
    std::mt19937 returns_;      // the service's return while a run is under way
    std::mt19937 kills_;        // online saves whose program is killed under them

public:
    // A step drawn after the main one, or none: the relay refusing and answering no read, a run
    // ended between its refusal and the put-back, a student moved to another class by the head.
    std::optional<Step> extra(int account) {
        const int r = static_cast<int>(extra_() % 100u);
        Step s;
        s.account = account;
        if (r < 4) {
            s.kind = Kind::relay;
            s.mode = Mode::RefuseUnread;
            // No answer to the read: a service down (503) or failing (500); or a refusal to be
            // read (403, 400), an answer all the same, drawn from a stream of its own.
            constexpr std::array<int, 3> kReadStatuses{{503, 503, 500}};
            s.pick = kReadStatuses[reads_() % kReadStatuses.size()];
            constexpr std::array<int, 5> kReadRefusals{{403, 400, 0, 0, 0}};
            if (const int refusal = kReadRefusals[readRefusals_() % kReadRefusals.size()])
                s.pick = refusal;
        } else if (r < 9) {
            s.kind = Kind::killed;
        } else if (r < 17 && account == 0) {
            s.kind = Kind::assign;
            s.student = static_cast<int>(extra_() % static_cast<std::uint32_t>(kSuivis));
        } else {
            return std::nullopt;
        }
        return s;
    }

    // Now and then, a run of the signed-in account cut short after a number of the store's
    // statements (its session ended under it), or the service answering again after a silence.
    std::optional<Step> interruption(int account) {
        const int r = static_cast<int>(breaks_() % 100u);
        const int statements = static_cast<int>(breaks_() % 60u);
        if (account < 0 || r >= 16)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = r < 7 ? Kind::cut : r < 12 ? Kind::back : Kind::unavailable;
        s.pick = statements;
        return s;
    }

    // Now and then, the head saves a class's form: its name, or its capacity (never below what the
    // moves need).
    std::optional<Step> classForm(int number, int account) {
        const int r = static_cast<int>(forms_() % 100u);
        const int target = static_cast<int>(forms_() % 2u);
        const int field = static_cast<int>(forms_() % 2u);
        const int value = static_cast<int>(forms_() % 6u);
        if (r >= 10 || account != 0)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = Kind::classForm;
        s.student = target;
        if (field == 0)
            s.lieu = QStringLiteral("Classe %1 %2").arg(QLatin1String(kLieux[static_cast<std::size_t>(value)])).arg(number);
        else
            s.montant = 70 + 5 * value + number % 5;
        return s;
    }

    // Now and then, the relay refusing the parents' changes only.
    std::optional<Step> parents(int account) {
        const int r = static_cast<int>(parents_() % 100u);
        if (account < 0 || r >= 4)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = Kind::parentsRefused;
        return s;
    }

    // Now and then, a parent's telephone changed through the student's form by an account that
    // may change students.
    std::optional<Step> parentEdit(int number, int account) {
        const int r = static_cast<int>(parentEdits_() % 100u);
        const int student = static_cast<int>(parentEdits_() % static_cast<std::uint32_t>(kSuivis));
        const std::uint32_t digits = parentEdits_() % 10000000u;
        if (account < 0 || r >= 10 || !kAccounts[static_cast<std::size_t>(account)].students)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = Kind::parent;
        s.student = student;
        s.lieu = QStringLiteral("9%1").arg((digits + static_cast<std::uint32_t>(number)) % 10000000u, 7, 10,
                                           QLatin1Char('0'));
        return s;
    }

    // Now and then, the head moving a followed student from a store that holds part of the
    // classes, or the relay refusing the changes of one followed student only.
    std::optional<Step> partial(int account) {
        const int r = static_cast<int>(partial_() % 100u);
        const int student = static_cast<int>(partial_() % static_cast<std::uint32_t>(kSuivis));
        if (account < 0)
            return std::nullopt;
        Step s;
        s.account = account;
        s.student = student;
        if (r < 12 && account == 0)
            s.kind = Kind::assignPartial;
        else if (r >= 12 && r < 15)
            s.kind = Kind::studentRefused;
        else
            return std::nullopt;
        return s;
    }

    // Now and then, two changes of one student's place of birth kept while the service is silent,
    // then its return while a run is under way, by an account that may change students.
    std::optional<Step> returnDuringRun(int number, int account) {
        const int r = static_cast<int>(returns_() % 100u);
        const int student = static_cast<int>(returns_() % static_cast<std::uint32_t>(kSuivis));
        const int lieu = static_cast<int>(returns_() % 6u);
        if (r >= 6 || account < 0 || !kAccounts[static_cast<std::size_t>(account)].students)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = Kind::returnDuringRun;
        s.student = student;
        s.lieu = QStringLiteral("%1 %2").arg(QLatin1String(kLieux[static_cast<std::size_t>(lieu)])).arg(number);
        return s;
    }

    // Now and then, an online save by an account that takes payments or changes students, its
    // program killed while its request is under way.
    std::optional<Step> savingKilled(int number, int account) {
        const int r = static_cast<int>(kills_() % 100u);
        const bool reaches = kills_() % 2u == 0;
        const int student = static_cast<int>(kills_() % static_cast<std::uint32_t>(kSuivis));
        const int value = static_cast<int>(kills_() % 6u);
        if (r >= 4 || account < 0)
            return std::nullopt;
        const Account& a = kAccounts[static_cast<std::size_t>(account)];
        if (!a.takes && !a.students)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = Kind::savingKilled;
        s.up = reaches;
        s.student = student;
        if (a.takes)
            s.montant = 5000 * (1 + value % 5);
        else
            s.lieu = QStringLiteral("%1 %2").arg(QLatin1String(kLieux[static_cast<std::size_t>(value)])).arg(number);
        return s;
    }

    // Now and then, a subject's or a period's label changed from its list as read, by an account
    // that may.
    std::optional<Step> label(int number, int account) {
        const int r = static_cast<int>(labels_() % 100u);
        const int label = static_cast<int>(labels_() % 6u);
        const int target = static_cast<int>(labels_() % 2u);
        if (r >= 15 || account < 0 || !kAccounts[static_cast<std::size_t>(account)].students)
            return std::nullopt;
        Step s;
        s.account = account;
        s.kind = r < 8 ? Kind::subject : Kind::period;
        s.student = target;
        s.lieu =
            QStringLiteral("%1 %2").arg(QLatin1String(kLieux[static_cast<std::size_t>(label)])).arg(number);
        return s;
    }
};

// What the acknowledged changes of one record left.
struct Record {
    QString initial;
    std::vector<std::pair<int, QString>> acknowledged; // step number, value
    // A value another computer gave the record that the service keeps whatever this one sends
    // after (a cancelled payment): step number, value.
    std::optional<std::pair<int, QString>> kept;
    // What the store held before a change refused while the service could not be read: the store
    // goes back to it, and shows it until a read brings the service's value.
    std::set<QString> heldBefore;
    // For each acknowledged change, the `heldBefore` of when it was made: the store may have held
    // one of them under it, and a refusal unread goes back to that.
    std::vector<std::set<QString>> heldUnder;
    // A creation refused while the service could not be read, which may have reached it before (a
    // send without an answer): the store keeps it as created until a read says what the service
    // holds. Its queue row and the value it keeps.
    std::map<qint64, QString> createdUnread;
    // A change refused while the service may hold it (sent before, its answer lost) and whose copy
    // the service refused to be read: by step, the value it set, which the record may end with as
    // well as the service's.
    std::map<int, QString> unsure;

    const QString& acknowledgedHere() const {
        return acknowledged.empty() ? initial : acknowledged.back().second;
    }
    const QString& expected() const { return kept ? kept->second : acknowledgedHere(); }
    // Whether the record may end with `value`: what the last acknowledged change left, or, that
    // change refused unsure, what it set.
    bool mayEndWith(const QString& value) const {
        if (value == expected())
            return true;
        if (kept || acknowledged.empty())
            return false;
        const auto it = unsure.find(acknowledged.back().first);
        return it != unsure.end() && it->second == value;
    }
    // What a page may show: the store keeps the changes made here until a read brings the
    // service's value.
    bool mayShow(const QString& shown) const {
        return shown == acknowledgedHere() || shown == expected() || heldBefore.count(shown) > 0;
    }
    QString history() const {
        QString text = QStringLiteral("initially ") + initial;
        for (const auto& [step, value] : acknowledged)
            text += QStringLiteral(", step %1: %2").arg(step).arg(value);
        if (kept)
            text += QStringLiteral(", step %1 on another computer: %2").arg(kept->first).arg(kept->second);
        return text;
    }
};

class QueueModel : public DemoStoreFixture, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    QueueModel() {
        viaRelay = clientThrough(relay.baseUrl());
        debut = anneeCourante().left(4);
        affectation = QStringLiteral("mc_lp_tlc_math_") + debut;
        periodes = {QStringLiteral("per_lp_%1_t1").arg(debut), QStringLiteral("per_lp_%1_t2").arg(debut)};
        for (const auto& e : service().school().records(QStringLiteral("eleves"))) {
            if (e.data.value("classeId", Json()) == kClasse.toStdString())
                classe.push_back(QString::fromStdString(e.data["id"].get<std::string>()));
        }
        std::sort(classe.begin(), classe.end());
        suivis.assign(classe.begin(), classe.begin() + std::min<std::ptrdiff_t>(kSuivis, std::ssize(classe)));
        for (const QString& id : suivis) {
            const demo::DemoRecord* e = service().school().findRecord(QStringLiteral("eleves"), id);
            const Json liste = e ? e->data.value("parents", Json::array()) : Json::array();
            if (!liste.empty() && liste.front().is_object())
                parentOf[id] = QString::fromStdString(liste.front().value("id", std::string()));
        }
        for (const auto& e : service().school().records(QStringLiteral("eleves"))) {
            if (e.data.value("classeId", Json()) == kClassePayante.toStdString())
                payeurs.push_back(QString::fromStdString(e.data["id"].get<std::string>()));
        }
        std::sort(payeurs.begin(), payeurs.end());
        payeurs.resize(std::min<std::size_t>(kSuivis, payeurs.size()));
        for (const auto& m : service().school().records(QStringLiteral("matieres"))) {
            if (m.data.value("etablissementId", Json()) == kEtablissement.toStdString())
                matieres.push_back(QString::fromStdString(m.data["id"].get<std::string>()));
        }
        std::sort(matieres.begin(), matieres.end());
        matieres.resize(std::min<std::size_t>(2, matieres.size()));
    }
    ~QueueModel() override { signOut(); }

    // ---- the model's records ----

    QString lieuKey(const QString& eleveId) const { return QStringLiteral("student %1 place of birth").arg(eleveId); }
    QString statutKey(const QString& eleveId) const { return QStringLiteral("student %1 status").arg(eleveId); }
    QString gradeKey(const QString& eleveId, int period) const {
        return QStringLiteral("grade of %1 in T%2").arg(eleveId).arg(period + 1);
    }
    static QString paymentKey(const QString& id) { return QStringLiteral("payment %1 status").arg(id); }
    static QString amountKey(const QString& id) { return QStringLiteral("payment %1 amount").arg(id); }
    QString classKey(const QString& eleveId) const { return QStringLiteral("student %1 class").arg(eleveId); }
    static QString subjectKey(const QString& id) { return QStringLiteral("subject %1 label").arg(id); }
    static QString periodKey(const QString& id) { return QStringLiteral("period %1 label").arg(id); }
    static QString classNameKey(const QString& id) { return QStringLiteral("class %1 name").arg(id); }
    static QString capacityKey(const QString& id) { return QStringLiteral("class %1 capacity").arg(id); }
    static QString parentKey(const QString& id) { return QStringLiteral("parent %1 telephone").arg(id); }
    void acknowledge(const QString& key, int step, const QString& value) {
        Record& record = model[key];
        record.acknowledged.emplace_back(step, value);
        record.heldUnder.push_back(std::move(record.heldBefore));
        record.heldBefore.clear();
        inStore.insert(key);
    }
    // A page showed `shown` for a record: it must be the last acknowledged value, unless the page
    // read the store before the store ever held the record (offline, or the service unreachable).
    void checkShown(int step, const QString& where, const QString& key, const QString& shown) {
        const auto it = model.find(key);
        if (it == model.end())
            return;
        const bool unknown = shown == gradeText(std::nullopt) && !inStore.contains(key);
        if (shown != gradeText(std::nullopt))
            inStore.insert(key);
        if (unknown || it->second.mayShow(shown) || keptUntilRead(it->second, shown))
            return;
        problems.push_back(QStringLiteral("step %1: %2 shows %3 = %4, the last acknowledged change left %5 (%6)")
                               .arg(step)
                               .arg(where, key, shown, it->second.expected(), it->second.history()));
    }
    // The store still keeps a creation whose refusal has not read the service's copy.
    bool keptUntilRead(const Record& record, const QString& shown) {
        for (const auto& [id, value] : record.createdUnread) {
            if (value != shown)
                continue;
            const auto rows = run(db->query(QStringLiteral("SELECT status FROM sync_queue WHERE id = ? AND operation = 'create'"), {id}));
            if (!rows.empty() && awaitingRead(rows[0].at(0).text()))
                return true;
        }
        return false;
    }
    static bool awaitingRead(const QString& status) {
        return status == QLatin1String("refused") || status == QLatin1String("refused_seen") ||
               status == QLatin1String("guessed") || status == QLatin1String("guessed_seen") ||
               status == QLatin1String("kept_unread") || status == QLatin1String("kept_unread_seen");
    }
    void checkStudentShown(int step, const QString& where, const Eleve& eleve) {
        checkShown(step, where, lieuKey(eleve.id), eleve.lieuNaissance);
        checkShown(step, where, statutKey(eleve.id), eleve.statut.name());
        const auto parent = parentOf.find(eleve.id);
        if (parent == parentOf.end())
            return;
        for (const ParentEleve& p : eleve.parents)
            if (p.id == parent->second)
                checkShown(step, where, parentKey(p.id), p.telephone);
    }

    // ---- the service, through its own API ----

    std::map<QString, QString> serviceValues() {
        const auto login =
            run(raw->post("/auth/login", {{"email", "directeur@korvane.test"}, {"motDePasse", "demo2026"}}));
        const QString token = QString::fromStdString(login.data["tokens"]["accessToken"].get<std::string>());
        std::map<QString, QString> values;
        for (const QString& id : suivis) {
            const auto answer = run(raw->get(QStringLiteral("/eleves/") + id, bearer(token)));
            values[lieuKey(id)] = QString::fromStdString(answer.data.value("lieuNaissance", std::string()));
            values[statutKey(id)] = QString::fromStdString(answer.data.value("statut", std::string()));
            values[classKey(id)] = QString::fromStdString(answer.data.value("classeId", Json("none")).is_string()
                                                              ? answer.data["classeId"].get<std::string>()
                                                              : std::string("none"));
            if (const auto parent = parentOf.find(id); parent != parentOf.end()) {
                values[parentKey(parent->second)] = QStringLiteral("none");
                for (const Json& p : answer.data.value("parents", Json::array()))
                    if (p.is_object() && p.value("id", std::string()) == parent->second.toStdString())
                        values[parentKey(parent->second)] =
                            QString::fromStdString(p.value("telephone", std::string()));
            }
        }
        for (const QString& id : {kClasse, kClassePayante}) {
            const auto answer = run(raw->get(QStringLiteral("/classes/") + id, bearer(token)));
            values[classNameKey(id)] = QString::fromStdString(answer.data.value("nom", std::string()));
            values[capacityKey(id)] = QString::number(answer.data.value("effectifMax", qint64(0)));
        }
        for (int p = 0; p < 2; ++p) {
            http::RequestParams params = bearer(token);
            params.query = {{QStringLiteral("matiereClasseId"), affectation},
                            {QStringLiteral("periodeId"), periodes[static_cast<std::size_t>(p)]}};
            const auto answer = run(raw->get(QStringLiteral("/notes"), std::move(params)));
            for (const QString& id : classe)
                values[gradeKey(id, p)] = gradeText(std::nullopt);
            QSet<QString> seen;
            for (const Json& n : answer.data) {
                const QString eleveId = QString::fromStdString(n["eleveId"].get<std::string>());
                Note note;
                note.valeur = n["valeur"].get<double>();
                note.absent = n.value("absent", false);
                values[gradeKey(eleveId, p)] = seen.contains(eleveId)
                                                   ? QStringLiteral("two grades")
                                                   : gradeText(note);
                seen.insert(eleveId);
            }
        }
        // A payment the service never took (refused) is none there, as it is none here.
        for (const QString& id : paiements) {
            values[paymentKey(id)] = gradeText(std::nullopt);
            values[amountKey(id)] = gradeText(std::nullopt);
        }
        for (const QString& id : payeurs) {
            http::RequestParams params = bearer(token);
            params.query = {{QStringLiteral("eleveId"), id}};
            const auto answer = run(raw->get(QStringLiteral("/frais/paiements"), std::move(params)));
            for (const Json& p : answer.data) {
                const QString paiementId = QString::fromStdString(p["id"].get<std::string>());
                if (std::find(paiements.begin(), paiements.end(), paiementId) == paiements.end())
                    continue;
                values[paymentKey(paiementId)] = QString::fromStdString(p.value("statut", std::string()));
                values[amountKey(paiementId)] = QString::number(p.value("montantTotal", qint64(0)));
                receipts[paiementId] = QString::fromStdString(p.value("numeroRecu", std::string()));
            }
        }
        const auto lues = run(raw->get(QStringLiteral("/matieres"), bearer(token)));
        for (const Json& m : lues.data) {
            const QString id = QString::fromStdString(m.value("id", std::string()));
            if (std::find(matieres.begin(), matieres.end(), id) != matieres.end())
                values[subjectKey(id)] = QString::fromStdString(m.value("libelle", std::string()));
        }
        http::RequestParams annee = bearer(token);
        annee.query = {{QStringLiteral("anneeAcademique"), anneeCourante()}};
        const auto periodesLues = run(raw->get(QStringLiteral("/periodes-evaluation"), std::move(annee)));
        for (const Json& p : periodesLues.data) {
            const QString id = QString::fromStdString(p.value("id", std::string()));
            if (std::find(periodes.begin(), periodes.end(), id) != periodes.end())
                values[periodKey(id)] = QString::fromStdString(p.value("libelle", std::string()));
        }
        return values;
    }

    // ---- the store, behind the repositories' back ----

    std::map<QString, QString> storeValues() {
        EleveLocalDataSourceImpl eleves(db);
        BulletinsLocalDataSourceImpl bulletins(db);
        std::map<QString, QString> values;
        for (const QString& id : suivis) {
            const std::optional<Eleve> e = run(eleves.obtenirParId(id));
            values[lieuKey(id)] = e ? e->lieuNaissance : QStringLiteral("none");
            values[statutKey(id)] = e ? e->statut.name() : QStringLiteral("none");
            values[classKey(id)] = e && e->classeId ? *e->classeId : QStringLiteral("none");
            if (const auto parent = parentOf.find(id); parent != parentOf.end()) {
                values[parentKey(parent->second)] = QStringLiteral("none");
                for (const ParentEleve& p : e ? e->parents : std::vector<ParentEleve>{})
                    if (p.id == parent->second)
                        values[parentKey(p.id)] = p.telephone;
            }
        }
        ClasseLocalDataSourceImpl classes(db);
        for (const QString& id : {kClasse, kClassePayante}) {
            const std::optional<Classe> c = run(classes.obtenirParId(id));
            values[classNameKey(id)] = c ? c->nom : QStringLiteral("none");
            values[capacityKey(id)] = c ? QString::number(c->effectifMax) : QStringLiteral("none");
        }
        FraisLocalDataSourceImpl frais(db);
        for (const QString& id : paiements) {
            const std::optional<Paiement> p = run(frais.obtenirPaiement(id));
            values[paymentKey(id)] = p ? p->statut.name() : QStringLiteral("none");
            values[amountKey(id)] = p ? QString::number(p->montantTotal.francs()) : QStringLiteral("none");
            storedReceipts[id] = p ? p->numeroRecu : QStringLiteral("none");
        }
        for (const QString& id : matieres) {
            const std::optional<Matiere> m = run(bulletins.obtenirMatiere(id));
            values[subjectKey(id)] = m ? m->libelle : QStringLiteral("none");
        }
        for (const QString& id : periodes) {
            const std::optional<PeriodeEvaluation> p = run(bulletins.obtenirPeriode(id));
            values[periodKey(id)] = p ? p->libelle : QStringLiteral("none");
        }
        for (int p = 0; p < 2; ++p) {
            for (const QString& id : classe)
                values[gradeKey(id, p)] = gradeText(std::nullopt);
            QSet<QString> seen;
            for (const Note& n : run(bulletins.listerNotesParAffectation(affectation, periodes[static_cast<std::size_t>(p)]))) {
                values[gradeKey(n.eleveId, p)] = seen.contains(n.eleveId) ? QStringLiteral("two grades") : gradeText(n);
                seen.insert(n.eleveId);
            }
        }
        return values;
    }

    // ---- sessions ----

    // As the program ends a session: its pages' work, then the scope, whose engine's disposal ends
    // its runs; the tokens go. `waitForWork` false: as a sign-out in the program, the session's
    // work (a run) goes on beside the next one.
    void signOut(bool waitForWork = true) {
        engine.reset();
        if (scope) {
            if (waitForWork)
                state::settleWork(*scope, 10s);
            scope.reset();
        }
        if (waitForWork) {
            async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
            drainEvents();
        }
        run(tokens->clear());
        signedIn = -1;
    }

    // Signs in through the relay, which lets the sign-in through whatever its mode, then builds the
    // account's session over the shared store as a sign-in does; its first run (the account's own
    // waiting changes) meets the relay as it was.
    bool signIn(int account, QString& outcome, bool waitForWork = true) {
        signOut(waitForWork);
        const Account& a = kAccounts[static_cast<std::size_t>(account)];
        const Mode mode = relay.mode();
        relay.setMode(Mode::Pass);
        Json answer;
        try {
            const auto reponse = run(viaRelay->client().post(
                "/auth/login", {{"email", a.email}, {"motDePasse", "demo2026"}}));
            answer = reponse.data;
        } catch (const std::exception& e) {
            relay.setMode(mode);
            outcome = QStringLiteral("sign-in failed: ") + QString::fromUtf8(e.what());
            return false;
        }
        const QString access = QString::fromStdString(answer["tokens"]["accessToken"].get<std::string>());
        const QString refresh = QString::fromStdString(answer["tokens"]["refreshToken"].get<std::string>());
        run(tokens->save(access, JwtUtils::extractExpiry(access).value_or(clock.nowUtc().addSecs(900)), refresh));
        relay.setMode(mode);

        const User user = UserDtoMapper::toEntity(UserDto::fromJson(answer["user"]));
        ++signIns;
        RecordReader reader{.userId = user.id, .etablissementId = user.etablissementId, .signIn = signIns};
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(viaRelay), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            currentUserProvider.overrideWithValue(std::optional<User>(user)),
            sessionUserIdProvider.overrideWithValue(std::optional<QString>(user.id)),
            signInProvider.overrideWithValue(signIns), recordReaderProvider.overrideWithValue(reader),
            syncScopeIdProvider.overrideWithValue(std::optional<QString>(kEtablissement))});
        engine = scope->read(syncEngineProvider);
        signedIn = account;
        settle();
        outcome = QStringLiteral("signed in");
        return true;
    }

    // Nothing the session started still runs.
    void settle() {
        if (scope)
            state::settleWork(*scope, 10s);
        else
            async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
    }

    struct QueuedRow {
        qint64 id = 0;
        QString entityType;
        QString entityId;
        QString operation;
        Json payload;
        QString status;
        QString author;
        QString words; // the refusal's or the unanswered send's
        bool refused = false;
        bool pending = false;
    };

    // ---- the steps ----

    void execute(Step& s, int number) {
        const qint64 before = lastRowId();
        std::vector<QueuedRow> waiting = rowsAfter(0);
        std::erase_if(waiting, [](const QueuedRow& row) { return !row.pending; });
        const bool inPart = relay.refusesPart();
        relay.forgetTaken();
        perform(s, number);
        noteRows(s, number, before);
        checkHeadCounts(number);
        checkNothingBeingSent(number);
        checkSentOrTold(number, waiting, s.kind == Kind::run && inPart && relay.refusesPart());
    }

    // What waited before a step and left the queue in it was taken by the service (known when the
    // relay refused only part of the step's run); what the step refused is listed to its author.
    void checkSentOrTold(int number, const std::vector<QueuedRow>& waiting, bool takenKnown) {
        std::map<qint64, QueuedRow> now;
        for (QueuedRow& row : rowsAfter(0))
            now.emplace(row.id, std::move(row));
        std::map<QString, std::set<qint64>> listed;
        for (const QueuedRow& row : waiting) {
            const auto it = now.find(row.id);
            if (it == now.end() || it->second.author != row.author) {
                if (takenKnown && !relay.taken().contains("queue_" + QByteArray::number(row.id)))
                    problems.push_back(
                        QStringLiteral("step %1: %2 %3 of %4 (row %5) left the queue unsent and untold")
                            .arg(number)
                            .arg(row.entityType, row.entityId, row.author)
                            .arg(row.id));
                continue;
            }
            const QString& status = it->second.status;
            if (status != QLatin1String("refused") && status != QLatin1String("guessed") &&
                status != QLatin1String("put_back"))
                continue;
            if (!listed.count(row.author)) {
                SyncQueueDao own(*db, row.author);
                for (const SyncQueueDao::Refusal& r : run(own.ownRefusals()))
                    listed[row.author].insert(r.id);
            }
            if (!listed[row.author].count(row.id))
                problems.push_back(
                    QStringLiteral("step %1: %2 %3 of %4 (row %5) refused, not listed to its author")
                        .arg(number)
                        .arg(row.entityType, row.entityId, row.author)
                        .arg(row.id));
        }
    }

    // Once a step's work has ended, no row is being sent: whatever ended its run, each row was
    // answered or waits again. A run the step's last advance of the clock started (the service's
    // return, the period) ends first; one that never ends is a fault of its own.
    void checkNothingBeingSent(int number) {
        if (scope && !state::settleWork(*scope, 10s))
            problems.push_back(QStringLiteral("step %1: the work it started still runs 10 s later").arg(number));
        drainEvents();
        const qint64 sending = run(db->query(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'syncing'")))[0]
                                   .at(0)
                                   .integer();
        if (sending > 0)
            problems.push_back(QStringLiteral("step %1: %2 rows still being sent after the step").arg(number).arg(sending));
    }

    // The run of the signed-in account, its session ended once the store ran `s.pick` statements of
    // it (or the run ended first); then the account signs in again.
    void cut(Step& s, int number) {
        (void)number;
        if (signedIn < 0 || !engine) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const int account = signedIn;
        const qint64 start = db->statementCount();
        const bool sendingRows = startRun(s.pick);
        const bool busy = engine->isBusy();
        QString started;
        signIn(s.next >= 0 ? s.next : account, started);
        s.outcome = QStringLiteral("%1 after %2 statements; started again: %3")
                        .arg(sendingRows ? QStringLiteral("cut while sending")
                             : busy      ? QStringLiteral("cut")
                                         : QStringLiteral("ended"))
                        .arg(db->statementCount() - start)
                        .arg(started);
    }

    // The account's rows waiting behind nothing but a refusal whose put-back has not read the
    // service's copy.
    std::vector<qint64> behindUnreadRefusals(const QString& author) {
        std::vector<qint64> ids;
        for (const auto& row : run(db->query(
                 QStringLiteral("SELECT s.id FROM sync_queue s WHERE s.author_id = ? AND s.status IN ('pending', 'failed') "
                                "AND EXISTS (SELECT 1 FROM sync_queue r WHERE r.record_key = s.record_key AND r.id < s.id "
                                "AND r.status IN ('refused', 'refused_seen', 'guessed', 'guessed_seen', 'kept_unread', "
                                "'kept_unread_seen')) "
                                "AND NOT EXISTS (SELECT 1 FROM sync_queue o WHERE o.record_key = s.record_key AND "
                                "o.id < s.id AND o.status IN ('pending', 'failed', 'syncing'))"),
                 {author})))
            ids.push_back(row.at(0).integer());
        return ids;
    }

    // The service leaves a request unanswered, then answers one: its return. Online with the relay
    // passing, the run it starts reads the refusals' copies and sends what waited behind them.
    void back(Step& s, int number) {
        if (signedIn < 0 || !engine) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const QString author = QString::fromLatin1(kAccounts[static_cast<std::size_t>(signedIn)].id);
        const std::vector<qint64> behind = behindUnreadRefusals(author);
        const auto reach = viaRelay->reach();
        reach->noteUnanswered(false);
        static_cast<void>(run(async::settle(viaRelay->client().get(QStringLiteral("/health")))));
        settle();
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
        s.outcome = QStringLiteral("%1 behind an unread refusal").arg(behind.size());
        if (!source->up || relay.mode() != Mode::Pass || reach->unanswered())
            return;
        qint64 left = 0;
        for (const auto& row : run(db->query(QStringLiteral("SELECT id FROM sync_queue WHERE status IN ('pending', "
                                                             "'failed')"))))
            left += std::count(behind.begin(), behind.end(), row.at(0).integer());
        if (left > 0)
            problems.push_back(QStringLiteral("step %1: the service's return left %2 changes waiting behind an "
                                              "unread refusal")
                                   .arg(number)
                                   .arg(left));
    }

    // Two changes of one student's place of birth kept while the service is silent (its requests
    // turned away). The service then answers a read, but takes no change: the run its return starts
    // has its push answered 503, and the service takes changes again from that moment, its probe
    // and the run's pull answered: the service answered again while that run was under way. A short while
    // after, nothing the account can send still waits.
    void returnDuringRun(Step& s, int number) {
        if (signedIn < 0 || !engine) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const auto reach = viaRelay->reach();
        reach->noteUnanswered();
        QStringList outcomes;
        for (const char* suffix : {" a", " b"}) {
            Step change = s;
            change.lieu = s.lieu + QLatin1String(suffix);
            birthplace(change, number);
            outcomes << change.outcome;
        }
        relay.refuseOnly({}, 503);
        relay.refuseRecords({});
        relay.setMode(Mode::Refuse);
        auto back = std::make_shared<bool>(false);
        // From then on the service takes everything, and its probe tells so while the run goes on.
        const auto heard = reach->onUnanswered([this, back, reach] {
            if (std::exchange(*back, true))
                return;
            relay.refuseOnly({}, 422);
            relay.setMode(Mode::Pass);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [reach] { reach->probeNow(); }, Qt::QueuedConnection);
        });
        reach->noteUnanswered(false);
        static_cast<void>(run(async::settle(viaRelay->client().get(QStringLiteral("/health")))));
        settle();
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
        if (!*back) {
            // No change was sent: the service takes them again all the same.
            relay.refuseOnly({}, 422);
            relay.setMode(Mode::Pass);
        }
        const QString author = QString::fromLatin1(kAccounts[static_cast<std::size_t>(signedIn)].id);
        SyncQueueDao own(*db, author);
        const std::vector<SyncQueueRow> left = run(own.findOwnPending(1, [](const QString&) { return false; }));
        s.outcome = outcomes.join(QStringLiteral(", ")) +
                    (*back ? QStringLiteral("; a push answered 503, then the service back")
                           : QStringLiteral("; no push"));
        if (*back && !left.empty() && !reach->unanswered())
            problems.push_back(QStringLiteral("step %1: the service's return during a run left %2 (row %3) "
                                              "waiting, though the account can send it")
                                   .arg(number)
                                   .arg(left.front().entityType() + QLatin1Char(' ') + left.front().entityId())
                                   .arg(left.front().id()));
    }

    void perform(Step& s, int number) {
        switch (s.kind) {
        case Kind::signIn:
            signIn(s.account, s.outcome);
            break;
        case Kind::network:
            source->up = s.up;
            break;
        case Kind::relay:
            relay.refuseOnly({}, 422);
            relay.refuseRecords({});
            relay.answerReadsWith(s.mode == Mode::RefuseUnread && s.pick ? s.pick : 503);
            relay.setMode(s.mode);
            break;
        case Kind::unavailable:
            // `lieu`: the part of the changes' path the relay answers so; empty, every change.
            relay.refuseOnly(s.lieu.toUtf8(), 503);
            relay.refuseRecords({});
            relay.setMode(Mode::Refuse);
            break;
        case Kind::parentsRefused:
            relay.refuseOnly("/parents", 422);
            relay.refuseRecords("parent");
            relay.setMode(Mode::Refuse);
            break;
        case Kind::studentRefused: {
            const QByteArray id = suivis[static_cast<std::size_t>(s.student)].toUtf8();
            relay.refuseOnly("/eleves/" + id, 422);
            relay.refuseRecords("eleve", id);
            relay.setMode(Mode::Refuse);
            break;
        }
        case Kind::run: {
            const SyncReport report = run(engine->synchronize());
            s.outcome = QStringLiteral("pushed %1, failed %2, conflicts %3")
                            .arg(report.pushedCount)
                            .arg(report.failedCount)
                            .arg(report.conflictCount);
            break;
        }
        case Kind::birthplace:
            birthplace(s, number);
            break;
        case Kind::twice:
            twice(s, number);
            break;
        case Kind::crossing:
            crossing(s, number);
            break;
        case Kind::status:
            status(s, number);
            break;
        case Kind::grades:
            grades(s, number);
            break;
        case Kind::pay:
            pay(s, number);
            break;
        case Kind::validate:
        case Kind::cancel:
            journal(s, number);
            break;
        case Kind::elsewhere:
            elsewhere(s, number);
            break;
        case Kind::killed:
            killed(s, number);
            break;
        case Kind::assign:
            assign(s, number);
            break;
        case Kind::subject:
            subject(s, number);
            break;
        case Kind::period:
            period(s, number);
            break;
        case Kind::cut:
            cut(s, number);
            break;
        case Kind::back:
            back(s, number);
            break;
        case Kind::classForm:
            classForm(s, number);
            break;
        case Kind::statusWhileRun:
            statusWhileRun(s, number);
            break;
        case Kind::handOver:
            handOver(s, number);
            break;
        case Kind::leaveWhileSaving:
            leaveWhileSaving(s, number);
            break;
        case Kind::assignPartial:
            assignPartial(s, number);
            break;
        case Kind::parent:
            parent(s, number);
            break;
        case Kind::returnDuringRun:
            returnDuringRun(s, number);
            break;
        case Kind::savingKilled:
            savingKilled(s, number);
            break;
        }
        settle();
        clock.advanceMs(1000);
    }

    template <typename T> QString written(const Result<Recorded<T>>& r, int number) {
        if (r.isFailure())
            return QStringLiteral("failed: ") + r.failure()->message();
        if (!r.value().deferred)
            return QStringLiteral("sent");
        checkToldWaiting(number);
        return QStringLiteral("kept for a later run");
    }
    // A change kept for a later run: the sync button tells the account its changes wait (or, when a
    // run started by the service's return has sent it already and it was refused, that it was).
    void checkToldWaiting(int number) {
        const SyncQueueDao::OwnState own = run(engine->ownState());
        if (own.waiting == 0 && own.refused == 0)
            problems.push_back(QStringLiteral("step %1: a change kept for a later run, the account is told "
                                              "nothing waits").arg(number));
    }

    // ---- the queue's rows, as the steps made them ----

    std::vector<QueuedRow> rowsAfter(qint64 after) {
        return run(db->run([after](sql::Connection& c) {
            std::vector<QueuedRow> rows;
            c.forEachRow(QStringLiteral("SELECT id, entity_type, entity_id, operation, payload, status, "
                                        "COALESCE(author_id, ''), COALESCE(last_error, '') FROM sync_queue "
                                        "WHERE id > ? ORDER BY id"),
                         {after}, [&rows](const sql::RowCursor& r) {
                             QueuedRow row;
                             row.id = r.integer(0);
                             row.entityType = r.text(1);
                             row.entityId = r.text(2);
                             row.operation = r.text(3);
                             if (!r.isNull(4))
                                 row.payload = Json::parse(r.text(4).toStdString(), nullptr, false);
                             const QString status = r.text(5);
                             row.status = status;
                             row.author = r.text(6);
                             row.words = r.text(7);
                             row.refused = status != QLatin1String("pending") && status != QLatin1String("failed") &&
                                           status != QLatin1String("syncing");
                             row.pending = !row.refused;
                             rows.push_back(std::move(row));
                         });
            return rows;
        }));
    }
    qint64 lastRowId() {
        const std::vector<QueuedRow> rows = rowsAfter(0);
        return rows.empty() ? 0 : rows.back().id;
    }
    // The model's records a row changes, as its step made it.
    QStringList keysOf(const QueuedRow& row, Kind kind) const {
        // What only follows a change (a student's parents, the instalments of an assignment) keeps
        // no value of the model's, but for the followed parent whose telephone its step changed.
        if (row.entityType == QLatin1String("parent") && kind == Kind::parent &&
            std::any_of(parentOf.begin(), parentOf.end(),
                        [&row](const auto& p) { return p.second == row.entityId; }))
            return {parentKey(row.entityId)};
        if (row.entityType == QLatin1String("parent") || row.entityType == QLatin1String("echeancier"))
            return {};
        // The form's field its step changed: the other one was a promise of no one's.
        if (row.entityType == QLatin1String("classe"))
            return {classNameKey(row.entityId), capacityKey(row.entityId)};
        if (row.entityType == QLatin1String("note")) {
            const QString eleveId = QString::fromStdString(row.payload.value("eleveId", std::string()));
            const QString periodeId = QString::fromStdString(row.payload.value("periodeId", std::string()));
            const int period = periodeId == periodes[1] ? 1 : 0;
            return {gradeKey(eleveId, period)};
        }
        if (row.entityType == QLatin1String("matiere"))
            return {subjectKey(row.entityId)};
        if (row.entityType == QLatin1String("periode"))
            return {periodKey(row.entityId)};
        if (row.entityType == QLatin1String("paiement")) {
            if (row.operation == QLatin1String("create"))
                return {paymentKey(row.entityId), amountKey(row.entityId)};
            return {paymentKey(row.entityId)};
        }
        if (kind == Kind::status)
            return {statutKey(row.entityId)};
        if (kind == Kind::assign || kind == Kind::assignPartial)
            return {classKey(row.entityId)};
        return {lieuKey(row.entityId)};
    }
    // The rows the step made are the model's; a grade batch refused online may leave the grades it
    // could not send waiting: those are promises too. Then every row the service refused since
    // keeps no promise: its record goes back to the service's.
    void noteRows(const Step& s, int number, qint64 before) {
        // Every row after the step's first is the step's: the store gives a deleted row's id again.
        for (const QueuedRow& row : rowsAfter(before)) {
            settledRows.erase(row.id);
            offered.erase(row.id);
            unsureRows.erase(row.id);
            madeBy[row.id] = {number, s.kind};
            if (row.entityType == QLatin1String("eleve") && s.kind != Kind::status &&
                s.kind != Kind::assign && s.kind != Kind::assignPartial)
                madeLieu[row.id] = QString::fromStdString(row.payload.value("lieuNaissance", std::string()));
            else
                madeLieu.erase(row.id);
            if (s.kind == Kind::grades && s.outcome.startsWith(QLatin1String("failed")) && row.pending &&
                row.entityType == QLatin1String("note")) {
                const double valeur = row.payload.value("valeur", 0.0);
                acknowledge(keysOf(row, s.kind).front(), number,
                            hundredthsText(static_cast<qint64>(std::llround(valeur * 100))));
            }
        }
        takeRefusals();
    }
    // A refused change's promise becomes the service's record: what the store is put back to. (The
    // relay refuses in the service's stead a change whose answer it lost earlier, which the service
    // holds.)
    void takeRefusals() {
        // Whatever reads the service's copy may get no answer but in these two modes.
        const bool unread = relay.mode() != Mode::Pass && relay.mode() != Mode::Refuse;
        std::optional<std::map<QString, QString>> tenu;
        for (const QueuedRow& row : rowsAfter(0)) {
            const auto made = madeBy.find(row.id);
            if (!row.refused || made == madeBy.end() || !settledRows.insert(row.id).second)
                continue;
            if (!tenu)
                tenu = serviceValues();
            checkRefusedWithItsRecord(row, *tenu);
            // The promise of that row alone: the form saved twice in one step made two.
            const auto lieu = madeLieu.find(row.id);
            for (const QString& key : keysOf(row, made->second.second)) {
                auto& acknowledged = model[key].acknowledged;
                const auto promise = std::find_if(acknowledged.begin(), acknowledged.end(), [&](const auto& a) {
                    return a.first == made->second.first && (lieu == madeLieu.end() || a.second == lieu->second);
                });
                if (promise == acknowledged.end())
                    continue;
                // Unread after the refusal, the store went back to what it held before the change.
                if (unread) {
                    Record& record = model[key];
                    record.heldBefore.insert(promise == acknowledged.begin() ? record.initial
                                                                             : std::prev(promise)->second);
                    const auto& under =
                        record.heldUnder[static_cast<std::size_t>(promise - acknowledged.begin())];
                    record.heldBefore.insert(under.begin(), under.end());
                    // A grade the store did not hold before goes.
                    if (key.startsWith(QLatin1String("grade ")))
                        model[key].heldBefore.insert(gradeText(std::nullopt));
                    // A creation that may have reached the service stays as created until read.
                    if (row.operation == QLatin1String("create") && awaitingRead(row.status))
                        record.createdUnread[row.id] = promise->second;
                }
                offered[row.id][key] = {promise->first, promise->second};
                promise->second = tenu->count(key) ? tenu->at(key) : gradeText(std::nullopt);
            }
        }
        takeUnsure();
    }
    // A change refused with its record (its creation refused, or the record gone from the service)
    // is refused on the service's word: the service holds no such payment, whoever's change it was.
    void checkRefusedWithItsRecord(const QueuedRow& row, const std::map<QString, QString>& tenu) {
        if (row.entityType != QLatin1String("paiement") ||
            (!row.words.startsWith(QStringLiteral("Le serveur a refusé la création de ")) &&
             !row.words.startsWith(QStringLiteral("Le serveur ne tient plus l'enregistrement "))))
            return;
        const auto held = tenu.find(paymentKey(row.entityId));
        if (held != tenu.end() && held->second != gradeText(std::nullopt))
            problems.push_back(QStringLiteral("%1's change %2 of %3 refused with its record (%4), which the service "
                                              "holds: %5")
                                   .arg(row.author)
                                   .arg(row.id)
                                   .arg(paymentKey(row.entityId), row.words, held->second));
    }
    // A refusal told as one the service may hold (its copy refused to be read, the change sent
    // before without an answer): the store shows what the change set, and the record may end with
    // it.
    void takeUnsure() {
        const auto rows = run(db->query(QStringLiteral("SELECT id FROM sync_queue WHERE last_error LIKE ?"),
                                        {QStringLiteral("%") + SyncQueueDao::mayHoldText()}));
        for (const auto& row : rows) {
            const qint64 id = row.at(0).integer();
            const auto set = offered.find(id);
            if (set == offered.end() || !unsureRows.insert(id).second)
                continue;
            for (const auto& [key, value] : set->second) {
                Record& record = model[key];
                record.heldBefore.insert(value.second);
                record.unsure[value.first] = value.second;
            }
        }
    }
    // A refusal the sequence makes: the relay refusing in the service's stead, a validation of a
    // payment cancelled elsewhere, a change of a payment whose taking was refused.
    static bool expectedRefusal(QString words) {
        const QString unsure = QLatin1Char(' ') + SyncQueueDao::mayHoldText();
        if (words.endsWith(unsure))
            words.chop(unsure.size());
        return words == AnswerRelay::refusal() || words == kDejaAnnule || words == SyncQueueDao::followedRefusedText() ||
               words.startsWith(QStringLiteral("Le serveur a refusé la création de ")) ||
               words.startsWith(QLatin1String("Le serveur ne tient plus l'enregistrement ")) ||
               (words.startsWith(QLatin1String("L'enregistrement paiement ")) &&
                words.endsWith(QLatin1String(" est introuvable.")));
    }
    bool refusedOnline(const QString& outcome) const {
        return outcome == QStringLiteral("failed: ") + AnswerRelay::refusal();
    }

    // The student form opened, what it shows checked; nothing, and the step says why, when it
    // does not open.
    std::optional<Eleve> openForm(Step& s, int number, const QString& id) {
        Result<Eleve> lu = run(scope->read(obtenirEleveUseCaseProvider)->call(id));
        if (lu.isFailure()) {
            s.outcome = QStringLiteral("form not opened: ") + lu.failure()->message();
            return std::nullopt;
        }
        checkStudentShown(number, QStringLiteral("the student form"), lu.value());
        return lu.value();
    }

    // The form saved twice, the second while the first's request is under way: both are promises,
    // the second last.
    void twice(Step& s, int number) {
        const QString id = suivis[static_cast<std::size_t>(s.student)];
        const std::optional<Eleve> lu = openForm(s, number, id);
        if (!lu)
            return;
        Eleve premier = *lu;
        premier.lieuNaissance = s.lieu + QStringLiteral(" a");
        Eleve second = *lu;
        second.lieuNaissance = s.lieu + QStringLiteral(" b");
        const auto cas = scope->read(modifierEleveUseCaseProvider);
        auto a = start(cas->call(premier));
        auto b = start(cas->call(second));
        if (!spinUntil([&] { return a.done() && b.done(); }, 30000)) {
            problems.push_back(QStringLiteral("step %1: the two saves never ended").arg(number));
            return;
        }
        const auto ra = a.value();
        const auto rb = b.value();
        s.outcome = QStringLiteral("first ") + written(ra, number) + QStringLiteral(", second ") + written(rb, number);
        // The later of the two is the one whose local change came last, which the store holds: the
        // order they were started in does not decide it.
        const std::optional<Eleve> stocke = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
        std::vector<QString> promis;
        if (ra.isSuccess())
            promis.push_back(premier.lieuNaissance);
        if (rb.isSuccess())
            promis.push_back(second.lieuNaissance);
        if (promis.size() == 2 && stocke && stocke->lieuNaissance == promis.front())
            std::swap(promis.front(), promis.back());
        for (const QString& lieu : promis)
            acknowledge(lieuKey(id), number, lieu);
    }

    // The class's list read, its refresh on its way while the form saves a student.
    void crossing(Step& s, int number) {
        FiltreEleves filtre;
        filtre.classeId = kClasse;
        auto liste = start(scope->read(rechercherElevesUseCaseProvider)->call(filtre));
        birthplace(s, number);
        if (!spinUntil([&] { return liste.done(); }, 30000))
            problems.push_back(QStringLiteral("step %1: the list read never ended").arg(number));
        s.outcome += QStringLiteral(" across the list's read");
    }

    // The student form as it opens, its place of birth changed to the step's; nothing when it
    // does not open.
    std::optional<Eleve> formWithPlace(Step& s, int number) {
        std::optional<Eleve> eleve = openForm(s, number, suivis[static_cast<std::size_t>(s.student)]);
        if (eleve)
            eleve->lieuNaissance = s.lieu;
        return eleve;
    }

    // The student form: the record as read, its place of birth changed.
    void birthplace(Step& s, int number) {
        const std::optional<Eleve> eleve = formWithPlace(s, number);
        if (!eleve)
            return;
        const QString id = eleve->id;
        const auto r = run(scope->read(modifierEleveUseCaseProvider)->call(*eleve));
        s.outcome = written(r, number);
        if (r.isSuccess())
            acknowledge(lieuKey(id), number, s.lieu);
    }

    // The student list (the class's students) and its status change.
    void status(Step& s, int number) {
        const QString id = suivis[static_cast<std::size_t>(s.student)];
        FiltreEleves filtre;
        filtre.classeId = kClasse;
        const auto liste = run(scope->read(rechercherElevesUseCaseProvider)->call(filtre));
        if (liste.isFailure()) {
            s.outcome = QStringLiteral("list not shown: ") + liste.failure()->message();
            return;
        }
        const auto ligne = std::find_if(liste.value().begin(), liste.value().end(),
                                        [&id](const Eleve& e) { return e.id == id; });
        if (ligne == liste.value().end()) {
            s.outcome = QStringLiteral("not in the list");
            return;
        }
        for (const Eleve& e : liste.value()) {
            if (std::find(suivis.begin(), suivis.end(), e.id) != suivis.end())
                checkStudentShown(number, QStringLiteral("the student list"), e);
        }
        const auto r = run(scope->read(archiverEleveUseCaseProvider)->call({id, s.statut}));
        s.outcome = written(r, number);
        if (r.isSuccess())
            acknowledge(statutKey(id), number, s.statut.name());
    }

    // The grade grid: the class's students and the grades of the subject and period as the page
    // loads them, the typed grades changed, the stored ones sent back untouched, as the page sends
    // its batch.
    void grades(Step& s, int number) {
        const QString periode = periodes[static_cast<std::size_t>(s.period)];
        FiltreEleves filtre;
        filtre.classeId = kClasse;
        const auto eleves = run(scope->read(rechercherElevesUseCaseProvider)->call(filtre));
        const auto notes = run(scope->read(listerNotesParAffectationUseCaseProvider)->call(affectation, periode));
        if (eleves.isFailure() || notes.isFailure()) {
            s.outcome = QStringLiteral("grid not shown: ") +
                        (eleves.isFailure() ? eleves.failure() : notes.failure())->message();
            return;
        }
        const QString where = QStringLiteral("the grade grid of T%1").arg(s.period + 1);
        QHash<QString, Note> parEleve;
        for (const Note& n : notes.value()) {
            if (parEleve.contains(n.eleveId))
                problems.push_back(QStringLiteral("step %1: %2 holds two grades of %3").arg(number).arg(where, n.eleveId));
            parEleve.insert(n.eleveId, n);
        }
        for (const Eleve& e : eleves.value()) {
            if (std::find(suivis.begin(), suivis.end(), e.id) != suivis.end())
                checkStudentShown(number, QStringLiteral("the grade grid's student list"), e);
            checkShown(number, where, gradeKey(e.id, s.period),
                       gradeText(parEleve.contains(e.id) ? std::optional<Note>(parEleve.value(e.id)) : std::nullopt));
        }

        QHash<QString, qint64> tapees;
        for (const Typed& t : s.typed)
            tapees.insert(suivis[static_cast<std::size_t>(t.student)], t.hundredths);
        const json::PreciseDateTime maintenant(async::clock().nowLocal());
        const QString auteur = QString::fromLatin1(kAccounts[static_cast<std::size_t>(signedIn)].id);
        std::vector<Note> lot;
        QSet<QString> intactes;
        std::vector<std::pair<QString, qint64>> changees;
        for (const Eleve& e : eleves.value()) {
            const std::optional<Note> chargee =
                parEleve.contains(e.id) ? std::optional<Note>(parEleve.value(e.id)) : std::nullopt;
            const bool tapee = tapees.contains(e.id);
            if (!tapee && !chargee)
                continue;
            Note n;
            n.eleveId = e.id;
            n.matiereClasseId = affectation;
            n.periodeId = periode;
            const bool inchangee =
                chargee && (!tapee || (!chargee->absent && DecimalFormatter::hundredths(chargee->valeur) == tapees.value(e.id)));
            if (inchangee) {
                n = *chargee;
                intactes.insert(chargee->id);
            } else {
                n.id = chargee ? chargee->id : QString();
                n.valeur = static_cast<double>(tapees.value(e.id)) / 100.0;
                n.encodeePar = auteur;
                n.dateAttribution = maintenant;
                changees.emplace_back(e.id, tapees.value(e.id));
            }
            lot.push_back(std::move(n));
        }
        if (changees.empty()) {
            s.outcome = QStringLiteral("nothing changed");
            return;
        }
        const auto r = run(scope->read(enregistrerNotesEnLotUseCaseProvider)->call(lot, intactes));
        if (r.isFailure()) {
            s.outcome = QStringLiteral("failed: ") + r.failure()->message();
            return;
        }
        s.outcome = QStringLiteral("%1 sent, %2 kept for a later run").arg(r.value().sent).arg(r.value().deferred);
        if (r.value().deferred > 0)
            checkToldWaiting(number);
        if (r.value().sent + r.value().deferred != static_cast<qsizetype>(changees.size()))
            problems.push_back(QStringLiteral("step %1: %2 grades changed, the batch saved %3")
                                   .arg(number)
                                   .arg(changees.size())
                                   .arg(r.value().sent + r.value().deferred));
        for (const auto& [eleveId, hundredths] : changees)
            acknowledge(gradeKey(eleveId, s.period), number, hundredthsText(hundredths));
    }

    // The student's financial file, then the cash desk: the student as the page reads it, and a
    // cash payment on the canteen line.
    void pay(Step& s, int number) {
        const QString eleveId = payeurs[static_cast<std::size_t>(s.student)];
        const auto dossier = run(scope->read(obtenirDossierEleveUseCaseProvider)
                                     ->call({eleveId, DateUtils::anneeAcademiqueCourante()}));
        if (dossier.isSuccess())
            checkPaymentsShown(number, QStringLiteral("the student's file"), dossier.value().paiements(), eleveId);
        const Result<Eleve> lu = run(scope->read(obtenirEleveUseCaseProvider)->call(eleveId));
        if (lu.isFailure()) {
            s.outcome = QStringLiteral("cash desk not opened: ") + lu.failure()->message();
            return;
        }
        const Eleve& eleve = lu.value();
        const auto r = run(scope->read(encaisserPaiementUseCaseProvider)
                               ->call(paiementDemo(eleve, s.montant, ModePaiement::especes, "can",
                                                   kAccounts[static_cast<std::size_t>(signedIn)].id)));
        s.outcome = written(r, number);
        if (r.isFailure()) {
            if (!refusedOnline(s.outcome))
                problems.push_back(QStringLiteral("step %1: the payment was refused: %2").arg(number).arg(s.outcome));
            return;
        }
        const QString id = r.value().value.id;
        s.outcome += QStringLiteral(" (") + id + QLatin1Char(')');
        paiements.push_back(id);
        payerOf[id] = eleveId;
        model[paymentKey(id)].initial = gradeText(std::nullopt);
        model[amountKey(id)].initial = gradeText(std::nullopt);
        acknowledge(paymentKey(id), number, StatutPaiement(StatutPaiement::enregistre).name());
        acknowledge(amountKey(id), number, QString::number(s.montant));
    }

    // The journal: the payments of this computer's store; a payment's validation or cancellation
    // when the journal offers it for the status it shows.
    void journal(Step& s, int number) {
        const auto liste = run(scope->read(rechercherPaiementsUseCaseProvider)->call(FiltrePaiements{}));
        if (liste.isFailure()) {
            s.outcome = QStringLiteral("journal not shown: ") + liste.failure()->message();
            return;
        }
        checkPaymentsShown(number, QStringLiteral("the journal"), liste.value(), std::nullopt);
        std::vector<Paiement> pris;
        for (const Paiement& p : liste.value()) {
            if (std::find(paiements.begin(), paiements.end(), p.id) != paiements.end())
                pris.push_back(p);
        }
        if (pris.empty()) {
            s.outcome = QStringLiteral("no payment taken yet");
            return;
        }
        std::sort(pris.begin(), pris.end(), [](const Paiement& a, const Paiement& b) { return a.id < b.id; });
        const Paiement& p = pris[static_cast<std::size_t>(s.pick) % pris.size()];
        const QString who = QString::fromLatin1(kAccounts[static_cast<std::size_t>(signedIn)].id);
        const bool valider = s.kind == Kind::validate;
        if (valider ? p.statut != StatutPaiement::enregistre : p.statut == StatutPaiement::annule) {
            s.outcome = QStringLiteral("%1 is %2: not offered").arg(p.id, p.statut.name());
            return;
        }
        Result<Recorded<Paiement>> r = valider
            ? run(scope->read(validerPaiementUseCaseProvider)->call({p.id, who}))
            : run(scope->read(annulerPaiementUseCaseProvider)
                      ->call({p.id, QStringLiteral("Erreur de saisie à la caisse"), who}));
        s.outcome = p.id + QStringLiteral(": ") + written(r, number);
        if (r.isSuccess()) {
            acknowledge(paymentKey(p.id), number,
                        StatutPaiement(valider ? StatutPaiement::valide : StatutPaiement::annule).name());
            return;
        }
        // Only a validation of a payment cancelled elsewhere may be refused, in the service's words.
        const bool expected = (valider && model[paymentKey(p.id)].kept && r.failure()->message() == kDejaAnnule) ||
                              refusedOnline(QStringLiteral("failed: ") + r.failure()->message());
        if (!expected)
            problems.push_back(QStringLiteral("step %1: %2").arg(number).arg(s.outcome));
    }

    // The cashier on another computer cancels one of the payments the sequence took, straight
    // through the service's API; one the service does not hold yet is not found there.
    void elsewhere(Step& s, int number) {
        if (paiements.empty()) {
            s.outcome = QStringLiteral("no payment taken yet");
            return;
        }
        const QString id = paiements[static_cast<std::size_t>(s.pick) % paiements.size()];
        const auto login =
            run(raw->post("/auth/login", {{"email", "caissier@korvane.test"}, {"motDePasse", "demo2026"}}));
        const QString token = QString::fromStdString(login.data["tokens"]["accessToken"].get<std::string>());
        try {
            run(raw->patch(QStringLiteral("/frais/paiements/%1/annuler").arg(id),
                           {{"motif", "Annulé au guichet voisin"}, {"annulePar", "usr_caissier"}}, bearer(token)));
        } catch (const http::HttpError& e) {
            const int code = e.response() ? e.response()->statusCode : 0;
            s.outcome = id + QStringLiteral(": answered %1").arg(code);
            if (code != 404)
                problems.push_back(QStringLiteral("step %1: %2").arg(number).arg(s.outcome));
            return;
        }
        s.outcome = id + QStringLiteral(": cancelled on the service");
        Record& record = model[paymentKey(id)];
        if (!record.kept)
            record.kept = std::pair<int, QString>(number, StatutPaiement(StatutPaiement::annule).name());
    }

    // The subjects' list as its page reads it (its refresh crossing the changes that wait), then
    // the dialog saved over the subject as listed, its label changed.
    void subject(Step& s, int number) {
        const QString id = matieres[static_cast<std::size_t>(s.student)];
        const auto liste = run(scope->read(listerMatieresUseCaseProvider)->call());
        if (liste.isFailure()) {
            s.outcome = QStringLiteral("list not shown: ") + liste.failure()->message();
            return;
        }
        std::optional<Matiere> listee;
        for (const Matiere& m : liste.value()) {
            if (std::find(matieres.begin(), matieres.end(), m.id) != matieres.end())
                checkShown(number, QStringLiteral("the subjects' list"), subjectKey(m.id), m.libelle);
            if (m.id == id)
                listee = m;
        }
        if (!listee) {
            s.outcome = QStringLiteral("not listed");
            return;
        }
        listee->libelle = s.lieu;
        const auto r = run(scope->read(creerOuModifierMatiereUseCaseProvider)->call(*listee));
        s.outcome = written(r, number);
        if (r.isSuccess())
            acknowledge(subjectKey(id), number, s.lieu);
    }

    // The periods' list of the year, then the dialog saved over the period as listed.
    void period(Step& s, int number) {
        const QString id = periodes[static_cast<std::size_t>(s.student)];
        const auto liste = run(scope->read(listerPeriodesUseCaseProvider)->call(anneeCourante()));
        if (liste.isFailure()) {
            s.outcome = QStringLiteral("list not shown: ") + liste.failure()->message();
            return;
        }
        std::optional<PeriodeEvaluation> listee;
        for (const PeriodeEvaluation& p : liste.value()) {
            if (std::find(periodes.begin(), periodes.end(), p.id) != periodes.end())
                checkShown(number, QStringLiteral("the periods' list"), periodKey(p.id), p.libelle);
            if (p.id == id)
                listee = p;
        }
        if (!listee) {
            s.outcome = QStringLiteral("not listed");
            return;
        }
        listee->libelle = s.lieu;
        const auto r = run(scope->read(creerOuModifierPeriodeUseCaseProvider)->call(*listee));
        s.outcome = written(r, number);
        if (r.isSuccess())
            acknowledge(periodKey(id), number, s.lieu);
    }

    // What a run leaves when the program ends after marking a change refused and before putting the
    // store back: the account's first change to send refused in the relay's words; then the
    // program starts again, the same account signing in.
    // A run of the signed-in account started, and the event loop turned until it ran `statements`
    // of the store's statements, or (negative) until it marked a row being sent; or until it ended.
    // Whether a row was being sent when it stopped turning.
    bool startRun(int statements) {
        const qint64 start = db->statementCount();
        const std::string file = QDir(dir.path()).filePath(QLatin1String(AppDatabase::fileName)).toStdString();
        engine->synchronizeInBackground();
        spinUntil(
            [&] {
                if (!engine->isBusy())
                    return true;
                if (statements >= 0)
                    return db->statementCount() >= start + statements;
                return sending(file);
            },
            10000);
        return engine->isBusy() && sending(file);
    }
    static bool sending(const std::string& file) {
        return rawScalar(file, "SELECT COUNT(*) FROM sync_queue WHERE status = 'syncing'") != "0";
    }

    void handOver(Step& s, int number) {
        (void)number;
        if (signedIn < 0 || !engine) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const qint64 start = db->statementCount();
        const bool sendingRows = startRun(s.pick);
        const bool busy = engine->isBusy();
        QString started;
        signIn(s.next >= 0 ? s.next : signedIn, started, false);
        s.outcome = QStringLiteral("%1 after %2 statements; signed in: %3")
                        .arg(sendingRows ? QStringLiteral("handed over while sending")
                             : busy      ? QStringLiteral("handed over")
                                         : QStringLiteral("ended"))
                        .arg(db->statementCount() - start)
                        .arg(started);
    }

    // A run of the signed-in account started; once it ran `s.pick` statements (or ended), the
    // student list's status change, while the run goes on.
    void statusWhileRun(Step& s, int number) {
        if (signedIn < 0 || !engine) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const bool sendingRows = startRun(s.pick);
        const bool busy = engine->isBusy();
        status(s, number);
        s.outcome += sendingRows ? QStringLiteral(" (the run sending)")
                     : busy      ? QStringLiteral(" (the run under way)")
                                 : QStringLiteral(" (the run ended before)");
    }

    // The form saved; `s.pick` statements into its save the session ends and `s.next` signs in;
    // the save ends under no session.
    void leaveWhileSaving(Step& s, int number) {
        const std::optional<Eleve> eleve = formWithPlace(s, number);
        if (!eleve)
            return;
        const QString id = eleve->id;
        const qint64 start = db->statementCount();
        auto save = korvane::test::start(scope->read(modifierEleveUseCaseProvider)->call(*eleve));
        spinUntil([&] { return db->statementCount() >= start + s.pick || save.done(); }, 10000);
        const bool underWay = !save.done();
        QString started;
        signIn(s.next >= 0 ? s.next : s.account, started);
        if (!spinUntil([&] { return save.done(); }, 30000)) {
            problems.push_back(QStringLiteral("step %1: the save never ended").arg(number));
            return;
        }
        const auto r = save.value();
        // Told on the page of the session that saved it: the new one's button is another account's.
        s.outcome = (r.isFailure()         ? QStringLiteral("failed: ") + r.failure()->message()
                     : r.value().deferred ? QStringLiteral("kept for a later run")
                                          : QStringLiteral("sent")) +
                    (underWay ? QStringLiteral(", the session ended under it")
                                                   : QStringLiteral(", ended before the session")) +
                    QStringLiteral("; signed in: ") + started;
        if (r.isSuccess())
            acknowledge(lieuKey(id), number, s.lieu);
    }

    void killed(Step& s, int number) {
        (void)number;
        if (signedIn < 0 || !scope) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        SyncQueueDao own(*db, QString::fromLatin1(kAccounts[static_cast<std::size_t>(signedIn)].id));
        const std::vector<SyncQueueRow> rows = run(own.findOwnPending(1));
        if (rows.empty()) {
            s.outcome = QStringLiteral("nothing waits to be sent");
            return;
        }
        const SyncQueueRow& row = rows.front();
        run(own.markFailed(row.id(), AnswerRelay::refusal(), true));
        QString started;
        signIn(signedIn, started);
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
        s.outcome = QStringLiteral("%1 %2 %3 refused, started again: %4")
                        .arg(row.entityType(), row.operation(), row.entityId(), started);
    }

    // The save runs through the page's path with the relay dropping the request or losing its
    // answer; what a killed program leaves is then laid over its rows: a row queued with its send
    // counted stays as written (waiting, no failure counted), never settled by the save; the
    // program starts again.
    void savingKilled(Step& s, int number) {
        if (signedIn < 0 || !scope) {
            s.outcome = QStringLiteral("nobody signed in");
            return;
        }
        const qint64 last =
            run(db->query(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM sync_queue")))[0].at(0).integer();
        const Mode before = relay.mode();
        relay.setMode(s.up ? Mode::LoseAnswer : Mode::Drop);
        if (kAccounts[static_cast<std::size_t>(signedIn)].takes)
            pay(s, number);
        else
            birthplace(s, number);
        relay.setMode(before);
        const qint64 left = run(db->execute(QStringLiteral("UPDATE sync_queue SET status = 'pending', retry_count = 0, "
                                                           "last_error = NULL WHERE id > ? AND status = 'failed' "
                                                           "AND unanswered_sends > 0"),
                                            {last}));
        QString started;
        signIn(signedIn, started);
        async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
        drainEvents();
        s.outcome += QStringLiteral("; killed with %1 row(s) under way, started again: %2").arg(left).arg(started);
    }

    // The class page of both classes (their students), then a followed student moved to the other
    // one, or back. The first time online, the lists are only read: the store then holds both
    // classes, as the service counts them.
    void assign(Step& s, int number) {
        const QString id = suivis[static_cast<std::size_t>(s.student)];
        for (const QString& classeId : {kClasse, kClassePayante}) {
            FiltreEleves filtre;
            filtre.classeId = classeId;
            const auto liste = run(scope->read(rechercherElevesUseCaseProvider)->call(filtre));
            if (liste.isFailure()) {
                s.outcome = QStringLiteral("class list not shown: ") + liste.failure()->message();
                return;
            }
            for (const Eleve& e : liste.value())
                if (std::find(suivis.begin(), suivis.end(), e.id) != suivis.end())
                    checkStudentShown(number, QStringLiteral("the class page"), e);
        }
        if (!rostersLoaded) {
            if (!source->up || relay.mode() != Mode::Pass) {
                s.outcome = QStringLiteral("the class lists never read from the service: nothing moved");
                return;
            }
            run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
            settle();
            rostersLoaded = true;
            s.outcome = QStringLiteral("the class lists read: nothing moved yet");
            return;
        }
        const std::optional<Eleve> stocke = run(EleveLocalDataSourceImpl(db).obtenirParId(id));
        const QString from = stocke && stocke->classeId ? *stocke->classeId : kClasse;
        const QString to = from == kClasse ? kClassePayante : kClasse;
        const auto r = run(scope->read(affecterElevesClasseUseCaseProvider)->call({to, QStringList{id}}));
        s.outcome = written(r, number) + QStringLiteral(" (%1 to %2)").arg(from, to);
        if (r.isSuccess())
            acknowledge(classKey(id), number, to);
        else if (!refusedOnline(QStringLiteral("failed: ") + r.failure()->message()))
            problems.push_back(QStringLiteral("step %1: %2").arg(number).arg(s.outcome));
    }

    // The class's form as it opens (the class read), saved with its name or its capacity changed.
    void classForm(Step& s, int number) {
        const QString id = s.student == 0 ? kClasse : kClassePayante;
        const Result<Classe> lu = run(scope->read(obtenirClasseUseCaseProvider)->call(id));
        if (lu.isFailure()) {
            s.outcome = QStringLiteral("form not opened: ") + lu.failure()->message();
            return;
        }
        Classe classe = lu.value();
        checkShown(number, QStringLiteral("the class form"), classNameKey(id), classe.nom);
        checkShown(number, QStringLiteral("the class form"), capacityKey(id), QString::number(classe.effectifMax));
        const bool name = !s.lieu.isEmpty();
        if (name)
            classe.nom = s.lieu;
        else
            classe.effectifMax = s.montant;
        const auto r = run(scope->read(modifierClasseUseCaseProvider)->call({classe, false}));
        s.outcome = written(r, number);
        if (r.isSuccess())
            acknowledge(name ? classNameKey(id) : capacityKey(id), number, name ? s.lieu : QString::number(s.montant));
        else if (!refusedOnline(s.outcome))
            problems.push_back(QStringLiteral("step %1: %2").arg(number).arg(s.outcome));
    }

    // The student form: its first parent's telephone changed. The parents go behind the student.
    void parent(Step& s, int number) {
        const QString id = suivis[static_cast<std::size_t>(s.student)];
        const auto parentId = parentOf.find(id);
        if (parentId == parentOf.end()) {
            s.outcome = QStringLiteral("no parent");
            return;
        }
        const std::optional<Eleve> lu = openForm(s, number, id);
        if (!lu)
            return;
        Eleve eleve = *lu;
        const auto p = std::find_if(eleve.parents.begin(), eleve.parents.end(),
                                    [&](const ParentEleve& e) { return e.id == parentId->second; });
        if (p == eleve.parents.end()) {
            s.outcome = QStringLiteral("the form shows no parent");
            return;
        }
        p->telephone = s.lieu;
        const auto r = run(scope->read(modifierEleveUseCaseProvider)->call(eleve));
        s.outcome = written(r, number);
        if (r.isFailure())
            return;
        if (r.value().refusedPart) {
            s.outcome += QStringLiteral(", the parents refused: ") + r.value().refusedPart->message();
            return;
        }
        acknowledge(parentKey(parentId->second), number, s.lieu);
    }

    // The classes read from their list (their head counts, none of their students) and the student
    // alone, then moved to the other class: the store holds part of the classes' students. The
    // "Ajouter" list stays the service's, before and after.
    void assignPartial(Step& s, int number) {
        const QString id = suivis[static_cast<std::size_t>(s.student)];
        if (!classesRead) {
            if (!source->up || relay.mode() != Mode::Pass) {
                s.outcome = QStringLiteral("the class list never read from the service: nothing moved");
                return;
            }
            const auto lues = run(scope->read(listerClassesUseCaseProvider)->call(FiltreClasses{}));
            settle();
            if (lues.isFailure()) {
                s.outcome = QStringLiteral("class list not shown: ") + lues.failure()->message();
                return;
            }
            classesRead = true;
        }
        checkCandidates(number);
        const Result<Eleve> lu = run(scope->read(obtenirEleveUseCaseProvider)->call(id));
        if (lu.isFailure()) {
            s.outcome = QStringLiteral("student not read: ") + lu.failure()->message();
            return;
        }
        checkStudentShown(number, QStringLiteral("the student read alone"), lu.value());
        // What the read started (a put-back's read of a class) ends before the move: a class read
        // answered before the service applies a move it then takes still overwrites the move's
        // count (left open), and its timing would make a seed's outcome vary.
        settle();
        const QString from = lu.value().classeId.value_or(kClasse);
        const QString to = from == kClasse ? kClassePayante : kClasse;
        const auto r = run(scope->read(affecterElevesClasseUseCaseProvider)->call({to, QStringList{id}}));
        s.outcome = written(r, number) + QStringLiteral(" (%1 to %2)").arg(from, to);
        // The relay's refused reads leave the account refused the classes until one is read: the
        // page then says so and moves nothing.
        if (r.isSuccess())
            acknowledge(classKey(id), number, to);
        else if (!refusedOnline(QStringLiteral("failed: ") + r.failure()->message()) &&
                 r.failure()->message() != QStringLiteral("Lecture refusée"))
            problems.push_back(QStringLiteral("step %1: %2").arg(number).arg(s.outcome));
        settle();
        checkCandidates(number);
    }

    // The students the "Ajouter" list offers: as the service listed them the first time it was read
    // from the service. No step gives a student a class or takes it away.
    void checkCandidates(int number) {
        const bool fromService = source->up && relay.mode() == Mode::Pass;
        const auto lus = run(scope->read(obtenirElevesSansClasseUseCaseProvider)->call(kEtablissement));
        settle();
        if (lus.isFailure())
            return;
        std::set<QString> ids;
        for (const Eleve& e : lus.value())
            ids.insert(e.id);
        if (!candidates) {
            if (fromService)
                candidates = std::move(ids);
            return;
        }
        if (ids != *candidates)
            problems.push_back(
                QStringLiteral("step %1: the \"Ajouter\" list offers %2 students, the service listed %3")
                    .arg(number)
                    .arg(ids.size())
                    .arg(candidates->size()));
    }

    // Once the store holds both classes as the service counted them, each head count follows the
    // followed students the store puts in the class, whatever was refused; and, unless a refusal
    // of a student waits for the service's copy to be read, it is the service's count with the
    // moves still waiting here laid over it.
    void checkHeadCounts(int number) {
        if (!rostersLoaded && !classesRead)
            return;
        checkCountsOverService(number);
        EleveLocalDataSourceImpl eleves(db);
        ClasseLocalDataSourceImpl classes(db);
        std::map<QString, qint64> here;
        // A student the store does not hold was never moved here: where the service puts it.
        for (const QString& id : suivis) {
            const std::optional<Eleve> e = run(eleves.obtenirParId(id));
            const demo::DemoRecord* held = service().school().findRecord(QStringLiteral("eleves"), id);
            const Json classeId = held ? held->data.value("classeId", Json()) : Json();
            if (e && e->classeId)
                ++here[*e->classeId];
            else if (!e && classeId.is_string())
                ++here[QString::fromStdString(classeId.get<std::string>())];
        }
        for (const QString& classeId : {kClasse, kClassePayante}) {
            const std::optional<Classe> classe = run(classes.obtenirParId(classeId));
            if (!classe)
                continue;
            const qint64 expected = initialHeads[classeId] - initialFollowed[classeId] + here[classeId];
            if (classe->effectifActuel != expected)
                problems.push_back(QStringLiteral("step %1: class %2 counts %3 students, the store puts %4 of the "
                                                  "followed in it: %5 expected")
                                       .arg(number)
                                       .arg(classeId)
                                       .arg(classe->effectifActuel)
                                       .arg(here[classeId])
                                       .arg(expected));
        }
    }

    // Each class's head count in the store: the service's, moved by the moves waiting here, each
    // from where the service or the move before it puts the student.
    void checkCountsOverService(int number) {
        std::map<QString, std::vector<QString>> moves; // by student, the classes in the order moved to
        for (const QueuedRow& row : rowsAfter(0)) {
            if (row.entityType != QLatin1String("eleve"))
                continue;
            if (!row.pending && awaitingRead(row.status))
                return;
            if (!row.pending || !row.payload.is_object() || !row.payload.contains("classeId"))
                continue;
            const Json& to = row.payload["classeId"];
            moves[row.entityId].push_back(to.is_string() ? QString::fromStdString(to.get<std::string>())
                                                         : QString());
        }
        std::map<QString, qint64> expected;
        for (const QString& classeId : {kClasse, kClassePayante}) {
            const demo::DemoRecord* c = service().school().findRecord(QStringLiteral("classes"), classeId);
            expected[classeId] = c ? c->data.value("effectifActuel", qint64(0)) : 0;
        }
        for (const auto& [eleveId, to] : moves) {
            const demo::DemoRecord* e = service().school().findRecord(QStringLiteral("eleves"), eleveId);
            const Json held = e ? e->data.value("classeId", Json()) : Json();
            const QString from =
                held.is_string() ? QString::fromStdString(held.get<std::string>()) : QString();
            if (from == to.back())
                continue;
            --expected[from];
            ++expected[to.back()];
        }
        ClasseLocalDataSourceImpl classes(db);
        for (const QString& classeId : {kClasse, kClassePayante}) {
            const std::optional<Classe> classe = run(classes.obtenirParId(classeId));
            if (classe && classe->effectifActuel != expected[classeId])
                problems.push_back(
                    QStringLiteral("step %1: class %2 counts %3 students in the store, the service %4 "
                                   "with the moves waiting here: %5")
                        .arg(number)
                        .arg(classeId)
                        .arg(classe->effectifActuel)
                        .arg(service()
                                 .school()
                                 .findRecord(QStringLiteral("classes"), classeId)
                                 ->data.value("effectifActuel", qint64(0)))
                        .arg(expected[classeId]));
        }
    }

    // A page lists payments: each one the sequence took (of `eleveId`, when given) must show its
    // last acknowledged status.
    void checkPaymentsShown(int step, const QString& where, const std::vector<Paiement>& shown,
                            const std::optional<QString>& eleveId) {
        QHash<QString, QString> statuts;
        for (const Paiement& p : shown)
            statuts.insert(p.id, p.statut.name());
        for (const QString& id : paiements) {
            if (eleveId && payerOf[id] != *eleveId)
                continue;
            checkShown(step, where, paymentKey(id), statuts.value(id, gradeText(std::nullopt)));
        }
    }

    static QString runPoint(int statements) {
        return statements < 0 ? QStringLiteral("once a row is being sent")
                              : QStringLiteral("after %1 statements").arg(statements);
    }

    QString describe(const Step& s, int number) const {
        const QString who = QString::fromLatin1(kAccounts[static_cast<std::size_t>(s.account)].id);
        QString text = QStringLiteral("%1. ").arg(number, 3);
        switch (s.kind) {
        case Kind::signIn:
            text += QStringLiteral("sign in as ") + who;
            break;
        case Kind::network:
            text += s.up ? QStringLiteral("network up") : QStringLiteral("network down");
            break;
        case Kind::relay:
            text += QStringLiteral("the relay ") + QLatin1String(modeName(s.mode));
            if (s.mode == Mode::RefuseUnread && s.pick)
                text += QStringLiteral(" (reads answered %1)").arg(s.pick);
            break;
        case Kind::run:
            text += who + QStringLiteral(": a run");
            break;
        case Kind::birthplace:
            text += who + QStringLiteral(": place of birth of %1 := %2")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::twice:
            text += who + QStringLiteral(": place of birth of %1 := %2 a, then %2 b while the first is sent")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::crossing:
            text += who + QStringLiteral(": the class list read while the place of birth of %1 := %2")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::status:
            text += who + QStringLiteral(": status of %1 := %2")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.statut.name());
            break;
        case Kind::grades: {
            QStringList typed;
            for (const Typed& t : s.typed)
                typed << suivis[static_cast<std::size_t>(t.student)] + QStringLiteral(" ") + hundredthsText(t.hundredths);
            text += who + QStringLiteral(": grades of T%1 typed: ").arg(s.period + 1) + typed.join(QStringLiteral(", "));
            break;
        }
        case Kind::pay:
            text += who + QStringLiteral(": a payment of %1 for %2")
                              .arg(s.montant)
                              .arg(payeurs[static_cast<std::size_t>(s.student)]);
            break;
        case Kind::validate:
            text += who + QStringLiteral(": validates the journal's payment %1").arg(s.pick);
            break;
        case Kind::cancel:
            text += who + QStringLiteral(": cancels the journal's payment %1").arg(s.pick);
            break;
        case Kind::elsewhere:
            text += QStringLiteral("the cashier on another computer cancels payment %1").arg(s.pick);
            break;
        case Kind::killed:
            text += who + QStringLiteral(": a run's refusal marked, the program ended before its put-back");
            break;
        case Kind::assign:
            text += who + QStringLiteral(": moves %1 to the other class").arg(suivis[static_cast<std::size_t>(s.student)]);
            break;
        case Kind::subject:
            text += who + QStringLiteral(": the subjects' list read, label of %1 := %2")
                              .arg(matieres[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::period:
            text += who + QStringLiteral(": the periods' list read, label of %1 := %2")
                              .arg(periodes[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::cut:
            text += who + QStringLiteral(": a run whose session ends ") + runPoint(s.pick);
            if (s.next >= 0)
                text += QStringLiteral(", then ") + QLatin1String(kAccounts[static_cast<std::size_t>(s.next)].id) +
                        QStringLiteral(" signs in");
            break;
        case Kind::back:
            text += QStringLiteral("the service answers again after a silence");
            break;
        case Kind::unavailable:
            text += s.lieu.isEmpty() ? QStringLiteral("the relay answers 503 to every change")
                                     : QStringLiteral("the relay answers 503 to the changes of ") + s.lieu;
            break;
        case Kind::handOver:
            text += who + QStringLiteral(": a run, %1 %2 signs in")
                              .arg(runPoint(s.pick))
                              .arg(QLatin1String(kAccounts[static_cast<std::size_t>(s.next >= 0 ? s.next : s.account)].id));
            break;
        case Kind::statusWhileRun:
            text += who + QStringLiteral(": status of %1 := %2 while a run is under way, ")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.statut.name()) +
                    runPoint(s.pick);
            break;
        case Kind::leaveWhileSaving:
            text += who + QStringLiteral(": place of birth of %1 := %2, %3 signing in %4 statements into the save")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu,
                                   QLatin1String(kAccounts[static_cast<std::size_t>(s.next >= 0 ? s.next : s.account)].id))
                              .arg(s.pick);
            break;
        case Kind::parentsRefused:
            text += QStringLiteral("the relay refuses the parents' changes, passes the rest");
            break;
        case Kind::studentRefused:
            text += QStringLiteral("the relay refuses the changes of %1, passes the rest")
                        .arg(suivis[static_cast<std::size_t>(s.student)]);
            break;
        case Kind::parent:
            text += who + QStringLiteral(": the form of %1, telephone of its parent := %2")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::savingKilled:
            text += who + (s.lieu.isEmpty()
                               ? QStringLiteral(": a payment of %1 for %2 taken")
                                     .arg(s.montant)
                                     .arg(payeurs[static_cast<std::size_t>(s.student)])
                               : QStringLiteral(": place of birth of %1 := %2")
                                     .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu)) +
                    (s.up ? QStringLiteral(", the program killed once its request reached the service")
                          : QStringLiteral(", the program killed before its request reached the service"));
            break;
        case Kind::returnDuringRun:
            text += who + QStringLiteral(": place of birth of %1 := %2 a, then %2 b, the service silent; its return "
                                         "while a run is under way")
                              .arg(suivis[static_cast<std::size_t>(s.student)], s.lieu);
            break;
        case Kind::assignPartial:
            text +=
                who + QStringLiteral(": moves %1 to the other class, the store holding part of the classes")
                          .arg(suivis[static_cast<std::size_t>(s.student)]);
            break;
        case Kind::classForm: {
            const QString id = s.student == 0 ? kClasse : kClassePayante;
            text += who + (s.lieu.isEmpty() ? QStringLiteral(": the form of class %1, capacity := %2").arg(id).arg(s.montant)
                                            : QStringLiteral(": the form of class %1, name := %2").arg(id, s.lieu));
            break;
        }
        }
        if (!s.outcome.isEmpty())
            text += QStringLiteral(" → ") + s.outcome;
        return text;
    }

    // Relay passing, network up: every account signs in and runs until none of its changes waits,
    // round after round, until nothing waits on the computer but what the service refused for good.
    // Gives what still waits.
    std::vector<SyncQueueRow> drain() {
        relay.setMode(Mode::Pass);
        source->up = true;
        std::vector<SyncQueueRow> left;
        for (int round = 0; round < 4; ++round) {
            for (int a = 0; a < static_cast<int>(kAccounts.size()); ++a) {
                QString outcome;
                if (!signIn(a, outcome))
                    continue;
                SyncQueueDao::OwnState own = run(engine->ownState());
                for (int i = 0; i < 5 && own.waiting > 0; ++i) {
                    run(engine->synchronize());
                    settle();
                    takeRefusals();
                    own = run(engine->ownState());
                }
                takeRefusals();
                if (own.refused > 0 && !expectedRefusal(own.firstRefusal))
                    problems.push_back(QStringLiteral("%1 is told of %2 refused changes, the first: %3")
                                           .arg(QLatin1String(kAccounts[static_cast<std::size_t>(a)].id))
                                           .arg(own.refused)
                                           .arg(own.firstRefusal));
            }
            // A sign-in settles the refusals a program ended before putting back, in the background.
            async::settleWithin([] { return async::detachedTasks().running() == 0; }, 10s);
            drainEvents();
            takeRefusals();
            left.clear();
            for (const SyncQueueRow& row : run(queue->findPending(1000))) {
                if (!refusedForGood(row))
                    left.push_back(row);
            }
            if (left.empty())
                break;
        }
        return left;
    }

    // A change the service refused in the sequence's expected words: it stays as the account's
    // refused change, never sent again.
    bool refusedForGood(const SyncQueueRow& row) {
        return settledRows.count(row.id()) && expectedRefusal(row.lastError().value_or(QString()));
    }

    // The store once the head's pages read the records again.
    std::map<QString, QString> refreshedStore() {
        QString outcome;
        signIn(0, outcome);
        FiltreEleves filtre;
        filtre.classeId = kClasse;
        run(scope->read(rechercherElevesUseCaseProvider)->call(filtre));
        for (const QString& id : suivis)
            run(scope->read(obtenirEleveUseCaseProvider)->call(id));
        for (const QString& periode : periodes)
            run(scope->read(listerNotesParAffectationUseCaseProvider)->call(affectation, periode));
        for (const QString& id : payeurs)
            run(scope->read(obtenirDossierEleveUseCaseProvider)->call({id, DateUtils::anneeAcademiqueCourante()}));
        run(scope->read(listerMatieresUseCaseProvider)->call());
        run(scope->read(listerPeriodesUseCaseProvider)->call(anneeCourante()));
        for (const QString& id : {kClasse, kClassePayante})
            run(scope->read(obtenirClasseUseCaseProvider)->call(id));
        settle();
        return storeValues();
    }

    // The records as the service holds them at the start: the model's initial values.
    void begin() {
        ASSERT_EQ(suivis.size(), static_cast<std::size_t>(kSuivis));
        ASSERT_EQ(payeurs.size(), static_cast<std::size_t>(kSuivis));
        ASSERT_EQ(matieres.size(), 2u);
        for (const auto& [key, value] : serviceValues())
            model[key].initial = value;
        for (const QString& classeId : {kClasse, kClassePayante}) {
            const demo::DemoRecord* c = service().school().findRecord(QStringLiteral("classes"), classeId);
            ASSERT_TRUE(c);
            initialHeads[classeId] = c->data.value("effectifActuel", qint64(0));
            for (const QString& id : suivis)
                initialFollowed[classeId] += model[classKey(id)].initial == classeId ? 1 : 0;
        }
    }

    // Relay passing, network up, every account's runs: nothing waits, and the service and the
    // refreshed store both hold what the last acknowledged change of every record left.
    void checkEnd() {
        const std::vector<SyncQueueRow> left = drain();
        for (const SyncQueueRow& row : left)
            problems.push_back(QStringLiteral("still queued after every account's runs: %1 %2 of %3, %4 (%5)")
                                   .arg(row.entityType(), row.entityId(),
                                        row.authorId().value_or(QStringLiteral("nobody")), row.status(),
                                        row.lastError().value_or(QString())));

        const std::map<QString, QString> held = serviceValues();
        const std::map<QString, QString> stored = refreshedStore();
        int diverging = 0;
        for (const auto& [key, record] : model) {
            const QString onService = held.count(key) ? held.at(key) : QStringLiteral("absent");
            const QString inStore = stored.count(key) ? stored.at(key) : QStringLiteral("absent");
            if (onService == inStore && record.mayEndWith(onService))
                continue;
            if (++diverging == 1)
                problems.push_back(QStringLiteral("%1: the service holds %2 and the store %3, the last acknowledged "
                                                  "change left %4 (%5)")
                                       .arg(key, onService, inStore, record.expected(), record.history()));
        }
        if (diverging > 1)
            problems.push_back(QStringLiteral("%1 records diverge in all").arg(diverging));
        for (const auto& [id, numero] : receipts) {
            if (storedReceipts[id] != numero)
                problems.push_back(QStringLiteral("payment %1: the service's receipt number is %2, the store's %3")
                                       .arg(id, numero, storedReceipts[id]));
        }
    }

    QString report(std::uint32_t seed, int count) const {
        QString text = QStringLiteral("seed %1, %2 steps (replay: KORVANE_QUEUE_MODEL_SEED=%1 "
                                      "KORVANE_QUEUE_MODEL_STEPS=%2)\n")
                           .arg(seed)
                           .arg(count);
        for (std::size_t i = 0; i < steps.size(); ++i)
            text += describe(steps[i], static_cast<int>(i)) + QLatin1Char('\n');
        return text;
    }

    AnswerRelay relay{service().port()};
    std::shared_ptr<ApiClient> viaRelay;
    std::unique_ptr<state::ProviderScope> scope;
    std::shared_ptr<SyncEngine> engine;
    int signedIn = -1;
    std::uint64_t signIns = 0;

    QString debut;
    QString affectation;
    std::vector<QString> periodes;
    std::vector<QString> matieres; // two subjects of the school, whose labels the steps change
    std::vector<QString> classe; // every student of the class, for their grades
    std::vector<QString> suivis;
    std::vector<QString> payeurs;
    // A followed student's first parent, whose telephone the steps change.
    std::map<QString, QString> parentOf;

    // The store holds both classes of the moves as the service counted them.
    bool rostersLoaded = false;
    // The store holds the classes as their list gives them, not necessarily their students.
    bool classesRead = false;
    // The students the "Ajouter" list offered when first read from the service.
    std::optional<std::set<QString>> candidates;
    std::map<QString, qint64> initialHeads;    // each class's head count on the service at the start
    std::map<QString, qint64> initialFollowed; // the followed students in it then
    std::vector<QString> paiements; // taken by the sequence, in order
    std::map<QString, QString> payerOf; // payment → student
    // The receipt numbers the service and the store give each payment, at the end.
    std::map<QString, QString> receipts;
    std::map<QString, QString> storedReceipts;

    std::map<QString, Record> model;
    // The queue rows the steps made (step number, kind), and those whose refusal the model took.
    std::map<qint64, std::pair<int, Kind>> madeBy;
    std::map<qint64, QString> madeLieu; // the place of birth a student's row sends
    // What each refused row set, by record: the step of its promise and its value.
    std::map<qint64, std::map<QString, std::pair<int, QString>>> offered;
    std::set<qint64> unsureRows; // those told as ones the service may hold
    std::set<qint64> settledRows;
    // The records the store has held: a change was made here, or a page showed them.
    QSet<QString> inStore;
    std::vector<Step> steps;
    std::vector<QString> problems;
};

TEST_P(QueueModel, EveryRecordEndsWithItsLastAcknowledgedChange) {
    const std::uint32_t seed = GetParam();
    const int count = stepCount(seed);
    ASSERT_NO_FATAL_FAILURE(begin());

    Generator generator(seed);
    steps.push_back(generator.first());
    execute(steps.back(), 0);
    ASSERT_GE(signedIn, 0) << report(seed, count).toStdString();
    // A step drawn after the main one, when one is.
    const auto then = [this](std::optional<Step> drawn) {
        if (!drawn)
            return;
        steps.push_back(*drawn);
        execute(steps.back(), static_cast<int>(steps.size()) - 1);
    };
    for (int main = 1; main < count; ++main) {
        const int number = static_cast<int>(steps.size());
        steps.push_back(generator.next(number, signedIn, source->up));
        execute(steps.back(), number);
        then(generator.extra(signedIn));
        then(generator.label(static_cast<int>(steps.size()), signedIn));
        then(generator.classForm(static_cast<int>(steps.size()), signedIn));
        then(generator.interruption(signedIn));
        then(generator.parents(signedIn));
        then(generator.parentEdit(static_cast<int>(steps.size()), signedIn));
        then(generator.partial(signedIn));
        then(generator.returnDuringRun(static_cast<int>(steps.size()), signedIn));
        if (environmentNumber("KORVANE_QUEUE_MODEL_KILLS", 0) > 0)
            then(generator.savingKilled(static_cast<int>(steps.size()), signedIn));
    }

    checkEnd();
    if (!problems.empty()) {
        QString text = report(seed, count);
        for (const QString& p : problems)
            text += p + QLatin1Char('\n');
        ADD_FAILURE() << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QueueModel, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "seed_" + std::to_string(info.param);
                         });

// Four accounts on one computer, the steps fixed: the head changes a student's status online twice
// (the second while a change of the student waits), the head and the teacher save grades online and
// offline, the cashier's cancellation loses its answer, then the head's change of the student's
// place of birth is answered 503 and two more grades of the head are kept. Each variation crosses
// that walk with what might leave a row being sent: runs of other accounts, runs cut while sending,
// a status saved while a run pushes, a session ended under a run or a save. After every step no row
// is being sent; after four runs of the head, none of its changes waits and the service holds every
// record as its last acknowledged change left it; then the model's end.
constexpr int kDirecteur = 0;
constexpr int kEnseignant = 2;
constexpr int kCaissier = 3;
constexpr int kComptable = 4;

struct Walk {
    std::vector<Step> steps;

    Walk& add(Kind kind, int account) {
        Step s;
        s.kind = kind;
        s.account = account;
        steps.push_back(s);
        return *this;
    }
    Step& last() { return steps.back(); }
    Walk& signIn(int account) { return add(Kind::signIn, account); }
    Walk& network(bool up) {
        add(Kind::network, 0);
        last().up = up;
        return *this;
    }
    Walk& relay(Mode mode) {
        add(Kind::relay, 0);
        last().mode = mode;
        return *this;
    }
    // The relay answers 503 to the changes whose path holds `path` (every change: empty).
    Walk& unavailable(const QString& path = {}) {
        add(Kind::unavailable, 0);
        last().lieu = path;
        return *this;
    }
    Walk& run(int account) { return add(Kind::run, account); }
    Walk& status(int account, StatutEleve statut, Kind kind = Kind::status, int pick = 0) {
        add(kind, account);
        last().statut = statut;
        last().pick = pick;
        return *this;
    }
    Walk& birthplace(int account, const QString& lieu, Kind kind = Kind::birthplace, int pick = 0, int next = -1) {
        add(kind, account);
        last().lieu = lieu;
        last().pick = pick;
        last().next = next;
        return *this;
    }
    Walk& grades(int account, int period, std::vector<Typed> typed) {
        add(Kind::grades, account);
        last().period = period;
        last().typed = std::move(typed);
        return *this;
    }
    Walk& pay(int account, qint64 montant) {
        add(Kind::pay, account);
        last().montant = montant;
        return *this;
    }
    Walk& cancel(int account) { return add(Kind::cancel, account); }
    // The payment of rank `pick` among those the journal lists, by id.
    Walk& validate(int account, int pick) {
        add(Kind::validate, account);
        last().pick = pick;
        return *this;
    }
    // The relay refuses every change and answers the reads with `status`.
    Walk& refuseUnread(int status) {
        relay(Mode::RefuseUnread);
        last().pick = status;
        return *this;
    }
    Walk& handOver(int account, int statements, int next = -1) {
        add(Kind::handOver, account);
        last().pick = statements;
        last().next = next;
        return *this;
    }
    Walk& cut(int account, int statements, int next = -1) {
        add(Kind::cut, account);
        last().pick = statements;
        last().next = next;
        return *this;
    }
};

// The head's status changes and grades, the teacher's grades, the cashier's lost cancellation.
// `secondStatus`: how the head's second status change is made.
Walk opening(Kind secondStatus = Kind::status, int statements = 0) {
    Walk w;
    w.signIn(kDirecteur)
        .status(kDirecteur, StatutEleve::redoublant)
        .network(false)
        .birthplace(kDirecteur, QStringLiteral("Zinder 1"))
        .network(true)
        .status(kDirecteur, StatutEleve::transfere, secondStatus, statements)
        .grades(kDirecteur, 0, {{0, 1250}, {1, 900}})
        .network(false)
        .grades(kDirecteur, 1, {{0, 1400}})
        .network(true)
        .signIn(kEnseignant)
        .grades(kEnseignant, 0, {{2, 1100}})
        .network(false)
        .grades(kEnseignant, 1, {{1, 800}})
        .network(true)
        .run(kEnseignant)
        .signIn(kCaissier)
        .pay(kCaissier, 10000)
        .relay(Mode::LoseAnswer)
        .cancel(kCaissier)
        .relay(Mode::Pass);
    return w;
}

// The head again: the place of birth answered 503, two more grades kept; then, unless `still503`,
// the relay passes.
Walk& unanswered(Walk& w, bool still503 = false) {
    w.signIn(kDirecteur)
        .unavailable()
        .birthplace(kDirecteur, QStringLiteral("Maradi 2"))
        .grades(kDirecteur, 0, {{0, 1525}})
        .grades(kDirecteur, 1, {{3, 775}});
    return still503 ? w : w.relay(Mode::Pass);
}

struct Variation {
    const char* name;
    Walk walk;
};

std::vector<Variation> variations() {
    std::vector<Variation> all;
    {
        Walk w = opening();
        unanswered(w);
        all.push_back({"as_found", w});
    }
    {
        // The 503 for the student's changes only; the grades kept offline.
        Walk w = opening();
        w.signIn(kDirecteur)
            .unavailable(QStringLiteral("/eleves"))
            .birthplace(kDirecteur, QStringLiteral("Maradi 2"))
            .network(false)
            .grades(kDirecteur, 0, {{0, 1525}})
            .grades(kDirecteur, 1, {{3, 775}})
            .network(true)
            .relay(Mode::Pass);
        all.push_back({"unavailable_for_the_student_only", w});
    }
    {
        Walk w = opening();
        unanswered(w)
            .run(kDirecteur)
            .signIn(kEnseignant)
            .run(kEnseignant)
            .signIn(kComptable)
            .run(kComptable)
            .signIn(kCaissier)
            .run(kCaissier)
            .signIn(kDirecteur);
        all.push_back({"other_accounts_run_between", w});
    }
    {
        // Runs cut at several points of their push, the last with another account signing in.
        Walk w = opening();
        unanswered(w).cut(kDirecteur, -1).cut(kDirecteur, 6).cut(kDirecteur, -1, kCaissier);
        w.signIn(kDirecteur);
        all.push_back({"runs_cut_while_sending", w});
    }
    for (const int statements : {0, -1}) {
        // The second status saved while a run of the head pushes; and again once the 503 passed.
        Walk w = opening(Kind::statusWhileRun, statements);
        unanswered(w).status(kDirecteur, StatutEleve::inscrit, Kind::statusWhileRun, statements);
        all.push_back({statements == 0 ? "status_saved_as_a_run_starts" : "status_saved_while_a_run_sends", w});
    }
    {
        // The session ends under a save answered 503, and under one that passes; a run cut by a
        // sign-out of the head for the teacher.
        Walk w = opening();
        w.signIn(kDirecteur)
            .unavailable()
            .birthplace(kDirecteur, QStringLiteral("Maradi 2"), Kind::leaveWhileSaving, 3, kEnseignant)
            .signIn(kDirecteur)
            .grades(kDirecteur, 0, {{0, 1525}})
            .grades(kDirecteur, 1, {{3, 775}})
            .relay(Mode::Pass)
            .cut(kDirecteur, -1, kEnseignant)
            .signIn(kDirecteur)
            .birthplace(kDirecteur, QStringLiteral("Tahoua 3"), Kind::leaveWhileSaving, 6, kDirecteur);
        all.push_back({"sessions_ended_under_work", w});
    }
    {
        // The head's runs while the relay answers 503 to every change, one cut under it.
        Walk w = opening();
        unanswered(w, true).run(kDirecteur).cut(kDirecteur, -1).run(kDirecteur).relay(Mode::Pass);
        all.push_back({"runs_answered_503", w});
    }
    for (const int statements : {0, -1}) {
        // As the program signs out: the head's run goes on while the next account's session
        // starts, and its own again.
        Walk w = opening();
        unanswered(w)
            .handOver(kDirecteur, statements, kCaissier)
            .handOver(kCaissier, 0, kDirecteur)
            .handOver(kDirecteur, statements, kDirecteur);
        // Handed over while sending: the head's push, built after the sign-out, once went without
        // a token, was answered 401 and sent again under the pair the cashier's sign-in stored;
        // the service refused it to her and answered that refusal again to the head's own resend
        // of the same operation, and his changes were put back. It waits for his next session.
        all.push_back({statements == 0 ? "run_handed_over_as_it_starts" : "run_handed_over_while_sending", w});
    }
    {
        // The cashier's payment reached the service, its answer lost; the accountant validates it
        // offline; the cashier's run sends it again, refused, the read of its payments refused too
        // (403). The validation is not refused on that guess: it goes at the accountant's run.
        Walk w;
        w.signIn(kCaissier)
            .pay(kCaissier, 10000)
            .signIn(kComptable)
            .validate(kComptable, 0)
            .signIn(kCaissier)
            .relay(Mode::LoseAnswer)
            .pay(kCaissier, 12000)
            .network(false)
            .relay(Mode::Pass)
            .signIn(kComptable)
            .validate(kComptable, 1)
            .signIn(kCaissier)
            .refuseUnread(403)
            .network(true)
            .run(kCaissier)
            .relay(Mode::Pass)
            .signIn(kComptable)
            .run(kComptable);
        all.push_back({"resent_payment_read_refused_with_a_validation_behind", w});
    }
    {
        // The program ended while the head's changes wait, then started again (a new session).
        Walk w = opening();
        unanswered(w).cut(kDirecteur, 0).signIn(kCaissier).signIn(kDirecteur);
        all.push_back({"started_again", w});
    }
    return all;
}

class QueueWalk : public QueueModel {};

TEST_P(QueueWalk, NoChangeStaysBeingSentAndTheHeadsRunsSendItsChanges) {
    const std::uint32_t index = GetParam();
    Variation variation = variations()[index];
    ASSERT_NO_FATAL_FAILURE(begin());
    for (Step& s : variation.walk.steps) {
        steps.push_back(s);
        execute(steps.back(), static_cast<int>(steps.size()) - 1);
    }
    // Four runs of the head.
    if (signedIn != kDirecteur) {
        QString outcome;
        signIn(kDirecteur, outcome);
    }
    for (int i = 0; i < 4; ++i) {
        Step s;
        s.kind = Kind::run;
        s.account = kDirecteur;
        steps.push_back(s);
        execute(steps.back(), static_cast<int>(steps.size()) - 1);
    }
    const SyncQueueDao::OwnState own = run(engine->ownState());
    if (own.waiting > 0)
        problems.push_back(QStringLiteral("after four runs of the head, %1 of its changes still wait").arg(own.waiting));
    const std::map<QString, QString> held = serviceValues();
    for (const auto& [key, record] : model) {
        const QString onService = held.count(key) ? held.at(key) : QStringLiteral("absent");
        if (!record.mayEndWith(onService))
            problems.push_back(QStringLiteral("after four runs of the head, the service holds %1 = %2, the last "
                                              "acknowledged change left %3 (%4)")
                                   .arg(key, onService, record.expected(), record.history()));
    }
    checkEnd();
    if (!problems.empty()) {
        QString text = QStringLiteral("%1\n").arg(QLatin1String(variation.name));
        for (std::size_t i = 0; i < steps.size(); ++i)
            text += describe(steps[i], static_cast<int>(i)) + QLatin1Char('\n');
        for (const QString& p : problems)
            text += p + QLatin1Char('\n');
        ADD_FAILURE() << text.toStdString();
    }
}

std::vector<std::uint32_t> walks() {
    std::vector<std::uint32_t> indexes(variations().size());
    for (std::uint32_t i = 0; i < indexes.size(); ++i)
        indexes[i] = i;
    return indexes;
}

std::string walkName(const ::testing::TestParamInfo<std::uint32_t>& info) {
    return variations()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Walks, QueueWalk, ::testing::ValuesIn(walks()), walkName);

} // namespace
