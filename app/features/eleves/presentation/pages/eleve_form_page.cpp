/*
 * Builds and drives the form that enrols a new student or edits an existing one. In edit mode the
 * constructor asks for a fresh read of the student, and render stays on the spinner or the error
 * text until initialiserDepuisEleve has filled the fields; an enrolment shows the form at once.
 * Typed text lives in its widgets, while dates, sex, status, class, parents and photo live in
 * members, so a save gathers both. The submit button calls soumettre, which may wait for that
 * read, then envoyer checks the input and hands an Eleve to the provider's notifier. The answer
 * returns by surEtat, which speaks and navigates, and by render, which places field errors and the
 * busy state.
 */
#include "features/eleves/presentation/pages/eleve_form_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/date_utils.h"
#include "core/utils/validators.h"
#include "core/widgets/icone.h"
#include "core/widgets/kept_input.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/nouvelle_classe_dialog.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/error_text.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kGrisAvatar(0x9C, 0xA3, 0xAF);
const QColor kFondAvatar(0xE5, 0xE7, 0xEB);
// Bounds the adding of parents, not the loading: a record that already holds five is shown whole,
// with the add button disabled until fewer than four are left.
constexpr int kMaxParents = 4;

// Used twice: to prefill the field when the form is built, and to replace a nationality left blank
// when envoyer builds the student.
QString nationaliteParDefaut() {
    return QStringLiteral("Nigérienne");
}

// The picker gives a day without a time; it is held as local midnight of that day.
QDateTime minuit(const QDate& date) {
    return QDateTime(date, QTime(0, 0));
}

// A caption above a control, the two in one column.
// `note`: the line saying the service holds another value than the one typed, under the control.
QWidget* libelle(const QString& texte, QWidget* controle, QWidget* parent, QLabel* note = nullptr) {
    auto* boite = new QWidget(parent);
    auto* colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Caption, texte, {}, boite));
    // A control may arrive without a parent, as observations_ does; from here its box owns it and
    // deletes it.
    controle->setParent(boite);
    colonne->addWidget(controle);
    if (note) {
        note->setParent(boite);
        colonne->addWidget(note);
    }
    return boite;
}

// The parents a record shows on the form: one blank principal when it has none.
std::vector<ParentFormData> parentsAffiches(const Eleve& eleve) {
    // Keeps the order of the record and applies the same blank-parent rule as
    // initialiserDepuisEleve, so the record's fingerprint covers the same rows that the form
    // shows.
    std::vector<ParentFormData> out;
    for (const ParentEleve& p : eleve.parents)
        out.push_back(ParentFormData::depuis(p));
    if (out.empty())
        out.push_back(ParentFormData::vide(true));
    return out;
}

// Reduces a whole list of parents to one string, so that it can be compared like any other field.
// Order counts: the same two parents swapped give another string. Spaces at the ends do not count,
// and an absent address or document number equals an empty one.
QString empreinteParents(const std::vector<ParentFormData>& parents) {
    QStringList out;
    for (const ParentFormData& p : parents)
        out << QStringList{p.id,
                           p.nom.trimmed(),
                           p.prenoms.trimmed(),
                           p.telephone.trimmed(),
                           p.email.trimmed(),
                           p.profession.trimmed(),
                           QString::number(p.lien.index()),
                           p.estPrincipal ? QStringLiteral("1") : QStringLiteral("0"),
                           p.adresse.value_or(QString()).trimmed(),
                           p.numeroPiece.value_or(QString()).trimmed()}
                   .join(QChar(0x1f));
    // Separate control characters mark the ends of fields and of parents, so that "ab" then "c"
    // never reads like "a" then "bc". Two parents of ten fields each give eighteen 0x1F and one
    // 0x1E.
    return out.join(QChar(0x1e));
}

// Keeps the day and drops the time, so a date stored with an hour equals the same day picked on
// the form, which is held at midnight. Missing and invalid dates both give an empty string.
QString jour(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? date->date().toString(Qt::ISODate) : QString();
}

// Compared as the save reads them.
kept_input::Values valeursDe(const Eleve& eleve) {
    // The keys are shared with valeursSaisies, noteGardee, remplirChamp and texteLu; a field added
    // here must be added there too. The photo has no key, so a later read of the student never
    // touches photo_.
    return {{QStringLiteral("nom"), eleve.nom.trimmed()},
            {QStringLiteral("prenoms"), eleve.prenoms.trimmed()},
            {QStringLiteral("lieuNaissance"), eleve.lieuNaissance.trimmed()},
            {QStringLiteral("nationalite"), eleve.nationalite.trimmed()},
            {QStringLiteral("observations"), eleve.observations.value_or(QString()).trimmed()},
            {QStringLiteral("dateNaissance"), jour(eleve.dateNaissance)},
            {QStringLiteral("sexe"), QString::number(eleve.sexe.index())},
            {QStringLiteral("statut"), QString::number(eleve.statut.index())},
            {QStringLiteral("dateInscription"), jour(eleve.dateInscription)},
            {QStringLiteral("classe"), eleve.classeId.value_or(QString())},
            {QStringLiteral("parents"), empreinteParents(parentsAffiches(eleve))}};
}

// The key becomes the object name, by which champ finds the field and appliquerErreurs finds its
// error. A changed key must match the one the field errors use.
ui::TextField* champTexte(const QString& cle, const QString& accessible, QWidget* parent) {
    auto* champ = new ui::TextField(parent);
    champ->setObjectName(cle);
    champ->edit()->setAccessibleName(accessible);
    return champ;
}

QPushButton* boutonDate(const QString& nom, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(nom);
    b->setProperty("variant", QStringLiteral("outlined"));
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icone(nom == QLatin1String("dateNaissance") ? QStringLiteral("cake") : QStringLiteral("event"),
                     palette::green, 18));
    return b;
}

} // namespace

