#pragma once

#include "core/auth/user.h"
#include "core/errors/deferral.h"
#include "core/school_register/eleve.h"
#include "features/frais/domain/entities/paiement.h"
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QToolButton;

namespace korvane {

namespace ui {
class Spinner;
}
class LigneRecap;

// Shown right after a payment is saved: confirms it, shows the receipt number with a short recap,
// and prints or shares the A5 receipt, generated afresh for each action. A payment kept on this
// computer (`differe`) is no plain success: the band is amber and the dialog says the number is
// provisional and the payment still to be sent. Closing it while an action runs does not stop the
// action; its end is then not shown.
class RecuPaiementDialog : public QDialog {
    Q_OBJECT
public:
    // `libelles` names the allocations on the receipt (see RecuPaiementPdfGenerator).
    RecuPaiementDialog(Paiement paiement, Eleve eleve, User user, QWidget* parent = nullptr,
                       LibellesLignes libelles = {}, Deferral differe = {});

    // "Paiement enregistré sur ce poste" and the number "provisoire", then why: "Le serveur ne l'a
    // pas reçu : il sera envoyé à la prochaine synchronisation. …" (notReceived).
    static QString avisDiffere(const Deferral& differe);

    const LibellesLignes& libelles() const { return libelles_; }

    bool occupe() const { return occupe_; }

    QLabel* titre() const { return titre_; }
    QLabel* numero() const { return numero_; }
    // The words of a payment kept on this computer; null for one the service took.
    QLabel* avis() const { return avis_; }
    // The band's colour: green for a payment the service took, amber for one kept here.
    QColor couleurBande() const { return couleurBande_; }
    QToolButton* boutonCopier() const { return copier_; }
    QPushButton* boutonImprimer() const { return imprimer_; }
    QPushButton* boutonPartager() const { return partager_; }
    QPushButton* boutonFermer() const { return fermer_; }
    const QList<LigneRecap*>& lignesRecap() const { return lignes_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _imprimerPdf();
    QCoro::Task<> _partagerPdf();
    void _copierNumero();
    void _setOccupe(bool occupe);
    void _placerAnneau();

    const Paiement paiement_;
    const Eleve eleve_;
    const User user_;
    const LibellesLignes libelles_;
    bool occupe_ = false;

    QColor couleurBande_;
    QLabel* titre_ = nullptr;
    QLabel* numero_ = nullptr;
    QLabel* avis_ = nullptr;
    QToolButton* copier_ = nullptr;
    QPushButton* imprimer_ = nullptr;
    QPushButton* partager_ = nullptr;
    QPushButton* fermer_ = nullptr;
    ui::Spinner* anneau_ = nullptr;
    QList<LigneRecap*> lignes_;
};

} // namespace korvane
