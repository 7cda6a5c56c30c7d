/*
 * Builds the page that creates a class or edits an existing one. The constructor lays out three
 * panes, and corps_ shows one of them: spinner, error text or form. For an edit, lire gets the
 * reads of the class; the first fills the form through remplir, later ones pass through reprendre.
 * Submitting runs soumettre, then envoyer, which validates, builds a Classe and hands it to the
 * classeFormProvider notifier. The outcome returns as that provider's state, which render turns
 * into the busy look and reagir into messages and navigation. valeursDe, valeursSaisies,
 * remplirChamp and texteLu share one set of keys and must stay in step.
 */
#include "features/classes/presentation/pages/classe_form_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/date_utils.h"
#include "core/utils/validators.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_action_notifiers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/stale_line.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

// True when the level belongs to the lycée or supérieur group. The display, the comparison values
// and, through the block's visibility, the save all rest on this one test, so a change here
// reaches all three.
bool prendFiliere(NiveauScolaire niveau) {
    for (const auto& groupe : {NiveauScolaire::lycee(), NiveauScolaire::superieur()})
        for (NiveauScolaire n : groupe)
            if (n == niveau)
                return true;
    return false;
}

// A field's label with its icon before it.
QWidget* libelleClasseForm(const QString& icone, const QString& texte) {
    // Made without a parent: the layout in bloc that receives the row gives it one, and with it an
    // owner.
    auto* ligne = new QWidget;
    auto* l = new QHBoxLayout(ligne);
    l->setContentsMargins(0, 6, 0, 0);
    l->setSpacing(6);
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(icone, AppTheme::light().colors().primary, 18));
    l->addWidget(image);
    l->addWidget(ui::makeText(ui::Text::Body, texte, {.strong = true}));
    l->addStretch(1);
    return ligne;
}

// Compared as the save reads them; a level without streams has none.
kept_input::Values valeursDe(const Classe& classe) {
    const bool filiere = classe.filiere && prendFiliere(classe.niveau);
    // Streams are shifted by one because position 0 of the combo is "Aucune": index 2 is written
    // as 3, while no stream, or one stored on a level that takes none, is written as 0.
    // valeursSaisies gives the bare combo position, so both sides compare equal when nothing
    // differs.
    return {{QStringLiteral("nom"), classe.nom.trimmed()},
            {QStringLiteral("anneeAcademique"), classe.anneeAcademique.trimmed()},
            {QStringLiteral("effectifMax"), QString::number(classe.effectifMax)},
            {QStringLiteral("niveau"), QString::number(classe.niveau.index())},
            {QStringLiteral("filiere"), QString::number(filiere ? classe.filiere->index() + 1 : 0)},
            {QStringLiteral("actif"), classe.actif ? QStringLiteral("1") : QStringLiteral("0")}};
}

// Stacks a label, its field and its note in one widget, so that a whole group can be hidden by a
// single call, as is done with blocFiliere_ and blocEtablissement_.
QWidget* bloc(std::initializer_list<QWidget*> elements) {
    auto* b = new QWidget;
    auto* l = new QVBoxLayout(b);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    for (QWidget* e : elements)
        l->addWidget(e);
    return b;
}

} // namespace

// Returns the message to show, or nothing when the text is accepted. The range is 1 to 200 with
// surrounding spaces ignored: " 200 " passes, "201" gives "Max 200", "0" gives "Entier > 0" and a
// blank text "Effectif requis".
std::optional<QString> ClasseFormPage::verifierEffectif(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Effectif requis");
    bool entier = false;
    // The conversion also fails on a number too large for 64 bits, so such input gets "Entier > 0"
    // rather than "Max 200".
    const qint64 n = t.toLongLong(&entier);
    if (!entier || n <= 0)
        return QStringLiteral("Entier > 0");
    if (n > 200)
        return QStringLiteral("Max 200");
    return std::nullopt;
}

