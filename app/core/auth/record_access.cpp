#include "core/auth/record_access.h"

#include "core/database/app_database.h"
#include "core/database/daos/read_verdicts_dao.h"
#include "core/errors/exception_text.h"
#include "core/errors/store_failure.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_service.h"
#include "core/network/service_reach.h"
#include "core/utils/app_logger.h"
#include "core/utils/bounded_wait.h"
#include "framework/async/cancellation.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/wait_at_most.h"
#include "framework/json/json_error.h"
#include "framework/json/json_reading.h"

#include <array>

namespace korvane {

// (Every await is on a named task: g++ 12 destroys temporaries of an awaited expression twice.)

namespace {

constexpr std::array<RecordFamily, 4> kFamilies{RecordFamily::eleves, RecordFamily::classes,
                                                RecordFamily::frais, RecordFamily::notes};

// The small read of a family that asks the service whether this account may read it.
struct FamilyProbe {
    QString path;
    http::Query query;
};

FamilyProbe probeOf(RecordFamily family) {
    switch (family) {
    case RecordFamily::eleves:
        return {QStringLiteral("/eleves"), {{QStringLiteral("limit"), QStringLiteral("1")}}};
    case RecordFamily::classes:
        return {QStringLiteral("/classes"), {{QStringLiteral("actif"), QStringLiteral("true")}}};
    case RecordFamily::frais:
        return {QStringLiteral("/frais/grilles"), {{QStringLiteral("actif"), QStringLiteral("true")}}};
    case RecordFamily::notes:
        return {QStringLiteral("/matieres"), {}};
    }
    return {};
}

std::optional<RecordFamily> familyOfCode(const QString& code) {
    for (RecordFamily family : kFamilies) {
        if (familyCode(family) == code)
            return family;
    }
    return std::nullopt;
}

QCoro::Task<http::Response> askService(const ApiClient& api, FamilyProbe probe) {
    http::RequestParams params;
    params.query = std::move(probe.query);
    return api.client().get(probe.path, std::move(params));
}

} // namespace

QString familyCode(RecordFamily family) {
    switch (family) {
    case RecordFamily::eleves:
        return QStringLiteral("eleves");
    case RecordFamily::classes:
        return QStringLiteral("classes");
    case RecordFamily::frais:
        return QStringLiteral("frais");
    case RecordFamily::notes:
        return QStringLiteral("notes");
    }
    return {};
}

FailurePtr schoolRecordsRefusal() {
    static const FailurePtr refusal =
        ForbiddenFailure::make(QStringLiteral("Accès réservé au personnel de l'établissement."));
    return refusal;
}

RecordAccess::RecordAccess(RecordReader reader, std::shared_ptr<AppDatabase> database,
                           std::shared_ptr<ApiClient> api, std::shared_ptr<ConnectivityService> connectivity)
    : reader_(std::move(reader))
    , database_(std::move(database))
    , api_(std::move(api))
    , connectivity_(std::move(connectivity))
    , reach_(api_ ? api_->reach() : nullptr) {}

std::shared_ptr<RecordAccess> RecordAccess::unrestricted() {
    static const auto everything =
        std::make_shared<RecordAccess>(RecordReader::everything(), nullptr, nullptr, nullptr);
    return everything;
}

FailurePtr RecordAccess::standingRefusal() const {
    if (reader_.unrestricted)
        return nullptr;
    if (!reader_.userId || reader_.parent)
        return schoolRecordsRefusal();
    return nullptr;
}

FailurePtr RecordAccess::refusalOf(const http::HttpError& error) {
    std::optional<QString> message;
    if (const auto& response = error.response())
        message = json::lenientText(response->data, "message");
    if (!message || message->trimmed().isEmpty())
        message = QStringLiteral("Accès refusé.");
    return ForbiddenFailure::make(*message);
}

FailurePtr RecordAccess::refusalOf(const std::exception_ptr& error) {
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpError& e) {
        if (e.statusCode() == 403)
            return refusalOf(e);
    } catch (...) {
    }
    return nullptr;
}

