/*
 * Declares a payroll screen split into tabs, with a stacked body for employees and another for
 * payslips. Each body reports whether it is showing its loading view, a message or a list, and the
 * drawing methods compare incoming results with the last ones drawn. The batch run and the prints
 * are static coroutines: they hold the page through a guarded pointer, because the user can close
 * it while they are suspended.
 */
#pragma once

#include "features/rh/domain/entities/rh_entities.h"
#include "core/errors/result.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
namespace page_parts {
class MessageView;
}
class EmployeCard;
class FicheCard;
class RhRepository;
class RhActionNotifier;

// "RH / Paie": the staff with their form and payslip preparation, and the chosen month's
// payslips with the batch, payments, cancellations and prints. It checks no role: the web
// service's refusals are shown as they come.
class RhPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit RhPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QTabWidget* onglets() const { return onglets_; }
    QPushButton* boutonNouvelEmploye() const { return nouveau_; }
    // "chargement", "message" or "liste".
    QString etatEmployes() const;
    QString etatFiches() const;
    page_parts::MessageView* messageEmployes() const { return messageEmployes_; }
    page_parts::MessageView* messageFiches() const { return messageFiches_; }
    std::vector<EmployeCard*> cartesEmployes() const;
    std::vector<FicheCard*> cartesFiches() const;
    QString resume() const;
    QString titreMois() const;
    QToolButton* boutonPrecedent() const { return precedent_; }
    QToolButton* boutonSuivant() const { return suivant_; }
    QPushButton* boutonMois() const { return mois_; }
    QPushButton* boutonPaieDuMois() const { return paieDuMois_; }
    QPushButton* boutonLivre() const { return livre_; }
    QPushButton* boutonBulletins() const { return bulletins_; }
    // Shown only to a user without an establishment.
    QComboBox* choixEtablissement() const { return etablissement_; }

    // The argument may be absent, so the form can be opened without an existing employee.
    void ouvrirEmploye(const std::optional<Employe>& employe);
    void ouvrirPreparation(const Employe& employe);
    void ouvrirVersement(const FichePaie& fiche);
    void choisirMois();
    void annuler(const FichePaie& fiche);
    void paieDuMois();
    void imprimerBulletin(const FichePaie& fiche);
    void bulletinsDuMois();
    void livre();
    void rafraichir();

protected:
    void render() override;

private:
    void afficherEmployes();
    void afficherFiches();
    void afficherEtablissements(bool sansEtablissement);
    // The optional keeps "no establishment" distinct from an empty string.
    std::optional<QString> etablissementCourant() const;
    void message(const QString& texte, bool erreur = false);
    void information(const QString& texte);

    // Parameters are taken by value because a coroutine copies them into its frame, whereas a
    // reference could dangle after the first suspension. QPointer turns null when the page is
    // destroyed, so it must be tested again after each await. The notifier is a raw pointer that
    // this frame does not keep alive.
    static QCoro::Task<> lancerPaieDuMois(QPointer<RhPage> moi, RhActionNotifier* notifier, QString etablissement);
    // The shared pointer keeps the repository alive until the task ends, even if the page has gone
    // by then.
    static QCoro::Task<> imprimerFiche(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository,
                                       FichePaie fiche);
    static QCoro::Task<> imprimerMois(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository,
                                      QString mois, QString etablissement);
    static QCoro::Task<> imprimerLivre(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository,
                                       QString mois, QString etablissement, QString groupe);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QTabWidget* onglets_;
    QStackedWidget* corpsEmployes_;
    QWidget* chargementEmployes_;
    page_parts::MessageView* messageEmployes_;
    QScrollArea* listeEmployes_;
    QPushButton* nouveau_;
    QToolButton* precedent_;
    QToolButton* suivant_;
    QPushButton* mois_;
    QPushButton* paieDuMois_;
    QPushButton* livre_;
    QPushButton* bulletins_;
    QWidget* blocEtablissement_;
    QComboBox* etablissement_;
    QStackedWidget* corpsFiches_;
    QWidget* chargementFiches_;
    page_parts::MessageView* messageFiches_;
    QScrollArea* listeFiches_;
    // Starts null, unlike the other widget pointers, which have no default and must be set by the
    // constructor before any read.
    QLabel* resume_ = nullptr;

    // What the lists were last drawn from: a render for another provider keeps the cards.
    std::optional<Result<std::vector<Employe>>> employesVus_;
    // The outer optional is empty until a first draw, which keeps "never drawn" apart from a drawn
    // failure or an empty list.
    std::optional<Result<std::vector<FichePaie>>> fichesVues_;
    // Has the same type as employesVus_ but is stored separately, so updating one does not make
    // the other look current.
    std::optional<Result<std::vector<Employe>>> nomsVus_;
    std::optional<Result<std::vector<EtablissementLeger>>> etablissementsVus_;
};

} // namespace korvane
