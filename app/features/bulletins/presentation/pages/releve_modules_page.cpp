/*
 * Drives the module transcripts of one class: picking the class, loading its figures, editing
 * modules or a student's marks, and printing. The page state sits in a few optionals (refusal,
 * class, error, figures); corps() turns them into the visible view and majActions() into the app
 * bar buttons, so code that changes them calls both. Slow work runs in static coroutines that hold
 * the page through a QPointer and test it after waiting. Saves from the modules tab, the template
 * dialog and the student form meet in apresSauvegarde(), which reloads the class.
 */
#include "features/bulletins/presentation/pages/releve_modules_page.h"

#include "core/errors/exception_text.h"
#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pages/releve_modules_parts.h"
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

// Members are initialised in the order the header declares them. erreurVue_ is missing from this
// list because it wraps a retry button built in the body; it has to be set before the views are
// added to corps_.
ReleveModulesPage::ReleveModulesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , pile_(new QStackedWidget)
    , appBar_(new ui::AppBar(QStringLiteral("Relevés par modules")))
    , modele_(appBarButton(QStringLiteral("tune"), QStringLiteral("Modèle du document et en-tête"),
                           "releve_modules_modele"))
    , imprimer_(appBarButton(QStringLiteral("print"), QStringLiteral("Imprimer les relevés de la classe"),
                             "imprimerClasse"))
    , anneau_(new ui::Spinner(20, 2))
    , onglets_(new QTabBar)
    , chargementClasses_(new QProgressBar)
    , erreurClasses_(new QWidget)
    , texteErreurClasses_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "texteErreurClasses"))
    , classes_(new QComboBox)
    , zoneClasse_(new QWidget)
    , corps_(new QStackedWidget)
    , vide_(videReleve(QStringLiteral("classes"),
                       QStringLiteral("Choisissez une classe pour définir ses modules et saisir les relevés.")))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large},
                                "texteErreur"))
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , refus_(new page_parts::MessageView)
    , pileOnglets_(new QStackedWidget) {
    setObjectName(QStringLiteral("releveModulesPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "retour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::bulletins); });
    appBar_->addAction(modele_);
    // The print button and its progress ring share this container, so the ring appears where the
    // button was. majActions() reaches the container through imprimer_->parentWidget(), so the
    // button must stay directly inside it.
    auto* impression = new QWidget;
    auto* impressionLigne = new QHBoxLayout(impression);
    impressionLigne->setContentsMargins(0, 0, 0, 0);
    impressionLigne->addWidget(imprimer_);
    anneau_->setColor(Qt::white);
    anneau_->hide();
    impressionLigne->addWidget(anneau_);
    appBar_->addAction(impression);
    connect(modele_, &QToolButton::clicked, this, &ReleveModulesPage::ouvrirModele);
    connect(imprimer_, &QToolButton::clicked, this, [this] {
        if (!releves_)
            return;
        // Printing the class keeps just the students with at least one mark entered: of 30
        // students with 28 started, 28 transcripts are printed.
        std::vector<EleveReleve> notes;
        for (const EleveReleve& e : releves_->eleves)
            if (e.notesSaisies() > 0)
                notes.push_back(e);
        imprimer(std::move(notes));
    });

    const AppColorScheme couleurs = AppTheme::light().colors();
    onglets_->setObjectName(QStringLiteral("onglets"));
    onglets_->setDocumentMode(true);
    onglets_->setExpanding(true);
    onglets_->addTab(icone(QStringLiteral("list"), couleurs.primary, 18), QStringLiteral("Modules"));
    onglets_->addTab(icone(QStringLiteral("groups"), couleurs.primary, 18), QStringLiteral("Élèves"));
    // The tab order has to match the order of the pages in pileOnglets_: 0 for the modules, 1 for
    // the students, the indexes corps() inserts at.
    connect(onglets_, &QTabBar::currentChanged, pileOnglets_, &QStackedWidget::setCurrentIndex);

    chargementClasses_->setObjectName(QStringLiteral("chargementClasses"));
    // An empty range turns the bar into a busy indicator, as the length of the load is unknown.
    chargementClasses_->setRange(0, 0);
    chargementClasses_->setTextVisible(false);
    chargementClasses_->setFixedHeight(4);
    auto* erreurLigne = new QHBoxLayout(erreurClasses_);
    erreurLigne->setContentsMargins(0, 0, 0, 0);
    texteErreurClasses_->setWordWrap(true);
    erreurLigne->addWidget(texteErreurClasses_, 1);
    auto* reessayerClasses = ui::retryButton();
    reessayerClasses->setObjectName(QStringLiteral("reessayerClasses"));
    reessayerClasses->setProperty("variant", QStringLiteral("text"));
    // Retries the class list by invalidating its provider, whereas the other retry button calls
    // charger() for the figures of the selected class.
    connect(reessayerClasses, &QPushButton::clicked, this, [this] { this->scope().invalidate(classesReleveProvider); });
    erreurLigne->addWidget(reessayerClasses);
    erreurClasses_->setObjectName(QStringLiteral("erreurClasses"));

    classes_->setObjectName(QStringLiteral("releve_modules_classe"));
    classes_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    classes_->setMinimumContentsLength(10);
    classes_->setPlaceholderText(QStringLiteral("Classe"));
    classes_->setAccessibleName(QStringLiteral("Classe"));
    // activated fires on a user's choice and not on setCurrentIndex(), so choisirClasse() can move
    // the picker without calling itself again.
    connect(classes_, &QComboBox::activated, this,
            [this](int index) { choisirClasse(classes_->itemData(index).toString()); });

    auto* zone = new QVBoxLayout(zoneClasse_);
    zone->setContentsMargins(24, 12, 24, 4);
    zone->setSpacing(4);
    auto* ligneClasse = new QHBoxLayout;
    auto* iconeClasse = new QLabel;
    iconeClasse->setPixmap(pixmapIcone(QStringLiteral("classes"), couleurs.onSurfaceVariant, 20));
    ligneClasse->addWidget(iconeClasse);
    ligneClasse->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Classe"), {.tone = ui::Tone::Muted}));
    ligneClasse->addWidget(classes_, 1);
    zone->addWidget(chargementClasses_);
    zone->addWidget(erreurClasses_);
    zone->addLayout(ligneClasse);

    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    auto* reessayer = ui::retryButton();
    reessayer->setObjectName(QStringLiteral("reessayer"));
    reessayer->setProperty("variant", QStringLiteral("text"));
    connect(reessayer, &QPushButton::clicked, this, &ReleveModulesPage::charger);
    erreurVue_ = ui::centeredColumn({texteErreur_, reessayer});
    // These object names are also the state names that etatCorps() returns, so renaming one
    // changes what its callers see.
    vide_->setObjectName(QStringLiteral("vide"));
    erreurVue_->setObjectName(QStringLiteral("erreur"));
    chargement_->setObjectName(QStringLiteral("chargement"));
    refus_->setObjectName(QStringLiteral("refus"));
    pileOnglets_->setObjectName(QStringLiteral("onglets"));
    for (QWidget* w :
         {vide_, erreurVue_, chargement_, static_cast<QWidget*>(refus_), static_cast<QWidget*>(pileOnglets_)})
        corps_->addWidget(w);

    // The main view is page 0 of pile_. A student form is stacked after it, and closing the form
    // goes back to index 0.
    auto* principale = new QWidget;
    auto* colonne = new QVBoxLayout(principale);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(onglets_);
    colonne->addWidget(zoneClasse_);
    colonne->addWidget(corps_, 1);
    pile_->addWidget(principale);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->addWidget(pile_);
    // Sets the starting state once the widgets exist: with no class chosen, the invitation shows
    // and the tabs and actions are hidden.
    corps();
    majActions();
}

