#pragma once

#include "framework/pdf/document.h"

#include <QString>

namespace korvane {

// The standard page header: state lines and the establishment (resolved through
// EnTeteEtablissement::pour) on the left, the document's title and subtitle on the right,
// the contact line under them, then a green bar and a gold line across the page.
pdf::ElementPtr buildPdfHeader(const QString& nomEtablissement, const QString& sousTitre,
                               const QString& titre);

// The standard page footer: the product line and "Page n / N". Pass it as a MultiPage's
// footer builder.
pdf::ElementPtr buildPdfFooter(const pdf::PageContext& page);

} // namespace korvane
