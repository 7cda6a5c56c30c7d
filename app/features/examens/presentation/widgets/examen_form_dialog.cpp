/*
 * Runs the form that plans an exam: a school is picked first, then a class, subject, period and
 * room offered for that school, with a label, type, date and times. Each list sits in a selector
 * that shows one state at a time, from loading to a filled list. The dialog holds the chosen ids,
 * and render() feeds the selectors from the watched providers and those ids. Picking another
 * school clears the four dependent ids before rendering again. Submitting runs the fields' own
 * checks, then a table of checks with messages, then an asynchronous creation that closes the
 * dialog or shows the failure in a banner.
 */
#include "features/examens/presentation/widgets/examen_form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/page_parts.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"
#include "framework/ui/time_picker_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

using namespace examens;

namespace {

QLabel* titreChamp(const QString& texte) {
    return ui::makeText(ui::Text::Body, texte, {.strong = true});
}

// A failed look-up is asked again at the next opening; one that succeeded is kept.
template <typename P> void relireSiEchec(state::ProviderScope& scope, const P& provider) {
    // A provider the scope does not hold yet has no failure to clear, so it is left alone.
    if (!scope.contains(provider))
        return;
    const auto valeur = scope.read(provider);
    // A look-up can fail in two ways: the provider itself is in error, or it delivered data that
    // is a failure. The isData() test has to come before value() is read.
    if (valeur.hasError() || (valeur.isData() && valeur.value().isFailure()))
        scope.invalidate(provider);
}

// Shows one provider's state in `selecteur`, `offrir` making the items of a loaded list.
template <typename V, typename F>
void montrerExamenForm(SelecteurExamen* selecteur, const V& valeur, const std::optional<QString>& choisi, F offrir) {
    // The order of the tests matters: value() is read only once loading and error are ruled out,
    // and the list inside it only once failure is. An error gives a general text, a failure its
    // own message.
    if (valeur.isLoading())
        selecteur->afficherChargement();
    else if (valeur.hasError())
        selecteur->afficherIndisponible();
    else if (valeur.value().isFailure())
        selecteur->afficherEchec(valeur.value().failure()->message());
    else
        selecteur->offrir(offrir(valeur.value().value()), choisi);
}

} // namespace

// Creates the widgets of every state at once in a single column and leaves it to montrer() to show
// those the current state calls for. It starts as loading, since nothing has been offered yet.
SelecteurExamen::SelecteurExamen(const QString& libelle, QWidget* parent)
    : QWidget(parent)
    , titre_(titreChamp(libelle))
    , chargement_(new QProgressBar)
    , texte_(ui::makeText(ui::Text::Body, {}, {}, "texteSelecteur"))
    , reessayer_(ui::retryButton())
    , ligneTexte_(new QWidget)
    , liste_(new QComboBox)
    , erreur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}, "erreurSelecteur")) {
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 4, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(titre_);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    chargement_->setRange(0, 0);
    chargement_->setTextVisible(false);
    chargement_->setFixedHeight(4);
    colonne->addWidget(chargement_);
    auto* ligne = new QHBoxLayout(ligneTexte_);
    ligne->setContentsMargins(0, 0, 0, 0);
    texte_->setWordWrap(true);
    ligne->addWidget(texte_, 1);
    reessayer_->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer_->setProperty("variant", QStringLiteral("text"));
    ligne->addWidget(reessayer_);
    colonne->addWidget(ligneTexte_);
    liste_->setObjectName(QStringLiteral("liste"));
    // The width hint rests on 8 characters instead of the longest option, so a long name does not
    // widen the form; the opened list shortens it with an ellipsis.
    liste_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste_->setMinimumContentsLength(8);
    liste_->view()->setTextElideMode(Qt::ElideRight);
    liste_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colonne->addWidget(liste_);
    colonne->addWidget(erreur_);
    setLibelle(libelle);
    connect(reessayer_, &QPushButton::clicked, this, &SelecteurExamen::reessayerDemande);
    // Row i of the combo stands for options_[i], and an index of -1 means no selection. offrir()
    // blocks the combo's signals, so its own refills and selections do not arrive here as choices.
    connect(liste_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || std::size_t(i) >= options_.size())
            return;
        erreur_->hide();
        emit choisi(options_[std::size_t(i)].id);
    });
    montrer(QStringLiteral("chargement"));
}