// Order matters here: construireFormulaire creates the widgets that the lines after it fill, and
// the listener is in place before the read of the student is asked for. When modification() holds,
// eleveId must have a value, since it is dereferenced for the detail provider.
EleveFormPage::EleveFormPage(state::ProviderScope& scope, std::optional<QString> eleveId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , dateInscriptionValeur_(async::clock().nowLocal())
    , appBar_(new ui::AppBar(QString(), this))
    , pile_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("eleveFormPage"));
    // An enrolment has nothing to load and counts as filled from the start. In edit mode the flag
    // turns true in initialiserDepuisEleve, and until then render shows no form and surEtat
    // ignores what it hears.
    initialise_ = !modification();
    // The title is there before the first frame.
    appBar_->setTitle(modification() ? QStringLiteral("Modifier l'élève") : QStringLiteral("Inscrire un nouvel élève"));
    setWindowTitle(appBar_->title());

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(pile_, 1);

    // 0: the student is being loaded; 1: it could not be; 2: the form.
    auto* attente = new QWidget(pile_);
    auto* attenteColonne = new QVBoxLayout(attente);
    chargement_ = new QLabel(attente);
    attenteColonne->addStretch(1);
    attenteColonne->addWidget(new ui::Spinner(32, 3, attente), 0, Qt::AlignCenter);
    attenteColonne->addStretch(1);
    // The order of the addWidget calls on pile_ gives the page numbers that render sets and
    // etatCorps translates; a page inserted between them shifts both.
    pile_->addWidget(attente);
    erreurCorps_ = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, pile_);
    erreurCorps_->setObjectName(QStringLiteral("erreurCorps"));
    erreurCorps_->setAlignment(Qt::AlignCenter);
    erreurCorps_->setWordWrap(true);
    pile_->addWidget(erreurCorps_);
    pile_->addWidget(construireFormulaire());

    // Set in edit mode too, where the load then overwrites it with the student's own nationality.
    nationalite_->edit()->setText(nationaliteParDefaut());
    if (!modification()) {
        // The form starts with one blank principal, and retirerParent refuses to take the last one
        // away, so the list is not empty once the form is shown.
        parents_.push_back(ParentFormData::vide(true));
        reconstruireParents();
    }
    afficherDates();
    afficherPhoto();

    // The listener carries what must happen once for a state, messages and navigation; render can
    // run several times over the same state and would repeat them.
    scope.listen(eleveFormProvider, this, [this](const EleveFormState& etat) { surEtat(etat); });
    // Never the copy the student's page or an earlier opening read: the student as it is now. A
    // later read fills the form again (render) before a save waiting for it goes.
    if (modification())
        kept_input::followAfresh(
            scope, eleveDetailProvider(*eleveId_), this,
            [this](const auto&) {
                // Before the first fill there is nothing to fill again, and render is then
                // watching the student's provider by itself.
                if (initialise_)
                    renderNow();
            },
            lecture_);
}

QString EleveFormPage::etatCorps() const {
    switch (pile_->currentIndex()) {
    case 0:
        return QStringLiteral("chargement");
    case 1:
        return QStringLiteral("erreur");
    default:
        return QStringLiteral("formulaire");
    }
}

// Gives the last error written. The text is not cleared when the stack leaves the error page, so
// read it together with etatCorps.
QString EleveFormPage::messageCorps() const {
    return erreurCorps_->text();
}

// Wraps a block in a titled card, which becomes the parent of contenu. The card itself has no
// parent until the caller puts it in a layout. action, if given, sits at the right end of the
// title row.
QWidget* EleveFormPage::carte(const QString& titre, const QString& nomIcone, QWidget* contenu,
                              QLabel** titreLabel, QWidget* action) {
    auto* c = new ui::Card;
    c->setObjectName(QStringLiteral("card"));
    auto* colonne = new QVBoxLayout(c);
    colonne->setContentsMargins(20, 16, 20, 20);
    colonne->setSpacing(12);
    auto* entete = new QHBoxLayout;
    entete->setSpacing(8);
    auto* pastille = new QLabel(c);
    pastille->setPixmap(pixmapIcone(nomIcone, palette::green, 20));
    entete->addWidget(pastille);
    auto* label = ui::makeText(ui::Text::Section, titre, {}, c);
    entete->addWidget(label);
    entete->addStretch(1);
    if (action)
        entete->addWidget(action);
    // Hands the title's label back to the caller; the parents card needs it because its title
    // carries a count that changes.
    if (titreLabel)
        *titreLabel = label;
    colonne->addLayout(entete);
    auto* trait = new QFrame(c);
    trait->setFrameShape(QFrame::HLine);
    trait->setObjectName(QStringLiteral("separateur"));
    colonne->addWidget(trait);
    contenu->setParent(c);
    colonne->addWidget(contenu);
    return c;
}

// Creates the widgets that the other methods use without a null check, so it has to run once in
// the constructor before any of them. Cards built without a parent get one when they are added to
// the column.
QWidget* EleveFormPage::construireFormulaire() {
    auto* scroll = new QScrollArea(pile_);
    scroll->setObjectName(QStringLiteral("formulaire"));
    ui::setUpVerticalScroll(scroll);
    auto* contenu = new QWidget;
    auto* centre = new QHBoxLayout(contenu);
    centre->setContentsMargins(24, 20, 24, 24);
    auto* corps = new QWidget(contenu);
    corps->setMaximumWidth(880);
    centre->addStretch(1);
    // The weight of 100 against 1 on each side gives the body nearly the whole width until it
    // meets its maximum, after which the sides take the rest and centre it. With 1152 pixels of
    // room, the body stops at 880 and the two sides share about 272.
    centre->addWidget(corps, 100);
    centre->addStretch(1);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(16);

    // 1. Photo.
    auto* photo = new QWidget;
    auto* photoColonne = new QVBoxLayout(photo);
    photoColonne->setContentsMargins(0, 0, 0, 0);
    avatar_ = new QLabel(photo);
    avatar_->setObjectName(QStringLiteral("avatar"));
    avatar_->setFixedSize(120, 120);
    photoColonne->addWidget(avatar_, 0, Qt::AlignHCenter);
    auto* boutonsPhoto = new QHBoxLayout;
    boutonsPhoto->addStretch(1);
    camera_ =
        new QPushButton(icone(QStringLiteral("camera"), palette::green, 18), QStringLiteral("Caméra"), photo);
    camera_->setObjectName(QStringLiteral("boutonCamera"));
    galerie_ = new QPushButton(icone(QStringLiteral("photo_library"), palette::green, 18),
                               QStringLiteral("Galerie"), photo);
    galerie_->setObjectName(QStringLiteral("boutonGalerie"));
    for (QPushButton* b : {camera_, galerie_}) {
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setCursor(Qt::PointingHandCursor);
        boutonsPhoto->addWidget(b);
    }
    supprimerPhoto_ = new QToolButton(photo);
    supprimerPhoto_->setObjectName(QStringLiteral("boutonSupprimerPhoto"));
    supprimerPhoto_->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
    supprimerPhoto_->setAutoRaise(true);
    supprimerPhoto_->setToolTip(QStringLiteral("Supprimer la photo"));
    supprimerPhoto_->setAccessibleName(QStringLiteral("Supprimer la photo"));
    boutonsPhoto->addWidget(supprimerPhoto_);
    boutonsPhoto->addStretch(1);
    photoColonne->addLayout(boutonsPhoto);
    connect(camera_, &QPushButton::clicked, this, [this] { choisirImage(SourceImage::camera); });
    connect(galerie_, &QPushButton::clicked, this, [this] { choisirImage(SourceImage::galerie); });
    connect(supprimerPhoto_, &QToolButton::clicked, this, [this] {
        // Forgets only the picture chosen on this form. A loaded student's own photoUrl is
        // untouched, and envoyer sends it again when photo_ is empty.
        photo_.reset();
        afficherPhoto();
    });
    colonne->addWidget(carte(QStringLiteral("Photo"), QStringLiteral("camera"), photo));

    colonne->addWidget(carteEtatCivil());
    colonne->addWidget(carteScolarite());

    // 4. Parents.
    auto* parents = new QWidget;
    // Holds the sections alone, apart from the error line and the note below, so
    // reconstruireParents can append new sections without working out a position.
    listeParents_ = new QVBoxLayout(parents);
    listeParents_->setContentsMargins(0, 0, 0, 0);
    listeParents_->setSpacing(12);
    erreurParents_ =
        ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Small});
    erreurParents_->setObjectName(QStringLiteral("erreurParents"));
    erreurParents_->setWordWrap(true);
    // Stays hidden until appliquerErreurs receives an error under the key "parents".
    erreurParents_->hide();
    ajouterParent_ =
        new QPushButton(icone(QStringLiteral("add"), palette::green, 18), QStringLiteral("Ajouter"));
    ajouterParent_->setObjectName(QStringLiteral("boutonAjouterParent"));
    ajouterParent_->setProperty("variant", QStringLiteral("text"));
    ajouterParent_->setCursor(Qt::PointingHandCursor);
    connect(ajouterParent_, &QPushButton::clicked, this, &EleveFormPage::ajouterParent);
    auto* parentsConteneur = new QWidget;
    auto* parentsColonne = new QVBoxLayout(parentsConteneur);
    parentsColonne->setContentsMargins(0, 0, 0, 0);
    parentsColonne->addWidget(parents);
    parentsColonne->addWidget(erreurParents_);
    parentsColonne->addWidget(noteGardee(QStringLiteral("parents")));
    // The zero in the title is only a starting text; reconstruireParents writes the real count
    // through titreParents_.
    colonne->addWidget(carte(QStringLiteral("Parents / Tuteurs (0)"), QStringLiteral("groups"),
                             parentsConteneur, &titreParents_, ajouterParent_));

    // 5. Observations.
    observations_ = new QTextEdit;
    observations_->setObjectName(QStringLiteral("observations"));
    // Pasted formatting is dropped, so what the user sees is what toPlainText returns for the
    // save.
    observations_->setAcceptRichText(false);
    observations_->setPlaceholderText(QStringLiteral("Observations (facultatif)"));
    observations_->setAccessibleName(QStringLiteral("Observations (facultatif)"));
    // Room for four lines of the current font plus 16 pixels: a line spacing of 17 gives 84
    // pixels.
    observations_->setFixedHeight(observations_->fontMetrics().lineSpacing() * 4 + 16);
    colonne->addWidget(carte(QStringLiteral("Observations"), QStringLiteral("notes"),
                             libelle(QStringLiteral("Observations (facultatif)"), observations_, nullptr,
                                     noteGardee(QStringLiteral("observations")))));

    // 6. Buttons.
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    annuler_ = new QPushButton(QStringLiteral("Annuler"), corps);
    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    // Leads to the list in both modes, even when an existing student was being edited, and
    // discards what was typed without asking.
    connect(annuler_, &QPushButton::clicked, this, [this] { aller(AppRoutes::inscriptions); });
    soumettre_ = new ui::BusyButton(
        modification() ? QStringLiteral("Enregistrer") : QStringLiteral("Inscrire l'élève"), corps);
    soumettre_->setObjectName(QStringLiteral("boutonSoumettre"));
    soumettre_->setProperty("variant", QStringLiteral("prominent"));
    soumettre_->setIcon(
        icone(modification() ? QStringLiteral("save") : QStringLiteral("person_add"), palette::white, 18));
    soumettre_->setSpinnerColor(palette::white);
    soumettre_->setCursor(Qt::PointingHandCursor);
    soumettre_->setMinimumWidth(180);
    connect(soumettre_, &QPushButton::clicked, this, &EleveFormPage::soumettre);
    // The button has to exist before this call. Its busy state then depends on two sources, the
    // provider's state and a save waiting in lecture_, which setSoumission combines.
    lecture_.setButton(soumettre_);
    boutons->addWidget(annuler_);
    boutons->addWidget(soumettre_);
    colonne->addLayout(boutons);
    colonne->addWidget(lecture_.waitingLine(corps));
    colonne->addStretch(1);

    // The scroll area takes ownership of contenu, which was created without a parent; its layout
    // is already in place, so the area can size it.
    scroll->setWidget(contenu);
    return scroll;
}

