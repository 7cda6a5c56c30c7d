/*
 * Loads the application library, resolves its three entry points and accepts it only if its
 * interface version equals KV_APP_ABI_VERSION. The reason for a failure goes to *error, so error
 * must not be null.
 */
#include "engine/app_module.h"

#include <QFileInfo>

namespace korvane::engine {

bool AppModule::load(const QString& path, QString* error) {
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 is missing").arg(path);
        return false;
    }
    library_.setFileName(path);
    // Resolving all symbols now makes a missing one fail here rather than at a later call.
    library_.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
    if (!library_.load()) {
        *error = library_.errorString();
        return false;
    }
    auto abiVersion = reinterpret_cast<KvAppAbiVersionFunction>(library_.resolve(KV_APP_ABI_VERSION_SYMBOL));
    start = reinterpret_cast<KvAppStartFunction>(library_.resolve(KV_APP_START_SYMBOL));
    stop = reinterpret_cast<KvAppStopFunction>(library_.resolve(KV_APP_STOP_SYMBOL));
    if (!abiVersion || !start || !stop) {
        *error = QStringLiteral("%1 lacks the application entry points").arg(path);
        return false;
    }
    // start and stop are already set here, so callers must go by the returned value.
    if (abiVersion() != KV_APP_ABI_VERSION) {
        *error = QStringLiteral("%1 was built for interface version %2, not %3")
                     .arg(path)
                     .arg(abiVersion())
                     .arg(KV_APP_ABI_VERSION);
        return false;
    }
    return true;
}

} // namespace korvane::engine