FailurePtr RecordAccess::notOpenedYet() {
    static const FailurePtr failure = OfflineFailure::make(
        QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte."));
    return failure;
}

FailurePtr RecordAccess::refusalFrom(const Verdict& verdict) {
    if (verdict.known && verdict.granted)
        return nullptr;
    if (verdict.known)
        return ForbiddenFailure::make(verdict.refusal);
    return notOpenedYet();
}

bool RecordAccess::owns(const QString& etablissementId) const {
    return reader_.unrestricted || !reader_.etablissementId || *reader_.etablissementId == etablissementId;
}

QCoro::Task<RecordAccess::Verdict> RecordAccess::verdict(RecordFamily family) {
    const auto self = shared_from_this();
    if (!self->reader_.userId || self->reader_.unrestricted)
        co_return Verdict{};
    if (!self->loaded_) {
        std::vector<ReadVerdictRow> rows;
        try {
            auto lecture = ReadVerdictsDao(*self->database_).findForUser(*self->reader_.userId);
            rows = co_await std::move(lecture);
        } catch (...) {
            // Without them every family counts as never asked: nothing is shown that was not granted.
            appLogger().w(QStringLiteral("Droits de lecture enregistrés illisibles"),
                          describeException(std::current_exception()));
            // A file this program does not open: a read says so rather than "never asked".
            if (isLaterVersionStore(std::current_exception()))
                self->closedStore_ = storeFailure(std::current_exception());
        }
        // A verdict noted while the store was read is the newer one.
        if (!self->loaded_) {
            for (const ReadVerdictRow& row : rows) {
                const auto family = familyOfCode(row.family());
                if (family && !self->verdicts_.count(*family))
                    self->verdicts_[*family] =
                        Verdict{true, row.granted(), row.refusal().value_or(QString())};
            }
            self->loaded_ = true;
        }
    }
    const auto found = self->verdicts_.find(family);
    co_return found == self->verdicts_.end() ? Verdict{} : found->second;
}

QCoro::Task<bool> RecordAccess::grantedSinceSignIn(RecordFamily family) {
    if (reader_.unrestricted)
        co_return true;
    if (standingRefusal())
        co_return false;
    auto lecture = verdict(family);
    const Verdict v = co_await std::move(lecture);
    // Only an answer of this sign-in confirms a verdict.
    co_return v.granted && v.confirmed;
}

QCoro::Task<FailurePtr> RecordAccess::storedRefusal(RecordFamily family) {
    if (reader_.unrestricted)
        co_return FailurePtr{};
    if (FailurePtr standing = standingRefusal())
        co_return standing;
    const auto self = shared_from_this();
    auto lecture = self->verdict(family);
    const Verdict v = co_await std::move(lecture);
    if (!v.known && self->closedStore_)
        co_return self->closedStore_;
    co_return refusalFrom(v);
}

bool RecordAccess::unanswered(RecordFamily family) const {
    const auto found = unanswered_.find(family);
    if (found == unanswered_.end())
        return false;
    // Without a client to tell, only the family's own answer ends it.
    if (!reach_)
        return true;
    return reach_->unanswered() && reach_->spell() == found->second;
}

bool RecordAccess::serviceUnanswered() const {
    return reach_ && reach_->unanswered();
}

QCoro::Task<bool> RecordAccess::keptVerdictServes(RecordFamily family) {
    const auto self = shared_from_this();
    const bool laissee = self->unanswered(family);
    if (!laissee && !self->serviceUnanswered())
        co_return false;
    auto lecture = self->verdict(family);
    const Verdict v = co_await std::move(lecture);
    if (laissee && !v.known)
        self->lookForAnswer();
    co_return laissee || v.known;
}

QCoro::Task<FailurePtr> RecordAccess::refusal(RecordFamily family) {
    const auto self = shared_from_this();
    auto accorde = self->grantedSinceSignIn(family);
    if (co_await std::move(accorde))
        co_return FailurePtr{};
    auto avant = self->storedRefusal(family);
    const FailurePtr refus = co_await std::move(avant);
    // A page's second reading, once a question left going on was answered, reads what it kept.
    if (self->standingRefusal() || async::currentlyRereading())
        co_return refus;
    auto connexion = self->connectivity_->isConnected();
    const bool enLigne = co_await std::move(connexion);
    if (!enLigne)
        co_return refus;
    auto lecture = self->verdict(family);
    const Verdict garde = co_await std::move(lecture);
    if (self->unanswered(family)) {
        if (!garde.known)
            self->lookForAnswer();
        co_return refus;
    }
    if (!garde.known || !self->reach_) {
        auto demande = self->ask(family);
        co_await std::move(demande);
        auto apres = self->storedRefusal(family);
        co_return co_await std::move(apres);
    }
    // A request of the family on its way asks the question already: a grant kept serves without
    // another, the read's answer late until that request ends.
    if (garde.granted && self->observing_[family] > 0) {
        if (const auto travail = async::currentCancellation())
            self->lateReads_[family].push_back(travail->lateStarted());
        co_return refus;
    }
    // With a verdict kept, the question is awaited only while the service answers: it goes on in
    // the background once the service leaves a request unanswered (at once during such a spell),
    // and, for a grant kept, once the lists' few seconds have gone by: the store's rows show under
    // it meanwhile. One question at a time.
    if (self->asking_.insert(family).second) {
        const std::chrono::milliseconds limite = garde.granted ? self->keptGrantWait_ : async::noTimeLimit;
        auto attente = finishedWithin(askInBackground(self, family), limite, self->reach_);
        co_await std::move(attente);
    }
    auto apres = self->storedRefusal(family);
    co_return co_await std::move(apres);
}

QCoro::Task<> RecordAccess::questioning(RecordFamily family, QCoro::Task<> work) {
    const Observing enCours(shared_from_this(), family);
    co_await std::move(work);
}

void RecordAccess::observed(RecordFamily family) {
    if (--observing_[family] > 0)
        return;
    const auto fins = std::exchange(lateReads_[family], {});
    const bool repondu = !reach_ || !reach_->unanswered();
    for (const auto& fin : fins)
        fin(repondu);
}

void RecordAccess::lookForAnswer() {
    if (reach_)
        reach_->probeNow();
}

QCoro::Task<> RecordAccess::askInBackground(std::shared_ptr<RecordAccess> self, RecordFamily family) {
    auto demande = self->ask(family);
    co_await std::move(demande);
    self->asking_.erase(family);
}

QCoro::Task<> RecordAccess::note(RecordFamily family, std::exception_ptr error) {
    if (reader_.unrestricted || standingRefusal())
        co_return;
    Verdict verdict{.known = true, .granted = true, .confirmed = true};
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const http::HttpError& e) {
            const std::optional<int> status = e.statusCode();
            // No answer, or a server's (a gateway's in front of a service out of reach): the
            // verdict kept serves until the service answers a request again.
            if (!status || *status >= 500) {
                if (leftUnanswered(e))
                    unanswered_[family] = reach_ ? reach_->spell() : 0;
                co_return;
            }
            unanswered_.erase(family);
            // Only a refusal is a verdict.
            if (*status != 403)
                co_return;
            verdict.granted = false;
            verdict.refusal = refusalOf(e)->message();
        } catch (const json::JsonShapeError&) {
            // Answered with success, in a shape the reader did not expect: the read was granted.
        } catch (...) {
            co_return;
        }
    }
    unanswered_.erase(family);
    auto garde = keep(family, std::move(verdict));
    co_await std::move(garde);
}