// Lays the fields on two equal columns. Name, first names and place of birth have validators,
// which envoyer runs through ui::validateAll; birth date and sex are checked or held outside that
// mechanism.
QWidget* EleveFormPage::carteEtatCivil() {
    auto* grille = new QWidget;
    auto* g = new QGridLayout(grille);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(16);
    g->setVerticalSpacing(12);

    nom_ = champTexte(QStringLiteral("nom"), QStringLiteral("Nom *"), grille);
    nom_->setValidator([](const QString& t) { return Validators::requis(t, QStringLiteral("Le nom")); });
    prenoms_ = champTexte(QStringLiteral("prenoms"), QStringLiteral("Prénoms *"), grille);
    prenoms_->setValidator(
        [](const QString& t) { return Validators::requis(t, QStringLiteral("Les prénoms")); });
    g->addWidget(libelle(QStringLiteral("Nom *"), nom_, grille, noteGardee(QStringLiteral("nom"))), 0, 0);
    g->addWidget(
        libelle(QStringLiteral("Prénoms *"), prenoms_, grille, noteGardee(QStringLiteral("prenoms"))), 0, 1);

    auto* date = new QWidget(grille);
    auto* dateColonne = new QVBoxLayout(date);
    dateColonne->setContentsMargins(0, 0, 0, 0);
    dateColonne->setSpacing(2);
    dateNaissance_ = boutonDate(QStringLiteral("dateNaissance"), date);
    dateNaissance_->setAccessibleName(QStringLiteral("Date de naissance *"));
    connect(dateNaissance_, &QPushButton::clicked, this, &EleveFormPage::choisirDateNaissance);
    // The birth date is a button and not a TextField, so it needs an error line of its own, which
    // appliquerErreurs fills, shows and hides.
    erreurDate_ =
        ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Small}, date);
    erreurDate_->setObjectName(QStringLiteral("erreurDateNaissance"));
    erreurDate_->hide();
    dateColonne->addWidget(dateNaissance_);
    dateColonne->addWidget(erreurDate_);
    g->addWidget(libelle(QStringLiteral("Date de naissance *"), date, grille,
                         noteGardee(QStringLiteral("dateNaissance"))),
                 1, 0, Qt::AlignTop);

    sexe_ = new QComboBox(grille);
    sexe_->setObjectName(QStringLiteral("sexe"));
    sexe_->setAccessibleName(QStringLiteral("Sexe *"));
    // Items are added in the order of Sexe::values(), because the handler below reads the chosen
    // position straight from that list. The fills select by sexeValeur_.index(), so index() must
    // agree with the position.
    for (const Sexe s : Sexe::values())
        sexe_->addItem(icone(QStringLiteral("wc"), palette::green, 18), s.libelle(), s.index());
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the form does not run this handler.
    connect(sexe_, &QComboBox::activated, this,
            [this](int i) { sexeValeur_ = Sexe::values().at(std::size_t(i)); });
    g->addWidget(libelle(QStringLiteral("Sexe *"), sexe_, grille, noteGardee(QStringLiteral("sexe"))), 1, 1,
                 Qt::AlignTop);

    lieuNaissance_ =
        champTexte(QStringLiteral("lieuNaissance"), QStringLiteral("Lieu de naissance *"), grille);
    lieuNaissance_->edit()->addAction(icone(QStringLiteral("place"), palette::green, 18),
                                      QLineEdit::LeadingPosition);
    lieuNaissance_->setValidator(
        [](const QString& t) { return Validators::requis(t, QStringLiteral("Le lieu")); });
    // Has no validator: a blank nationality is accepted, and envoyer replaces it with the default.
    nationalite_ = champTexte(QStringLiteral("nationalite"), QStringLiteral("Nationalité"), grille);
    nationalite_->edit()->addAction(icone(QStringLiteral("flag"), palette::green, 18),
                                    QLineEdit::LeadingPosition);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(16);
    ligne->addWidget(libelle(QStringLiteral("Lieu de naissance *"), lieuNaissance_, grille,
                             noteGardee(QStringLiteral("lieuNaissance"))),
                     2);
    ligne->addWidget(libelle(QStringLiteral("Nationalité"), nationalite_, grille,
                             noteGardee(QStringLiteral("nationalite"))),
                     1);
    // The third row has its own layout across both columns, because its two fields share the width
    // 2 to 1 and not equally like the rows above.
    g->addLayout(ligne, 2, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    return carte(QStringLiteral("État civil"), QStringLiteral("person"), grille);
}

