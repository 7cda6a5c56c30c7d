/*
 * Collects a class, a year and a set of fee lines, and hands them to the creation use case as one
 * GrilleTarifaire. Two providers feed the drop-downs through afficherClasses and afficherAnnees,
 * which also keep classeChoisie_ and anneeChoisie_ in step with what is offered. The rows live in
 * lignes_, in the order shown on screen; adding a row, removing one or typing an amount recomputes
 * the total. soumettre validates, raises the busy flag and starts the static coroutine creer,
 * which lowers the flag again, then either accepts the dialog or shows the failure and leaves the
 * entries in place for another try.
 */
#include "features/frais/grilles/presentation/widgets/grille_form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/annees_academiques/data/annees_academiques_data.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;
using grilles_online::ClasseLegere;

// The fee kinds a schedule's line may have, as their codes: what is chosen is what the store, the
// queue and the service keep.
QStringList codesDesFrais() {
    // The order of TypeFrais::values() becomes the order of the entries in a row's type drop-down.
    QStringList codes;
    for (const TypeFrais type : TypeFrais::values())
        codes << type.code();
    return codes;
}

// Position i here is entry i of a row's type drop-down, so an index from the combo box can be
// looked up directly in this list. Filling the drop-down in another order would store the wrong
// code.
const QStringList kCodes = codesDesFrais();

QProgressBar* barreFine() {
    auto* barre = new QProgressBar;
    // An empty range puts QProgressBar in its indeterminate state: the bar moves without showing a
    // percentage, since the length of a load is unknown.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setFixedHeight(4);
    return barre;
}

// Starts hidden, so that it takes no room in the form until montrer gives it a message.
QLabel* texteErreurSous() {
    QLabel* label = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error});
    label->setWordWrap(true);
    label->hide();
    return label;
}

QFrame* separateur() {
    auto* ligne = new QFrame;
    ligne->setFrameShape(QFrame::HLine);
    ligne->setFrameShadow(QFrame::Sunken);
    return ligne;
}

// A caption above its input.
QWidget* champ(const QString& titre, QWidget* saisie) {
    // The box becomes the parent of the input. The dialog relies on this: it shows or hides
    // classes_->parentWidget() and annees_->parentWidget(), so that the caption goes with its
    // drop-down.
    auto* boite = new QWidget;
    auto* colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, titre, {.tone = ui::Tone::Muted}));
    colonne->addWidget(saisie);
    return boite;
}

// Text and visibility change together: an empty text hides the label. The accessors such as
// texteClasses() and erreurClasse() can therefore treat a hidden label as "no message".
void montrer(QLabel* label, const QString& texte) {
    label->setText(texte);
    label->setVisible(!texte.isEmpty());
}

} // namespace

// An empty or blank text counts as a zero amount rather than a mistake, so a prefilled row may be
// left untouched: its validator accepts it and soumettre leaves it out. An empty optional means
// the text could not be read, which the validator turns into "Montant invalide".
std::optional<Montant> GrilleFormDialog::lireMontant(const QString& texte) {
    if (texte.trimmed().isEmpty())
        return Montant{};
    return Montant::parse(texte);
}