QString ReleveModulesPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

SaisieEleveReleve* ReleveModulesPage::saisie() const {
    return saisie_.data();
}

DialogueModele* ReleveModulesPage::dialogueModele() const {
    return dialogue_.data();
}

// Asks about visibility relative to the page, so the answer holds even while the page itself is
// not on screen.
bool ReleveModulesPage::choixClasseVisible() const {
    return zoneClasse_->isVisibleTo(this);
}

// Handles the class list alone; the figures of the selected class come through charger(). The
// steps run from the refusal, to the loading and error lines, to refilling the picker when the
// list has changed.
void ReleveModulesPage::render() {
    const auto valeur = watch(classesReleveProvider);
    const auto* liste = valeur.valueOrNull();
    // Classes the account may not read: the reason replaces the picker and the invitation.
    const FailurePtr refus = valeur.hasError() ? refusReleve(valeur.error()) : nullptr;
    const QString avant = refusClasses_ ? refusClasses_->message() : QString();
    // Compares presence and message, not pointers, so a new failure object with the same text
    // counts as no change. This keeps an ordinary render from calling corps(), which would rebuild
    // the students tab.
    if (bool(refus) != bool(refusClasses_) || (refus && refus->message() != avant)) {
        refusClasses_ = refus;
        zoneClasse_->setVisible(!refusClasses_);
        corps();
        majActions();
    }
    chargementClasses_->setVisible(valeur.isLoading());
    erreurClasses_->setVisible(valeur.hasError());
    if (valeur.hasError())
        texteErreurClasses_->setText(messageReleve(valeur.error()));
    classes_->setVisible(liste && !valeur.hasError());
    // An unchanged list leaves the picker alone, so a repeated render does not disturb its
    // selection.
    if (!liste || *liste == listeClasses_)
        return;
    listeClasses_ = *liste;
    // Clearing and refilling moves the current index; the blocker keeps those passing changes from
    // being signalled.
    const QSignalBlocker bloque(classes_);
    classes_->clear();
    for (const ClasseReleve& c : listeClasses_)
        classes_->addItem(c.nom + QStringLiteral("  ·  ") + c.anneeAcademique, c.id);
    // Puts the selection back by id, because positions may have shifted. With no class, or one
    // that is no longer listed, the index is -1 and the placeholder shows.
    classes_->setCurrentIndex(classe_ ? classes_->findData(classe_->id) : -1);
}

