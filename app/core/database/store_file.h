#pragma once

// Where the store lives. Header only: the runner, which links no application library, locks the
// same file before it loads the application.

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace korvane {

inline constexpr const char* storeFileName = "korvane.sqlite";

// The platform's documents folder; empty when it cannot be found.
inline QString platformDocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The store's file in `documentsFolder`.
inline QString storeFileIn(const QString& documentsFolder) {
    return QDir(documentsFolder).filePath(QString::fromLatin1(storeFileName));
}

// The store the program opens; empty when the documents folder cannot be found.
inline QString platformStoreFile() {
    const QString folder = platformDocumentsFolder();
    return folder.isEmpty() ? QString() : storeFileIn(folder);
}

} // namespace korvane
