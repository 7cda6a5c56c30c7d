// Choosing files in the system's dialogs (the file-selector plug-in).
#pragma once

#include <QString>
#include <QStringList>

namespace korvane::services {

struct FileSelection {
    QString title;
    // Such as "PDF (*.pdf)"; empty for every file.
    QStringList nameFilters;
    bool multiple = false;
    QString startFolder;
};

class FileSelector {
public:
    static constexpr const char* kServiceType = "korvane.services.FileSelector/1";

    virtual ~FileSelector() = default;

    // The chosen files; empty when the user cancelled.
    virtual QStringList open(const FileSelection& selection) = 0;
};

} // namespace korvane::services