// Looks the id up in the list that render() last stored, so an unknown id, or a call made before
// the list has arrived, does nothing. Choosing the current class again reloads it.
void ReleveModulesPage::choisirClasse(const QString& id) {
    const auto it = std::find_if(listeClasses_.begin(), listeClasses_.end(),
                                 [&](const ClasseReleve& c) { return c.id == id; });
    if (it == listeClasses_.end())
        return;
    classe_ = *it;
    classes_->setCurrentIndex(classes_->findData(id));
    // The old figures and error must go before the load starts, otherwise the previous class's
    // transcripts would stay on screen under the new class's name.
    releves_.reset();
    erreur_.reset();
    corps();
    majActions();
    charger();
}

void ReleveModulesPage::charger() {
    if (!classe_)
        return;
    // Clearing the error first lets corps() leave the error view. The spinner then shows if there
    // are no figures yet; figures already held stay visible during the reload.
    erreur_.reset();
    corps();
    async::fireAndForget(chargerTache(QPointer<ReleveModulesPage>(this), scope().read(releveModulesProvider), *classe_),
                         QStringLiteral("Relevés de la classe"));
}

// The arguments are taken by value so that they live in the coroutine while it waits, whatever
// happens to the page. A failure is stored in erreur_ for corps() to show.
QCoro::Task<> ReleveModulesPage::chargerTache(QPointer<ReleveModulesPage> moi,
                                              std::shared_ptr<ReleveModulesService> service, ClasseReleve classe) {
    auto appel = async::settle(service->releves(classe.id, classe.anneeAcademique));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        // If class A is chosen and then B, a late failure for A finds B selected and is not
        // recorded, so B's view shows no error that belongs to A.
        if (moi->classe_ && moi->classe_->id == classe.id)
            moi->erreur_ = messageReleve(fin.error);
    } else {
        // The answer for a class no longer selected is dropped.
        if (!moi->classe_ || moi->classe_->id != classe.id)
            co_return;
        moi->releves_ = std::move(*fin.value);
    }
    moi->corps();
    moi->majActions();
}