// The widgets are created here without a parent and get one when the layouts below take them in.
// The order of the body matters: the rows column and the total must be set up before the first
// ajouterLigne, and the providers are listened to last because their callbacks write to the
// widgets built above.
GrilleFormDialog::GrilleFormDialog(state::ProviderScope& scope, QString etablissementId, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , etablissementId_(std::move(etablissementId))
    , chargementClasses_(barreFine())
    , texteClasses_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}))
    , classes_(new QComboBox)
    , erreurClasse_(texteErreurSous())
    , chargementAnnees_(barreFine())
    , texteAnnees_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}))
    , annees_(new QComboBox)
    , erreurAnnee_(texteErreurSous())
    , colonneLignes_(new QVBoxLayout)
    , ajouterLigne_(new QPushButton(QStringLiteral("Ajouter une ligne")))
    , total_(ui::makeText(ui::Text::Body, {}, {.strong = true, .color = palette::green}))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , creer_(new ui::BusyButton(QStringLiteral("Creer"))) {
    setObjectName(QStringLiteral("grilleFormDialog"));
    const QString titre = QStringLiteral("Nouvelle grille tarifaire");
    setWindowTitle(titre);
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(480);
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(6);

    texteClasses_->setObjectName(QStringLiteral("texteClasses"));
    texteClasses_->setWordWrap(true);
    classes_->setObjectName(QStringLiteral("choixClasse"));
    classes_->setAccessibleName(QStringLiteral("Classe *"));
    classes_->setPlaceholderText(QStringLiteral("Classe *"));
    erreurClasse_->setObjectName(QStringLiteral("erreurClasse"));
    colonne->addWidget(chargementClasses_);
    colonne->addWidget(texteClasses_);
    colonne->addWidget(champ(QStringLiteral("Classe *"), classes_));
    colonne->addWidget(erreurClasse_);
    // QComboBox::activated is emitted for a choice by the user, not for setCurrentIndex, so
    // refilling the list in afficherClasses does not pass for a choice. The class is remembered by
    // the id kept in the item's data, and choosing one clears the "Choisir une classe" message at
    // once.
    connect(classes_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        classeChoisie_ = classes_->itemData(i).toString();
        montrer(erreurClasse_, {});
    });

    texteAnnees_->setObjectName(QStringLiteral("texteAnnees"));
    texteAnnees_->setWordWrap(true);
    annees_->setObjectName(QStringLiteral("choixAnnee"));
    annees_->setAccessibleName(QStringLiteral("Annee academique *"));
    annees_->setPlaceholderText(QStringLiteral("Annee academique *"));
    erreurAnnee_->setObjectName(QStringLiteral("erreurAnnee"));
    colonne->addSpacing(4);
    colonne->addWidget(chargementAnnees_);
    colonne->addWidget(texteAnnees_);
    colonne->addWidget(champ(QStringLiteral("Annee academique *"), annees_));
    colonne->addWidget(erreurAnnee_);
    // The year is remembered by its displayed text, since its items carry no data. That same text
    // becomes grille.anneeAcademique in soumettre.
    connect(annees_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        anneeChoisie_ = annees_->itemText(i);
        montrer(erreurAnnee_, {});
    });

    colonne->addSpacing(4);
    colonne->addWidget(separateur());
    colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Lignes de frais"), {.strong = true}));
    colonneLignes_->setSpacing(8);
    colonne->addLayout(colonneLignes_);
    ajouterLigne_->setObjectName(QStringLiteral("boutonAjouterLigne"));
    ajouterLigne_->setProperty("variant", QStringLiteral("text"));
    ajouterLigne_->setIcon(icone(QStringLiteral("add"), couleurs.primary, 18));
    // The lambda drops the button's checked flag, so that ajouterLigne runs with its defaults: an
    // empty label and the code "autre".
    connect(ajouterLigne_, &QPushButton::clicked, this, [this] { ajouterLigne(); });
    colonne->addWidget(ajouterLigne_, 0, Qt::AlignLeft);
    colonne->addWidget(separateur());
    total_->setObjectName(QStringLiteral("total"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    colonne->addWidget(total_);
    colonne->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(formulaire);
    // The form is 480 wide and 24 more leaves room beside it for the scroll bar, 504 in all. The
    // dialog's initial width of 560 less its two margins of 24 gives 512, which holds it.
    defilement->setMinimumWidth(480 + 24);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setDefault(true);
    // Cancelling goes through the overridden reject, which holds the dialog open while a creation
    // is running.
    connect(annuler_, &QPushButton::clicked, this, &GrilleFormDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &GrilleFormDialog::soumettre);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(creer_);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(24, 20, 24, 16);
    principal->setSpacing(8);
    principal->addWidget(ui::makeText(ui::Text::Title, titre));
    principal->addWidget(defilement, 1);
    principal->addLayout(boutons);
    resize(560, 640);

    // Three usual rows to start from. They can be removed, and those left without an amount are
    // not part of the schedule.
    ajouterLigne(QStringLiteral("Frais d'inscription"), QStringLiteral("inscription"));
    ajouterLigne(QStringLiteral("Frais de scolarite"), QStringLiteral("scolarite"));
    ajouterLigne(QStringLiteral("Frais d'examen"), QStringLiteral("examen"));

    // The callbacks ignore the value they receive and read the provider again, so that
    // afficherClasses and afficherAnnees have a single source for what they show.
    scope_.listen(
        grilles_online::classesParEtablissementProvider(etablissementId_), this,
        [this](const auto&) { afficherClasses(); }, true);
    scope_.listen(
        anneesAcademiquesListeProvider, this, [this](const auto&) { afficherAnnees(); }, true);
}

GrilleFormDialog::~GrilleFormDialog() = default;

QComboBox* GrilleFormDialog::choixClasse() const {
    // isVisibleTo(this) tells whether the box would show if the dialog were shown, so the answer
    // also holds before the dialog is opened. The test is on the parent because the box around the
    // drop-down is what gets hidden.
    return classes_->parentWidget()->isVisibleTo(this) ? classes_ : nullptr;
}

QComboBox* GrilleFormDialog::choixAnnee() const {
    return annees_->parentWidget()->isVisibleTo(this) ? annees_ : nullptr;
}

QString GrilleFormDialog::texteClasses() const {
    return texteClasses_->isVisibleTo(this) ? texteClasses_->text() : QString();
}

QString GrilleFormDialog::texteAnnees() const {
    return texteAnnees_->isVisibleTo(this) ? texteAnnees_->text() : QString();
}

bool GrilleFormDialog::chargementClasses() const {
    return chargementClasses_->isVisibleTo(this);
}

bool GrilleFormDialog::chargementAnnees() const {
    return chargementAnnees_->isVisibleTo(this);
}

QString GrilleFormDialog::erreurClasse() const {
    return erreurClasse_->isVisibleTo(this) ? erreurClasse_->text() : QString();
}

QString GrilleFormDialog::erreurAnnee() const {
    return erreurAnnee_->isVisibleTo(this) ? erreurAnnee_->text() : QString();
}

QString GrilleFormDialog::texteTotal() const {
    return total_->text();
}

// Redraws the class area from the provider's state: the bar while loading, a reason on an error or
// an empty list, the drop-down when there is at least one class. The list is rebuilt from scratch
// each time, then the earlier choice is looked up in it by id.
void GrilleFormDialog::afficherClasses() {
    const auto valeur = scope_.read(grilles_online::classesParEtablissementProvider(etablissementId_));
    chargementClasses_->setVisible(valeur.isLoading());
    QString raison;
    if (valeur.hasError())
        raison = QStringLiteral("Erreur classes : ") + valeur.errorMessage();
    else if (valeur.isData() && valeur.value().empty())
        raison = QStringLiteral("Aucune classe disponible pour cet etablissement.");
    montrer(texteClasses_, raison);
    // The drop-down needs at least one class; valider passes over it while it is hidden.
    const bool liste = valeur.isData() && !valeur.value().empty();
    classes_->parentWidget()->setVisible(liste);
    // The old items go even when there is no list to show, so the lookup below then finds nothing
    // and the earlier choice is dropped.
    classes_->clear();
    if (liste)
        for (const ClasseLegere& c : valeur.value())
            classes_->addItem(c.nom + QStringLiteral(" (") + c.anneeAcademique + QLatin1Char(')'), c.id);
    // A reload keeps the class chosen when it is still offered.
    const int index = classeChoisie_ ? classes_->findData(*classeChoisie_) : -1;
    // Without this, soumettre could send the id of a class that is no longer in the list.
    if (index < 0)
        classeChoisie_.reset();
    // With -1 nothing is selected and the placeholder "Classe *" shows.
    classes_->setCurrentIndex(index);
    // A "Choisir une classe" message would make no sense once the drop-down it refers to is
    // hidden.
    if (!liste)
        montrer(erreurClasse_, {});
}

// Works like afficherClasses, except that the provider's data is itself a result that can be a
// failure. An error of the provider shows its own message; a failed result shows the fixed text
// "Annees indisponibles".
void GrilleFormDialog::afficherAnnees() {
    const auto valeur = scope_.read(anneesAcademiquesListeProvider);
    chargementAnnees_->setVisible(valeur.isLoading());
    QString raison;
    if (valeur.hasError())
        raison = QStringLiteral("Erreur : ") + valeur.errorMessage();
    else if (valeur.isData() && valeur.value().isFailure())
        raison = QStringLiteral("Annees indisponibles");
    montrer(texteAnnees_, raison);
    // Success is enough here: unlike the classes, an empty list of years still shows its
    // drop-down.
    const bool liste = valeur.isData() && valeur.value().isSuccess();
    annees_->parentWidget()->setVisible(liste);
    annees_->clear();
    if (liste)
        for (const AnneeAcademique& a : valeur.value().value())
            annees_->addItem(a.libelle);
    // The lookup is by text, matching how the choice was stored. A year whose label has changed
    // counts as no longer offered, and the choice is dropped.
    const int index = anneeChoisie_ ? annees_->findText(*anneeChoisie_) : -1;
    if (index < 0)
        anneeChoisie_.reset();
    annees_->setCurrentIndex(index);
    if (!liste)
        montrer(erreurAnnee_, {});
}

// Builds the row's widgets, wires them and appends the row to both the layout and lignes_, which
// must stay in the same order: the position in lignes_ gives the line its order when the schedule
// is sent. It ends with afficherTotal so that the total is right from the start.
void GrilleFormDialog::ajouterLigne(const QString& libelle, const QString& code) {
    LigneEdition ligne;
    ligne.code = code;
    ligne.rangee = new QWidget;
    ligne.rangee->setObjectName(QStringLiteral("ligneFrais"));
    auto* rangee = new QHBoxLayout(ligne.rangee);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);

    ligne.type = new QComboBox;
    ligne.type->setObjectName(QStringLiteral("type"));
    ligne.type->setAccessibleName(QStringLiteral("Type"));
    ligne.type->addItems(kCodes);
    // A code absent from kCodes gives -1, which leaves the drop-down without a selection while
    // ligne.code still holds the code given.
    ligne.type->setCurrentIndex(int(kCodes.indexOf(code)));
    ligne.libelle = new ui::TextField;
    ligne.libelle->setObjectName(QStringLiteral("libelle"));
    ligne.libelle->edit()->setAccessibleName(QStringLiteral("Libelle"));
    ligne.libelle->edit()->setText(libelle);
    ligne.montant = new ui::TextField;
    ligne.montant->setObjectName(QStringLiteral("montant"));
    ligne.montant->edit()->setAccessibleName(QStringLiteral("Montant"));
    // The hint only suggests a digit keyboard where there is an on-screen one. It does not stop
    // other characters from being typed, hence the validator.
    ligne.montant->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The validator captures nothing, so it depends on neither the row nor the dialog. It accepts
    // an empty text and refuses what lireMontant cannot read.
    ligne.montant->setValidator([](const QString& texte) -> std::optional<QString> {
        if (!lireMontant(texte))
            return QStringLiteral("Montant invalide");
        return std::nullopt;
    });
    auto* montant = new QWidget;
    auto* avecSuffixe = new QHBoxLayout(montant);
    avecSuffixe->setContentsMargins(0, 0, 0, 0);
    avecSuffixe->setSpacing(4);
    avecSuffixe->addWidget(ligne.montant, 1);
    auto* suffixe = ui::makeText(ui::Text::Caption, QStringLiteral("FCFA"), {.tone = ui::Tone::Muted});
    // Level with the input, whatever shows under it.
    const int hauteur = ligne.montant->edit()->sizeHint().height();
    suffixe->setFixedHeight(hauteur);
    suffixe->setAlignment(Qt::AlignVCenter);
    avecSuffixe->addWidget(suffixe, 0, Qt::AlignTop);
    ligne.supprimer = new QToolButton;
    ligne.supprimer->setObjectName(QStringLiteral("supprimer"));
    ligne.supprimer->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
    ligne.supprimer->setToolTip(QStringLiteral("Supprimer"));
    ligne.supprimer->setAccessibleName(QStringLiteral("Supprimer"));
    ligne.supprimer->setAutoRaise(true);
    // The same height as the amount's input, so that the button lines up with the fields beside
    // it.
    ligne.supprimer->setFixedHeight(hauteur);
    ligne.supprimer->setCursor(Qt::PointingHandCursor);

    auto* champType = champ(QStringLiteral("Type"), ligne.type);
    champType->setFixedWidth(140);
    rangee->addWidget(champType, 0, Qt::AlignTop);
    rangee->addWidget(champ(QStringLiteral("Libelle"), ligne.libelle), 3, Qt::AlignTop);
    auto* champMontant = champ(QStringLiteral("Montant"), montant);
    rangee->addWidget(champMontant, 2, Qt::AlignTop);
    // Under an empty caption, so that it stays level with the inputs when a message shows.
    rangee->addWidget(champ(QString(), ligne.supprimer), 0, Qt::AlignTop);

    // The handlers find their row by its widget, not by index or by reference. Indexes shift when
    // an earlier row is removed (after deleting row 0, row 2 becomes row 1), and references into
    // lignes_ do not survive the vector growing or erasing.
    QWidget* cle = ligne.rangee;
    connect(ligne.type, qOverload<int>(&QComboBox::activated), this, [this, cle](int i) {
        for (LigneEdition& l : lignes_)
            if (l.rangee == cle && i >= 0)
                l.code = kCodes.value(i, l.code);
    });
    connect(ligne.montant->edit(), &QLineEdit::textChanged, this, &GrilleFormDialog::afficherTotal);
    connect(ligne.supprimer, &QToolButton::clicked, this, [this, cle] {
        for (std::size_t i = 0; i < lignes_.size(); ++i)
            if (lignes_[i].rangee == cle) {
                // The loop must stop here: the removal has changed the vector being walked.
                supprimerLigne(int(i));
                return;
            }
    });
    colonneLignes_->addWidget(ligne.rangee);
    // The struct holds plain pointers, so this copy refers to the same widgets. The widgets belong
    // to the dialog's widget tree, not to the struct.
    lignes_.push_back(ligne);
    afficherTotal();
}

