#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/bulletins_dao.h"
#include "framework/async/clock.h"
#include "support/async_test.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::test {

// A store of its own in a temporary folder under a fixed clock, and the grades' DAO over it.
class BulletinsStoreTest : public ::testing::Test {
public:
    // 2025-10-02T07:00:00Z
    static constexpr qint64 kNow = 1759388400;

protected:
    AppDatabase& db() { return *db_; }
    void exec(const QString& sql) { run(db_->execute(sql)); }
    QStringList ids(const QString& sql) {
        QStringList out;
        for (const auto& row : run(db_->query(sql)))
            out << row.at(0).text();
        return out;
    }

    async::FixedClock clock_{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    async::ScopedClock scopedClock_{clock_};
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_ =
        std::make_unique<AppDatabase>([folder = dir_.path()] { return folder; });
    BulletinsDao dao{*db_};
};

} // namespace korvane::test
