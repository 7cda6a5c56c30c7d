// Sharing a document by saving a copy where the user chooses (the sharing plug-in).
#pragma once

#include <QByteArray>
#include <QString>

namespace korvane::services {

enum class SaveCopyOutcome { Saved, Cancelled, Failed };

class SaveCopySink {
public:
    static constexpr const char* kServiceType = "korvane.services.SaveCopySink/1";

    virtual ~SaveCopySink() = default;

    // Asks where to save `content`, proposing `suggestedName`, and writes it there whole or not at all.
    virtual SaveCopyOutcome saveCopy(const QByteArray& content, const QString& suggestedName) = 0;
};

} // namespace korvane::services
