/*
 * Makes record ids from one process-wide UUID source, which ScopedSource swaps out on construction
 * and puts back on destruction, so nested replacements must end in the reverse order of their
 * creation.
 */
#include "core/utils/record_id.h"

#include <QUuid>

namespace korvane {

namespace {

QString uuidV4() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

RecordId::UuidSource& source() {
    static RecordId::UuidSource current = uuidV4;
    return current;
}

} // namespace

QString RecordId::nouveau(const QString& prefixe) {
    return prefixe + source()().left(12);
}

RecordId::ScopedSource::ScopedSource(UuidSource replacement)
    : previous_(std::exchange(source(), std::move(replacement))) {}

RecordId::ScopedSource::~ScopedSource() {
    source() = std::move(previous_);
}

} // namespace korvane
