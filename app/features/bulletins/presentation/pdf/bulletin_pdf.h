#pragma once

#include "features/bulletins/domain/entities/bulletin.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"
#include "framework/pdf/table.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvane {

// The A4 report card of one student and period. Without state; prints what the card holds
// (never the rank) under the loaded establishment's header.
class BulletinPdfGenerator {
public:
    BulletinPdfGenerator() = delete;

    // The saved PDF. Errors of layout or writing reach the caller.
    static QCoro::Task<QByteArray> generer(Bulletin bulletin);
    // The same document laid out: what the print sink receives.
    static pdf::LaidOutDocument mettreEnPage(const Bulletin& bulletin);
    static pdf::Document document(const Bulletin& bulletin);

    static QColor couleurMention(Mention mention);

private:
    static pdf::ElementPtr _cadreIdentite(const Bulletin& bulletin);
    static pdf::ElementPtr _ligneLabel(const QString& label, const QString& valeur, bool gras);
    static pdf::ElementPtr _titreSection(const QString& titre);
    static pdf::ElementPtr _tableauNotes(const Bulletin& bulletin);
    static pdf::ElementPtr _bandeauSynthese(const Bulletin& bulletin);
    static pdf::ElementPtr _signatures();
    static pdf::ElementPtr _cadreSignature(const QString& titre);
    static pdf::TableCell _cellEntete(const QString& texte, pdf::TextAlign align);
    static pdf::TableCell _cellTexte(const QString& texte, pdf::TextAlign align, double taille = 9,
                                     QColor couleur = QColor(), bool gras = false);
};

} // namespace korvane
