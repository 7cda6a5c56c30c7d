#pragma once

#include "core/database/app_database.h"
#include "framework/async/clock.h"
#include "support/async_test.h"
#include "support/raw_sqlite.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane::test {

// Texts written in the source with their accents.
inline QString q(const char* s) {
    return QString::fromUtf8(s);
}

// A database of its own per test under a fixed clock, and a second connection to read the file
// behind the layer's back.
class DaoTest : public ::testing::Test {
public:
    // 2025-03-10T08:00:00Z
    static constexpr qint64 kNow = 1741593600;

protected:
    AppDatabase& db() {
        if (!db_)
            db_ = std::make_unique<AppDatabase>([folder = dir_.path()] { return folder; });
        return *db_;
    }
    std::string filePath() const {
        return QDir(dir_.path()).filePath(QStringLiteral("korvane.sqlite")).toStdString();
    }

    // Runs SQL of the test's own (set-up rows, triggers) through the layer.
    void exec(const QString& sql) { run(db().execute(sql)); }

    std::vector<std::string> column(const std::string& sql) { return rawColumn(filePath(), sql); }
    std::string scalar(const std::string& sql) { return rawScalar(filePath(), sql); }
    // The whole content of a table, one text per row, to tell that a failed call changed nothing.
    std::vector<std::string> dump(const std::string& table) {
        SQLite::Database raw(filePath(), SQLite::OPEN_READONLY);
        SQLite::Statement st(raw, "SELECT * FROM " + table + " ORDER BY rowid");
        std::vector<std::string> out;
        while (st.executeStep()) {
            std::string row;
            for (int i = 0; i < st.getColumnCount(); ++i)
                row += (st.getColumn(i).isNull() ? std::string("NULL") : st.getColumn(i).getString()) + "|";
            out.push_back(row);
        }
        return out;
    }

    async::FixedClock clock_{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};
    async::ScopedClock scopedClock_{clock_};
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
};

template <typename Row> QStringList ids(const std::vector<Row>& rows) {
    QStringList out;
    for (const Row& r : rows)
        out << r.id();
    return out;
}

inline QDateTime at(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(secs);
}

inline ElevesTableCompanion unEleve(const QString& id, const QString& matricule, const QString& nom,
                                    const QString& prenoms, std::optional<QString> classeId = {},
                                    const QString& etablissementId = QStringLiteral("e1")) {
    ElevesTableCompanion c;
    c.id = id;
    c.matricule = matricule;
    c.nom = nom;
    c.prenoms = prenoms;
    c.dateNaissance = at(1262304000);
    c.sexe = QStringLiteral("M");
    c.lieuNaissance = QStringLiteral("Niamey");
    c.nationalite = QStringLiteral("Nigérienne");
    c.etablissementId = etablissementId;
    c.classeId = classeId;
    c.statut = QStringLiteral("inscrit");
    c.dateInscription = at(1725148800);
    c.parentPrincipalId = std::optional<QString>();
    c.photoUrl = std::optional<QString>();
    c.observations = std::optional<QString>();
    c.derniereSynchronisation = at(DaoTest::kNow);
    return c;
}

} // namespace korvane::test
