#pragma once

#include "plugins/api/save_copy_sink.h"

namespace korvane::plugins {

// SaveCopySink over QFileDialog; the copy is written through a temporary file, so a failed write
// leaves any earlier file at that place untouched.
class DialogSaveCopySink final : public services::SaveCopySink {
public:
    services::SaveCopyOutcome saveCopy(const QByteArray& content, const QString& suggestedName) override;

    static bool writeWhole(const QString& path, const QByteArray& content);
};

} // namespace korvane::plugins
