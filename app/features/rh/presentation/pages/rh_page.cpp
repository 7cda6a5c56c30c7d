/*
 * Shows the staff and the month's payslips in two tabs and starts the payroll actions and
 * printouts from them. The constructor builds the widgets once; render() then watches the
 * providers and refreshes the month, the establishment chooser and both lists, redrawing a list
 * only when its data differ from what was last drawn. Clicks write to providers, open dialogs or
 * start coroutines without waiting for them. The outcome of an action comes back through the
 * listener on rhActionProvider, while printing reports its own errors. Coroutines hold the page
 * through a QPointer and test it after waiting, since the page may close meanwhile.
 */
#include "features/rh/presentation/pages/rh_page.h"

#include "core/auth/session_providers.h"
#include "core/errors/exception_text.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/rh/presentation/pdf/bulletin_paie_pdf_generator.h"
#include "features/rh/presentation/pdf/livre_paie_pdf_generator.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "features/rh/presentation/widgets/employe_form_dialog.h"
#include "features/rh/presentation/widgets/fiche_paie_dialog.h"
#include "features/rh/presentation/widgets/fiche_textes.h"
#include "features/rh/presentation/widgets/rh_cards.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

QWidget* chargement() {
    auto* w = new QWidget;
    // The object name is more than decoration: etatEmployes() and etatFiches() return the name of
    // the visible stack page as the state of the tab.
    w->setObjectName(QStringLiteral("chargement"));
    auto* centre = new QVBoxLayout(w);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    return w;
}

QScrollArea* liste() {
    auto* l = new QScrollArea;
    // Named for the same reason as the spinner page. The area has no content widget until a list
    // is first drawn, a case cartesEmployes() and cartesFiches() test for.
    l->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(l);
    return l;
}

QPushButton* boutonBande(const QString& texte, const QString& nomIcone, const char* nom) {
    auto* b = new QPushButton(icone(nomIcone, palette::green, 18), texte);
    b->setObjectName(QString::fromLatin1(nom));
    b->setProperty("variant", QStringLiteral("outlined"));
    return b;
}

// The list was drawn from the same value: a render for another provider leaves it as it is.
template <typename T> bool dejaVu(const std::optional<Result<T>>& vu, const Result<T>& valeur) {
    // Nothing drawn yet, or a switch between success and failure, always calls for a new drawing.
    if (!vu || vu->isFailure() != valeur.isFailure())
        return false;
    // Two failures count as equal when their texts are, because the text is all the page shows of
    // them.
    if (valeur.isFailure())
        return vu->failure()->message() == valeur.failure()->message();
    // Relies on the entities' memberwise operator==, so a change in any field of any element, or
    // in their order, triggers a redraw.
    return vu->value() == valeur.value();
}

QCoro::Task<> genererEtImprimer(std::function<pdf::LaidOutDocument()> generer, QString nomTache) {
    // The document is generated inside the coroutine, so an exception thrown by the generator ends
    // up in the returned task, where the callers collect it with async::settle. `generer` is taken
    // by value and therefore lives in the coroutine frame with its captured data.
    pdf::LaidOutDocument document = generer();
    // Being a local of the coroutine, the service lives until the preview task has finished.
    PdfService service;
    auto impression = service.previsualiser(std::move(document), std::move(nomTache));
    co_await std::move(impression);
}

} // namespace

