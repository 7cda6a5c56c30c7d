#pragma once

#include "core/database/app_database.h"
#include "support/async_test.h"
#include "support/raw_sqlite.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// A documents folder of its own per test, and direct access to the file behind the layer's back.
class StoreTest : public ::testing::Test {
protected:
    QString documents() const { return dir_.filePath(QStringLiteral("Documents")); }
    QString filePath() const { return QDir(documents()).filePath(QStringLiteral("korvane.sqlite")); }

    AppDatabase& db() {
        if (!db_)
            db_ = std::make_unique<AppDatabase>([folder = documents()] { return folder; });
        return *db_;
    }
    // Opens the file so the checks below see it.
    void openNow() { run(db().execute(QStringLiteral("SELECT 1"))); }

    // A file made by hand before the layer opens it.
    std::unique_ptr<SQLite::Database> handMadeFile() {
        QDir().mkpath(documents());
        return std::make_unique<SQLite::Database>(filePath().toStdString(),
                                                  SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    }

    // Reads the file through a second connection.
    std::vector<std::string> column(const std::string& sql) {
        return rawColumn(filePath().toStdString(), sql);
    }
    std::string scalar(const std::string& sql) { return rawScalar(filePath().toStdString(), sql); }
    std::vector<std::string> tableNames() {
        return column("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' "
                      "ORDER BY rowid");
    }

    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
};

inline UsersTableCompanion someUser(const QString& id, const QString& email) {
    UsersTableCompanion c;
    c.id = id;
    c.email = email;
    c.nom = QStringLiteral("Diallo");
    c.prenom = QStringLiteral("Awa");
    c.role = QStringLiteral("caissier");
    return c;
}

} // namespace korvane::test