// Shows the first state that applies: refusal, no class, error, figures not yet loaded, then the
// tabs. The order matters, since an error may coexist with older figures and has to win over them.
void ReleveModulesPage::corps() {
    onglets_->setVisible(classe_.has_value() && !refusClasses_);
    if (refusClasses_) {
        refus_->afficherRefus(*refusClasses_);
        corps_->setCurrentWidget(refus_);
        return;
    }
    if (!classe_) {
        corps_->setCurrentWidget(vide_);
        return;
    }
    if (erreur_) {
        texteErreur_->setText(*erreur_);
        corps_->setCurrentWidget(erreurVue_);
        return;
    }
    if (!releves_) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    const RelevesModules& r = *releves_;
    // The key joins class, module count and template, for example "mod_c1_4_x" for class "c1" with
    // 4 modules and template "x". While it is unchanged the modules tab is kept, with whatever is
    // being typed in it; a different class, count or template replaces it.
    const QString cle = QStringLiteral("mod_") + classe_->id + QLatin1Char('_') + QString::number(r.modules.size()) +
                        QLatin1Char('_') + r.modele;
    if (!modules_ || cle != cleModules_) {
        cleModules_ = cle;
        auto* nouveau = new OngletModules(scope(), *classe_, r, [moi = QPointer<ReleveModulesPage>(this)] {
            return apresSauvegarde(moi, QStringLiteral("Modules enregistrés."));
        });
        if (modules_) {
            pileOnglets_->removeWidget(modules_);
            // Deletion is deferred because this code can be reached from the old tab's own save
            // callback, which must be able to return first.
            modules_->deleteLater();
        }
        modules_ = nouveau;
        pileOnglets_->insertWidget(0, modules_);
    }
    // Unlike the modules tab, this one is rebuilt on each pass to show the latest marks. It
    // receives impression_ so that cards created during a print start in the right state.
    auto* eleves = new OngletEleves(
        r, impression_, [this](const EleveReleve& e) { ouvrirEleve(e); },
        [this](const EleveReleve& e) { imprimer({e}); });
    if (eleves_) {
        pileOnglets_->removeWidget(eleves_);
        eleves_->deleteLater();
    }
    eleves_ = eleves;
    pileOnglets_->insertWidget(1, eleves_);
    // Removing and inserting pages shifts the stack's current index, so it is set again from the
    // tab bar to keep the user on the chosen tab.
    pileOnglets_->setCurrentIndex(onglets_->currentIndex());
    corps_->setCurrentWidget(pileOnglets_);
}

// Printing is offered once at least one student has a mark. During a print the button gives way to
// the ring; without marks their whole container is hidden.
void ReleveModulesPage::majActions() {
    modele_->setVisible(classe_.has_value() && !refusClasses_);
    const bool notes = !refusClasses_ && releves_ &&
                       std::any_of(releves_->eleves.begin(), releves_->eleves.end(),
                                   [](const EleveReleve& e) { return e.notesSaisies() > 0; });
    imprimer_->parentWidget()->setVisible(notes);
    imprimer_->setEnabled(!impression_);
    imprimer_->setVisible(notes && !impression_);
    anneau_->setVisible(notes && impression_);
}

void ReleveModulesPage::message(const QString& texte, bool erreur) {
    ui::showSnackBar(this, texte, erreur ? ui::SnackBarKind::Error : ui::SnackBarKind::Default);
}

// The common end of the three kinds of save. It needs a page with a class still selected, and
// checks the page again after the reload since it may have been closed meanwhile.
QCoro::Task<> ReleveModulesPage::apresSauvegarde(QPointer<ReleveModulesPage> moi, QString texte) {
    if (!moi || !moi->classe_)
        co_return;
    moi->erreur_.reset();
    moi->corps();
    // The reload is awaited so the message follows the figures it announces.
    auto appel = chargerTache(moi, moi->scope().read(releveModulesProvider), *moi->classe_);
    co_await std::move(appel);
    if (moi)
        moi->message(texte);
}

// Updates the buttons on the existing cards in place, so starting or ending a print does not
// rebuild the students tab. A card's button comes back only if its "avecNotes" property is true,
// so a student without marks stays unprintable.
void ReleveModulesPage::setImpression(bool enCours) {
    impression_ = enCours;
    majActions();
    if (eleves_)
        for (QWidget* carte : eleves_->cartes())
            if (auto* b = carte->findChild<QToolButton*>(QStringLiteral("imprimer")))
                b->setEnabled(!enCours && b->property("avecNotes").toBool());
}

