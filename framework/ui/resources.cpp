#include "framework/ui/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace korvane::ui {

void initResources() {
    static const bool done = (initUiResources(), true);
    Q_UNUSED(done);
}

} // namespace korvane::ui
