#pragma once

#include "features/vacataires/domain/entities/quittance_vacation.h"
#include "framework/pdf/document.h"
#include "framework/pdf/element.h"
#include "framework/pdf/laid_out_document.h"

#include <vector>

namespace korvane::vacataires {

// One A4 portrait page per adjunct-teacher receipt: the original above, the copy below, a
// dashed cutting line between; a cancelled receipt bears a large faint mark on both copies.
// An empty list gives a document without pages.
class QuittanceVacationPdfGenerator {
public:
    pdf::LaidOutDocument generer(const std::vector<QuittanceVacation>& quittances) const;
    pdf::Document document(const std::vector<QuittanceVacation>& quittances) const;

    // A label in a 92-point box, then the value in bold over the rest of the width.
    static pdf::ElementPtr ligneInfo(const QString& libelle, const QString& valeur);

private:
    // One copy, labelled "ORIGINAL" or "COPIE".
    static pdf::ElementPtr _exemplaire(const QuittanceVacation& q, const QString& libelle);
};

} // namespace korvane::vacataires
