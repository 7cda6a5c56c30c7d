#pragma once

#include "features/certificats/domain/entities/certificat_entities.h"
#include "framework/ui/card.h"

#include <QLabel>

class QPushButton;

namespace korvane {

// A small rounded badge: its text in `couleur` over a light tint of it.
class BadgeCertificat : public QLabel {
public:
    BadgeCertificat(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
};

// One certificate: number and status badge, type, pupil, issue date, "PDF", "Révoquer" while
// valid, and the motive of a revoked one. It only draws and reports presses.
class CertificatCard : public ui::Card {
    Q_OBJECT
public:
    explicit CertificatCard(const Certificat& certificat, QWidget* parent = nullptr);

    const Certificat& certificat() const { return certificat_; }
    QPushButton* boutonPdf() const { return pdf_; }
    // nullptr for a revoked certificate.
    QPushButton* boutonRevoquer() const { return revoquer_; }
    // The texts shown, top to bottom.
    QStringList lignes() const;

signals:
    void pdfDemande(const Certificat& certificat);
    void revocationDemandee(const Certificat& certificat);

private:
    Certificat certificat_;
    QPushButton* pdf_;
    QPushButton* revoquer_ = nullptr;
};

} // namespace korvane
