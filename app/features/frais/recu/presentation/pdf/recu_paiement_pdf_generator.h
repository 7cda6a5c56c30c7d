#pragma once

#include "core/auth/user.h"
#include "core/school_register/eleve.h"
#include "features/frais/domain/entities/paiement.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/table.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvane {

// The label of each fee line, by line id: what the cashier saw when the payment was taken.
using LibellesLignes = QHash<QString, QString>;

// The A5 receipt of one cash-desk payment. Without state; reads the loaded establishment
// header. A receipt whose allocation rows do not fit on one page continues its table on further
// A5 pages, head row repeated, the closing line at the foot of the last page.
class RecuPaiementPdfGenerator {
public:
    RecuPaiementPdfGenerator() = delete;

    // The saved PDF. Errors of layout or writing reach the caller. Each allocation row shows its
    // line's label from `libelles`, or "Frais (ID <short id>)" when none is known.
    static QCoro::Task<QByteArray> generer(User user, Eleve eleve, Paiement paiement,
                                           LibellesLignes libelles = {});

    // The same receipt laid out: what the print sink receives, so printed pages and the shared
    // file are one layout.
    static pdf::LaidOutDocument mettreEnPage(const User& user, const Eleve& eleve, const Paiement& paiement,
                                             const LibellesLignes& libelles = {});
    static pdf::Document document(const User& user, const Eleve& eleve, const Paiement& paiement,
                                  const LibellesLignes& libelles = {});

private:
    static pdf::ElementPtr _enTete();
    static pdf::ElementPtr _cadreReference(const User& user, const Paiement& paiement);
    static pdf::ElementPtr _identiteEleve(const Eleve& eleve, const Paiement& paiement);
    static pdf::ElementPtr _ventilation(const Paiement& paiement, const LibellesLignes& libelles);
    static pdf::ElementPtr _totalEnLettres(const QString& montantEnLettres);
    static pdf::ElementPtr _modePaiement(const Paiement& paiement);
    static pdf::ElementPtr _signatures(const User& user);

    static pdf::ElementPtr _miniChamp(const QString& label, const QString& valeur, bool gras);
    static pdf::TableCell _cellEntete(const QString& texte, pdf::TextAlign align);
    static pdf::TableCell _cellTexte(const QString& texte, pdf::TextAlign align);
    static QString _court(const QString& ligneTarifaireId);
    static pdf::ElementPtr _cadreSignature(const QString& titre, const QString& nom);
};

} // namespace korvane
