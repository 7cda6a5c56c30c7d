#pragma once

// What the author of refused changes is shown: each change naming its record as the store (or the
// change itself) knows it, and the service's words.
//
// Each feature says once, per entity type, how a refused change of its records is named (a
// RefusalDescriber), registered from its providers as its settlement is:
//
//   RefusalDescriptions::add(QStringLiteral("paiement"), decrirePaiementRefuse);
//
// A describer reads the store inside the job that lists the refusals; a refused creation has left
// the store, and so may a record a refused change followed, so it names the record from the
// change's payload and its before (what the store held before it) first. Never by an id: the user
// knows none.

#include "core/database/app_database.h"
#include "core/database/daos/sync_queue_dao.h"
#include "core/sync/record_settlement.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Names the record of a refused change ("Paiement PROV-… — Awa DIALLO — 15 000 FCFA").
using RefusalDescriber = std::function<QString(sql::Connection& c, const RefusedChange& change)>;

class RefusalDescriptions {
public:
    // Called once per entity type by the feature that writes it (at the start of the program).
    static bool add(QString entityType, RefusalDescriber describer);
    // The registered describer's words, or a plain naming of the type and id when none is.
    static QString describe(sql::Connection& c, const RefusedChange& change);
};

// A change waiting in the queue, named as its refusal would be (the sign-in page names the one kept
// when a session ends under it).
QString describeQueued(sql::Connection& c, const SyncQueueRow& row);

// A refused change as its author is shown it.
struct RefusalShown {
    qint64 id = 0;
    // Its record, named.
    QString record;
    // The service's words.
    QString words;
    friend bool operator==(const RefusalShown&, const RefusalShown&) = default;
};

// The refusals named, in one job over the store.
QCoro::Task<std::vector<RefusalShown>> describeRefusals(std::shared_ptr<AppDatabase> database,
                                                        std::vector<SyncQueueDao::Refusal> refusals);

// Helpers of the describers: a student as the store names them ("Awa DIALLO"), nothing when the
// store does not hold them; a student with their registration number ("Awa DIALLO (matricule
// LP-0014)"), each as `fields` give it (nom, prenoms, matricule: what a change carries of them),
// else as the store holds it, nothing when neither names them; a text field of a change's
// payload, empty when absent; the same field of its payload, else of its before.
QString storedStudentName(sql::Connection& c, const QString& eleveId);
QString studentNamed(sql::Connection& c, const QString& eleveId, const nlohmann::ordered_json& fields = {});
QString payloadText(const RefusedChange& change, const char* key);
QString changeText(const RefusedChange& change, const char* key);

} // namespace korvane
