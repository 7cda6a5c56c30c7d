#pragma once

#include "features/certificats/domain/entities/certificat_entities.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QString>

#include <optional>

namespace korvane {

// One certificate as a framed A4 page, its QR code leading to the public verification of its
// number. The printing day is read from the process clock once, when the document is built.
class CertificatPdfGenerator {
public:
    // `adresseService`: the web service's base address, for the QR code.
    explicit CertificatPdfGenerator(QString adresseService);

    // Throws json::JsonShapeError when a frozen value is present but not text.
    pdf::LaidOutDocument generer(const Certificat& certificat) const;
    pdf::Document document(const Certificat& certificat) const;

    // The verification page's address of `numero`, the number as one encoded segment.
    QString adresseVerification(const QString& numero) const;

    static QString _titrePour(const QString& type);
    // "5 mars 2012" from an ISO date; a text that is no date as itself; nothing or "" "—".
    static QString _formatDate(const std::optional<QString>& valeur);
    static QString _aujourdhui();
    // The September-to-August year holding the issue date (ISO date or date-time); the
    // printing day's year when it is absent or unreadable.
    static QString anneeAcademiqueDe(const std::optional<QString>& dateEmission);

private:
    QString adresseService_;
};

} // namespace korvane