void GrilleFormDialog::supprimerLigne(int index) {
    // An index outside the list is ignored, so callers need not check it.
    if (index < 0 || index >= int(lignes_.size()))
        return;
    // The row takes its inputs with it.
    QWidget* rangee = lignes_[std::size_t(index)].rangee;
    // The entry leaves the list before the total is recomputed, otherwise the removed amount would
    // still be counted and its input would be read after the row is gone.
    lignes_.erase(lignes_.begin() + index);
    // Hiding closes the gap at once. The deletion itself has to wait for the event loop, because
    // this can run inside the click of the row's own delete button, which is a child of the row.
    rangee->hide();
    rangee->deleteLater();
    afficherTotal();
}

void GrilleFormDialog::afficherTotal() {
    MontantSum somme;
    // An amount that cannot be read counts as 0, so the total stays available while the user
    // types. With 25000, an empty field and 5000, the sum is 30000.
    for (const LigneEdition& l : lignes_)
        somme += lireMontant(l.montant->text()).value_or(Montant{});
    total_->setText(QStringLiteral("Total : ") + somme.value().digits(Montant::narrowNoBreakSpace) +
                    QStringLiteral(" FCFA"));
}

// Checks the drop-downs that are shown and the amount of each row, and puts a message under every
// one that fails. Labels are not checked. A drop-down that is hidden does not fail here; soumettre
// tests for the missing choice itself.
bool GrilleFormDialog::valider() {
    bool valide = true;
    if (choixClasse()) {
        const bool choisie = classeChoisie_.has_value();
        montrer(erreurClasse_, choisie ? QString() : QStringLiteral("Choisir une classe"));
        valide = valide && choisie;
    }
    if (choixAnnee()) {
        const bool choisie = anneeChoisie_.has_value();
        montrer(erreurAnnee_, choisie ? QString() : QStringLiteral("Choisir une annee"));
        valide = valide && choisie;
    }
    // validate() comes first in the condition so that it runs for every row. The other way round,
    // && would skip it after the first failure and the later rows would show no message.
    for (const LigneEdition& l : lignes_)
        valide = l.montant->validate() && valide;
    return valide;
}

