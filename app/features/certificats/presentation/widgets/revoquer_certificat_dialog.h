#pragma once

#include "features/certificats/domain/entities/certificat_entities.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}

// "Révoquer le certificat": a motive, then "Révoquer" starts the revocation without waiting for
// it and closes; the page tells the outcome.
class RevoquerCertificatDialog : public QDialog {
    Q_OBJECT
public:
    RevoquerCertificatDialog(state::ProviderScope& scope, Certificat certificat, QWidget* parent = nullptr);

    QPlainTextEdit* motif() const { return motif_; }
    QPushButton* boutonRevoquer() const { return revoquer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }

    void revoquer();

private:
    state::ProviderScope& scope_;
    Certificat certificat_;
    QPlainTextEdit* motif_;
    QPushButton* revoquer_;
    QPushButton* annuler_;
};

} // namespace korvane
