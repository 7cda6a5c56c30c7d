/*
 * Declares the file selector that the file_selector plug-in creates and publishes as a
 * FileSelector.
 */
#pragma once

#include "plugins/api/file_selector.h"

namespace korvane::plugins {

// FileSelector over QFileDialog.
class DialogFileSelector final : public services::FileSelector {
public:
    QStringList open(const services::FileSelection& selection) override;
};

} // namespace korvane::plugins
