#pragma once

#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/table.h"

#include <QString>

#include <vector>

namespace korvane {

// The landscape lists of students: one class ("LISTE DES ÉLÈVES") or every class given
// ("LISTE GLOBALE DES ELEVES"). Without state; "today" comes from the process clock.
class ListeClassePdfGenerator {
public:
    pdf::LaidOutDocument generer(const Classe& classe, const std::vector<Eleve>& eleves,
                                 const QString& nomEtablissement) const;
    pdf::LaidOutDocument genererListeGlobale(const std::vector<Classe>& classes, const std::vector<Eleve>& eleves,
                                             const QString& nomEtablissement) const;

    // The telephone of the first principal parent, else of the first parent; empty without parent.
    static QString _telParentPrincipal(const Eleve& eleve);

private:
    static pdf::TableRow _enTete();
    static pdf::ElementPtr _tableEleves(const std::vector<Eleve>& eleves, const QString& sansTelephone);
    static void _sectionClasse(pdf::Elements& corps, const QString& libelle, const std::vector<Eleve>& eleves);
    static pdf::ElementPtr _BadgeRecap(const QString& label, const QString& valeur);
    static pdf::ElementPtr _bandeRecap(pdf::Elements badges);
    static pdf::TableCell _Cell(const QString& texte, pdf::TextAlign align);
};

} // namespace korvane
