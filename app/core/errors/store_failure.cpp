/*
 * Turns a store error into the failure shown to the user, and later recognises the later-version
 * one by its identity, not its kind or text.
 */
#include "core/errors/store_failure.h"

#include "framework/sql/sql_exception.h"

namespace korvane {

namespace {

const FailurePtr& laterVersionFailure() {
    // Built once and shared, since isLaterVersionFailure compares pointers: a second failure with
    // the same words would not match.
    static const FailurePtr laterVersion = CacheFailure::make(QStringLiteral(
        "Ce dossier de données a été écrit par une version plus récente de KORVANE : ouvrez-le avec "
        "cette version."));
    return laterVersion;
}

} // namespace

bool isLaterVersionStore(const std::exception_ptr& error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const sql::SqlException& e) {
        return e.kind() == sql::SqlException::Kind::LaterVersion;
    } catch (...) {
    }
    return false;
}

FailurePtr storeFailure(const std::exception_ptr& error) {
    if (isLaterVersionStore(error))
        return laterVersionFailure();
    return CacheFailure::standard();
}

bool isLaterVersionFailure(const FailurePtr& failure) {
    return failure && failure == laterVersionFailure();
}

} // namespace korvane