// Builds the class, status and enrolment date controls. The class list itself is empty here;
// afficherClasses fills it once the classes have been read.
QWidget* EleveFormPage::carteScolarite() {
    auto* boite = new QWidget;
    auto* colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);

    // Three pages, numbered by their order of insertion: 0 the progress bar, 1 a message, 2 the
    // list with its button. afficherClasses selects among them by these numbers.
    zoneClasses_ = new QStackedWidget(boite);
    chargementClasses_ = new QProgressBar(zoneClasses_);
    // An empty range makes the bar run without a percentage, since the length of the read is not
    // known.
    chargementClasses_->setRange(0, 0);
    chargementClasses_->setTextVisible(false);
    chargementClasses_->setFixedHeight(4);
    zoneClasses_->addWidget(chargementClasses_);
    messageClasses_ = ui::makeText(ui::Text::Caption, {},
                                   {.tone = ui::Tone::Error, .size = ui::TextSize::Small}, zoneClasses_);
    messageClasses_->setObjectName(QStringLiteral("messageClasses"));
    messageClasses_->setWordWrap(true);
    zoneClasses_->addWidget(messageClasses_);
    auto* ligneClasse = new QWidget(zoneClasses_);
    auto* ligne = new QHBoxLayout(ligneClasse);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(4);
    classe_ = new QComboBox(ligneClasse);
    classe_->setObjectName(QStringLiteral("classe"));
    classe_->setAccessibleName(QStringLiteral("Classe"));
    // The box asks for room for 20 characters whatever the class names are, so a long name does
    // not widen the form.
    classe_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    classe_->setMinimumContentsLength(20);
    classe_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(classe_, &QComboBox::activated, this, [this](int i) {
        const QString id = classe_->itemData(i).toString();
        // The entry for no class carries an empty id, which is held as no value; a chosen class is
        // held by its id, not by its place in the list, which can change at the next read.
        classeId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    });
    nouvelleClasse_ = new QToolButton(ligneClasse);
    nouvelleClasse_->setObjectName(QStringLiteral("boutonNouvelleClasse"));
    nouvelleClasse_->setIcon(icone(QStringLiteral("add_circle"), palette::green, 24));
    nouvelleClasse_->setIconSize(QSize(24, 24));
    nouvelleClasse_->setAutoRaise(true);
    nouvelleClasse_->setToolTip(QStringLiteral("Créer une nouvelle classe"));
    nouvelleClasse_->setAccessibleName(QStringLiteral("Créer une nouvelle classe"));
    nouvelleClasse_->setCursor(Qt::PointingHandCursor);
    connect(nouvelleClasse_, &QToolButton::clicked, this, &EleveFormPage::ouvrirNouvelleClasse);
    ligne->addWidget(classe_, 1);
    ligne->addWidget(nouvelleClasse_);
    zoneClasses_->addWidget(ligneClasse);
    zoneClasses_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    colonne->addWidget(
        libelle(QStringLiteral("Classe"), zoneClasses_, boite, noteGardee(QStringLiteral("classe"))));

    auto* rang = new QHBoxLayout;
    rang->setSpacing(16);
    statut_ = new QComboBox(boite);
    statut_->setObjectName(QStringLiteral("statut"));
    statut_->setAccessibleName(QStringLiteral("Statut *"));
    // Same arrangement as the sex box: position in the list, position in StatutEleve::values() and
    // index() have to agree.
    for (const StatutEleve s : StatutEleve::values())
        statut_->addItem(icone(QStringLiteral("flag"), palette::green, 18), s.libelle(), s.index());
    connect(statut_, &QComboBox::activated, this,
            [this](int i) { statutValeur_ = StatutEleve::values().at(std::size_t(i)); });
    dateInscription_ = boutonDate(QStringLiteral("dateInscription"), boite);
    dateInscription_->setAccessibleName(QStringLiteral("Date d'inscription *"));
    connect(dateInscription_, &QPushButton::clicked, this, &EleveFormPage::choisirDateInscription);
    rang->addWidget(libelle(QStringLiteral("Statut *"), statut_, boite, noteGardee(QStringLiteral("statut"))),
                    1);
    rang->addWidget(libelle(QStringLiteral("Date d'inscription *"), dateInscription_, boite,
                            noteGardee(QStringLiteral("dateInscription"))),
                    1);
    colonne->addLayout(rang);
    return carte(QStringLiteral("Scolarité"), QStringLiteral("school"), boite);
}

// Knows the four single-line fields only; any other key, "observations" for instance, gives a null
// pointer that the caller must expect.
ui::TextField* EleveFormPage::champ(const QString& cle) const {
    for (ui::TextField* c : {nom_, prenoms_, lieuNaissance_, nationalite_})
        if (c->objectName() == cle)
            return c;
    return nullptr;
}

