/*
 * Builds the store's errors and turns foreign exceptions into them. Each refused field is
 * described in French; the descriptions are joined into one message and the failures are kept
 * beside it as data. asSqlException rethrows a captured exception to sort it by type, so a caller
 * has to handle SqlException alone.
 */
#include "framework/sql/sql_exception.h"

#include <SQLiteCpp/Exception.h>

#include <QStringList>

namespace korvane::sql {

// what_ is encoded from message_, since the parameter has been moved from by then; this relies on
// message_ being declared before what_. Storing the bytes keeps the pointer from what() valid as
// long as the exception.
SqlException::SqlException(Kind kind, QString message, int code, int extendedCode)
    : kind_(kind)
    , message_(std::move(message))
    , code_(code)
    , extendedCode_(extendedCode)
    , what_(message_.toUtf8()) {}

QString IntegrityFailure::describe() const {
    switch (reason) {
    case Reason::RequiredAbsent:
        return QStringLiteral("%1 : requis à l'insertion mais absent").arg(field);
    case Reason::NullInNonNull:
        return QStringLiteral("%1 : NULL dans une colonne non nulle").arg(field);
    case Reason::TooShort:
        return QStringLiteral("%1 : plus court que le minimum de %2").arg(field).arg(bound);
    case Reason::TooLong:
        return QStringLiteral("%1 : plus long que le maximum de %2").arg(field).arg(bound);
    }
    return field;
}

namespace {

QString invalidDataMessage(const QString& table, const std::vector<IntegrityFailure>& failures) {
    QStringList parts;
    for (const auto& f : failures)
        parts << f.describe();
    return QStringLiteral("Données invalides pour « %1 » : %2").arg(table, parts.join(QStringLiteral(" ; ")));
}

} // namespace

// The base is initialised first, so the message is built while table and failures are still whole;
// only then are they moved into the members.
InvalidDataException::InvalidDataException(QString table, std::vector<IntegrityFailure> failures)
    : SqlException(Kind::InvalidData, invalidDataMessage(table, failures))
    , table_(std::move(table))
    , failures_(std::move(failures)) {}

std::exception_ptr asSqlException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SqlException&) {
        // Handing back the same pointer keeps an InvalidDataException whole; a copy made as
        // SqlException would lose its table and failures.
        return error;
    } catch (const SQLite::Exception& e) {
        const int extended = e.getExtendedErrorCode();
        // A negative code is replaced by the low byte of the extended code, where SQLite keeps the
        // primary one: 2067 & 0xff is 19.
        const int code = e.getErrorCode() >= 0 ? e.getErrorCode() : (extended & 0xff);
        return std::make_exception_ptr(
            SqlException(SqlException::Kind::Sqlite, QString::fromUtf8(e.what()), code, extended));
    } catch (const std::exception& e) {
        return std::make_exception_ptr(SqlException(SqlException::Kind::Other, QString::fromUtf8(e.what())));
    } catch (...) {
        return std::make_exception_ptr(
            SqlException(SqlException::Kind::Other, QStringLiteral("Erreur inconnue de la base locale")));
    }
}

} // namespace korvane::sql