// The flag and the buttons change together: occupe_ blocks soumettre and reject, while the buttons
// show it to the user.
void GrilleFormDialog::setOccupe(bool occupe) {
    occupe_ = occupe;
    annuler_->setEnabled(!occupe);
    creer_->setBusy(occupe);
}

// Escape and the window's close button end up here too, so the test covers every way of
// cancelling, not just the disabled button.
void GrilleFormDialog::reject() {
    // A creation on its way decides how the dialog closes.
    if (!occupe_)
        QDialog::reject();
}

// Turns the form into a GrilleTarifaire and starts its recording. Nothing happens if a creation is
// already running, so a second click or Enter does not create a second schedule.
void GrilleFormDialog::soumettre() {
    if (occupe_ || !valider())
        return;
    // Reached when a list is still loading, failed or is empty: valider passes over a hidden
    // drop-down, but the schedule cannot be built without both choices.
    if (!classeChoisie_ || !anneeChoisie_) {
        ui::showSnackBar(this, QStringLiteral("Choisir la classe et l'annee"), ui::SnackBarKind::Default, 4s);
        return;
    }
    setOccupe(true);
    GrilleTarifaire grille;
    grille.classeId = *classeChoisie_;
    grille.anneeAcademique = *anneeChoisie_;
    grille.etablissementId = etablissementId_;
    // One value of the shared generator for the whole set: lines of two quick creations never meet.
    const qint64 instant = ClockIdGenerator::nextMilliseconds();
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        // valider has already refused unreadable texts, so the fallback to zero stands for nothing
        // more than an extra guard before the value is used.
        const Montant montant = lireMontant(lignes_[i].montant->text()).value_or(Montant{});
        if (montant <= 0)
            continue;
        LigneTarifaire l;
        // The row's position is added to the shared instant to tell the lines of one schedule
        // apart. Skipped rows leave gaps: for amounts 25000, 0 and 5000, the ids end in _0 and _2
        // and the orders are 1 and 3.
        l.id = QStringLiteral("ln_%1_%2").arg(instant).arg(i);
        l.type = TypeFrais::fromCode(lignes_[i].code).value_or(TypeFrais::autre);
        l.libelle = lignes_[i].libelle->text().trimmed();
        l.montant = montant;
        // The form has no input for this, so each line created here is mandatory.
        l.obligatoire = true;
        l.ordre = qint64(i) + 1;
        grille.lignes.push_back(std::move(l));
    }
    // Validation lets zero and empty amounts through, so a form with no usable line, or with no
    // row left, is stopped here. The busy flag must be lowered before returning, or the dialog
    // could be neither submitted again nor cancelled.
    if (grille.lignes.empty()) {
        ui::showSnackBar(this, QStringLiteral("Au moins une ligne avec un montant > 0"),
                         ui::SnackBarKind::Default, 4s);
        setOccupe(false);
        return;
    }
    // The coroutine gets the use case and the schedule as its own values, and the dialog as a
    // QPointer, so it does not rely on the dialog's members once it has been suspended.
    async::fireAndForget(creer(this, scope_.read(creerOuModifierGrilleUseCaseProvider), std::move(grille)),
                         QStringLiteral("Création d'une grille tarifaire"));
}