// Works in two phases. Until the form is filled, it follows the student's read and returns early;
// afterwards it shows the form, takes in later reads, then the state of the save, then the
// classes.
void EleveFormPage::render() {
    if (!initialise_) {
        appBar_->setTitle(QStringLiteral("Modifier l'élève"));
        // No close button while the student loads. The second phase finds the place empty and
        // creates one.
        appBar_->setLeading(nullptr);
        const auto detail = watch(eleveDetailProvider(*eleveId_));
        if (detail.hasError()) {
            erreurCorps_->setText(QStringLiteral("Erreur : ") + http::errorTextForUsers(detail.error()));
            pile_->setCurrentIndex(1);
        } else if (const auto* r = detail.isData() ? detail.valueOrNull() : nullptr) {
            if (r->isFailure()) {
                erreurCorps_->setText(QStringLiteral("Erreur : ") + r->failure()->message());
                pile_->setCurrentIndex(1);
            } else {
                // The spinner stays up even though the data has come, because the fields are
                // filled only when the timer below fires.
                pile_->setCurrentIndex(0);
                // render can run again before the timer fires; without this flag each run would
                // schedule another fill.
                if (!initialisationPrevue_) {
                    initialisationPrevue_ = true;
                    // After the frame, once; the page no longer follows the record afterwards.
                    QTimer::singleShot(0, this, [this, eleve = r->value()] {
                        // The student was copied into the lambda because r points into a value
                        // local to this render, gone by now. The page is the timer's context
                        // object, so the call is dropped if the page has been destroyed.
                        initialiserDepuisEleve(eleve);
                        // Moves from the spinner to the form now that initialise_ is true; the
                        // fill changes the widgets but not the page of the stack.
                        renderNow();
                    });
                }
            }
        } else {
            pile_->setCurrentIndex(0);
        }
        return;
    }

    pile_->setCurrentIndex(2);
    // Created on the first pass only; render runs often, and each run would otherwise replace the
    // button.
    if (!appBar_->leading()) {
        auto* fermer = appBarButton(QStringLiteral("close"), QStringLiteral("Fermer"));
        fermer->setObjectName(QStringLiteral("boutonFermer"));
        connect(fermer, &QToolButton::clicked, this, [this] { aller(AppRoutes::inscriptions); });
        appBar_->setLeading(fermer);
    }
    if (!modification())
        appBar_->setTitle(QStringLiteral("Inscrire un nouvel élève"));
    else
        appBar_->setTitle(eleveCharge_ ? QStringLiteral("Modifier ") + eleveCharge_->nomComplet()
                                       : QStringLiteral("Modifier l'élève"));
    setWindowTitle(appBar_->title());

    const EleveFormState etat = watch(eleveFormProvider);
    // A later read of the student (the service's late answer, a run's put-back, a refusal's)
    // fills again the fields the user left; a save under way or taken has nothing to read.
    if (modification() && !enregistre_ && !etat.is<EleveFormSubmitting>() && !etat.is<EleveFormSuccess>()) {
        // Done on each render in this phase. reprendreDepuisEleve returns early when gardes_
        // reports nothing taken over, so repeated renders over the same read are harmless to the
        // loaded copy.
        const auto detail = watch(eleveDetailProvider(*eleveId_));
        if (const auto* r = detail.isData() ? detail.valueOrNull() : nullptr; r && r->isSuccess())
            reprendreDepuisEleve(r->value());
    }
    setSoumission(etat.is<EleveFormSubmitting>());
    // The errors of a state are put under the fields once, when that state is first shown; a
    // later check of the form replaces them.
    if (!etatAffiche_ || !(*etatAffiche_ == etat)) {
        etatAffiche_ = etat;
        // While a save runs, the earlier errors are left in place; the state that follows it
        // replaces or clears them.
        if (!etat.is<EleveFormSubmitting>())
            appliquerErreurs(etat.fieldErrors());
    }
    afficherClasses();
}

// Rebuilds the class box from the latest read and selects the class held in classeId_. It never
// changes classeId_, so a failed or slow read of the classes does not lose the student's class.
void EleveFormPage::afficherClasses() {
    const auto classes = watch(classesProvider);
    if (classes.hasError()) {
        messageClasses_->setText(QStringLiteral("Erreur classes : ") +
                                 http::errorTextForUsers(classes.error()));
        zoneClasses_->setCurrentIndex(1);
        return;
    }
    // Neither an error nor data means the read is still under way, and the progress bar is shown.
    const auto* r = classes.isData() ? classes.valueOrNull() : nullptr;
    if (!r) {
        zoneClasses_->setCurrentIndex(0);
        return;
    }
    if (r->isFailure()) {
        messageClasses_->setText(QStringLiteral("Classes indisponibles : ") + r->failure()->message());
        zoneClasses_->setCurrentIndex(1);
        return;
    }
    // Clearing and filling move the current index several times; blocking the signals keeps these
    // steps from reaching anyone connected to the box.
    const QSignalBlocker bloque(classe_);
    classe_->clear();
    // Its empty id is what findData searches for when classeId_ holds nothing, and what the
    // activated handler turns back into no value.
    classe_->addItem(icone(QStringLiteral("classes"), palette::green, 18),
                     QStringLiteral("Aucune (à affecter)"), QString());
    for (const Classe& c : r->value())
        classe_->addItem(icone(QStringLiteral("classes"), palette::green, 18), c.libelleAffichage(), c.id);
    // A class missing from the list (an archived one) shows nothing selected and stays held.
    classe_->setCurrentIndex(classe_->findData(classeId_.value_or(QString())));
    zoneClasses_->setCurrentIndex(2);
}

// Shows the given errors and removes the ones they lack: a field without an entry gets an empty
// text, so an empty set clears the form.
void EleveFormPage::appliquerErreurs(const FieldErrors& erreurs) {
    // Kept before the rebuild at the end, because reconstruireParents passes erreurs_ to the new
    // sections.
    erreurs_ = erreurs;
    for (ui::TextField* c : {nom_, prenoms_, lieuNaissance_})
        c->setErrorText(fieldError(erreurs, c->objectName()).value_or(QString()));
    const auto date = fieldError(erreurs, QStringLiteral("dateNaissance"));
    erreurDate_->setText(date.value_or(QString()));
    erreurDate_->setVisible(date.has_value());
    const auto parents = fieldError(erreurs, QStringLiteral("parents"));
    erreurParents_->setText(parents.value_or(QString()));
    erreurParents_->setVisible(parents.has_value());
    reconstruireParents();
}

// First fill of the form, done once; later reads go through reprendreDepuisEleve, which can spare
// what the user has typed.
void EleveFormPage::initialiserDepuisEleve(const Eleve& eleve) {
    if (initialise_)
        return;
    initialise_ = true;
    // envoyer takes from this copy what the form does not show for editing: the id, the matricule
    // and the photo's address.
    eleveCharge_ = eleve;
    nom_->edit()->setText(eleve.nom);
    prenoms_->edit()->setText(eleve.prenoms);
    lieuNaissance_->edit()->setText(eleve.lieuNaissance);
    nationalite_->edit()->setText(eleve.nationalite);
    observations_->setPlainText(eleve.observations.value_or(QString()));
    // An invalid date is held as no date, so the button invites a choice and envoyer refuses the
    // save until one is made.
    dateNaissanceValeur_ =
        eleve.dateNaissance.isValid() ? std::optional<QDateTime>(eleve.dateNaissance) : std::nullopt;
    sexeValeur_ = eleve.sexe;
    // The class box is not touched here; the render that follows the fill selects the class
    // through afficherClasses.
    classeId_ = eleve.classeId;
    statutValeur_ = eleve.statut;
    dateInscriptionValeur_ = eleve.dateInscription;
    sexe_->setCurrentIndex(sexeValeur_.index());
    statut_->setCurrentIndex(statutValeur_.index());
    parents_.clear();
    for (const ParentEleve& p : eleve.parents)
        parents_.push_back(ParentFormData::depuis(p));
    // A student without parents still gets one blank section to fill in, marked as principal.
    if (parents_.empty())
        parents_.push_back(ParentFormData::vide(true));
    reconstruireParents();
    afficherDates();
    // Tells gardes_ which values the fields were filled with, in the same form that
    // reprendreDepuisEleve hands over at later reads.
    gardes_.filled(valeursDe(eleve));
}

QLabel* EleveFormPage::noteGardee(const QString& cle) {
    return gardes_.note(cle);
}