// The label is also kept in libelle_ because the "indisponible" and "aucune donnée" texts are
// built from it.
void SelecteurExamen::setLibelle(const QString& libelle) {
    libelle_ = libelle;
    titre_->setText(libelle);
    liste_->setAccessibleName(libelle);
}

// Sets the visibility of every part from the state, so nothing is left over from the previous one.
// The title goes with the bar or the list; the other states show the text line instead. "vide" has
// no retry button, because its look-up succeeded.
void SelecteurExamen::montrer(const QString& etat) {
    etat_ = etat;
    titre_->setVisible(etat == QLatin1String("liste") || etat == QLatin1String("chargement"));
    chargement_->setVisible(etat == QLatin1String("chargement"));
    ligneTexte_->setVisible(etat != QLatin1String("liste") && etat != QLatin1String("chargement"));
    reessayer_->setVisible(etat == QLatin1String("indisponible") || etat == QLatin1String("echec"));
    liste_->setVisible(etat == QLatin1String("liste"));
    // The error is hidden only on leaving the list, so rendering the same list again does not wipe
    // a "Champ requis" still on screen.
    if (etat != QLatin1String("liste"))
        erreur_->hide();
}

void SelecteurExamen::afficherChargement() {
    montrer(QStringLiteral("chargement"));
}

void SelecteurExamen::afficherIndisponible() {
    texte_->setText(libelle_ + QStringLiteral(" : indisponible"));
    ui::setTextLook(texte_, ui::Text::Body, {.tone = ui::Tone::Error});
    montrer(QStringLiteral("indisponible"));
}

void SelecteurExamen::afficherEchec(const QString& message) {
    texte_->setText(message);
    ui::setTextLook(texte_, ui::Text::Body, {.tone = ui::Tone::Error});
    montrer(QStringLiteral("echec"));
}

// Works in two steps: the rows are rebuilt only if they changed, then the selection is set again
// from the id the caller holds. render() can therefore call it as often as it likes.
void SelecteurExamen::offrir(std::vector<OptionChoix> options, const std::optional<QString>& choisi) {
    if (options.empty()) {
        // Forgetting the old options makes the next non-empty list differ from them, which forces
        // the combo to be refilled.
        options_.clear();
        QString libelle = libelle_;
        // Takes the required mark out of the sentence: "Salle *" becomes "Salle : aucune donnée".
        libelle.replace(QStringLiteral(" *"), QString());
        texte_->setText(libelle + QStringLiteral(" : aucune donnée"));
        ui::setTextLook(texte_, ui::Text::Body, {.color = palette::amber});
        montrer(QStringLiteral("vide"));
        return;
    }
    // An unchanged list leaves the combo's rows alone. The count test also catches a combo whose
    // rows no longer match options_ in number.
    if (options != options_ || liste_->count() != int(options.size())) {
        options_ = std::move(options);
        // Adding the first item to an empty combo selects it; without the blocker that would be
        // emitted as a choice the user never made.
        const QSignalBlocker bloque(liste_);
        liste_->clear();
        for (const auto& o : options_)
            liste_->addItem(o.libelle, o.id);
    }
    // Stays at -1 when nothing is chosen or the chosen id is not among the options, and valider()
    // then reports the field as missing. With options A, B, C and B chosen, it ends at 1.
    int index = -1;
    for (std::size_t i = 0; choisi && i < options_.size(); ++i)
        if (options_[i].id == *choisi)
            index = int(i);
    {
        // This selection only mirrors an id the caller already holds, so it must not be emitted
        // back as a new choice.
        const QSignalBlocker bloque(liste_);
        liste_->setCurrentIndex(index);
    }
    montrer(QStringLiteral("liste"));
}

// isVisibleTo(this) asks whether the line is shown within the selector, so the answer holds even
// while the dialog itself is not on screen.
QString SelecteurExamen::texte() const {
    return ligneTexte_->isVisibleTo(this) ? texte_->text() : QString();
}

QColor SelecteurExamen::couleurTexte() const {
    return texte_->palette().color(QPalette::WindowText);
}

// Outside the "liste" state there is nothing to select, so the selector passes; the id that is
// still missing is then caught by the table in soumettre().
bool SelecteurExamen::valider() {
    if (etat_ != QLatin1String("liste"))
        return true;
    const bool choisi = liste_->currentIndex() >= 0;
    erreur_->setText(choisi ? QString() : QStringLiteral("Champ requis"));
    erreur_->setVisible(!choisi);
    return choisi;
}

