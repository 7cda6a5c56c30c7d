#pragma once

#include "framework/state/provider.h"

#include <QHash>
#include <QString>

namespace korvane {

// Student id → that student's higher-education track ("L2 · INFO · 2025-2026"). Released when no
// page watches it. Yields the empty map until the higher-education feature fills it in.
extern const state::FutureProvider<QHash<QString, QString>> parcoursLmdProvider;

} // namespace korvane