kept_input::Values EleveFormPage::valeursSaisies() const {
    // Must mirror valeursDe in keys and in treatment, or an untouched field would look edited.
    // Both sides are trimmed: "Issa " typed over "Issa" is no change.
    return {{QStringLiteral("nom"), nom_->text().trimmed()},
            {QStringLiteral("prenoms"), prenoms_->text().trimmed()},
            {QStringLiteral("lieuNaissance"), lieuNaissance_->text().trimmed()},
            {QStringLiteral("nationalite"), nationalite_->text().trimmed()},
            {QStringLiteral("observations"), observations_->toPlainText().trimmed()},
            {QStringLiteral("dateNaissance"), jour(dateNaissanceValeur_)},
            {QStringLiteral("sexe"), QString::number(sexeValeur_.index())},
            {QStringLiteral("statut"), QString::number(statutValeur_.index())},
            {QStringLiteral("dateInscription"), jour(dateInscriptionValeur_)},
            {QStringLiteral("classe"), classeId_.value_or(QString())},
            {QStringLiteral("parents"), empreinteParents(parents_)}};
}

// Words the value read from the student for the note under a field, in the form a user would
// recognise: a formatted date or a label, not the raw key used for comparing.
QString EleveFormPage::texteLu(const QString& cle, const Eleve& eleve) const {
    const auto texte = &kept_input::quoted;
    if (cle == QLatin1String("nom"))
        return texte(eleve.nom);
    if (cle == QLatin1String("prenoms"))
        return texte(eleve.prenoms);
    if (cle == QLatin1String("lieuNaissance"))
        return texte(eleve.lieuNaissance);
    if (cle == QLatin1String("nationalite"))
        return texte(eleve.nationalite);
    if (cle == QLatin1String("observations"))
        return texte(eleve.observations.value_or(QString()));
    if (cle == QLatin1String("dateNaissance"))
        return eleve.dateNaissance.isValid() ? DateUtils::formatDate(eleve.dateNaissance)
                                             : QStringLiteral("aucune valeur");
    if (cle == QLatin1String("sexe"))
        return eleve.sexe.libelle();
    if (cle == QLatin1String("statut"))
        return eleve.statut.libelle();
    if (cle == QLatin1String("dateInscription"))
        return DateUtils::formatDate(eleve.dateInscription);
    if (cle == QLatin1String("classe")) {
        if (!eleve.classeId)
            return QStringLiteral("aucune classe");
        // The name comes from the box, as the student holds only the class id. If the classes are
        // not loaded, or the class is not among them, the note says only that it is another class.
        const int i = classe_->findData(*eleve.classeId);
        return i >= 0 ? QStringLiteral("« ") + classe_->itemText(i) + QStringLiteral(" »")
                      : QStringLiteral("une autre classe");
    }
    // Reached for "parents", the one key of valeursDe not handled above. A list is too long to
    // quote, so the note only says that the parents differ.
    return QStringLiteral("d'autres parents / tuteurs");
}

// Fills a single field from the record, called back by gardes_ for a key. A key unknown here does
// nothing. For sex, status and class, the member and the box are set together, since the save
// reads the member and the user sees the box.
void EleveFormPage::remplirChamp(const QString& cle, const Eleve& eleve) {
    if (cle == QLatin1String("nom"))
        nom_->edit()->setText(eleve.nom);
    else if (cle == QLatin1String("prenoms"))
        prenoms_->edit()->setText(eleve.prenoms);
    else if (cle == QLatin1String("lieuNaissance"))
        lieuNaissance_->edit()->setText(eleve.lieuNaissance);
    else if (cle == QLatin1String("nationalite"))
        nationalite_->edit()->setText(eleve.nationalite);
    else if (cle == QLatin1String("observations"))
        observations_->setPlainText(eleve.observations.value_or(QString()));
    else if (cle == QLatin1String("dateNaissance"))
        dateNaissanceValeur_ =
            eleve.dateNaissance.isValid() ? std::optional<QDateTime>(eleve.dateNaissance) : std::nullopt;
    else if (cle == QLatin1String("sexe")) {
        sexeValeur_ = eleve.sexe;
        sexe_->setCurrentIndex(sexeValeur_.index());
    } else if (cle == QLatin1String("statut")) {
        statutValeur_ = eleve.statut;
        statut_->setCurrentIndex(statutValeur_.index());
    } else if (cle == QLatin1String("dateInscription"))
        dateInscriptionValeur_ = eleve.dateInscription;
    else if (cle == QLatin1String("classe")) {
        classeId_ = eleve.classeId;
        classe_->setCurrentIndex(classe_->findData(classeId_.value_or(QString())));
    } else if (cle == QLatin1String("parents")) {
        // The old sections hold pointers into the replaced list, so they are rebuilt at once.
        parents_ = parentsAffiches(eleve);
        reconstruireParents();
    }
}

void EleveFormPage::reprendreDepuisEleve(const Eleve& eleve) {
    // Gives the record's values and the form's values side by side; the refill decides by key
    // which of the two callbacks to use. When it returns false, the copy loaded earlier stays in
    // force.
    if (!gardes_.refill(
            valeursDe(eleve), valeursSaisies(), [&](const QString& cle) { remplirChamp(cle, eleve); },
            [&](const QString& cle) { return texteLu(cle, eleve); }))
        return;
    // The newest record becomes the base of the save even where some typed fields were kept.
    eleveCharge_ = eleve;
    // remplirChamp changes only the held dates; the text of the two buttons is brought up to date
    // here, once for both.
    afficherDates();
}

// Throws the sections away and makes new ones from parents_. Each section keeps an index and a
// pointer into that vector, so any change of its size or order must be followed by this call.
void EleveFormPage::reconstruireParents() {
    // Deletion is deferred because this can run from a section's own callback, through
    // setPrincipal or retirerParent; deleting at once would destroy the widget whose code is still
    // running.
    for (ParentFormSection* s : sections_)
        s->deleteLater();
    // The old sections live until the event loop deletes them; hidden, they do not appear beside
    // the new ones meanwhile.
    for (ParentFormSection* s : sections_)
        s->hide();
    sections_.clear();
    // A sole parent cannot be removed, the same limit that retirerParent enforces.
    const bool retirable = parents_.size() > 1;
    for (int i = 0; i < int(parents_.size()); ++i) {
        auto* s = new ParentFormSection(
            i, &parents_[std::size_t(i)], [this, i] { setPrincipal(i); }, [this, i] { retirerParent(i); },
            retirable, erreurs_);
        listeParents_->addWidget(s);
        sections_.push_back(s);
    }
    titreParents_->setText(QStringLiteral("Parents / Tuteurs (%1)").arg(parents_.size()));
    ajouterParent_->setEnabled(parents_.size() < kMaxParents);
}

void EleveFormPage::ajouterParent() {
    // The button is already disabled at the limit; the test also covers a direct call.
    if (parents_.size() >= kMaxParents)
        return;
    // Never principal, as the list already has one. The append can move the vector's storage,
    // which the rebuild below makes up for.
    parents_.push_back(ParentFormData::vide(false));
    reconstruireParents();
}

// Marks one parent and unmarks the others: index 2 among three gives no, no, yes. An index outside
// the list would leave none marked, so callers must pass a valid one.
void EleveFormPage::setPrincipal(int index) {
    for (int i = 0; i < int(parents_.size()); ++i)
        parents_[std::size_t(i)].estPrincipal = i == index;
    reconstruireParents();
}

