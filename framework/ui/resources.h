#pragma once

namespace korvane::ui {

// Registers the framework's own images (":/korvane/ui/..."), which a static library does not do by
// itself. Safe to call more than once.
void initResources();

} // namespace korvane::ui