// An id means editing, none means creating; that choice sets the title, the button, the "Classe
// active" switch and the first pane shown. The initialisers of appBar_ and soumettre_ read
// classeId_, so it has to be declared before them in the class: members are initialised in
// declaration order, not in the order of this list.
ClasseFormPage::ClasseFormPage(state::ProviderScope& scope, std::optional<QString> classeId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , classeId_(std::move(classeId))
    , appBar_(new ui::AppBar(
          classeId_ ? QStringLiteral("Modifier la classe") : QStringLiteral("Nouvelle classe"), this))
    , fermer_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Fermer")))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large}))
    , nom_(new ui::TextField)
    , annee_(new ui::TextField)
    , effectif_(new ui::TextField)
    , niveau_(new QComboBox)
    , filiere_(new QComboBox)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , soumettre_(
          new ui::BusyButton(classeId_ ? QStringLiteral("Enregistrer") : QStringLiteral("Créer la classe"))) {
    setObjectName(QStringLiteral("classeFormPage"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto user = scope.read(currentUserProvider);
    // Worked out once from the user at opening. The establishment widgets exist only when this is
    // true, so code that touches them has to test it, or the pointer, first.
    superAdmin_ = user && user->role == UserRole::superAdmin;

    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    appBar_->setLeading(fermer_);
    connect(fermer_, &QToolButton::clicked, this, [this] { aller(AppRoutes::classes); });

    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    erreur_ = ui::centeredColumn({texteErreur_});
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));

    // The card and its fields.
    auto* carte = new ui::Card;
    carte->setObjectName(QStringLiteral("card"));
    auto* champs = new QVBoxLayout(carte);
    champs->setContentsMargins(24, 20, 24, 20);
    champs->setSpacing(6);
    auto* entete = new QHBoxLayout;
    auto* iconeCarte = new QLabel;
    iconeCarte->setPixmap(pixmapIcone(QStringLiteral("classes"), couleurs.primary, 22));
    entete->addWidget(iconeCarte);
    entete->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Informations de la classe")));
    entete->addStretch(1);
    champs->addLayout(entete);

    if (superAdmin_) {
        etablissement_ = new QComboBox;
        etablissement_->setObjectName(QStringLiteral("choixEtablissement"));
        etablissement_->setAccessibleName(QStringLiteral("Établissement *"));
        chargementEtablissements_ = new QProgressBar;
        // A range of 0 to 0 makes Qt show a moving busy bar instead of a percentage.
        chargementEtablissements_->setRange(0, 0);
        chargementEtablissements_->setTextVisible(false);
        chargementEtablissements_->setFixedHeight(4);
        texteEtablissement_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error});
        texteEtablissement_->setObjectName(QStringLiteral("texteEtablissement"));
        texteEtablissement_->setWordWrap(true);
        erreurEtablissement_ = ui::makeText(ui::Text::Caption, QStringLiteral("Choisissez un établissement"),
                                            {.tone = ui::Tone::Error});
        erreurEtablissement_->setObjectName(QStringLiteral("erreurEtablissement"));
        erreurEtablissement_->hide();
        blocEtablissement_ = bloc({libelleClasseForm(QStringLiteral("business"), QStringLiteral("Établissement *")),
                                   etablissement_, erreurEtablissement_});
        // The bar, the message and the choice are all placed here; afficherEtablissements then
        // decides which of them show, from the state of the list.
        champs->addWidget(chargementEtablissements_);
        champs->addWidget(texteEtablissement_);
        champs->addWidget(blocEtablissement_);
        // activated comes only from the user's own choice, unlike currentIndexChanged.
        // afficherEtablissements can therefore empty and refill the combo without overwriting
        // etablissementChoisi_.
        connect(etablissement_, &QComboBox::activated, this, [this](int index) {
            etablissementChoisi_ = etablissement_->itemData(index).toString();
            erreurEtablissement_->hide();
        });
    }

    nom_->edit()->setPlaceholderText(QStringLiteral("ex. 6e A, Tle C2, L1 Info"));
    nom_->edit()->setAccessibleName(QStringLiteral("Nom de la classe *"));
    nom_->edit()->setInputMethodHints(Qt::ImhPreferUppercase);
    nom_->setValidator([](const QString& t) { return Validators::requis(t, QStringLiteral("Le nom")); });
    champs->addWidget(bloc({libelleClasseForm(QStringLiteral("badge"), QStringLiteral("Nom de la classe *")),
                            nom_, gardes_.note(QStringLiteral("nom"))}));

    niveau_->setObjectName(QStringLiteral("choixNiveau"));
    niveau_->setAccessibleName(QStringLiteral("Niveau *"));
    // The position in this combo is used as the level's index by the rest of the page, so the
    // items must follow values() with no extra entry before them.
    for (NiveauScolaire n : NiveauScolaire::values())
        niveau_->addItem(n.abreviation() + QStringLiteral(" — ") + n.libelle(), n.index());
    niveau_->setCurrentIndex(NiveauScolaire(NiveauScolaire::sixieme).index());
    champs->addWidget(bloc({libelleClasseForm(QStringLiteral("school"), QStringLiteral("Niveau *")), niveau_,
                            gardes_.note(QStringLiteral("niveau"))}));
    // Connected after the default level is set, because niveauChoisi uses filiere_'s entries and
    // blocFiliere_, which are not built yet at that point.
    connect(niveau_, &QComboBox::currentIndexChanged, this, &ClasseFormPage::niveauChoisi);

    filiere_->setObjectName(QStringLiteral("choixFiliere"));
    filiere_->setAccessibleName(QStringLiteral("Filière"));
    // "Aucune" takes position 0 and carries -1, so a stream of index n sits at position n + 1 but
    // keeps n as its data. remplirChamp relies on the position, envoyer on the data.
    filiere_->addItem(QStringLiteral("Aucune"), -1);
    for (FiliereClasse f : FiliereClasse::values())
        filiere_->addItem(f.libelle(), f.index());
    blocFiliere_ = bloc({libelleClasseForm(QStringLiteral("grid"), QStringLiteral("Filière")), filiere_,
                         gardes_.note(QStringLiteral("filiere"))});
    champs->addWidget(blocFiliere_);

    annee_->edit()->setPlaceholderText(QStringLiteral("2025-2026"));
    annee_->edit()->setAccessibleName(QStringLiteral("Année académique *"));
    // A suggestion for a new class; when editing, the first successful read replaces it, like the
    // 60 places below.
    annee_->edit()->setText(DateUtils::anneeAcademiqueCourante());
    annee_->setValidator([](const QString& t) { return Validators::requis(t, QStringLiteral("L'année")); });
    effectif_->edit()->setPlaceholderText(QStringLiteral("60"));
    effectif_->edit()->setAccessibleName(QStringLiteral("Effectif max *"));
    effectif_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    effectif_->edit()->setText(QStringLiteral("60"));
    // The same function serves here as the field's validator, so the rule is written once; envoyer
    // runs it again through validateAll before parsing the number.
    effectif_->setValidator(&ClasseFormPage::verifierEffectif);
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(16);
    rangee->addWidget(
        bloc({libelleClasseForm(QStringLiteral("calendar"), QStringLiteral("Année académique *")), annee_,
              gardes_.note(QStringLiteral("anneeAcademique"))}),
        1, Qt::AlignTop);
    rangee->addWidget(bloc({libelleClasseForm(QStringLiteral("groups"), QStringLiteral("Effectif max *")),
                            effectif_, gardes_.note(QStringLiteral("effectifMax"))}),
                      1, Qt::AlignTop);
    champs->addLayout(rangee);

    // A new class has no such switch: actif_ is built only for an edit, and envoyer saves a new
    // class as active.
    if (classeId_) {
        blocActif_ = new ui::Card;
        auto* l = new QVBoxLayout(blocActif_);
        l->setContentsMargins(16, 10, 16, 10);
        actif_ = new QCheckBox(QStringLiteral("Classe active"));
        actif_->setObjectName(QStringLiteral("interrupteurActif"));
        actif_->setChecked(true);
        sousTitreActif_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted});
        l->addWidget(actif_);
        l->addWidget(sousTitreActif_);
        l->addWidget(gardes_.note(QStringLiteral("actif")));
        champs->addSpacing(8);
        champs->addWidget(blocActif_);
        connect(actif_, &QCheckBox::toggled, this, &ClasseFormPage::afficherActif);
        // The box was ticked before the signal was connected, so the subtitle needs this first
        // call to get its text.
        afficherActif();
    }

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    soumettre_->setObjectName(QStringLiteral("boutonSoumettre"));
    soumettre_->setIcon(icone(classeId_ ? QStringLiteral("check") : QStringLiteral("add"), Qt::white, 18));
    connect(annuler_, &QPushButton::clicked, this, [this] { aller(AppRoutes::classes); });
    connect(soumettre_, &QPushButton::clicked, this, &ClasseFormPage::soumettre);
    lecture_.setButton(soumettre_);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(soumettre_);
    champs->addSpacing(12);
    champs->addLayout(boutons);
    champs->addWidget(lecture_.waitingLine());

    auto* contenu = new QWidget;
    auto* ligne = new QHBoxLayout(contenu);
    ligne->setContentsMargins(24, 20, 24, 24);
    auto* colonneCarte = new QVBoxLayout;
    // The card stops growing at 760 pixels. The equal stretches on both sides then centre it,
    // while its weight of 100 against 1 gives it nearly all of a narrower window.
    carte->setMaximumWidth(760);
    colonneCarte->addWidget(carte);
    colonneCarte->addStretch(1);
    ligne->addStretch(1);
    ligne->addLayout(colonneCarte, 100);
    ligne->addStretch(1);
    auto* defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    formulaire_ = defilement;
    formulaire_->setObjectName(QStringLiteral("formulaire"));

    // The object names given to these three panes are what etatCorps returns, so they serve as
    // state names too.
    for (QWidget* w : {chargement_, erreur_, formulaire_})
        corps_->addWidget(w);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(new ui::StaleLine(this));
    colonne->addWidget(corps_, 1);
    // No signal has fired for the default level, so the stream block gets its first visibility
    // here.
    niveauChoisi();
    // An edit stays on the spinner until lire has a class or an error; a creation has nothing to
    // wait for.
    corps_->setCurrentWidget(classeId_ ? chargement_ : formulaire_);

    // Subscriptions come last, once the widgets that their callbacks write to exist.
    scope.listen(classeFormProvider, this, [this](const ClasseFormState&) { reagir(); });
    // Never the copy an earlier opening or the detail page read: the class as it is now.
    if (classeId_)
        kept_input::followAfresh(
            scope, classeDetailProvider(*classeId_), this,
            [this](const state::AsyncValue<Result<Classe>>& valeur) { lire(valeur); }, lecture_);
    // afficherEtablissements uses its widgets without testing them for null, so it is subscribed
    // only for the role that has them.
    if (superAdmin_)
        scope.listen(
            etablissementsListeProvider, this, [this](const auto&) { afficherEtablissements(); }, true);
}