QCoro::Task<> RecordAccess::keep(RecordFamily family, Verdict verdict) {
    const auto self = shared_from_this();
    const auto avant = self->verdicts_.find(family);
    const bool inchange = avant != self->verdicts_.end() && avant->second.granted == verdict.granted &&
                          avant->second.refusal == verdict.refusal;
    self->verdicts_[family] = verdict;
    if (inchange)
        co_return;
    try {
        std::optional<QString> refusal;
        if (!verdict.granted)
            refusal = verdict.refusal;
        auto ecriture = ReadVerdictsDao(*self->database_)
                            .record(*self->reader_.userId, familyCode(family), verdict.granted, refusal);
        co_await std::move(ecriture);
    } catch (...) {
        // Kept for this session all the same.
        appLogger().w(QStringLiteral("Droit de lecture « %1 » non enregistré").arg(familyCode(family)),
                      describeException(std::current_exception()));
    }
}

QCoro::Task<> RecordAccess::ask(RecordFamily family) {
    const auto self = shared_from_this();
    std::exception_ptr error;
    bool refused = false;
    try {
        auto demande = self->observe(family, askService(*self->api_, probeOf(family)));
        co_await std::move(demande);
    } catch (const http::HttpError& e) {
        error = std::current_exception();
        refused = e.statusCode() == 403;
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    // A refusal is the service's answer, kept; anything else leaves the family as it was.
    const QString famille = familyCode(family);
    if (refused)
        appLogger().i(QStringLiteral("Lecture « %1 » refusée par le service à ce compte : ").arg(famille) +
                      describeException(error));
    else
        appLogger().w(
            QStringLiteral("Droit de lecture « %1 » non vérifié auprès du service : ").arg(famille) +
            describeException(error));
}

FamilyAccess::FamilyAccess(std::shared_ptr<RecordAccess> access, RecordFamily family)
    : access_(access ? std::move(access) : RecordAccess::unrestricted())
    , family_(family) {}

} // namespace korvane