QString SelecteurExamen::erreur() const {
    return erreur_->isVisibleTo(this) ? erreur_->text() : QString();
}

// annee_ goes into the title of classe_, so it has to be declared before it. The watcher's
// callback touches the widgets, which is why the first render is asked for at the very end of the
// constructor.
ExamenFormDialog::ExamenFormDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , annee_(DateUtils::anneeAcademiqueCourante())
    , watcher_(scope, [this] { render(); })
    , bande_(new page_parts::BandeErreur)
    , etablissement_(new SelecteurExamen(QStringLiteral("Établissement *")))
    , libelle_(new ui::TextField)
    , type_(new QComboBox)
    , note_(ui::makeText(ui::Text::Body, QStringLiteral("Choisissez d'abord l'établissement."),
                         {.tone = ui::Tone::Muted}, "noteEtablissement"))
    , choix_(new QWidget)
    , classe_(new SelecteurExamen(QStringLiteral("Classe * (%1)").arg(annee_)))
    , matiere_(new SelecteurExamen(QStringLiteral("Matière *")))
    , periode_(new SelecteurExamen(QStringLiteral("Période *")))
    , salle_(new SelecteurExamen(QStringLiteral("Salle *")))
    , boutonDate_(new QPushButton(QStringLiteral("Choisir une date")))
    , boutonDebut_(new QPushButton)
    , boutonFin_(new QPushButton)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , creer_(new QPushButton(QStringLiteral("Créer"))) {
    setObjectName(QStringLiteral("examenFormDialog"));
    setWindowTitle(QStringLiteral("Planifier un examen"));
    // Done before the first render, which would otherwise show the failure left from an earlier
    // opening.
    relireSiEchec(scope_, etablissementsProvider);
    relireSiEchec(scope_, examens::classesProvider);
    relireSiEchec(scope_, matieresProvider);
    relireSiEchec(scope_, periodesProvider);
    relireSiEchec(scope_, sallesProvider);

    auto* dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(24, 16, 24, 12);
    dehors->setSpacing(8);
    dehors->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Planifier un examen")));

    auto* contenu = new QWidget;
    contenu->setFixedWidth(440);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    bande_->setObjectName(QStringLiteral("bandeErreur"));
    bande_->hide();
    colonne->addWidget(bande_);
    etablissement_->setObjectName(QStringLiteral("etablissement"));
    colonne->addWidget(etablissement_);

    // Label and type side by side, as the date and the two times below: the whole form fits a
    // 720-high window.
    auto* ligneLibelle = new QHBoxLayout;
    auto* caseLibelle = new QVBoxLayout;
    caseLibelle->addWidget(titreChamp(QStringLiteral("Libellé * (ex: Compo Maths T1)")));
    libelle_->edit()->setAccessibleName(QStringLiteral("Libellé * (ex: Compo Maths T1)"));
    // Returning nullopt means valid. A label made only of spaces is refused, in line with
    // soumettre(), which sends the trimmed text.
    libelle_->setValidator([](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return QStringLiteral("Libellé requis");
        return std::nullopt;
    });
    caseLibelle->addWidget(libelle_);
    caseLibelle->addStretch(1);
    ligneLibelle->addLayout(caseLibelle, 3);
    auto* caseType = new QVBoxLayout;
    caseType->addWidget(titreChamp(QStringLiteral("Type")));
    type_->setObjectName(QStringLiteral("choixType"));
    type_->setAccessibleName(QStringLiteral("Type"));
    type_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type_->setMinimumContentsLength(8);
    // The code travels as item data, and soumettre() reads it back with currentData(); the label
    // is for display only.
    for (const CodeLibelle& t : typesExamen)
        type_->addItem(QString::fromUtf8(t.libelle), QString::fromLatin1(t.code));
    type_->setCurrentIndex(type_->findData(QStringLiteral("composition")));
    caseType->addWidget(type_);
    caseType->addStretch(1);
    ligneLibelle->addLayout(caseType, 2);
    colonne->addLayout(ligneLibelle);

    colonne->addWidget(note_);
    auto* selecteurs = new QVBoxLayout(choix_);
    selecteurs->setContentsMargins(0, 0, 0, 0);
    selecteurs->setSpacing(4);
    // The object names are also the keys selecteur() searches by, so they must stay distinct. All
    // four selectors sit in choix_, which lets render() show or hide them together.
    for (auto [s, nom] : {std::pair{classe_, "classe"}, std::pair{matiere_, "matiere"},
                          std::pair{periode_, "periode"}, std::pair{salle_, "salle"}}) {
        s->setObjectName(QString::fromLatin1(nom));
        selecteurs->addWidget(s);
    }
    colonne->addWidget(choix_);

    auto* heures = new QHBoxLayout;
    auto* caseDate = new QVBoxLayout;
    caseDate->addWidget(titreChamp(QStringLiteral("Date *")));
    boutonDate_->setObjectName(QStringLiteral("boutonDate"));
    boutonDate_->setAccessibleName(QStringLiteral("Date *"));
    boutonDate_->setProperty("variant", QStringLiteral("outlined"));
    caseDate->addWidget(boutonDate_);
    heures->addLayout(caseDate, 2);
    for (auto [bouton, libelle, nom] : {std::tuple{boutonDebut_, "Début", "boutonDebut"},
                                        std::tuple{boutonFin_, "Fin", "boutonFin"}}) {
        auto* case_ = new QVBoxLayout;
        case_->addWidget(titreChamp(QString::fromUtf8(libelle)));
        bouton->setObjectName(QString::fromLatin1(nom));
        bouton->setAccessibleName(QString::fromUtf8(libelle));
        bouton->setProperty("variant", QStringLiteral("outlined"));
        case_->addWidget(bouton);
        heures->addLayout(case_, 1);
    }
    colonne->addLayout(heures);
    colonne->addStretch(1);
    // The two time buttons were created without text and take it from the initial debut_ and fin_.
    afficherHeures();

    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilementFormulaire"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(contenu);
    // 456 px leave 16 beside the contents of 440; horizontal scrolling is off, so contents wider
    // than the view would be cut.
    defilement->setMinimumWidth(440 + 16);
    dehors->addWidget(defilement, 1);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    // Pressing Enter in the form triggers this button.
    creer_->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(creer_);
    dehors->addLayout(boutons);

    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &ExamenFormDialog::soumettre);
    connect(boutonDate_, &QPushButton::clicked, this, &ExamenFormDialog::choisirDate);
    connect(boutonDebut_, &QPushButton::clicked, this, [this] { choisirHeure(true); });
    connect(boutonFin_, &QPushButton::clicked, this, [this] { choisirHeure(false); });
    connect(etablissement_, &SelecteurExamen::choisi, this, &ExamenFormDialog::choisirEtablissement);
    // These four only store the id, as the combo already shows the choice. The school needs its
    // own method because other fields depend on it.
    connect(classe_, &SelecteurExamen::choisi, this, [this](const QString& id) { classeId_ = id; });
    connect(matiere_, &SelecteurExamen::choisi, this, [this](const QString& id) { matiereId_ = id; });
    connect(periode_, &SelecteurExamen::choisi, this, [this](const QString& id) { periodeId_ = id; });
    connect(salle_, &SelecteurExamen::choisi, this, [this](const QString& id) { salleId_ = id; });
    // A retry drops only the provider behind that selector, so the other lists stay as loaded.
    connect(etablissement_, &SelecteurExamen::reessayerDemande, this,
            [this] { scope_.invalidate(etablissementsProvider); });
    connect(classe_, &SelecteurExamen::reessayerDemande, this, [this] { scope_.invalidate(examens::classesProvider); });
    connect(matiere_, &SelecteurExamen::reessayerDemande, this, [this] { scope_.invalidate(matieresProvider); });
    connect(periode_, &SelecteurExamen::reessayerDemande, this, [this] { scope_.invalidate(periodesProvider); });
    connect(salle_, &SelecteurExamen::reessayerDemande, this, [this] { scope_.invalidate(sallesProvider); });

    // Follows the state of the shared action, so the button is disabled while a creation is being
    // sent and a second click cannot send the form twice.
    scope_.listen(
        examActionProvider, this,
        [this](const ExamActionState& etat) { creer_->setEnabled(!etat.is<ExamSubmitting>()); }, true);
    // Has to come last: render() uses the widgets and layouts built above.
    watcher_.renderNow();
}

void ExamenFormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // As tall as the window allows, so that the whole form shows without scrolling when it fits.
    QWidget* fenetre = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent window there is nothing to fit into, and the dialog keeps its own size and
    // place.
    if (!fenetre)
        return;
    const QRect cadre = fenetre->geometry();
    // In a window 720 high this gives 688, leaving 16 px above and below once centred. A dialog
    // that is already taller keeps its height.
    const int hauteur = std::max(height(), cadre.height() - 32);
    setGeometry(cadre.x() + (cadre.width() - width()) / 2, cadre.y() + (cadre.height() - hauteur) / 2, width(),
                hauteur);
}

// Searches by object name and returns null for an unknown one.
SelecteurExamen* ExamenFormDialog::selecteur(const QString& nom) const {
    for (auto* s : {etablissement_, classe_, matiere_, periode_, salle_})
        if (s->objectName() == nom)
            return s;
    return nullptr;
}

QString ExamenFormDialog::erreur() const {
    return bande_->isVisibleTo(this) ? bande_->texte() : QString();
}

// Pads both parts to two digits, so five past eight gives "08:05". The buttons and the payload
// share this format.
QString ExamenFormDialog::texteHeure(QTime heure) {
    return QStringLiteral("%1:%2").arg(heure.hour(), 2, 10, QLatin1Char('0')).arg(heure.minute(), 2, 10, QLatin1Char('0'));
}