// Static, so that resuming does not go through a dialog that may have been destroyed meanwhile.
// The parameters are taken by value and live in the coroutine's frame, which keeps the use case
// alive until the call has finished.
QCoro::Task<> GrilleFormDialog::creer(QPointer<GrilleFormDialog> moi,
                                      std::shared_ptr<CreerOuModifierGrilleUseCase> useCase,
                                      GrilleTarifaire grille) {
    // The schedule the offline editor and the cash desk read: the same write path as theirs.
    auto creation = useCase->call(std::move(grille));
    const Result<Recorded<GrilleTarifaire>> resultat = co_await std::move(creation);
    // The dialog was destroyed during the wait: there is no one left to tell, and touching it
    // would be invalid.
    if (!moi)
        co_return;
    moi->setOccupe(false);
    if (resultat.isSuccess()) {
        // Set before accept(), because accept() ends the dialog and its caller may then read
        // differee().
        moi->differee_ = resultat.value().deferred;
        moi->accept();
        co_return;
    }
    // On failure the dialog stays open with its entries and its buttons enabled again.
    ui::showSnackBar(moi, QStringLiteral("Erreur : ") + grilles_ui::texteEchecGrille(resultat.failure()),
                     ui::SnackBarKind::Error, 6s);
}

} // namespace korvane
