#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <vector>

namespace korvane::sql {

// The store's one exception type: every error of a statement, a transaction or the opening of
// the database reaches the awaiting caller as this type (or the integrity refusal below).
class SqlException : public std::exception {
public:
    enum class Kind {
        Sqlite,         // SQLite refused a statement; code() and extendedCode() are SQLite's
        InvalidData,    // the integrity check refused a write before any SQL ran
        Read,           // a stored value could not be read into its field
        Open,           // the database file could not be located or prepared
        LaterVersion,   // the file was written by a later version of the schema: it is left as it is
        Closed,         // the database was closed
        MoreThanOneRow, // a single-row select matched several rows
        Other,          // anything else thrown inside a job
    };

    SqlException(Kind kind, QString message, int code = 0, int extendedCode = 0);

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    // SQLite's primary result code (0 when the error did not come from SQLite).
    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString message_;
    int code_;
    int extendedCode_;
    QByteArray what_;
};

struct IntegrityFailure {
    enum class Reason { RequiredAbsent, NullInNonNull, TooShort, TooLong };
    QString field;
    Reason reason;
    int bound = 0; // the limit passed for TooShort / TooLong
    QString describe() const;
    bool operator==(const IntegrityFailure&) const = default;
};

// The invalid-data error of the integrity check.
class InvalidDataException : public SqlException {
public:
    InvalidDataException(QString table, std::vector<IntegrityFailure> failures);
    const QString& table() const { return table_; }
    const std::vector<IntegrityFailure>& failures() const { return failures_; }

private:
    QString table_;
    std::vector<IntegrityFailure> failures_;
};

// Turns whatever a job threw into the store's exception type (kept as is when it already is).
std::exception_ptr asSqlException(std::exception_ptr error);

} // namespace korvane::sql
