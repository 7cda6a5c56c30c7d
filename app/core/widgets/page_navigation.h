#pragma once

#include <QString>

class QWidget;

namespace korvane {

// The app bar's back button: back to the page under `page` in its router's stack, or to
// `fallback` when `page` was opened directly. Nothing outside a router.
void goBackOr(QWidget* page, const QString& fallback);

} // namespace korvane
