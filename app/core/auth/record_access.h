#pragma once

// Which of the school's records kept in the local store the signed-in account may read.
//
// The store is one file for every account of the machine, while the web service decides who reads
// what. So the store's rows of a family (students, classes, fees, grades) are shown to an account
// only once the service has granted it a read of that family: each answer of one of the family's
// own endpoints is kept as the account's verdict (granted by a success, refused by a 403 with its
// text), per account and per family, in the store, so that it holds offline and after a restart.
// A grant kept from an earlier sign-in is asked again, online, at the family's first read in this
// one: the right may have been withdrawn since. The store's rows show under it after the lists'
// few seconds at most, the question going on, and a refusal it brings hides them at the page's
// next reading. A question the service leaves unanswered
// is not asked again at every read: the verdict kept serves until the service answers a request
// again, and while it leaves requests unanswered a verdict kept serves without waiting for one
// (ServiceReach). An account of one establishment reads only that establishment's rows.
//
//   const FamilyAccess acces(scope.read(recordAccessProvider), RecordFamily::frais);
//   if (FailurePtr refus = co_await acces.refusal())   // asks the service online when not granted
//       co_return fail(refus);
//   auto lecture = acces.observe(remote->listerGrilles(annee));   // keeps the service's verdict

#include "core/errors/failures.h"
#include "framework/async/settle.h"
#include "framework/http/http_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace korvane {

class ApiClient;
class AppDatabase;
class ConnectivityService;
class ServiceReach;

// The families of the school's records the store keeps; the service grants or refuses each one's
// reads as a whole.
enum class RecordFamily { eleves, classes, frais, notes };

// The family's code, as the store keeps it ("eleves", "classes", "frais", "notes").
QString familyCode(RecordFamily family);

// Who reads the store's rows.
struct RecordReader {
    // The signed-in account; nothing while nobody is signed in.
    std::optional<QString> userId;
    // The establishment the account belongs to; nothing for an account above establishments
    // (super administrator, ministry, inspection), which reads every establishment's rows.
    std::optional<QString> etablissementId;
    // The service refuses a parent every school record: no verdict is asked or kept.
    bool parent = false;
    // Until the entry point installs the session's reader: every family granted, every row read,
    // nothing asked or kept.
    bool unrestricted = false;
    // Which sign-in this is: a new one, even of the same account, gets a new reader, whose kept
    // grants are asked again.
    std::uint64_t signIn = 0;

    static RecordReader everything() { return RecordReader{.unrestricted = true}; }
    friend bool operator==(const RecordReader&, const RecordReader&) = default;
};

// The verdicts of one reader, for one sign-in. Shared by the repositories and the synchronisation
// engine of the signed-in account; everything runs on the UI thread.
class RecordAccess : public std::enable_shared_from_this<RecordAccess> {
public:
    RecordAccess(RecordReader reader, std::shared_ptr<AppDatabase> database, std::shared_ptr<ApiClient> api,
                 std::shared_ptr<ConnectivityService> connectivity);
    // A reader granted everything, without store, service or network.
    static std::shared_ptr<RecordAccess> unrestricted();

    const RecordReader& reader() const { return reader_; }

    // The refusal that no answer of the service changes (nobody signed in, a parent): every read
    // and write of the school's records gives it. Null for staff.
    FailurePtr standingRefusal() const;
    // Whether the service granted the family in an answer since this sign-in (without asking it).
    QCoro::Task<bool> grantedSinceSignIn(RecordFamily family);
    // What a read of the store's rows gives instead of them, from what is kept (in this sign-in or
    // an earlier one): null once granted; the service's refusal; notOpenedYet() when the service
    // was never asked. For when the service cannot be asked: offline, the last verdict holds.
    QCoro::Task<FailurePtr> storedRefusal(RecordFamily family);
    // The same, but connected and not granted since this sign-in, the service is asked first (a
    // small read of the family, whose verdict is kept), unless a verdict kept serves meanwhile
    // (keptVerdictServes): a question then goes in the background, once, while the service has
    // not left it unanswered. A grant kept is asked for at most keptGrantWait(), the question
    // then going on in the background (the caller's answer is provisional, see finishedWithin).
    QCoro::Task<FailurePtr> refusal(RecordFamily family);
    // How long a question about a grant kept from an earlier sign-in is awaited: the lists' few
    // seconds.
    std::chrono::milliseconds keptGrantWait() const { return keptGrantWait_; }
    void setKeptGrantWait(std::chrono::milliseconds wait) { keptGrantWait_ = wait; }
    // Whether the service left the last request of one of the family's endpoints in this sign-in
    // without an answer (no connection, a time-out, a 5xx) and has answered no request since: the
    // verdict kept then serves, and no read waits for the service to be asked again.
    bool unanswered(RecordFamily family) const;
    // Whether the latest request of this client got no answer and none was answered since
    // (ServiceReach).
    bool serviceUnanswered() const;
    // Whether a read of the family answers from the verdict kept without waiting for the service:
    // the family was left unanswered, or a verdict is kept while the service leaves requests
    // unanswered. A family never asked is still asked, once.
    QCoro::Task<bool> keptVerdictServes(RecordFamily family);
    // The client's reach, for the waits of reads (null without a client).
    const std::shared_ptr<ServiceReach>& reach() const { return reach_; }
    // Keeps the verdict of the service's answer to `read`, one request of the family's own
    // endpoints: granted when it answered with success, refused with its text on a 403; and whether
    // it answered at all (see unanswered). What `read` gives or raises passes on. A read that also
    // asks another family's endpoints observes each request with its own family: a verdict kept
    // from it would speak for requests never sent.
    template <typename T> QCoro::Task<T> observe(RecordFamily family, QCoro::Task<T> read);