RhPage::RhPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("RH / Paie"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser")))
    , onglets_(new QTabWidget)
    , corpsEmployes_(new QStackedWidget)
    , chargementEmployes_(chargement())
    , messageEmployes_(new page_parts::MessageView)
    , listeEmployes_(liste())
    , nouveau_(new QPushButton(icone(QStringLiteral("person_add"), AppTheme::light().colors().onPrimary, 20),
                               QStringLiteral("Employé")))
    , precedent_(new QToolButton)
    , suivant_(new QToolButton)
    , mois_(new QPushButton)
    , paieDuMois_(new QPushButton(icone(QStringLiteral("groups"), AppTheme::light().colors().onPrimary, 18),
                                  QStringLiteral("Paie du mois")))
    , livre_(boutonBande(QStringLiteral("Livre de paie"), QStringLiteral("table_chart"), "boutonLivre"))
    , bulletins_(boutonBande(QStringLiteral("Bulletins du mois"), QStringLiteral("picture_as_pdf"),
                             "boutonBulletins"))
    , blocEtablissement_(new QWidget)
    , etablissement_(new QComboBox)
    , corpsFiches_(new QStackedWidget)
    , chargementFiches_(chargement())
    , messageFiches_(new page_parts::MessageView)
    , listeFiches_(liste()) {
    setObjectName(QStringLiteral("rhPage"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    actualiser_->setObjectName(QStringLiteral("boutonActualiser"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(actualiser_, &QToolButton::clicked, this, &RhPage::rafraichir);
    // The refresh key runs the same slot as the toolbar button, so both reload the same two lists.
    ui::onRefreshKey(this, this, &RhPage::rafraichir);

    // Staff tab.
    messageEmployes_->setObjectName(QStringLiteral("message"));
    // One stack page each for loading, message and list. Exactly one is visible, and
    // afficherEmployes() chooses it.
    corpsEmployes_->addWidget(chargementEmployes_);
    corpsEmployes_->addWidget(messageEmployes_);
    corpsEmployes_->addWidget(listeEmployes_);
    nouveau_->setObjectName(QStringLiteral("boutonNouvelEmploye"));
    // No employee means the form opens to create one; the cards pass theirs to the same method to
    // modify it.
    connect(nouveau_, &QPushButton::clicked, this, [this] { ouvrirEmploye(std::nullopt); });
    auto* ongletEmployes = new QWidget;
    auto* colonneEmployes = new QVBoxLayout(ongletEmployes);
    colonneEmployes->setContentsMargins(0, 0, 16, 12);
    colonneEmployes->addWidget(corpsEmployes_, 1);
    colonneEmployes->addWidget(nouveau_, 0, Qt::AlignRight);

    // Payslips tab.
    precedent_->setObjectName(QStringLiteral("boutonPrecedent"));
    precedent_->setIcon(icone(QStringLiteral("arrow_back"), palette::green, 22));
    precedent_->setToolTip(QStringLiteral("Mois précédent"));
    precedent_->setAccessibleName(QStringLiteral("Mois précédent"));
    precedent_->setAutoRaise(true);
    suivant_->setObjectName(QStringLiteral("boutonSuivant"));
    suivant_->setIcon(icone(QStringLiteral("arrow_forward"), palette::green, 22));
    suivant_->setToolTip(QStringLiteral("Mois suivant"));
    suivant_->setAccessibleName(QStringLiteral("Mois suivant"));
    suivant_->setAutoRaise(true);
    mois_->setObjectName(QStringLiteral("boutonMois"));
    mois_->setProperty("variant", QStringLiteral("text"));
    paieDuMois_->setObjectName(QStringLiteral("boutonPaieDuMois"));
    connect(precedent_, &QToolButton::clicked, this, [this] {
        // `this->` is required: the constructor's parameter `scope` hides the method of that name,
        // and the reference it holds should not be captured by a handler that outlives the
        // constructor.
        auto& notifier = this->scope().read(moisPaieProvider.notifier());
        // The month is read at the click, not captured, so successive clicks keep stepping back.
        // QDate shortens the day when needed: 31 March minus one month gives the last day of
        // February, not an invalid date.
        notifier.set(this->scope().read(moisPaieProvider).addMonths(-1));
    });
    connect(suivant_, &QToolButton::clicked, this, [this] {
        auto& notifier = this->scope().read(moisPaieProvider.notifier());
        // QDate carries the year over, so one month after December is January of the next year.
        notifier.set(this->scope().read(moisPaieProvider).addMonths(1));
    });
    connect(mois_, &QPushButton::clicked, this, &RhPage::choisirMois);
    connect(paieDuMois_, &QPushButton::clicked, this, &RhPage::paieDuMois);
    connect(livre_, &QPushButton::clicked, this, &RhPage::livre);
    connect(bulletins_, &QPushButton::clicked, this, &RhPage::bulletinsDuMois);

    etablissement_->setObjectName(QStringLiteral("choixEtablissement"));
    etablissement_->setPlaceholderText(QStringLiteral("Établissement"));
    etablissement_->setAccessibleName(QStringLiteral("Établissement"));
    // `activated` is emitted only for a choice made by the user. Refilling the box from
    // afficherEtablissements() therefore never writes back to the provider. The id comes from the
    // item data, as two establishments could share a name.
    connect(etablissement_, &QComboBox::activated, this, [this](int index) {
        const QString id = etablissement_->itemData(index).toString();
        this->scope().read(etabPaieProvider.notifier()).set(id);
    });
    auto* colonneEtab = new QVBoxLayout(blocEtablissement_);
    colonneEtab->setContentsMargins(0, 0, 0, 0);
    colonneEtab->setSpacing(4);
    colonneEtab->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Établissement"), {.strong = true}));
    colonneEtab->addWidget(etablissement_);
    // Hidden until render() knows whether the user already has an establishment.
    blocEtablissement_->hide();

    auto* bande = new QWidget;
    bande->setObjectName(QStringLiteral("bandeMois"));
    auto* ligneMois = new QHBoxLayout;
    ligneMois->addWidget(precedent_);
    // Equal stretches on both sides keep the month centred between the two arrows.
    ligneMois->addStretch(1);
    ligneMois->addWidget(mois_);
    ligneMois->addStretch(1);
    ligneMois->addWidget(suivant_);
    auto* ligneBoutons = new QHBoxLayout;
    ligneBoutons->setSpacing(8);
    // The same stretch factor for the three buttons shares the width of the row among them.
    ligneBoutons->addWidget(paieDuMois_, 1);
    ligneBoutons->addWidget(livre_, 1);
    ligneBoutons->addWidget(bulletins_, 1);
    auto* colonneBande = new QVBoxLayout(bande);
    colonneBande->setContentsMargins(16, 8, 16, 8);
    colonneBande->setSpacing(8);
    colonneBande->addLayout(ligneMois);
    colonneBande->addLayout(ligneBoutons);
    colonneBande->addWidget(blocEtablissement_);

    // Both tabs give their message view the same name, since it is also the state name; a lookup
    // by object name has to start from the stack of one tab.
    messageFiches_->setObjectName(QStringLiteral("message"));
    corpsFiches_->addWidget(chargementFiches_);
    corpsFiches_->addWidget(messageFiches_);
    corpsFiches_->addWidget(listeFiches_);
    auto* ongletFiches = new QWidget;
    auto* colonneFiches = new QVBoxLayout(ongletFiches);
    colonneFiches->setContentsMargins(0, 0, 0, 0);
    colonneFiches->setSpacing(0);
    colonneFiches->addWidget(bande);
    colonneFiches->addWidget(corpsFiches_, 1);

    onglets_->setObjectName(QStringLiteral("onglets"));
    onglets_->addTab(ongletEmployes, icone(QStringLiteral("groups"), couleurs.onSurfaceVariant, 20),
                     QStringLiteral("Employés"));
    onglets_->addTab(ongletFiches, icone(QStringLiteral("receipt"), couleurs.onSurfaceVariant, 20),
                     QStringLiteral("Fiches de paie"));
    ui::layOutUnderAppBar(this, appBar_, onglets_);

    // Nothing is shown once the page is gone: the listener ends with it.
    this->scope().listen(rhActionProvider, this, [this](const RhActionState& etat) {
        // `succes` and `erreur` point into the state received, so the message is shown before
        // reset() asks the notifier to replace that state. Resetting also keeps an outcome already
        // announced from remaining the current one. States other than success and error are
        // ignored here.
        if (const auto* succes = etat.as<RhSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            this->scope().read(rhActionProvider.notifier()).reset();
        } else if (const auto* erreur = etat.as<RhError>()) {
            ui::showSnackBar(this, erreur->failure->message(), ui::SnackBarKind::Error);
            this->scope().read(rhActionProvider.notifier()).reset();
        }
    });
}

QString RhPage::etatEmployes() const {
    // Gives "chargement", "message" or "liste". An empty list and a failure both give "message",
    // so this alone does not tell them apart.
    return corpsEmployes_->currentWidget()->objectName();
}

QString RhPage::etatFiches() const {
    return corpsFiches_->currentWidget()->objectName();
}

std::vector<EmployeCard*> RhPage::cartesEmployes() const {
    std::vector<EmployeCard*> out;
    // Without a first drawing there is no content and the result is empty. Afterwards the cards
    // are those last drawn, even while the stack shows the spinner or a message. The content
    // widget owns them, so the pointers should not be kept across a redraw.
    if (listeEmployes_->widget())
        for (auto* c : listeEmployes_->widget()->findChildren<EmployeCard*>())
            out.push_back(c);
    return out;
}

std::vector<FicheCard*> RhPage::cartesFiches() const {
    std::vector<FicheCard*> out;
    // Same rule as for the staff cards: the scroll area has no widget before the first non-empty
    // payslip list.
    if (listeFiches_->widget())
        for (auto* c : listeFiches_->widget()->findChildren<FicheCard*>())
            out.push_back(c);
    return out;
}

QString RhPage::resume() const {
    // The summary label is created along with the first non-empty list, hence the null test.
    return resume_ ? resume_->text() : QString();
}

QString RhPage::titreMois() const {
    return mois_->text();
}

void RhPage::rafraichir() {
    // Both lists are invalidated together because payslip cards take names from the staff list.
    // The chosen month and establishment are left as they are.
    scope().invalidate(employesListeProvider);
    scope().invalidate(fichesListeProvider);
}

void RhPage::render() {
    // Values are obtained with watch() rather than read(), so that a change in one of them leads
    // to another render. The handlers of clicks use read() instead, as they need the value only
    // once.
    const QDate mois = watch(moisPaieProvider);
    mois_->setText(QStringLiteral("Paie de ") + DateUtils::moisAnnee(mois));
    const RhActionState action = watch(rhActionProvider);
    // Disabled while an action is being submitted, so a second click cannot start another batch on
    // top of it.
    paieDuMois_->setEnabled(!action.is<RhSubmitting>());
    const std::optional<User> user = watch(currentUserProvider);
    // The chooser is offered in three cases: no user, a user without an establishment id, and a
    // user whose id is empty. etablissementCourant() tests the same cases, and the two must stay
    // in step.
    afficherEtablissements(!user || !user->etablissementId || user->etablissementId->isEmpty());
    afficherEmployes();
    afficherFiches();
}

void RhPage::afficherEtablissements(bool sansEtablissement) {
    blocEtablissement_->setVisible(sansEtablissement);
    // Returning before the watches means the list of establishments is not requested from here for
    // a user who does not need to choose.
    if (!sansEtablissement)
        return;
    const auto liste = watch(etablissementsProvider);
    const std::optional<QString> choisi = watch(etabPaieProvider);
    std::vector<EtablissementLeger> offerts;
    // While the list is loading or has failed, nothing is offered and the box is simply empty.
    if (liste.isData() && liste.value().isSuccess())
        offerts = liste.value().value();
    // Clearing and refilling a combo box emits change signals. The blocker holds them back until
    // the end of the function, the final selection included.
    const QSignalBlocker silence(etablissement_);
    etablissement_->clear();
    for (const EtablissementLeger& e : offerts)
        etablissement_->addItem(e.nom, e.id);
    // findData() returns -1 for an id that is not among the items, the same index as for no choice
    // at all; either way the placeholder text is displayed.
    etablissement_->setCurrentIndex(choisi ? etablissement_->findData(*choisi) : -1);
}

void RhPage::afficherEmployes() {
    const auto valeur = watch(employesListeProvider);
    if (valeur.isLoading()) {
        // Forgetting the drawn value matters: if the reload brings an identical list, dejaVu()
        // would otherwise return early and leave the spinner on screen.
        employesVus_.reset();
        corpsEmployes_->setCurrentWidget(chargementEmployes_);
        return;
    }
    // An error of the provider itself is shown in red; a Result that holds a failure is an
    // ordinary answer and is shown in amber further down.
    if (valeur.hasError()) {
        // Reset as in the loading case, so that the next answer is drawn even when it equals the
        // last one displayed before the error.
        employesVus_.reset();
        messageEmployes_->afficher(QStringLiteral("error"), palette::red, valeur.errorMessage());
        corpsEmployes_->setCurrentWidget(messageEmployes_);
        return;
    }
    const auto& resultat = valeur.value();
    if (dejaVu(employesVus_, resultat))
        return;
    // Stored before the branches, so a failure or an empty list is remembered too and not drawn
    // again at each render.
    employesVus_ = resultat;
    if (resultat.isFailure()) {
        messageEmployes_->afficher(QStringLiteral("warning"), palette::amber, resultat.failure()->message());
        corpsEmployes_->setCurrentWidget(messageEmployes_);
        return;
    }
    if (resultat.value().empty()) {
        messageEmployes_->afficher(QStringLiteral("groups"), AppTheme::light().colors().onSurfaceVariant,
                                   QStringLiteral("Aucun employé enregistré."));
        corpsEmployes_->setCurrentWidget(messageEmployes_);
        return;
    }
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    for (const Employe& e : resultat.value()) {
        auto* carte = new EmployeCard(e);
        // The lambda passes the card's employee where ouvrirEmploye() takes an optional, which is
        // what opens the form for a change instead of a creation.
        connect(carte, &EmployeCard::modifier, this, [this](const Employe& x) { ouvrirEmploye(x); });
        connect(carte, &EmployeCard::preparer, this, &RhPage::ouvrirPreparation);
        colonne->addWidget(carte);
    }
    // The stretch takes up the remaining height, keeping a short list of cards at the top.
    colonne->addStretch(1);
    // The new content is put in place before the stack turns to the list, so the former cards are
    // not displayed in between.
    page_parts::remplacerContenu(listeEmployes_, contenu);
    corpsEmployes_->setCurrentWidget(listeEmployes_);
}

void RhPage::afficherFiches() {
    const auto valeur = watch(fichesListeProvider);
    // Watched before any return, so that a staff list arriving while the payslips are still
    // loading is also followed.
    const auto employes = watch(employesListeProvider);
    if (valeur.isLoading()) {
        // Resetting the payslips alone is enough to force a redraw, because the early return
        // further down needs both the names and the payslips to match.
        fichesVues_.reset();
        corpsFiches_->setCurrentWidget(chargementFiches_);
        return;
    }
    if (valeur.hasError()) {
        fichesVues_.reset();
        messageFiches_->afficher(QStringLiteral("error"), palette::red, valeur.errorMessage());
        corpsFiches_->setCurrentWidget(messageFiches_);
        return;
    }
    // The names come from the staff list, as far as it is loaded.
    std::optional<Result<std::vector<Employe>>> noms;
    // `noms` stays empty while the staff list is loading or in error, and the payslips are drawn
    // without waiting for it. A loaded Result that holds a failure is kept as such.
    if (employes.isData())
        noms = employes.value();
    const auto& resultat = valeur.value();
    // Both absent counts as the same, one absent as different, and both present are compared by
    // content. If the payslips arrive first, they are drawn without staff names; the arrival of
    // the staff then makes this false and the cards are drawn again.
    const bool memesNoms = noms.has_value() == nomsVus_.has_value() && (!noms || dejaVu(nomsVus_, *noms));
    if (memesNoms && dejaVu(fichesVues_, resultat))
        return;
    // The two remembered values are updated together, since the test above describes the drawing
    // by the pair.
    fichesVues_ = resultat;
    nomsVus_ = noms;
    if (resultat.isFailure()) {
        messageFiches_->afficher(QStringLiteral("warning"), palette::amber, resultat.failure()->message());
        corpsFiches_->setCurrentWidget(messageFiches_);
        return;
    }
    const std::vector<FichePaie>& fiches = resultat.value();
    if (fiches.empty()) {
        messageFiches_->afficher(
            QStringLiteral("receipt"), AppTheme::light().colors().onSurfaceVariant,
            QStringLiteral("Aucune fiche ce mois-ci.\nUtilisez « Paie du mois » pour tout le personnel."));
        corpsFiches_->setCurrentWidget(messageFiches_);
        return;
    }
    // With no usable staff list the texts are built from an empty one. The result is indexed with
    // the positions of `fiches` below, so textesFiches() must return one entry per payslip, in the
    // same order.
    const std::vector<TextesFiche> textes =
        textesFiches(fiches, noms && noms->isSuccess() ? noms->value() : std::vector<Employe>());
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    // A new label is made for each drawing as part of the new content, and resume() reads
    // whichever was made last.
    resume_ = ui::makeText(ui::Text::Body, resumeFiches(fiches), {.strong = true});
    resume_->setObjectName(QStringLiteral("resume"));
    colonne->addWidget(resume_);
    for (std::size_t i = 0; i < fiches.size(); ++i) {
        const FichePaie& f = fiches[i];
        // The payslip and its text are paired by position; filtering or sorting one of the two
        // vectors alone would put wrong names on cards.
        auto* carte = new FicheCard(f, textes[i]);
        connect(carte, &FicheCard::imprimer, this, &RhPage::imprimerBulletin);
        connect(carte, &FicheCard::annuler, this, &RhPage::annuler);
        connect(carte, &FicheCard::verser, this, &RhPage::ouvrirVersement);
        colonne->addWidget(carte);
    }
    colonne->addStretch(1);
    // Replaced first and shown second, as for the staff list.
    page_parts::remplacerContenu(listeFiches_, contenu);
    corpsFiches_->setCurrentWidget(listeFiches_);
}

void RhPage::ouvrirEmploye(const std::optional<Employe>& employe) {
    auto* dialogue = new EmployeFormDialog(scope(), employe, this);
    // open() returns at once, so the dialog cannot be a local variable. It deletes itself on
    // closing, and as a child of the page it also goes if the page is destroyed first.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void RhPage::ouvrirPreparation(const Employe& employe) {
    // The employee comes from the card, and the dialog gets the scope so that it can reach the
    // providers itself. Its lifetime follows the same rule as the employee form.
    auto* dialogue = new FichePaieDialog(scope(), employe, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

void RhPage::ouvrirVersement(const FichePaie& fiche) {
    // Nothing is returned to the page from here: the dialog works through the scope it is given.
    auto* dialogue = new VerserFicheDialog(scope(), fiche, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

std::optional<QString> RhPage::etablissementCourant() const {
    const std::optional<User> user = scope().read(currentUserProvider);
    const std::optional<QString> duUser = user ? user->etablissementId : std::nullopt;
    std::optional<QString> choisi;
    // The choice made in the combo box is consulted only when the user has no establishment, so a
    // choice left over from before cannot override the user's own.
    if (!duUser || duUser->isEmpty())
        choisi = scope().read(etabPaieProvider);
    // The qualified name calls the free function of the namespace; unqualified, the name would
    // find this method instead.
    return korvane::etablissementCourant(duUser, choisi);
}

void RhPage::message(const QString& texte, bool erreur) {
    // With `erreur` false the look is the neutral one, not the success one, which is used by the
    // action listener.
    ui::showSnackBar(this, texte, erreur ? ui::SnackBarKind::Error : ui::SnackBarKind::Default);
}

void RhPage::information(const QString& texte) {
    // For results that are no failure, such as a month without payslips; same neutral look as
    // message() with false.
    ui::showSnackBar(this, texte, ui::SnackBarKind::Default);
}

void RhPage::choisirMois() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    // Starting from the first of the month makes the next month exact at the end of a year too:
    // from any day of December it gives 1 January of the following year.
    const QDate suivant = QDate(aujourdhui.year(), aujourdhui.month(), 1).addMonths(1);
    ui::DatePickerOptions options;
    // Outside these bounds the picker opens on the nearest day it offers.
    options.initialDate = scope().read(moisPaieProvider);
    options.firstDate = QDate(aujourdhui.year() - 2, 1, 1);
    // Day 28 exists in every month, so no month length has to be computed. On 15 December of year
    // Y the range runs from 1 January of Y-2 to 28 January of Y+1.
    options.lastDate = QDate(suivant.year(), suivant.month(), 28);
    options.helpText = QStringLiteral("Mois de paie (n'importe quel jour)");
    // The answer comes after this method has returned, when the page may be gone, hence the
    // QPointer. An empty answer leaves the month unchanged.
    ui::pickDate(this, options, [moi = QPointer<RhPage>(this)](std::optional<QDate> choisi) {
        if (!moi || !choisi)
            return;
        // Whatever day was picked is passed on as it is; the title and the requests use only its
        // month, through moisAnnee() and moisCode().
        moi->scope().read(moisPaieProvider.notifier()).set(*choisi);
    });
}

void RhPage::annuler(const FichePaie& fiche) {
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("annulationFicheDialog"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    const QString titre = QStringLiteral("Annuler ") + fiche.numero + QStringLiteral(" ?");
    dialogue->setWindowTitle(titre);
    auto* motif = new QLineEdit;
    motif->setObjectName(QStringLiteral("motif"));
    motif->setPlaceholderText(QStringLiteral("ex : erreur de salaire"));
    motif->setAccessibleName(QStringLiteral("Motif *"));
    auto* texte = ui::makeText(
        ui::Text::Body,
        QStringLiteral("La fiche n'a pas été versée. Une fois annulée, vous pourrez refaire la paie de ce mois."));
    texte->setWordWrap(true);
    auto* retour = new QPushButton(QStringLiteral("Retour"));
    retour->setObjectName(QStringLiteral("boutonRetour"));
    retour->setProperty("variant", QStringLiteral("text"));
    auto* confirmer = new QPushButton(QStringLiteral("Annuler la fiche"));
    confirmer->setObjectName(QStringLiteral("boutonConfirmer"));
    confirmer->setProperty("variant", QStringLiteral("danger"));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(retour);
    boutons->addWidget(confirmer);
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addWidget(texte);
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Motif *"), {.strong = true}));
    colonne->addWidget(motif);
    colonne->addLayout(boutons);
    dialogue->setMinimumWidth(420);
    connect(retour, &QPushButton::clicked, dialogue, &QDialog::reject);
    // The reason is measured without its outer spaces: " ok " counts as 2 and leaves the dialog
    // open, "abs" counts as 3 and is accepted. As only accept() leads to the cancellation, this is
    // the one place where the minimum is checked.
    connect(confirmer, &QPushButton::clicked, dialogue, [dialogue, motif] {
        if (motif->text().trimmed().size() >= 3)
            dialogue->accept();
    });
    // The id is copied because `fiche` is a reference that may no longer be valid when the user
    // answers. `motif` belongs to the dialog and still exists here: deletion on close is deferred
    // to the event loop, after this signal.
    connect(dialogue, &QDialog::accepted, this, [this, id = fiche.id, motif] {
        RhActionNotifier& notifier = scope().read(rhActionProvider.notifier());
        // The task is started and not awaited. What becomes of the action reaches the page through
        // the rhActionProvider listener set up in the constructor.
        async::fireAndForget(notifier.annulerFiche(id, motif->text().trimmed()), QStringLiteral("Annulation"));
    });
    dialogue->open();
}

void RhPage::paieDuMois() {
    const std::optional<QString> etablissement = etablissementCourant();
    // Checked before asking for confirmation, so the user does not confirm a batch that has no
    // establishment to run for.
    if (!etablissement) {
        message(QStringLiteral("Établissement inconnu."), true);
        return;
    }
    // The month serves only the title here; the batch call further down is given the establishment
    // and no month.
    const QString titre = QStringLiteral("Paie de ") + DateUtils::moisAnnee(scope().read(moisPaieProvider));
    const QString texte =
        QStringLiteral("Une fiche sera générée pour chaque employé actif ayant un contrat, avec 30 jours travaillés "
                       "et sans avance. Les fiches déjà faites ce mois-ci sont conservées.\n\n"
                       "Pour un employé absent, en congé ou avec une avance, utilisez plutôt le bouton « Paie » "
                       "de sa fiche AVANT de lancer la paie du mois.");
    // The establishment id is copied into the callback, so the batch runs for the one current when
    // the question was asked. The QPointer covers a page closed before the answer.
    auto* dialogue = ui::ConfirmDialog::ask(this, titre, texte, QStringLiteral("Générer"),
                                            [moi = QPointer<RhPage>(this), id = *etablissement] {
                                                if (!moi)
                                                    return;
                                                // The notifier is taken while the page is known to
                                                // exist and handed to the coroutine, which then has
                                                // no need of the page to reach it.
                                                RhActionNotifier* notifier =
                                                    &moi->scope().read(rhActionProvider.notifier());
                                                async::fireAndForget(lancerPaieDuMois(moi, notifier, id),
                                                                     QStringLiteral("Paie du mois"));
                                            });
    // ask() hands back the dialog it created, which is how its name and the text of its cancel
    // button can still be set afterwards.
    dialogue->setObjectName(QStringLiteral("paieDuMoisDialog"));
    dialogue->cancelButton()->setText(QStringLiteral("Retour"));
}

QCoro::Task<> RhPage::lancerPaieDuMois(QPointer<RhPage> moi, RhActionNotifier* notifier, QString etablissement) {
    auto lot = notifier->genererPaieDuMois(std::move(etablissement));
    const FailurePtr echec = co_await std::move(lot);
    // A null `echec` means there is no failure to report here. The page is tested after the wait,
    // because it can be closed while the batch runs.
    if (echec && moi)
        moi->message(echec->message(), true);
}

void RhPage::imprimerBulletin(const FichePaie& fiche) {
    // The coroutine gets its own share of the repository and a copy of the payslip, so neither the
    // card nor the page has to outlive the requests.
    async::fireAndForget(imprimerFiche(this, scope().read(rhRepositoryProvider), fiche),
                         QStringLiteral("Bulletin"));
}

QCoro::Task<> RhPage::imprimerFiche(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository,
                                    FichePaie fiche) {
    // The payslip is read again by its id, and the bulletin is built from that answer; the one
    // from the card supplies the number for the file name and a fallback for the establishment.
    auto lecture = repository->detailFiche(fiche.id);
    const Result<FichePaie> detail = co_await std::move(lecture);
    std::optional<EtablissementPaie> etablissement;
    if (detail.isSuccess()) {
        std::optional<QString> id = detail.value().etablissementId;
        // An id that is missing or empty in the answer is replaced by the one the card's payslip
        // carried. If that is missing as well, no establishment is requested and the optional
        // stays empty.
        if (!id || id->isEmpty())
            id = fiche.etablissementId;
        if (id && !id->isEmpty()) {
            auto tete = repository->etablissement(*id);
            const Result<EtablissementPaie> lu = co_await std::move(tete);
            if (lu.isSuccess())
                etablissement = lu.value();
        }
    }
    // One test after the last request is enough, as the page is not used before this point.
    if (!moi)
        co_return;
    // A failed payslip, a failed establishment and an absent establishment id all end in this one
    // message. Past it, both optional values can be dereferenced.
    if (detail.isFailure() || !etablissement) {
        moi->message(QStringLiteral("Bulletin indisponible (connexion ?)."), true);
        co_return;
    }
    // The establishment and the payslip are copied into the lambda, which runs later inside the
    // task. `{f}` makes a list of one, since the generator takes several payslips. settle() turns
    // an exception into issue.error, so it can be shown to the user.
    auto impression = async::settle(genererEtImprimer(
        [e = *etablissement, f = detail.value()] { return BulletinPaiePdfGenerator().generer(e, {f}); },
        QStringLiteral("Bulletin_") + fiche.numero));
    const async::Settled<void> issue = co_await std::move(impression);
    // Tested again: the preview is another wait during which the page may have closed.
    if (issue.error && moi)
        moi->message(QStringLiteral("Erreur PDF : ") + describeException(issue.error), true);
}

void RhPage::bulletinsDuMois() {
    const std::optional<QString> etablissement = etablissementCourant();
    if (!etablissement) {
        message(QStringLiteral("Établissement inconnu."), true);
        return;
    }
    // Month and establishment are fixed at the click. Moving to another month while the requests
    // run does not alter what is printed.
    async::fireAndForget(imprimerMois(this, scope().read(rhRepositoryProvider),
                                      moisCode(scope().read(moisPaieProvider)), *etablissement),
                         QStringLiteral("Bulletins du mois"));
}

QCoro::Task<> RhPage::imprimerMois(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository, QString mois,
                                   QString etablissement) {
    // Details are requested because the order of the bulletins depends on the employee carried by
    // each payslip.
    auto lecture = repository->listerFiches(mois, true);
    const Result<std::vector<FichePaie>> fiches = co_await std::move(lecture);
    // A failed list is no empty month: say so rather than "Aucune fiche".
    if (fiches.isFailure()) {
        // The page is needed only to show the text; without it the coroutine ends silently.
        if (moi)
            moi->message(fiches.failure()->message(), true);
        co_return;
    }
    auto tete = repository->etablissement(etablissement);
    const Result<EtablissementPaie> etab = co_await std::move(tete);
    if (!moi)
        co_return;
    // Keeps the payslips that are not cancelled and belong to exactly this establishment. The
    // month's list is requested without an establishment, so the selection is made here; a payslip
    // without an establishment id is left out.
    std::vector<FichePaie> gardees;
    for (const FichePaie& f : fiches.value())
        if (!f.estAnnulee() && f.etablissementId && *f.etablissementId == etablissement)
            gardees.push_back(f);
    // A payslip without its employee gets an empty name and therefore sorts before the named ones.
    const auto nom = [](const FichePaie& f) { return f.employe ? f.employe->nomBulletin() : QString(); };
    // The stable sort leaves payslips with equal names in the order of the answer. QString
    // compares by character code, not by the rules of a language: a name starting with É comes
    // after one starting with Z.
    std::stable_sort(gardees.begin(), gardees.end(),
                     [&](const FichePaie& a, const FichePaie& b) { return nom(a) < nom(b); });
    // Tested before the empty list, so a failed establishment is reported even when there would be
    // nothing to print.
    if (etab.isFailure()) {
        moi->message(QStringLiteral("Établissement introuvable."), true);
        co_return;
    }
    // A month without payslips is a normal situation, so it gets the neutral message and no empty
    // document is produced.
    if (gardees.empty()) {
        moi->information(QStringLiteral("Aucune fiche pour ce mois."));
        co_return;
    }
    // The lambda owns copies of the header data and of the sorted payslips, and one document is
    // generated for the whole list. The month code ends the file name, keeping the months apart.
    auto impression = async::settle(genererEtImprimer(
        [e = etab.value(), gardees] { return BulletinPaiePdfGenerator().generer(e, gardees); },
        QStringLiteral("Bulletins_") + mois));
    const async::Settled<void> issue = co_await std::move(impression);
    if (issue.error && moi)
        moi->message(QStringLiteral("Erreur PDF : ") + describeException(issue.error), true);
}

void RhPage::livre() {
    const std::optional<QString> etablissement = etablissementCourant();
    if (!etablissement) {
        message(QStringLiteral("Établissement inconnu."), true);
        return;
    }
    // Read once on opening and captured by the buttons, so both options refer to the same month.
    const QString mois = moisCode(scope().read(moisPaieProvider));
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("choixLivreDialog"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(QStringLiteral("Quel livre de paie ?"));
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Quel livre de paie ?")));
    // This helper captures by reference, which holds because it is called only within this
    // function. The click handler inside it runs later and so copies the values it needs.
    const auto option = [&](const QString& titre, const QString& sousTitre, const QString& nomIcone,
                            const QString& groupe, const char* nom) {
        auto* b = new QPushButton(icone(nomIcone, palette::green, 22), titre + QLatin1Char('\n') + sousTitre);
        b->setObjectName(QString::fromLatin1(nom));
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setMinimumHeight(56);
        colonne->addWidget(b);
        // The dialog is the context of the connection and a child of the page, so the handler
        // cannot run once either is gone, and capturing `this` directly is enough. accept() closes
        // the dialog but its deletion waits for the event loop, so the captures can still be read
        // on the next line.
        connect(b, &QPushButton::clicked, dialogue, [this, dialogue, groupe, mois, id = *etablissement] {
            dialogue->accept();
            async::fireAndForget(imprimerLivre(this, scope().read(rhRepositoryProvider), mois, id, groupe),
                                 QStringLiteral("Livre de paie"));
        });
    };
    // The fourth argument is the group code sent with the request. imprimerLivre() compares it
    // with "non_declares" to choose its texts, so the spelling must agree in both places.
    option(QStringLiteral("Livre de paie"), QStringLiteral("Agents déclarés à la CNSS"), QStringLiteral("shield"),
           QStringLiteral("declares"), "livreDeclares");
    option(QStringLiteral("Livre de paie (2)"), QStringLiteral("Agents non déclarés à la CNSS"),
           QStringLiteral("person_off"), QStringLiteral("non_declares"), "livreNonDeclares");
    dialogue->open();
}

QCoro::Task<> RhPage::imprimerLivre(QPointer<RhPage> moi, std::shared_ptr<RhRepository> repository, QString mois,
                                    QString etablissement, QString groupe) {
    // The establishment is moved because it is not needed again; the month and the group are
    // copied, as both are used below for the messages and the file name.
    auto lecture = repository->livrePaie(mois, std::move(etablissement), groupe);
    const Result<LivrePaie> livre = co_await std::move(lecture);
    // The page is tested before the result: the remaining steps all report to it, so without a
    // page the ledger is dropped.
    if (!moi)
        co_return;
    if (livre.isFailure()) {
        moi->message(livre.failure()->message(), true);
        co_return;
    }
    const bool nonDeclares = groupe == QLatin1String("non_declares");
    // An empty ledger is no failure. The text depends on the group: for declared staff it suggests
    // generating the payroll first, while for undeclared staff it only says that none were paid.
    if (livre.value().lignes.empty()) {
        moi->information(nonDeclares ? QStringLiteral("Aucun agent non déclaré payé ce mois-ci.")
                                     : QStringLiteral("Aucune fiche pour ce mois : générez d'abord la paie."));
        co_return;
    }
    // The added "2" matches the title of the second option and keeps the two ledgers of one month
    // from sharing a file name.
    const QString nom = (nonDeclares ? QStringLiteral("Livre_de_paie_2_") : QStringLiteral("Livre_de_paie_")) + mois;
    // The whole ledger is copied into the lambda. Errors raised while generating or previewing
    // come out of settle() as a value, as for the bulletins.
    auto impression = async::settle(
        genererEtImprimer([l = livre.value()] { return LivrePaiePdfGenerator().generer(l); }, nom));
    const async::Settled<void> issue = co_await std::move(impression);
    if (issue.error && moi)
        moi->message(QStringLiteral("Erreur PDF : ") + describeException(issue.error), true);
}

} // namespace korvane