// Refuses an empty selection and a second print while one is running. The flag is set before the
// task starts, which closes the gap in which a second click could get through.
void ReleveModulesPage::imprimer(std::vector<EleveReleve> eleves) {
    if (!releves_ || eleves.empty() || impression_)
        return;
    setImpression(true);
    // The task gets its own copy of the figures, so changing class during the print does not alter
    // the document.
    async::fireAndForget(imprimerTache(QPointer<ReleveModulesPage>(this), *releves_, std::move(eleves)),
                         QStringLiteral("Impression des relevés"));
}

QCoro::Task<> ReleveModulesPage::imprimerTache(QPointer<ReleveModulesPage> moi, RelevesModules releves,
                                               std::vector<EleveReleve> eleves) {
    std::exception_ptr echec;
    try {
        auto logo = LogoPdf::charger();
        co_await std::move(logo);
        pdf::LaidOutDocument document = ReleveModulesPdfGenerator::mettreEnPage(releves, eleves);
        PdfService service;
        auto apercu = service.previsualiser(std::move(document), releve::nomTache(releves, eleves));
        co_await std::move(apercu);
    } catch (...) {
        // The failure is carried out of the try so that success and failure share the same ending:
        // test the page, report if needed, then call setImpression(false). Without that last call
        // printing would stay blocked.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        moi->message(QStringLiteral("Impression impossible : ") + describeException(echec), true);
    moi->setImpression(false);
}

void ReleveModulesPage::ouvrirModele() {
    if (!classe_)
        return;
    async::fireAndForget(modeleTache(QPointer<ReleveModulesPage>(this), scope().read(releveModulesProvider), *classe_),
                         QStringLiteral("Modèle de relevé"));
}

// Fetches the class's template before creating the dialog, so a failed fetch gives a message and
// no dialog opens.
QCoro::Task<> ReleveModulesPage::modeleTache(QPointer<ReleveModulesPage> moi,
                                             std::shared_ptr<ReleveModulesService> service, ClasseReleve classe) {
    auto appel = async::settle(service->modele(classe.id));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        moi->message(messageReleve(fin.error), true);
        co_return;
    }
    auto* dialogue = new DialogueModele(moi->scope(), classe, *fin.value, moi);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    moi->dialogue_ = dialogue;
    // Only acceptance triggers the reload. The handler starts a new task, because this coroutine
    // has finished by the time the dialog closes.
    connect(dialogue, &QDialog::accepted, moi.data(), [moi] {
        async::fireAndForget(apresSauvegarde(moi, QStringLiteral("Modèle de la classe enregistré.")),
                             QStringLiteral("Relevés de la classe"));
    });
    dialogue->open();
}

void ReleveModulesPage::ouvrirEleve(const EleveReleve& eleve) {
    // A form that still exists blocks a second one. saisie_ empties itself when the form is
    // destroyed, which is slightly after it closes.
    if (!classe_ || !releves_ || saisie_)
        return;
    auto* saisie = new SaisieEleveReleve(scope(), *classe_, *releves_, eleve);
    saisie_ = saisie;
    pile_->addWidget(saisie);
    pile_->setCurrentWidget(saisie);
    // The name is copied because the closing message needs it later, when the student behind the
    // reference may be gone.
    const QString nom = eleve.nomComplet;
    connect(saisie, &SaisieEleveReleve::fermee, this, [this, saisie, nom](bool enregistre) {
        pile_->setCurrentIndex(0);
        pile_->removeWidget(saisie);
        // The form is the sender of this signal, so it must not be destroyed before its handler
        // returns.
        saisie->deleteLater();
        if (enregistre)
            async::fireAndForget(apresSauvegarde(QPointer<ReleveModulesPage>(this),
                                                 QStringLiteral("Relevé de ") + nom + QStringLiteral(" enregistré.")),
                                 QStringLiteral("Relevés de la classe"));
    });
}

} // namespace korvane
