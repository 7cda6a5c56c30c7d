#pragma once

#include "core/auth/user.h"
#include "core/errors/deferral.h"
#include "core/school_register/eleve.h"
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"
#include "features/frais/domain/entities/paiement.h"
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
class PaiementPane;
class RechercheElevePane;

// The cash desk: find a student, see the file for the current year, take a payment and hand
// over the receipt.
class EncaissementPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // Without a student: none is chosen yet.
    EncaissementPage(state::ProviderScope& scope, std::optional<QString> eleveId, QWidget* parent = nullptr);

    std::optional<QString> eleveId() const { return eleveId_; }

    // For tests: the shown pane (the payment pane only while a student is chosen).
    ui::AppBar* appBar() const { return appBar_; }
    RechercheElevePane* recherche() const { return recherche_; }
    PaiementPane* paiement() const { return paiement_; }
    const std::optional<Eleve>& eleve() const { return eleve_; }
    QString texteRecherche() const { return texte_; }
    bool rechercheActive() const { return active_; }

    void rechercherEleves(const QString& texte);
    void selectionner(const Eleve& eleve);
    void changerEleve();
    void encaisser(const PaiementFormData& data);

protected:
    void render() override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> ouvrirEleve(QPointer<EncaissementPage> moi, QString eleveId);
    static QCoro::Task<> prendrePaiement(QPointer<EncaissementPage> moi, PaiementFormData data);
    void toast(const QString& message, bool erreur = false);
    // `differe`: the service has not received the payment yet; the closing toast says so.
    void afficherRecu(const Paiement& paiement, const Eleve& eleve, const User& user, LibellesLignes libelles,
                      Deferral differe = {});
    // The labels of the payment's lines: from the file the form showed, else from the schedules
    // held locally for the payment's year.
    static QCoro::Task<LibellesLignes> libellesAllocations(state::ProviderScope& scope, Paiement paiement,
                                                           LibellesLignes duDossier);

    std::optional<QString> eleveId_;
    std::optional<Eleve> eleve_;
    QString texte_;
    bool active_ = false;
    bool ouvert_ = false;
    bool enCours_ = false;
    std::optional<FieldErrors> fieldErrors_;

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QStackedWidget* corps_;
    RechercheElevePane* recherche_;
    PaiementPane* paiement_ = nullptr;
};

} // namespace korvane
