/*
 * Creates a folder, parents first, because mkdir makes only the last level.
 */
#include "framework/sql/owner_folder.h"

#include <QDir>
#include <QFileInfo>

namespace korvane::sql {

bool makeOwnersFolder(const QString& path) {
    // Dropping a trailing slash matters: absolutePath() of "a/b/" would be the folder itself, not
    // its parent.
    const QString folder = QDir::cleanPath(path);
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(QFileInfo(folder).absolutePath()) &&
           QDir().mkdir(folder, ownerOnlyFile | QFileDevice::ExeOwner);
}

} // namespace korvane::sql