// Keeps two rules: at least one parent remains, and one of them is principal. A bad index or a
// list of one is ignored.
void EleveFormPage::retirerParent(int index) {
    if (index < 0 || index >= int(parents_.size()) || parents_.size() <= 1)
        return;
    parents_.erase(parents_.begin() + index);
    if (parents_.size() == 1)
        parents_.front().estPrincipal = true;
    // When the principal was the one removed, the first of those left takes over: from A
    // (principal), B, C, removing A makes B principal. Removing C changes nothing, since A still
    // holds the mark.
    const bool aucun =
        std::none_of(parents_.begin(), parents_.end(), [](const auto& p) { return p.estPrincipal; });
    if (!parents_.empty() && aucun)
        parents_.front().estPrincipal = true;
    reconstruireParents();
}

// Writes the held dates on their buttons; to be called after any change of either value, as
// nothing else updates them.
void EleveFormPage::afficherDates() {
    dateNaissance_->setText(dateNaissanceValeur_ ? DateUtils::formatDate(dateNaissanceValeur_)
                                                 : QStringLiteral("Choisir une date"));
    dateInscription_->setText(DateUtils::formatDate(dateInscriptionValeur_));
}

void EleveFormPage::afficherPhoto() {
    QPixmap rond(240, 240);
    // The pixmap has 240 real pixels but is drawn in 120 by 120 units, the size of the label, so
    // it stays sharp on dense screens.
    rond.setDevicePixelRatio(2.0);
    rond.fill(Qt::transparent);
    QPainter p(&rond);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath cercle;
    cercle.addEllipse(QRectF(0, 0, 120, 120));
    p.fillPath(cercle, kFondAvatar);
    QImage image;
    if (photo_)
        image = QImage::fromData(QByteArray::fromBase64(photo_->toLatin1()));
    // Without a photo, or with data that cannot be decoded, the grey figure is drawn. The delete
    // button follows photo_ itself, so it stays available for data that does not decode.
    if (!image.isNull()) {
        p.setClipPath(cercle);
        // Scales the smaller side to 240 and then cuts the middle square: a 600 by 400 picture
        // becomes 360 by 240 and is read from x = 60, losing 60 pixels on each side.
        const QImage carre = image.scaled(240, 240, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QRectF(0, 0, 120, 120), carre,
                    QRectF((carre.width() - 240) / 2.0, (carre.height() - 240) / 2.0, 240, 240));
    } else {
        p.drawPixmap(QRectF(30, 30, 60, 60), pixmapIcone(QStringLiteral("person"), kGrisAvatar, 60),
                     QRectF(0, 0, 120, 120));
    }
    // The painter has to finish before the pixmap it draws on is handed to the label.
    p.end();
    avatar_->setPixmap(rond);
    supprimerPhoto_->setVisible(photo_.has_value());
}

void EleveFormPage::choisirDateNaissance() {
    const QDate aujourdHui = async::clock().nowLocal().date();
    ui::DatePickerOptions options;
    // Without a date yet, the picker opens on 1 January twelve years back, so 1 January 2013 in
    // the year 2025, which saves a long way through the calendar.
    options.initialDate =
        dateNaissanceValeur_ ? dateNaissanceValeur_->date() : QDate(aujourdHui.year() - 12, 1, 1);
    options.firstDate = QDate(1940, 1, 1);
    options.lastDate = aujourdHui;
    options.helpText = QStringLiteral("Date de naissance");
    // The answer may come after the page has been destroyed; the guarded pointer is then null and
    // the answer is dropped. An answer without a date leaves the held one as it was.
    QPointer<EleveFormPage> self(this);
    ui::pickDate(this, options, [self](std::optional<QDate> date) {
        if (!self || !date)
            return;
        self->dateNaissanceValeur_ = minuit(*date);
        self->afficherDates();
    });
}

void EleveFormPage::choisirDateInscription() {
    const int annee = async::clock().nowLocal().date().year();
    ui::DatePickerOptions options;
    // The picker brings a date outside its range to the nearest bound; the held date only
    // changes on a pick.
    options.initialDate = dateInscriptionValeur_.date();
    // The range runs from the start of last year to the first day of next year: in 2025, from 1
    // January 2024 to 1 January 2026. A loaded date outside it is kept unless the user picks
    // another.
    options.firstDate = QDate(annee - 1, 1, 1);
    options.lastDate = QDate(annee + 1, 1, 1);
    options.helpText = QStringLiteral("Date d'inscription");
    QPointer<EleveFormPage> self(this);
    ui::pickDate(this, options, [self](std::optional<QDate> date) {
        if (!self || !date)
            return;
        self->dateInscriptionValeur_ = minuit(*date);
        self->afficherDates();
    });
}

// photo_ is assigned only after the choice and the conversion have both succeeded, so a cancelled
// choice or an exception leaves the earlier picture in place.
void EleveFormPage::choisirImage(SourceImage source) {
    try {
        const auto fichier = read(imagePickerProvider)->choisir(source, this);
        if (!fichier)
            return;
        // Held as bare base64 text, without the data address prefix; afficherPhoto decodes it as
        // it is and envoyer adds the prefix.
        photo_ = QString::fromLatin1(photoJpeg(*fichier).toBase64());
        afficherPhoto();
    } catch (const ImagePickerError& e) {
        ui::showSnackBar(this, QStringLiteral("Erreur lors de la sélection : ") + e.text());
    } catch (const std::exception& e) {
        ui::showSnackBar(this,
                         QStringLiteral("Erreur lors de la sélection : ") + QString::fromUtf8(e.what()));
    }
}

void EleveFormPage::ouvrirNouvelleClasse() {
    QPointer<EleveFormPage> self(this);
    NouvelleClasseDialog::ouvrir(scope(), this, [self](std::optional<QString> id) {
        if (!self || !id)
            return;
        // The cached list does not hold the new class, so it is marked for another read.
        self->scope().invalidate(classesProvider);
        // Set before the list is shown, so that afficherClasses can select it. If the list does
        // not have the class yet, the id stays held and is selected by a later render.
        self->classeId_ = id;
        self->afficherClasses();
    });
}

void EleveFormPage::soumettre() {
    // A second click while a save is running does nothing, so the same student is not sent twice.
    if (read(eleveFormProvider).is<EleveFormSubmitting>())
        return;
    // Over the student as the form's read brings them, once that read has come.
    lecture_.save([this] { envoyer(); });
}

