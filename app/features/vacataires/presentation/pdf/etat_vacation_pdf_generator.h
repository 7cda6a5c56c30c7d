#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QString>

namespace korvane::vacataires {

// The month's payment statement of the adjunct teachers on A4 landscape pages: the band and
// status on the first page, the column heads on every page, the ledger of the printed lines,
// then the totals, the total in words and the signatures once. The print date is taken once,
// when the document is built.
class EtatVacationPdfGenerator {
public:
    pdf::LaidOutDocument generer(const EtatVacation& etat) const;
    pdf::Document document(const EtatVacation& etat) const;

    // Widths of the 17 columns, in points; the last is the signature column.
    static const std::array<double, 17>& largeurs();
};

// "7", "7,5", "7,33"; 1.999 gives "2".
QString heuresPdf(double heures);

// "MILLE CINQ CENTS FCFA.-"
QString sommeEnLettres(qint64 montant);

} // namespace korvane::vacataires