// Runs whenever a watched provider changes, and on renderNow(). Until a school is known, the four
// dependent providers are not watched and their selectors stay hidden behind a note.
void ExamenFormDialog::render() {
    const auto etablissements = watcher_.watch(etablissementsProvider);
    // A single school is chosen for the user, but only while none is chosen. It is done before the
    // selector is fed so that the selection shows in the same pass.
    if (!etablissementId_ && etablissements.isData() && etablissements.value().isSuccess() &&
        etablissements.value().value().size() == 1)
        etablissementId_ = etablissements.value().value().front().id;
    montrerExamenForm(etablissement_, etablissements, etablissementId_, etablissementsOfferts);

    note_->setVisible(!etablissementId_);
    choix_->setVisible(bool(etablissementId_));
    if (!etablissementId_)
        return;
    const QString etab = *etablissementId_;
    // Classes and periods are offered by school and academic year, subjects and rooms by school
    // alone.
    montrerExamenForm(classe_, watcher_.watch(examens::classesProvider), classeId_,
            [&](const auto& l) { return classesOffertes(l, etab, annee_); });
    montrerExamenForm(matiere_, watcher_.watch(matieresProvider), matiereId_,
            [&](const auto& l) { return matieresOffertes(l, etab); });
    montrerExamenForm(periode_, watcher_.watch(periodesProvider), periodeId_,
            [&](const auto& l) { return periodesOffertes(l, etab, annee_); });
    montrerExamenForm(salle_, watcher_.watch(sallesProvider), salleId_, [&](const auto& l) { return sallesOffertes(l, etab); });
}

void ExamenFormDialog::choisirEtablissement(const QString& id) {
    // Picking the same school again must not wipe the choices already made below it.
    if (etablissementId_ == id)
        return;
    etablissementId_ = id;
    // These ids belong to the previous school; if they were kept, its class or room could go out
    // with the new school's id.
    classeId_.reset();
    matiereId_.reset();
    periodeId_.reset();
    salleId_.reset();
    // The chosen school is a plain member that no provider reports, so the render has to be asked
    // for.
    watcher_.renderNow();
}

// Opens on the date already chosen, or today. The bounds follow the current year: in 2025 they are
// 1 January 2024 and 1 January 2027.
void ExamenFormDialog::choisirDate() {
    const int annee = async::clock().nowLocal().date().year();
    QPointer<ExamenFormDialog> moi(this);
    ui::pickDate(this,
                 {.initialDate = date_.value_or(async::clock().nowLocal().date()),
                  .firstDate = QDate(annee - 1, 1, 1),
                  .lastDate = QDate(annee + 2, 1, 1),
                  .helpText = QStringLiteral("Date de l'examen")},
                 [moi](std::optional<QDate> date) {
                     // The answer comes through a callback, by which time the dialog may be gone.
                     // No date means nothing was picked, and the earlier one stays.
                     if (!moi || !date)
                         return;
                     moi->date_ = date;
                     moi->boutonDate_->setText(date->toString(QStringLiteral("dd/MM/yyyy")));
                 });
}

