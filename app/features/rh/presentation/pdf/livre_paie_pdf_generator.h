#pragma once

#include "features/rh/domain/entities/rh_entities.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

namespace korvane {

// The month's payroll ledger of one staff group on A4 landscape pages: the page header and
// footer on every page, the table's head once, then the recap of salary charges. The period and
// the print stamp are taken once, when generer starts.
class LivrePaiePdfGenerator {
public:
    pdf::LaidOutDocument generer(const LivrePaie& livre) const;
    pdf::Document document(const LivrePaie& livre) const;

    // "22", "15.5": the ledger writes a decimal point, unlike the payslip.
    static QString jours(double joursTravailles);
};

} // namespace korvane
