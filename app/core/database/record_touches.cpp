/*
 * Keeps one process-wide counter and, for each pair of store and record key, the counter's value
 * at the latest change, with one mutex guarding both.
 */
#include "core/database/record_touches.h"

#include <map>
#include <mutex>
#include <utility>

namespace korvane {

namespace {

struct Touches {
    std::mutex mutex;
    RecordTouches::Generation last = 0;
    std::map<std::pair<const void*, QString>, RecordTouches::Generation> byRecord;
};

Touches& touches() {
    static Touches all;
    return all;
}

} // namespace

RecordTouches::Generation RecordTouches::now() {
    Touches& t = touches();
    std::lock_guard lock(t.mutex);
    return t.last;
}

void RecordTouches::touch(const void* store, const QString& recordKey) {
    Touches& t = touches();
    std::lock_guard lock(t.mutex);
    // Raised before it is stored: if last was 4, the record gets 5, so touchedSince is true for 4
    // and false for 5.
    t.byRecord[{store, recordKey}] = ++t.last;
}

bool RecordTouches::touchedSince(const void* store, const QString& recordKey, Generation since) {
    Touches& t = touches();
    std::lock_guard lock(t.mutex);
    const auto it = t.byRecord.find({store, recordKey});
    return it != t.byRecord.end() && it->second > since;
}

} // namespace korvane
