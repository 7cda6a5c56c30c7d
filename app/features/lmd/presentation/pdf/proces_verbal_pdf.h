#pragma once

#include "features/lmd/data/deliberation_data.h"
#include "framework/pdf/laid_out_document.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace korvane {

// The deliberation minutes as one landscape A4 flow: the header block on the first page, the
// results table whose title row repeats on every page, the statistics and the signatures. Holds no
// state; the logo comes from LogoPdf's cache, which the caller fills.
class ProcesVerbalPdfGenerator {
public:
    static QByteArray generer(const ProcesVerbal& pv);
    // The same document laid out, for printing.
    static pdf::LaidOutDocument mettreEnPage(const ProcesVerbal& pv);

    // "S<numero>" or "annuel".
    static QString partie(const ProcesVerbal& pv);
    // "PV_<code>_<niveau>_<part>_<annee>".
    static QString nomTache(const QString& codeProgramme, const ProcesVerbal& pv, const QString& annee);

    // A column of the results table; a width of 0 takes what the others leave.
    struct Colonne {
        QString titre;
        double largeur = 0;
    };
    static std::vector<Colonne> colonnes(const ProcesVerbal& pv);

    // A table cell's text and colour.
    struct Cellule {
        QString texte;
        QColor couleur = Qt::black;
        friend bool operator==(const Cellule&, const Cellule&) = default;
    };
    // The texts of one line's cells, in the columns' order.
    static std::vector<Cellule> cellules(const ProcesVerbal& pv, const LignePv& ligne, int position);

    static QString moyenne(std::optional<double> valeur);
    static QString total(std::optional<double> valeur);
    static QString rang(std::optional<qint64> valeur);
};

} // namespace korvane