QString ClasseFormPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString ClasseFormPage::texteErreur() const {
    return texteErreur_->text();
}

// Asks whether the block would show if the page did, so the answer holds even before the page is
// on screen. It is false while the spinner or the error pane is current, because the stack hides
// the form.
bool ClasseFormPage::filiereVisible() const {
    return blocFiliere_->isVisibleTo(this);
}

// The pointer is tested first because the block is built only for a super admin.
bool ClasseFormPage::etablissementVisible() const {
    return blocEtablissement_ && blocEtablissement_->isVisibleTo(this);
}

// Watches the save state and, for an edit, the class read, so a change in either runs it again.
void ClasseFormPage::render() {
    const ClasseFormState etat = watch(classeFormProvider);
    if (classeId_)
        findChild<ui::StaleLine*>()->follow(watch(classeDetailProvider(*classeId_)));
    const bool enCours = std::holds_alternative<ClasseFormSubmitting>(etat);
    annuler_->setEnabled(!enCours);
    // Busy covers two waits: the save itself, and a save already asked for that lecture_ holds
    // until the read has come.
    soumettre_->setBusy(enCours || lecture_.saveWaiting());
}

// Until a first class has filled the form, each value picks the pane: error, spinner or form.
// initialise_ stays false after an error, so a later success can still fill it. Once it is true
// the pane no longer changes here, and a failed or loading read leaves the user's input in place.
void ClasseFormPage::lire(const state::AsyncValue<Result<Classe>>& valeur) {
    if (initialise_) {
        // A later read of the class (the service's copy after the store's, a put-back) fills
        // again the fields the user left; a save under way or taken has nothing to read.
        const ClasseFormState etat = scope().read(classeFormProvider);
        if (!std::holds_alternative<ClasseFormSubmitting>(etat) &&
            !std::holds_alternative<ClasseFormSuccess>(etat) && valeur.isData() && valeur.value().isSuccess())
            reprendre(valeur.value().value());
        return;
    }
    if (valeur.hasError()) {
        texteErreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    if (!valeur.isData()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    // Two kinds of failure exist: the read itself may end in an error, handled above, or it may
    // deliver a Result that holds a failure. Both end on the same pane, and value() on the Result
    // is taken only after this test.
    if (valeur.value().isFailure()) {
        texteErreur_->setText(QStringLiteral("Erreur : ") + valeur.value().failure()->message());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    remplir(valeur.value().value());
    corps_->setCurrentWidget(formulaire_);
}

// First fill of an edit. It overwrites every field, so it must run once only; initialise_ sends
// later reads to reprendre instead.
void ClasseFormPage::remplir(const Classe& classe) {
    initialise_ = true;
    classeEditee_ = classe;
    for (const QString& cle : valeursDe(classe).keys())
        remplirChamp(cle, classe);
    // A class without an establishment leaves the choice unset, and envoyer then refuses to save
    // until there is one.
    if (!classe.etablissementId.isEmpty())
        etablissementChoisi_ = classe.etablissementId;
    appBar_->setTitle(QStringLiteral("Modifier ") + classe.nom);
    // The list may have arrived before the class, in which case the combo was filled with no
    // choice; this second pass selects the class's establishment.
    if (superAdmin_)
        afficherEtablissements();
    // Given in the trimmed form that valeursSaisies produces, so spaces around a stored name do
    // not count as a change by the user.
    gardes_.filled(valeursDe(classe));
}

void ClasseFormPage::reprendre(const Classe& classe) {
    // When refill returns false, classeEditee_ keeps the earlier read. It matters for the save:
    // envoyer takes the id and the current head count from it, and compares the switch with its
    // actif.
    if (!gardes_.refill(
            valeursDe(classe), valeursSaisies(), [&](const QString& cle) { remplirChamp(cle, classe); },
            [&](const QString& cle) { return texteLu(cle, classe); }))
        return;
    // The save starts from the latest read: what the user left is the service's.
    classeEditee_ = classe;
}

// What the form holds now, under the same keys and in the same format as valeursDe. Without a
// switch, "actif" counts as "1", as a new class is saved.
kept_input::Values ClasseFormPage::valeursSaisies() const {
    return {{QStringLiteral("nom"), nom_->text().trimmed()},
            {QStringLiteral("anneeAcademique"), annee_->text().trimmed()},
            {QStringLiteral("effectifMax"), effectif_->text().trimmed()},
            {QStringLiteral("niveau"), QString::number(niveau_->currentIndex())},
            {QStringLiteral("filiere"), QString::number(filiere_->currentIndex())},
            {QStringLiteral("actif"),
             actif_ && !actif_->isChecked() ? QStringLiteral("0") : QStringLiteral("1")}};
}

// Keys in their order (kept_input::Values): a stream is set before its level, which clears it
// for a level without streams.
void ClasseFormPage::remplirChamp(const QString& cle, const Classe& classe) {
    if (cle == QLatin1String("nom"))
        nom_->edit()->setText(classe.nom);
    else if (cle == QLatin1String("anneeAcademique"))
        annee_->edit()->setText(classe.anneeAcademique);
    else if (cle == QLatin1String("effectifMax"))
        effectif_->edit()->setText(QString::number(classe.effectifMax));
    else if (cle == QLatin1String("filiere"))
        filiere_->setCurrentIndex(classe.filiere ? classe.filiere->index() + 1 : 0);
    else if (cle == QLatin1String("niveau")) {
        // When the class has the level already selected, Qt sends no currentIndexChanged, hence
        // the direct call that follows. Without it, a stream just set for a level that takes none
        // would stay selected and the block's visibility would not be updated.
        niveau_->setCurrentIndex(classe.niveau.index());
        niveauChoisi();
    } else if (cle == QLatin1String("actif") && actif_)
        actif_->setChecked(classe.actif);
}

// The value as the user would read it, not as it is compared: the level's entry text rather than
// its index, the stream's label rather than its position.
QString ClasseFormPage::texteLu(const QString& cle, const Classe& classe) const {
    if (cle == QLatin1String("nom"))
        return kept_input::quoted(classe.nom);
    if (cle == QLatin1String("anneeAcademique"))
        return kept_input::quoted(classe.anneeAcademique);
    if (cle == QLatin1String("effectifMax"))
        return kept_input::quoted(QString::number(classe.effectifMax));
    if (cle == QLatin1String("niveau"))
        return kept_input::quoted(niveau_->itemText(classe.niveau.index()));
    if (cle == QLatin1String("filiere"))
        return kept_input::quoted(classe.filiere ? classe.filiere->libelle() : QStringLiteral("Aucune"));
    // Reached for "actif", the one key not tested above; a new key needs its own case before this
    // line.
    return classe.actif ? QStringLiteral("la classe active") : QStringLiteral("la classe archivée");
}

// Redraws the establishment part from the provider's state, and can run any number of times:
// etablissementChoisi_ holds the choice, the combo only displays it.
void ClasseFormPage::afficherEtablissements() {
    const auto valeur = scope().read(etablissementsListeProvider);
    chargementEtablissements_->setVisible(valeur.isLoading());
    const bool liste = valeur.isData() && valeur.value().isSuccess();
    blocEtablissement_->setVisible(liste);
    QString raison;
    if (valeur.hasError())
        raison = QStringLiteral("Erreur établissements : ") + valeur.errorMessage();
    else if (valeur.isData() && valeur.value().isFailure())
        raison = QStringLiteral("Établissements indisponibles : ") + valeur.value().failure()->message();
    texteEtablissement_->setText(raison);
    texteEtablissement_->setVisible(!raison.isEmpty());
    etablissement_->clear();
    // Qt selects the first item added to an empty combo, so the index is set again after the loop;
    // otherwise the first establishment would look chosen.
    if (liste) {
        // Long names are cut at 420 pixels to keep the combo from widening the card; the tooltip
        // carries the full name, and the id is what gets saved.
        const QFontMetrics mesure(etablissement_->font());
        for (const Etablissement& e : valeur.value().value()) {
            etablissement_->addItem(mesure.elidedText(e.nom, Qt::ElideRight, 420), e.id);
            etablissement_->setItemData(etablissement_->count() - 1, e.nom, Qt::ToolTipRole);
        }
    }
    // An id that no listed establishment has shows as no choice.
    etablissement_->setCurrentIndex(etablissementChoisi_ ? etablissement_->findData(*etablissementChoisi_)
                                                         : -1);
}

void ClasseFormPage::niveauChoisi() {
    const NiveauScolaire niveau = NiveauScolaire::values().at(niveau_->currentIndex());
    const bool avecFiliere = prendFiliere(niveau);
    // The stream goes back to "Aucune" before its block is hidden, so moving to a level without
    // streams and back again does not restore the former stream.
    if (!avecFiliere)
        filiere_->setCurrentIndex(0);
    blocFiliere_->setVisible(avecFiliere);
}

void ClasseFormPage::afficherActif() {
    sousTitreActif_->setText(actif_->isChecked() ? QStringLiteral("Visible pour les inscriptions")
                                                 : QStringLiteral("Archivée — masquée par défaut"));
}

// Puts the refusals of the save under the text fields they concern. A field missing from the
// errors gets an empty text, which clears a message from an earlier attempt. Other kinds of
// failure return early and leave the fields alone; reagir has already shown their message.
void ClasseFormPage::appliquerErreursDeChamps() {
    const ClasseFormState etat = scope().read(classeFormProvider);
    const auto* erreur = std::get_if<ClasseFormError>(&etat);
    if (!erreur)
        return;
    const auto* validation = dynamic_cast<const ValidationFailure*>(erreur->failure.get());
    if (!validation || !validation->fieldErrors())
        return;
    const FieldErrors& erreurs = *validation->fieldErrors();
    nom_->setErrorText(fieldError(erreurs, QStringLiteral("nom")).value_or(QString()));
    annee_->setErrorText(fieldError(erreurs, QStringLiteral("anneeAcademique")).value_or(QString()));
    effectif_->setErrorText(fieldError(erreurs, QStringLiteral("effectifMax")).value_or(QString()));
}

// Ends a save, in success or failure. States that arrive while the form is not the pane shown are
// ignored, and so are those that are neither a success nor an error.
void ClasseFormPage::reagir() {
    if (corps_->currentWidget() != formulaire_)
        return;
    // A local copy, so the pointers taken into it below stay valid after reset changes the
    // provider.
    const ClasseFormState etat = scope().read(classeFormProvider);
    if (const auto* succes = std::get_if<ClasseFormSuccess>(&etat)) {
        const Classe classe = succes->classe;
        QString texte;
        // A deferred save gets keptHere's wording, and a new class is then called "enregistrée"
        // rather than "créée".
        if (succes->deferred)
            texte =
                classeId_
                    ? keptHere(QStringLiteral("Modifications enregistrées"), succes->deferred,
                               Agreement::femininePlural)
                    : keptHere(QStringLiteral("Classe « ") + classe.nom + QStringLiteral(" » enregistrée"),
                               succes->deferred, Agreement::feminine);
        else
            texte = classeId_ ? QStringLiteral("Modifications enregistrées")
                              : QStringLiteral("Classe « ") + classe.nom + QStringLiteral(" » créée");
        ui::showSnackBar(this, texte, ui::SnackBarKind::Success);
        // The state belongs to the scope, not to this page, and lire ignores new reads as long as
        // it holds a success, so it is reset before leaving.
        scope().read(classeFormProvider.notifier()).reset();
        aller(classeId_ ? AppRoutes::classeDetail(classe.id) : AppRoutes::classes);
        return;
    }
    if (const auto* erreur = std::get_if<ClasseFormError>(&etat)) {
        ui::showSnackBar(this, erreur->failure ? erreur->failure->message() : QString(),
                         ui::SnackBarKind::Error);
        appliquerErreursDeChamps();
    }
}

void ClasseFormPage::soumettre() {
    // Over the class as the form's read brings it, once that read has come.
    lecture_.save([this] { envoyer(); });
}

// Checks, then builds and sends the class. All three fields are validated together before any
// return, so the user sees every message at once.
void ClasseFormPage::envoyer() {
    bool valide = ui::validateAll({nom_, annee_, effectif_});
    if (etablissementVisible()) {
        // The combo decides, not etablissementChoisi_: an id that is absent from the list leaves
        // the index at -1 and the user has to choose again.
        const bool choisi = etablissement_->currentIndex() >= 0;
        erreurEtablissement_->setVisible(!choisi);
        valide = valide && choisi;
    }
    if (!valide) {
        ui::showSnackBar(this, QStringLiteral("Veuillez corriger les erreurs avant d'envoyer."),
                         ui::SnackBarKind::Error, std::chrono::seconds(4));
        return;
    }
    const auto user = scope().read(currentUserProvider);
    // Only a super admin chooses; for anyone else the establishment comes from their own account.
    // This test is still needed after the one above, which is skipped when the list is not shown.
    const std::optional<QString> etablissementId =
        superAdmin_ ? etablissementChoisi_ : (user ? user->etablissementId : std::nullopt);
    if (!etablissementId || etablissementId->isEmpty()) {
        ui::showSnackBar(this,
                         superAdmin_ ? QStringLiteral("Choisissez un établissement.")
                                     : QStringLiteral("Aucun établissement associé à votre compte."),
                         ui::SnackBarKind::Error);
        return;
    }
    // An edit cannot go on without the class read: a fresh id would be made up and the head count
    // would fall to 0.
    if (classeId_ && !classeEditee_)
        return;
    bool lu = false;
    const qint64 effectifMax = effectif_->text().trimmed().toLongLong(&lu);
    // "Aucune" gives -1, which becomes no stream below; an entry carrying 2 gives values().at(2).
    const int indexFiliere = filiere_->currentData().toInt();
    // What the form does not show is carried over from the class read: its id and its current head
    // count. A new class gets an id made from the clock and starts with 0 students. A stream is
    // kept only while its block shows, so a level without streams is saved with none.
    Classe classe{
        .id = classeEditee_ ? classeEditee_->id : ClockIdGenerator::microseconds(QStringLiteral("classe_")),
        .nom = nom_->text().trimmed(),
        .niveau = NiveauScolaire::values().at(niveau_->currentIndex()),
        .filiere = indexFiliere >= 0 && blocFiliere_->isVisibleTo(this)
                       ? std::optional<FiliereClasse>(FiliereClasse::values().at(indexFiliere))
                       : std::nullopt,
        .anneeAcademique = annee_->text().trimmed(),
        .etablissementId = *etablissementId,
        .effectifMax = lu ? effectifMax : 60,
        .effectifActuel = classeEditee_ ? classeEditee_->effectifActuel : 0,
        .actif = classeId_ ? actif_->isChecked() : true,
    };
    auto& notifier = scope().read(classeFormProvider.notifier());
    // Only a switch the user turned archives the class or brings it back.
    const bool changeActif = classeEditee_ && classe.actif != classeEditee_->actif;
    // classe is moved from in either branch, so anything needed from it, like changeActif, is
    // worked out beforehand. The outcome is not read here; it reaches reagir through
    // classeFormProvider.
    if (classeId_)
        async::fireAndForget(notifier.modifier(std::move(classe), changeActif),
                             QStringLiteral("Modification d'une classe"));
    else
        async::fireAndForget(notifier.creer(std::move(classe)), QStringLiteral("Création d'une classe"));
}

// Does nothing when the page is not inside a router view.
void ClasseFormPage::aller(const QString& location) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->go(location);
}

} // namespace korvane
