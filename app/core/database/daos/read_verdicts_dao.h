#pragma once

#include "core/database/app_database.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvane {

// The web service's last verdict on each account's reads of each family of the school's records,
// table read_verdicts. Stateless but for the database; errors are passed on.
class ReadVerdictsDao {
public:
    explicit ReadVerdictsDao(AppDatabase& database)
        : db_(&database) {}

    // Every verdict kept for the account.
    QCoro::Task<std::vector<ReadVerdictRow>> findForUser(QString userId) const;
    // Keeps the verdict of one family for the account, replacing the one before; `refusal` is the
    // service's text of a refusal (nothing for a grant).
    QCoro::Task<void> record(QString userId, QString family, bool granted,
                             std::optional<QString> refusal) const;

private:
    AppDatabase* db_;
};

} // namespace korvane
