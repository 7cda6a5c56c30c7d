#pragma once

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/pdf/element.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/style.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// The printed transcripts of one enrolment: one A4 portrait page per semester, in the layout
// its programme chose. Holds no state; the logo comes from LogoPdf's cache, which the caller
// fills.
class ReleveNotesPdfGenerator {
public:
    // `releves` is not empty.
    static QByteArray generer(const std::vector<ReleveNotes>& releves);
    // The same document laid out, for printing.
    static pdf::LaidOutDocument mettreEnPage(const std::vector<ReleveNotes>& releves);

    // "1er" for 1, "<n>ème" otherwise.
    static QString ordinal(qint64 numero);
    // Two decimals with a comma; nothing gives the empty text.
    static QString deuxDecimales(std::optional<double> valeur);
    // A whole value alone ("240"), else two decimals ("240,50").
    static QString total(double valeur);
    static QString titreSignatureReleve(const std::optional<QString>& signataire);
    static QString titreSignatureBulletin(const std::optional<QString>& signataire);
    // The unit's label in the "bulletin" layout, with its "(<code>)" line when the code says more.
    static QString libelleUeBulletin(const UeReleve& ue);

    // A table cell of exactly this size, its text wrapped and kept inside.
    static pdf::ElementPtr cellule(const QString& texte, double hauteur, double largeur,
                                   pdf::Alignment align = pdf::Alignment::Center,
                                   std::optional<QColor> fond = std::nullopt, bool gras = false,
                                   double taille = 7.5);
};

} // namespace korvane
