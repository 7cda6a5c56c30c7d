#pragma once

#include "features/bulletins/data/releve_modules_service.h"
#include "framework/pdf/element.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/style.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// The printed module transcripts of one class: one A4 page per student, in the layout the
// class's document template chose. The logo comes from LogoPdf's cache, which the caller fills.
class ReleveModulesPdfGenerator {
public:
    static QByteArray generer(const RelevesModules& releves, const std::vector<EleveReleve>& eleves);
    // The same document laid out, for printing.
    static pdf::LaidOutDocument mettreEnPage(const RelevesModules& releves, const std::vector<EleveReleve>& eleves);

    // Grades: up to two decimals ("12,5", "14").
    static QString note(std::optional<double> valeur);
    // Totals and averages: a whole number alone, else two decimals ("13", "12,50").
    static QString note2(std::optional<double> valeur);

    // Row height and module font of the table, by layout and number of modules.
    struct Lignes {
        double hauteur;
        double taille;
    };
    static Lignes lignes(bool bulletin, int modules);
    // What the standard document font cannot print is written plainly.
    static QString nettoyer(const QString& texte);
    static QString titreSignataire(const QString& signataire);
    // A table cell of exactly this size whose text never leaves it.
    static pdf::ElementPtr cellule(const QString& texte, double hauteur, double largeur,
                                   pdf::Alignment align = pdf::Alignment::Center,
                                   std::optional<QColor> fond = std::nullopt, bool gras = false,
                                   double taille = 8);
};

} // namespace korvane
