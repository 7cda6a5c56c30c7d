#pragma once

#include "core/widgets/page_parts.h"
#include "features/certificats/domain/entities/certificat_entities.h"
#include "framework/state/consumer_widget.h"

#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
class CertificatCard;

// The certificates the web service issued: their cards, and the issue, revocation,
// verification and printing of certificates. The web service decides who may do what.
class CertificatsPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit CertificatsPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonVerifier() const { return verifier_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonEmettre() const { return emettre_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return corps_->message(); }
    std::vector<CertificatCard*> cartes() const;

    void ouvrirEmission();
    void ouvrirVerification();
    void ouvrirRevocation(const Certificat& certificat);
    void imprimer(const Certificat& certificat);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* verifier_;
    QToolButton* actualiser_;
    page_parts::CorpsListe* corps_;
    QPushButton* emettre_;
};

} // namespace korvane
