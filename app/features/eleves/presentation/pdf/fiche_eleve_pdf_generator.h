#pragma once

#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QString>

#include <optional>

namespace korvane {

// The identity sheet of one student ("FICHE ÉLÈVE"), A4 portrait, the standard header and
// footer on every page. Without state; "today" comes from the process clock.
class FicheElevePdfGenerator {
public:
    pdf::LaidOutDocument generer(const std::optional<Classe>& classe, const Eleve& eleve,
                                 const QString& nomEtablissement) const;
    pdf::Document document(const std::optional<Classe>& classe, const Eleve& eleve,
                           const QString& nomEtablissement) const;

private:
    static pdf::ElementPtr _SectionTitle(const QString& titre);
    static pdf::ElementPtr _ChampInline(const QString& label, const QString& valeur);
    static pdf::ElementPtr _Champs(const std::vector<std::pair<QString, QString>>& lignes);
    static pdf::ElementPtr _ParentBlock(const ParentEleve& parent);
    static pdf::ElementPtr _SignatureBox(const QString& titre);
};

} // namespace korvane