// One method serves both times, debut telling which one to read and write. Their order is not
// checked here, so they can be set in either order; soumettre() compares them.
void ExamenFormDialog::choisirHeure(bool debut) {
    QPointer<ExamenFormDialog> moi(this);
    ui::pickTime(this,
                 {.initialTime = debut ? debut_ : fin_,
                  .helpText = debut ? QStringLiteral("Heure de début") : QStringLiteral("Heure de fin")},
                 [moi, debut](std::optional<QTime> heure) {
                     if (!moi || !heure)
                         return;
                     (debut ? moi->debut_ : moi->fin_) = *heure;
                     moi->afficherHeures();
                 });
}

void ExamenFormDialog::setHeures(QTime debut, QTime fin) {
    debut_ = debut;
    fin_ = fin;
    afficherHeures();
}

void ExamenFormDialog::afficherHeures() {
    boutonDebut_->setText(texteHeure(debut_));
    boutonFin_->setText(texteHeure(fin_));
}

// Goes from the fields' own checks to the table of messages to the payload, and a failure at
// either of the first two steps sends nothing.
void ExamenFormDialog::soumettre() {
    bool valide = libelle_->validate();
    // valider() stands on the left of && so that it runs for every selector tested and each shows
    // its own error. Before a school is chosen, the four hidden ones are skipped.
    for (auto* s : {etablissement_, classe_, matiere_, periode_, salle_})
        if (s == etablissement_ || etablissementId_)
            valide = s->valider() && valide;
    if (!valide)
        return;
    // Covers what the selectors let through: an id missing because a list never loaded, the date
    // and the times. Times are compared in minutes: 08:00 to 10:00 is 480 against 600 and passes,
    // while equal times fail.
    const std::pair<bool, const char*> verifications[] = {
        {!etablissementId_, "Sélectionnez un établissement."},
        {!classeId_, "Sélectionnez une classe."},
        {!matiereId_, "Sélectionnez une matière."},
        {!periodeId_, "Sélectionnez une période."},
        {!salleId_, "Sélectionnez une salle."},
        {!date_, "Choisissez une date."},
        {debut_.hour() * 60 + debut_.minute() >= fin_.hour() * 60 + fin_.minute(),
         "L'heure de fin doit être après l'heure de début."},
    };
    // Only the first failing check is reported, so the table's order decides which message
    // appears.
    for (const auto& [echoue, message] : verifications) {
        if (echoue) {
            ui::showSnackBar(this, QString::fromUtf8(message));
            return;
        }
    }
    // Clears the failure of an earlier attempt before the new one starts.
    bande_->setTexte({});
    bande_->hide();
    CreateExamenPayload payload;
    payload.libelle = libelle_->text().trimmed();
    payload.type = type_->currentData().toString();
    // The form picks one class, and one room below, but the payload takes lists, so each goes in
    // as a list of one. The optionals read here were all tested by the table above.
    payload.classesIds = QStringList{*classeId_};
    payload.matiereId = *matiereId_;
    payload.periodeId = *periodeId_;
    // Sent as year-month-day, unlike the button: 5 March 2025 is "2025-03-05" here and
    // "05/03/2025" on screen.
    payload.dateExamen = date_->toString(QStringLiteral("yyyy-MM-dd"));
    payload.heureDebut = texteHeure(debut_);
    payload.heureFin = texteHeure(fin_);
    payload.sallesIds = QStringList{*salleId_};
    payload.anneeAcademique = annee_;
    payload.etablissementId = *etablissementId_;
    async::fireAndForget(creer(std::move(payload)), QStringLiteral("Création d'un examen"));
}

// Takes the payload by value so that the coroutine owns it and does not depend on the caller's
// local variable, which ends while the creation is still running.
QCoro::Task<> ExamenFormDialog::creer(CreateExamenPayload payload) {
    QPointer<ExamenFormDialog> moi(this);
    auto tache = scope_.read(examActionProvider.notifier()).creer(std::move(payload));
    const FailurePtr echec = co_await std::move(tache);
    // The dialog may have been destroyed or closed during the wait, so this test has to come
    // before any member is touched.
    if (!moi || !moi->isVisible())
        co_return;
    // A null failure means the exam was created. Otherwise the dialog stays open with its entries,
    // and the banner gives the reason.
    if (!echec) {
        accept();
        co_return;
    }
    bande_->setTexte(echec->message());
    bande_->show();
}

} // namespace korvane