    // `work` asks the family's question by its own requests (a list's refresh): while it runs, a
    // read under a grant kept sends no question of its own (see refusal).
    QCoro::Task<> questioning(RecordFamily family, QCoro::Task<> work);

    // Whether a record of that establishment is the reader's to read.
    bool owns(const QString& etablissementId) const;

    // What a 403 answer gives: a ForbiddenFailure with the answer's "message", else "Accès refusé.".
    static FailurePtr refusalOf(const http::HttpError& error);
    // The same for whatever a read of the service raised: null unless it is a 403.
    static FailurePtr refusalOf(const std::exception_ptr& error);
    // Offline, or before the service could answer: the store's rows are not shown to an account the
    // service never granted them.
    static FailurePtr notOpenedYet();

private:
    struct Verdict {
        bool known = false;
        bool granted = false;
        QString refusal;
        // Given by an answer since this sign-in, not only read from the store.
        bool confirmed = false;
    };

    QCoro::Task<Verdict> verdict(RecordFamily family);
    QCoro::Task<> note(RecordFamily family, std::exception_ptr error);
    QCoro::Task<> keep(RecordFamily family, Verdict verdict);
    QCoro::Task<> ask(RecordFamily family);
    static QCoro::Task<> askInBackground(std::shared_ptr<RecordAccess> self, RecordFamily family);
    // A read of a family never asked, refused because the service left its question unanswered:
    // whether the service answers again is asked now (ServiceReach::probeNow), so that a read after
    // its answer asks the family once more.
    void lookForAnswer();
    static FailurePtr refusalFrom(const Verdict& verdict);
    // A request of the family's endpoints is on its way (observe): a read under a grant kept
    // waits for no question of its own meanwhile, its answer being late until that request ends.
    void observed(RecordFamily family);
    struct Observing {
        Observing(std::shared_ptr<RecordAccess> access, RecordFamily family)
            : access(std::move(access))
            , family(family) {
            ++this->access->observing_[family];
        }
        ~Observing() { access->observed(family); }
        Observing(const Observing&) = delete;
        Observing& operator=(const Observing&) = delete;
        std::shared_ptr<RecordAccess> access;
        RecordFamily family;
    };

    RecordReader reader_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<ConnectivityService> connectivity_;
    std::shared_ptr<ServiceReach> reach_;
    std::map<RecordFamily, Verdict> verdicts_;
    // The families left unanswered, each with the reach's spell without answers it was left in.
    std::map<RecordFamily, std::uint64_t> unanswered_;
    // The families asked in the background now.
    std::set<RecordFamily> asking_;
    // The requests of each family on their way, and the late parts of the reads that answered
    // under a grant kept meanwhile (ended with the last of those requests).
    std::map<RecordFamily, int> observing_;
    std::map<RecordFamily, std::vector<std::function<void(bool)>>> lateReads_;
    // The store's failure when it does not open the file (a later version's): what a family never
    // granted in this sign-in gives instead of "never asked".
    FailurePtr closedStore_;
    std::chrono::milliseconds keptGrantWait_{5000};
    bool loaded_ = false;
};

template <typename T> QCoro::Task<T> RecordAccess::observe(RecordFamily family, QCoro::Task<T> read) {
    const auto self = shared_from_this();
    const Observing enCours(self, family);
    auto lecture = async::settle(std::move(read));
    async::Settled<T> fin = co_await std::move(lecture);
    auto verdict = self->note(family, fin.error);
    co_await std::move(verdict);
    if (fin.error)
        std::rethrow_exception(fin.error);
    co_return std::move(*fin.value);
}

// A repository's view of its one family.
class FamilyAccess {
public:
    // Null: RecordAccess::unrestricted().
    FamilyAccess(std::shared_ptr<RecordAccess> access, RecordFamily family);

    RecordFamily family() const { return family_; }
    // The same reader's access to another family (a read that crosses into it).
    FamilyAccess of(RecordFamily family) const { return FamilyAccess(access_, family); }
    FailurePtr standingRefusal() const { return access_->standingRefusal(); }
    QCoro::Task<bool> grantedSinceSignIn() const { return access_->grantedSinceSignIn(family_); }
    QCoro::Task<FailurePtr> storedRefusal() const { return access_->storedRefusal(family_); }
    QCoro::Task<FailurePtr> refusal() const { return access_->refusal(family_); }
    bool unanswered() const { return access_->unanswered(family_); }
    QCoro::Task<bool> keptVerdictServes() const { return access_->keptVerdictServes(family_); }
    const std::shared_ptr<ServiceReach>& reach() const { return access_->reach(); }
    template <typename T> QCoro::Task<T> observe(QCoro::Task<T> read) const {
        return access_->observe(family_, std::move(read));
    }
    QCoro::Task<> questioning(QCoro::Task<> work) const {
        return access_->questioning(family_, std::move(work));
    }

    bool owns(const QString& etablissementId) const { return access_->owns(etablissementId); }
    // The rows of the reader's establishment, in their order. Rows that name no establishment
    // (grades, subject assignments) are read through a class the reader reached in its own.
    template <typename T> std::vector<T> keepOwn(std::vector<T> rows) const {
        if constexpr (requires(const T& row) { row.etablissementId; }) {
            if (!access_->reader().etablissementId)
                return rows;
            std::vector<T> own;
            own.reserve(rows.size());
            for (T& row : rows) {
                if (owns(row.etablissementId))
                    own.push_back(std::move(row));
            }
            return own;
        } else {
            return rows;
        }
    }

private:
    std::shared_ptr<RecordAccess> access_;
    RecordFamily family_;
};

// What the service answers a parent, or anyone not signed in, who asks for a school record.
FailurePtr schoolRecordsRefusal();

} // namespace korvane