void EleveFormPage::envoyer() {
    // Asked again because this can run well after the click, when the read has come, and another
    // save may have started since.
    if (read(eleveFormProvider).is<EleveFormSubmitting>())
        return;
    // 1. The fields' rules.
    bool valide = ui::validateAll({nom_, prenoms_, lieuNaissance_});
    // validate stands to the left of the && on purpose: swapped, the first failure would skip the
    // remaining sections and leave their errors unshown.
    for (ParentFormSection* s : sections_)
        valide = s->validate() && valide;
    if (!valide) {
        ui::showSnackBar(this, QStringLiteral("Veuillez corriger les erreurs avant d'envoyer."),
                         ui::SnackBarKind::Error);
        return;
    }
    // 2. The birth date.
    if (!dateNaissanceValeur_) {
        ui::showSnackBar(this, QStringLiteral("La date de naissance est requise."), ui::SnackBarKind::Error);
        return;
    }
    // 3. The establishment.
    const std::optional<User> user = read(currentUserProvider);
    // The establishment comes from the signed-in user, on an edit as well as on an enrolment; it
    // is not copied from the loaded student.
    const QString etablissementId = user && user->etablissementId ? *user->etablissementId : QString();
    if (etablissementId.isEmpty()) {
        ui::showSnackBar(
            this, QStringLiteral("Aucun établissement associé à votre compte. Contactez l'administrateur."),
            ui::SnackBarKind::Error);
        return;
    }
    // 4. The parents; ids from the shared generator, so that two never meet within a tick.
    std::vector<ParentEleve> parents;
    // The index and the generator's next value both enter the id offered for each parent, so two
    // parents of one form differ even by their index alone.
    for (std::size_t i = 0; i < parents_.size(); ++i)
        parents.push_back(parents_[i].toEntity(
            QStringLiteral("parent_%1_%2").arg(i).arg(ClockIdGenerator::nextMicroseconds())));
    // 5. The student.
    Eleve e;
    // An edit keeps the student's id. An enrolment makes one from the clock and leaves the
    // matricule empty; the success message shows the one that comes back with the saved student.
    e.id = eleveCharge_ ? eleveCharge_->id : ClockIdGenerator::microseconds(QStringLiteral("eleve_"));
    e.matricule = eleveCharge_ ? eleveCharge_->matricule : QString();
    e.nom = nom_->text().trimmed();
    e.prenoms = prenoms_->text().trimmed();
    e.dateNaissance = *dateNaissanceValeur_;
    e.sexe = sexeValeur_;
    e.lieuNaissance = lieuNaissance_->text().trimmed();
    const QString nationalite = nationalite_->text().trimmed();
    e.nationalite = nationalite.isEmpty() ? nationaliteParDefaut() : nationalite;
    e.etablissementId = etablissementId;
    e.classeId = classeId_;
    e.statut = statutValeur_;
    e.dateInscription = dateInscriptionValeur_;
    // Takes the first parent marked principal. It has to run before the list is moved into the
    // student just below, which leaves the local vector without its contents.
    for (const ParentEleve& p : parents)
        if (p.estPrincipal) {
            e.parentPrincipalId = p.id;
            break;
        }
    e.parents = std::move(parents);
    // A picture chosen here comes first, then the photo the student already had; a new student
    // without a picture gets no address from this code.
    if (photo_)
        e.photoUrl = QStringLiteral("data:image/jpeg;base64,") + *photo_;
    else if (eleveCharge_)
        e.photoUrl = eleveCharge_->photoUrl;
    const QString observations = observations_->toPlainText().trimmed();
    // Blank observations are left unset and not stored as an empty text; valeursDe reads both
    // alike.
    if (!observations.isEmpty())
        e.observations = observations;
    // 6.
    auto& notifier = scope().read(eleveFormProvider.notifier());
    // Set before the notifier is called, because the state it then publishes reaches surEtat,
    // which uses this flag to tell its own save from another's.
    envoye_ = true;
    if (modification())
        async::fireAndForget(notifier.modifier(std::move(e)), QStringLiteral("Modification d'élève"));
    else
        async::fireAndForget(notifier.inscrire(std::move(e)), QStringLiteral("Inscription d'élève"));
}

// Speaks and navigates once the save is answered. The field errors and the busy button are left to
// render, which sees the same state.
void EleveFormPage::surEtat(const EleveFormState& etat) {
    if (!initialise_)
        return;
    if (const auto* succes = etat.as<EleveFormSuccess>()) {
        // From here render stops taking in reads of the student, so the fields do not change while
        // the page is being left.
        enregistre_ = true;
        // Copied because reset puts another state in place of the one succes points into, and the
        // id is still needed afterwards to navigate.
        const Eleve eleve = succes->eleve;
        // Built in up to three parts: the outcome, the parents refused, the parents kept waiting.
        // Before the last one, a full stop is added unless the text already ends with one, as a
        // refusal message may.
        QString texte;
        if (succes->deferred)
            texte = modification() ? keptHere(QStringLiteral("Modifications enregistrées"), succes->deferred,
                                              Agreement::femininePlural)
                                   : keptHere(QStringLiteral("Élève enregistré"), succes->deferred,
                                              Agreement::masculine);
        else
            texte = modification()
                        ? QStringLiteral("Modifications enregistrées")
                        : QStringLiteral("Élève inscrit avec succès — matricule ") + eleve.matricule;
        if (succes->parentsRefuses)
            // The student stands on the service: the form closes, and says what it refused.
            texte += QStringLiteral(". Le serveur a refusé les parents : ") + succes->parentsRefuses->message();
        // The student is on the service; a parents' request went unanswered: they wait here.
        if (succes->parentsEnAttente)
            texte +=
                (texte.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) +
                keptHere(QStringLiteral("Parents enregistrés"), succes->parentsEnAttente, Agreement::masculinePlural);
        if (!envoye_) {
            // A form left before its answer came: said by its student's name, and this form, with
            // what its user typed, stays.
            ui::showSnackBar(this, eleve.nomComplet() + QStringLiteral(" — ") + texte,
                             succes->parentsRefuses ? ui::SnackBarKind::Error : ui::SnackBarKind::Success);
            // This form is still being edited, so render may take in later reads again.
            enregistre_ = false;
            // The provider is shared between openings of the form; putting it back keeps this
            // success from being met again by what follows.
            scope().read(eleveFormProvider.notifier()).reset();
            return;
        }
        // Refused parents change the colour of the message, not the path: the form still closes,
        // since the student has been saved.
        if (succes->parentsRefuses) {
            ui::showSnackBar(this, texte, ui::SnackBarKind::Error);
        } else {
            ui::showSnackBar(this, texte, ui::SnackBarKind::Success);
        }
        scope().read(eleveFormProvider.notifier()).reset();
        // An edit returns to the student's record, an enrolment to the list.
        aller(modification() ? AppRoutes::inscriptionsDetail(eleve.id) : AppRoutes::inscriptions);
    } else if (const auto* erreur = etat.as<EleveFormError>()) {
        // The attempt is over. A success arriving later without a new submit is then treated as
        // another form's, and the page stays open.
        envoye_ = false;
        ui::showSnackBar(this, erreur->failure ? erreur->failure->message() : QString(),
                         ui::SnackBarKind::Error);
    }
}

// The close button, the cancel button and a successful save all leave through here, so
// derniereNavigation_ holds the last destination asked for.
void EleveFormPage::aller(const QString& location) {
    derniereNavigation_ = location;
    routing::RouterView::navigateFrom(this, location, false);
}

void EleveFormPage::setSoumission(bool enCours) {
    // Busy also while a save only waits for the student's read, before the provider knows about
    // it.
    soumettre_->setBusy(enCours || lecture_.saveWaiting());
    // Cancelling stays possible during that wait and is blocked only once the save has been sent.
    annuler_->setEnabled(!enCours);
}

} // namespace korvane
