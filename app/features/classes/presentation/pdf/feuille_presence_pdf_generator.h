#pragma once

#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/table.h"

#include <QString>

#include <vector>

namespace korvane {

// The blank attendance sheet of one class ("FEUILLE DE PRÉSENCE"), dated the day it is printed.
// Without state; "today" comes from the process clock.
class FeuillePresencePdfGenerator {
public:
    static constexpr double kHauteurLigne = 22;

    pdf::LaidOutDocument generer(const Classe& classe, const std::vector<Eleve>& eleves,
                                 const QString& nomEtablissement) const;

private:
    static pdf::TableRow _enTete();
    static pdf::TableCell _Cell(const QString& texte, pdf::TextAlign align);
    static pdf::ElementPtr _SignatureBox(const QString& titre);
};

} // namespace korvane
