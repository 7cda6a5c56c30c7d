#pragma once

#include "features/rh/domain/entities/rh_entities.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace korvane {

// First and last day of a "yyyy-MM" month as "dd-MMM-yy" in French; an unreadable month gives
// today and the last day of the current month.
std::pair<QString, QString> periodePdf(const QString& moisPaie);

// Payslips of one establishment: one A4 portrait page per payslip, an original and a copy side
// by side. The print date is taken once, from the process clock, when generer starts.
class BulletinPaiePdfGenerator {
public:
    pdf::LaidOutDocument generer(const EtablissementPaie& etablissement,
                                 const std::vector<FichePaie>& fiches) const;
    pdf::Document document(const EtablissementPaie& etablissement,
                           const std::vector<FichePaie>& fiches) const;

    // BASE of the base-salary row: the earned base brought back to a full month of 30 days.
    static qint64 baseMoisComplet(qint64 salaireBaseFcfa, double joursTravailles);
    // "22", "15,5"
    static QString jours(double joursTravailles);

private:
    static pdf::ElementPtr _exemplaire(const FichePaie& fiche, const EtablissementPaie& etablissement,
                                       const QDateTime& date, const QString& label);
};

} // namespace korvane
