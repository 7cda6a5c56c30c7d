#pragma once

#include "features/certificats/domain/entities/certificat_entities.h"

#include <QDialog>
#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class Spinner;
}

// The verdict on one number, in a box tinted green when valid, red otherwise.
class ResultatVerif : public QFrame {
public:
    explicit ResultatVerif(const VerificationCertificat& verification, QWidget* parent = nullptr);

    QStringList lignes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
};

// "Vérifier un certificat": a number and its verdict. The verdict always belongs to the number
// in the field: opening the dialog and editing the field clear it.
class VerifierCertificatDialog : public QDialog {
    Q_OBJECT
public:
    explicit VerifierCertificatDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* numero() const { return numero_; }
    QPushButton* boutonVerifier() const { return verifier_; }
    QPushButton* boutonFermer() const { return fermer_; }
    // "idle", "loading", "erreur" or "resultat".
    QString etat() const { return etat_; }
    QString erreur() const;
    ResultatVerif* resultat() const { return resultat_; }

    void verifier();

private:
    void afficher();

    state::ProviderScope& scope_;
    QLineEdit* numero_;
    QVBoxLayout* zone_;
    ui::Spinner* chargement_;
    QLabel* erreur_;
    ResultatVerif* resultat_ = nullptr;
    QPushButton* verifier_;
    QPushButton* fermer_;
    QString etat_ = QStringLiteral("idle");
};

} // namespace korvane
