/*
 * Runs a cash desk page that shows one of two panes in a stacked widget: the student search or the
 * payment. A student chosen in the search, or looked up from the id given at construction, goes
 * through selectionner, which builds a new payment pane; changerEleve takes it down again. The
 * state of paiementFormProvider reaches that pane through render. A submitted form runs through
 * encaisser and prendrePaiement, which waits for the notifier, finds the line labels and opens the
 * receipt; closing the receipt resets the provider. The coroutines are static and hold the page by
 * QPointer, so it must be tested again after a wait.
 */
#include "features/frais/caisse/presentation/pages/encaissement_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/widgets/icone.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

using namespace std::chrono_literals;

EncaissementPage::EncaissementPage(state::ProviderScope& scope, std::optional<QString> eleveId,
                                   QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , appBar_(new ui::AppBar(QStringLiteral("Encaissement"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , corps_(new QStackedWidget)
    , recherche_(new RechercheElevePane(
          scope, [this](const QString& t) { rechercherEleves(t); },
          [this](const Eleve& e) { selectionner(e); })) {
    setObjectName(QStringLiteral("encaissementPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    connect(retour_, &QToolButton::clicked, this, [this] {
        if (routing::Router* router = routing::RouterView::routerOf(this))
            router->go(AppRoutes::frais);
    });
    corps_->addWidget(recherche_);
    ui::layOutUnderAppBar(this, appBar_, corps_);
}

void EncaissementPage::showEvent(QShowEvent* event) {
    ConsumerWidget::showEvent(event);
    // Qt sends a show event each time the page becomes visible. Without this flag, coming back to
    // the page would load the initial student again over the one the cashier has since chosen.
    if (ouvert_)
        return;
    ouvert_ = true;
    if (!eleveId_ || eleveId_->isEmpty())
        return;
    // After the first frame: the search pane is drawn while the student loads.
    QPointer<EncaissementPage> moi(this);
    QTimer::singleShot(0, this, [moi, id = *eleveId_] {
        if (moi)
            async::fireAndForget(ouvrirEleve(moi, id), QStringLiteral("Ouverture de la caisse sur un élève"));
    });
}

// The caller has just tested moi, so it may be used up to the first wait. A failed lookup ends
// here and leaves the search pane on screen.
QCoro::Task<> EncaissementPage::ouvrirEleve(QPointer<EncaissementPage> moi, QString eleveId) {
    const auto useCase = moi->scope().read(obtenirEleveUseCaseProvider);
    auto awaited = useCase->call(std::move(eleveId));
    const Result<Eleve> resultat = co_await std::move(awaited);
    if (!moi || resultat.isFailure())
        co_return;
    moi->selectionner(resultat.value());
}

void EncaissementPage::render() {
    const PaiementFormState etat = watch(paiementFormProvider);
    enCours_ = std::holds_alternative<PaiementFormSubmitting>(etat);
    // Field errors are rebuilt from the state on each pass: once it leaves the error state, for
    // instance to submit again, the old ones are gone. They are kept as a member, like enCours_,
    // so that a pane built later by selectionner starts with the current values.
    fieldErrors_.reset();
    if (const auto* erreur = std::get_if<PaiementFormError>(&etat))
        if (const auto* validation = dynamic_cast<const ValidationFailure*>(erreur->failure.get()))
            fieldErrors_ = validation->fieldErrors();
    if (paiement_) {
        paiement_->setEnCours(enCours_);
        paiement_->setFieldErrors(fieldErrors_);
    }
    recherche_->setRecherche(texte_, active_);
}

void EncaissementPage::rechercherEleves(const QString& texte) {
    texte_ = texte;
    // The threshold counts trimmed characters while the raw text is kept: " k " has three
    // characters but counts as one and stays idle, "ko" starts a search.
    active_ = texte.trimmed().size() >= 2;
    recherche_->setRecherche(texte_, active_);
}

void EncaissementPage::selectionner(const Eleve& eleve) {
    eleve_ = eleve;
    // The previous pane may still be on the call stack, so its deletion waits for the event loop.
    // Reassigning paiement_ below already keeps render away from it.
    if (paiement_)
        paiement_->deleteLater();
    paiement_ = new PaiementPane(
        scope(), eleve, enCours_, fieldErrors_, [this] { changerEleve(); },
        [this](const PaiementFormData& data) { encaisser(data); });
    corps_->addWidget(paiement_);
    corps_->setCurrentWidget(paiement_);
    // Clearing the field tells rechercherEleves, which clears the text and the flag.
    recherche_->effacer();
    // QLineEdit emits textChanged only on a real change. When the field was already empty, as when
    // the student came from the id, the line above sends nothing and this call does the reset.
    rechercherEleves(QString());
}

void EncaissementPage::changerEleve() {
    eleve_.reset();
    if (paiement_) {
        // The form's own button may be the caller: let it return first.
        paiement_->hide();
        paiement_->deleteLater();
        // Nulled at once although the widget lives until the event loop runs: render and
        // prendrePaiement test this pointer before they touch the pane.
        paiement_ = nullptr;
    }
    recherche_->effacer();
    rechercherEleves(QString());
    corps_->setCurrentWidget(recherche_);
    recherche_->champ()->setFocus(Qt::OtherFocusReason);
}

// Reads the provider itself and not enCours_, because that member only follows at the next render
// and would still be false for a quick second press.
void EncaissementPage::encaisser(const PaiementFormData& data) {
    // A second press before the form shows it is busy.
    if (std::holds_alternative<PaiementFormSubmitting>(scope().read(paiementFormProvider)))
        return;
    async::fireAndForget(prendrePaiement(QPointer<EncaissementPage>(this), data),
                         QStringLiteral("Encaissement"));
}

QCoro::Task<> EncaissementPage::prendrePaiement(QPointer<EncaissementPage> moi, PaiementFormData data) {
    const std::optional<User> user = moi->scope().read(currentUserProvider);
    if (!user) {
        moi->toast(QStringLiteral("Session expirée — veuillez vous reconnecter"), true);
        co_return;
    }
    if (!moi->eleve_)
        co_return;
    // Copied before the wait: changerEleve may reset eleve_ while the payment is being recorded,
    // and the receipt must still carry the student who paid.
    const Eleve eleve = *moi->eleve_;
    const QString annee = moi->scope().read(anneeAcademiqueCouranteProvider);
    if (eleve.etablissementId.isEmpty()) {
        moi->toast(QStringLiteral("Cet élève n'a pas d'établissement assigné"), true);
        co_return;
    }
    EncaissementParams params;
    params.eleveId = eleve.id;
    params.etablissementId = eleve.etablissementId;
    params.anneeAcademique = annee;
    params.caissierId = user->id;
    params.saisie = data;

    // The labels the cashier saw, taken before the file reloads.
    LibellesLignes duDossier;
    if (moi->paiement_ && moi->paiement_->formulaire())
        for (const LigneTarifaire& ligne : moi->paiement_->formulaire()->dossier().grille().lignes)
            duDossier.insert(ligne.id, ligne.libelle);

    state::ProviderScope& scope = moi->scope();
    auto awaited = scope.read(paiementFormProvider.notifier()).encaisser(std::move(params));
    co_await std::move(awaited);
    if (!moi)
        co_return;
    // The wait itself hands back nothing used here; the outcome lies in the provider's state. A
    // state that is neither success nor error ends without a message.
    const PaiementFormState etat = scope.read(paiementFormProvider);
    if (const auto* succes = std::get_if<PaiementFormSuccess>(&etat)) {
        // The notifier has already invalidated every financial file. A failed payment keeps
        // what was typed; a recorded one must not be ready to go again.
        if (moi->paiement_ && moi->paiement_->formulaire())
            moi->paiement_->formulaire()->clearAfterPayment();
        const Paiement enregistre = succes->paiement;
        const Deferral differe = succes->deferred;
        auto lecture = libellesAllocations(scope, enregistre, std::move(duDossier));
        LibellesLignes libelles = co_await std::move(lecture);
        // Finding the labels may have waited too, so the page is tested a second time.
        if (moi)
            moi->afficherRecu(enregistre, eleve, *user, std::move(libelles), differe);
        co_return;
    }
    if (const auto* erreur = std::get_if<PaiementFormError>(&etat))
        moi->toast(erreur->failure ? erreur->failure->message() : QStringLiteral("Erreur inconnue"), true);
}

// Takes labels from duDossier first and reads the schedules only if one is lacking. With
// allocations on lines A and B and a label for A alone, A is kept, the active schedules of the
// payment's year are read, and B is added from them. A line found in neither place has no entry in
// the result.
QCoro::Task<LibellesLignes> EncaissementPage::libellesAllocations(state::ProviderScope& scope,
                                                                  Paiement paiement,
                                                                  LibellesLignes duDossier) {
    LibellesLignes libelles;
    bool manquant = false;
    for (const AllocationPaiement& a : paiement.allocations) {
        const QString libelle = duDossier.value(a.ligneTarifaireId);
        // An unknown id gives an empty string, so absent and blank labels are both treated as
        // missing.
        if (libelle.trimmed().isEmpty())
            manquant = true;
        else
            libelles.insert(a.ligneTarifaireId, libelle);
    }
    if (!manquant)
        co_return libelles;
    const auto useCase = scope.read(listerGrillesUseCaseProvider);
    auto lecture =
        useCase->call(ListerGrillesParams{.anneeAcademique = paiement.anneeAcademique, .actif = true});
    const Result<std::vector<GrilleTarifaire>> grilles = co_await std::move(lecture);
    // The payment is already recorded, so a failed read must not hold up the receipt: it opens
    // with the labels found so far.
    if (grilles.isFailure())
        co_return libelles;
    // The contains test gives priority to the label the cashier saw, and then to the first
    // schedule that has the line.
    for (const GrilleTarifaire& grille : grilles.value())
        for (const LigneTarifaire& ligne : grille.lignes)
            for (const AllocationPaiement& a : paiement.allocations)
                if (a.ligneTarifaireId == ligne.id && !libelles.contains(ligne.id))
                    libelles.insert(ligne.id, ligne.libelle);
    co_return libelles;
}

void EncaissementPage::afficherRecu(const Paiement& paiement, const Eleve& eleve, const User& user,
                                    LibellesLignes libelles, Deferral differe) {
    auto* dialogue = new RecuPaiementDialog(paiement, eleve, user, this, std::move(libelles), differe);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // A click beside it does not close it: the cashier closes it once the receipt is handed over.
    dialogue->setModal(true);
    QPointer<EncaissementPage> moi(this);
    // The receipt number is captured by value: open() below returns at once, so the paiement
    // reference may be gone when the dialog finishes.
    connect(dialogue, &QDialog::finished, this, [moi, numero = paiement.numeroRecu, differe] {
        if (!moi)
            return;
        moi->scope().read(paiementFormProvider.notifier()).reset();
        moi->toast(differe ? keptHere(QStringLiteral("Paiement ") + numero + QStringLiteral(" enregistré"),
                                      differe, Agreement::masculine)
                           : QStringLiteral("Paiement ") + numero + QStringLiteral(" enregistré"));
    });
    dialogue->open();
}

void EncaissementPage::toast(const QString& message, bool erreur) {
    ui::showSnackBar(this, message, erreur ? ui::SnackBarKind::Error : ui::SnackBarKind::Success, 4s);
}

} // namespace korvane
