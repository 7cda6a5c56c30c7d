#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace korvane {

namespace state {
class ProviderScope;
}

// Prints the cash report of the journal's loaded payments under its filter's period: looks up each
// student's name once, one after the other, then hands the report to the print dialog as
// "Rapport_caisse_<start as yyyy-MM-dd>". Shows its warnings and errors on `page`, and stops
// quietly once `page` is gone or hidden.
QCoro::Task<void> imprimerRapportCaisse(state::ProviderScope& scope, QWidget* page);

} // namespace korvane
