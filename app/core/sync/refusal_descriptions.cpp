/*
 * Turns refused or queued changes into the words a user reads. Features register one describer per
 * entity type in a mutex-guarded map shared by the process. A queue row or a refusal first becomes
 * a `RefusedChange`, its stored JSON parsed, and then goes to the describer of its type, with a
 * fixed phrase as fallback. The helpers at the end build student names and read text fields from
 * what the change carries and, where needed, from its before or the store.
 */
#include "core/sync/refusal_descriptions.h"

#include "core/database/tables/eleves_tables.h"
#include "framework/json/json_reading.h"

#include <map>
#include <mutex>

namespace korvane {

namespace {

struct Describers {
    std::mutex mutex;
    std::map<QString, RefusalDescriber> byType;
};

Describers& describers() {
    // Built at the first call, so a registration made during static initialisation of another
    // source file still finds the map ready.
    static Describers all;
    return all;
}

RefusedChange changeOf(QString entityType, QString entityId, QString operation, std::optional<QString> recordKey,
                       const std::optional<QString>& payload, const std::optional<QString>& heldBefore) {
    RefusedChange change;
    change.entityType = std::move(entityType);
    change.entityId = std::move(entityId);
    change.operation = std::move(operation);
    change.recordKey = std::move(recordKey);
    if (payload) {
        // With exceptions off, malformed JSON gives a discarded value, which is not an object.
        // Text such as `[1]` or `{"nom":` therefore leaves the payload at its default instead of
        // throwing.
        nlohmann::ordered_json fields = nlohmann::ordered_json::parse(payload->toStdString(), nullptr, false);
        if (fields.is_object())
            change.payload = std::move(fields);
    }
    // What names a record the store no longer holds: the change's before.
    if (heldBefore) {
        nlohmann::ordered_json before = nlohmann::ordered_json::parse(heldBefore->toStdString(), nullptr, false);
        if (before.is_object())
            change.before = std::move(before);
    }
    return change;
}

RefusedChange changeOf(const SyncQueueDao::Refusal& refusal) {
    return changeOf(refusal.entityType, refusal.entityId, refusal.operation, refusal.recordKey, refusal.payload,
                    refusal.heldBefore);
}

} // namespace

bool RefusalDescriptions::add(QString entityType, RefusalDescriber describer) {
    Describers& all = describers();
    std::lock_guard lock(all.mutex);
    // A second registration for the same type replaces the first.
    all.byType[std::move(entityType)] = std::move(describer);
    return true;
}

QString RefusalDescriptions::describe(sql::Connection& c, const RefusedChange& change) {
    // Copied out under the lock and called after it is released: the mutex is not recursive, so a
    // describer that came back to `add` or `describe` with it held would deadlock.
    RefusalDescriber describer;
    {
        Describers& all = describers();
        std::lock_guard lock(all.mutex);
        const auto found = all.byType.find(change.entityType);
        if (found != all.byType.end())
            describer = found->second;
    }
    QString named;
    if (describer)
        named = describer(c, change);
    // Its id would tell the user nothing.
    if (named.trimmed().isEmpty())
        named = QStringLiteral("Modification faite sur ce poste");
    return named;
}

QString describeQueued(sql::Connection& c, const SyncQueueRow& row) {
    return RefusalDescriptions::describe(c, changeOf(row.entityType(), row.entityId(), row.operation(),
                                                     row.recordKey(), row.payload(), row.heldBefore()));
}

QCoro::Task<std::vector<RefusalShown>> describeRefusals(std::shared_ptr<AppDatabase> database,
                                                        std::vector<SyncQueueDao::Refusal> refusals) {
    // Nothing to name, so no database job is started.
    if (refusals.empty())
        co_return std::vector<RefusalShown>{};
    // The job owns the list through the moved capture, and its results keep the order of the
    // refusals.
    auto job = database->run([refusals = std::move(refusals)](sql::Connection& c) {
        std::vector<RefusalShown> shown;
        shown.reserve(refusals.size());
        for (const SyncQueueDao::Refusal& refusal : refusals)
            shown.push_back({refusal.id, RefusalDescriptions::describe(c, changeOf(refusal)), refusal.words});
        return shown;
    });
    co_return co_await std::move(job);
}

QString storedStudentName(sql::Connection& c, const QString& eleveId) {
    if (eleveId.isEmpty())
        return {};
    const auto eleve = c.selectSingle<ElevesTable>(sql::eq(QStringLiteral("id"), eleveId));
    if (!eleve)
        return {};
    return eleve->prenoms() + QLatin1Char(' ') + eleve->nom().toUpper();
}

QString studentNamed(sql::Connection& c, const QString& eleveId, const nlohmann::ordered_json& fields) {
    const auto carried = [&](const char* key) {
        return fields.is_object() ? json::lenientText(fields, key).value_or(QString()).trimmed() : QString();
    };
    QString nom = carried("nom");
    QString prenoms = carried("prenoms");
    QString matricule = carried("matricule");
    // The store is read only when there is an id and the fields leave at least one of the three
    // texts blank.
    if (!eleveId.isEmpty() && (nom.isEmpty() || prenoms.isEmpty() || matricule.isEmpty()))
        if (const auto eleve = c.selectSingle<ElevesTable>(sql::eq(QStringLiteral("id"), eleveId))) {
            // The stored name replaces both parts together, and only when the change carries
            // neither. Fields with just nom "Diallo" give "DIALLO", without the stored prenoms.
            if (nom.isEmpty() && prenoms.isEmpty()) {
                nom = eleve->nom();
                prenoms = eleve->prenoms();
            }
            if (matricule.isEmpty())
                matricule = eleve->matricule().trimmed();
        }
    // Trimming removes the joining space when one part is missing; with both missing the result is
    // empty, and a matricule alone is not shown.
    const QString named = (prenoms + QLatin1Char(' ') + nom.toUpper()).trimmed();
    if (named.isEmpty() || matricule.isEmpty())
        return named;
    return named + QStringLiteral(" (matricule ") + matricule + QLatin1Char(')');
}

QString payloadText(const RefusedChange& change, const char* key) {
    return json::lenientText(change.payload, key).value_or(QString()).trimmed();
}

QString changeText(const RefusedChange& change, const char* key) {
    QString text = payloadText(change, key);
    // A payload field that is absent or only spaces counts as empty, so the before is consulted
    // for it too.
    if (text.isEmpty() && change.before && change.before->is_object())
        text = json::lenientText(*change.before, key).value_or(QString()).trimmed();
    return text;
}

} // namespace korvane
