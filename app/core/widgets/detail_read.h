#pragma once

// A detail page of a record the service holds (a class, a student) shows the record as it is when
// the page opens, never the copy an earlier opening or another page left read, and reads it again
// at the user's "Actualiser" or F5.

#include "core/widgets/icone.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"

#include <QToolButton>

namespace korvane::detail_read {

// Reads `providers` afresh now, as the page opens (online, the service is asked again: a read it
// left pending is dropped), and again at each click of the "Actualiser" button this puts in
// `bar` (returned, named "boutonActualiser") or F5 anywhere in `page`. The page watches them from
// render() as before; the lists that show another copy of the record follow its read (the
// providers' own rule).
template <typename... P>
QToolButton* readAfresh(state::ConsumerWidget* page, ui::AppBar* bar, const P&... providers) {
    const auto afresh = [scope = &page->scope(), providers...] { (scope->invalidate(providers), ...); };
    afresh();
    QToolButton* bouton = appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser");
    bar->addAction(bouton);
    QObject::connect(bouton, &QToolButton::clicked, page, afresh);
    ui::onRefreshKey(page, bouton, &QToolButton::click);
    return bouton;
}

} // namespace korvane::detail_read
