/*
 * Lets a teacher pick a class, a subject and a period, then type and save the grades of that class
 * in one batch. Each choice is kept in a field, and once all three are set `lancerChargement`
 * starts `chargerTableau`, which reads students and grades and rebuilds the lines. `render`
 * redraws the pickers, the body and the save button from those fields. `enregistrerTout` checks
 * the lines and hands them to `envoyer`, which loads the table again after a success. `sequence_`
 * ties a load to the choice that started it, so an overtaken load stops without touching the page.
 * Typing survives a reload of the same choice by comparing what the line first showed, what it
 * holds and what was just read.
 */
#include "features/bulletins/presentation/pages/saisie_notes_page.h"

#include "core/auth/session_providers.h"
#include "core/errors/exception_text.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "core/widgets/kept_input.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/async/cancellation.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

const QColor grisMuet(0x9C, 0xA3, 0xAF);

// Stands for an absence in the compared strings. It cannot clash with a typed grade, since the
// field's validator accepts digits, points and commas alone.
const QString kAbsent = QStringLiteral("ABS");

// A line's grade as two reads or a read and a typing compare: "ABS", empty for none, the grade
// with two decimals ("17" and "17,00" alike), or the text as typed when it is no grade.
QString valeurSaisie(bool absent, const QString& texte) {
    if (absent)
        return kAbsent;
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return {};
    // Unreadable text comes back as typed rather than empty; otherwise a half-typed line would
    // look like a line without a grade when the table is read again.
    const auto valeur = text::readDecimal(t, text::DecimalSeparator::CommaOrPoint);
    return valeur ? DecimalFormatter::twoDecimals(*valeur) : t;
}

// The stored side of the comparison made with `valeurSaisie`. Both must give the same form for the
// same grade, because they are compared as plain strings; a change of format here has to be made
// there too.
QString valeurLue(const std::optional<Note>& note) {
    if (!note)
        return {};
    return note->absent ? kAbsent : DecimalFormatter::twoDecimals(note->valeur);
}

// Words a compared value for the notice under a line, where the bare marker or an empty string
// would tell the user nothing.
QString texteValeur(const QString& valeur) {
    if (valeur == kAbsent)
        return QStringLiteral("absent");
    return valeur.isEmpty() ? QStringLiteral("aucune note") : valeur;
}

// First name's letter first, then the family name's. An empty part is skipped, since reading its
// first character would be out of range, so the result may be one letter or none.
QString initiales(const Eleve& e) {
    QString out;
    if (!e.prenoms.isEmpty())
        out += e.prenoms.at(0).toUpper();
    if (!e.nom.isEmpty())
        out += e.nom.at(0).toUpper();
    return out;
}

// The students' initials on a disc of the line's colour.
class PastilleSaisie : public QWidget {
public:
    PastilleSaisie(const QString& texte, const QColor& couleur)
        : texte_(texte)
        , couleur_(couleur) {
        setObjectName(QStringLiteral("initiales"));
        setFixedSize(40, 40);
        // The disc and its letters are painted by hand, with no child label to query, so the
        // properties are how they can be read from outside.
        setProperty("couleur", couleur);
        setProperty("texte", texte);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(couleur_);
        p.drawEllipse(rect());
        // The pen was off so that the disc has no outline; text is drawn with the pen and needs
        // one again.
        p.setPen(palette::white);
        p.setFont(ui::textFont(ui::Text::Body, ui::TextSize::Small, true));
        p.drawText(rect(), Qt::AlignCenter, texte_);
    }

private:
    QString texte_;
    QColor couleur_;
};

} // namespace

// Builds every body state once; later renders fill, show or hide these widgets instead of creating
// them. Those created here without a parent get one when a layout, the stack or the scroll area
// takes them.
SaisieNotesPage::SaisieNotesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Saisie des notes"), this))
    , chargementClasses_(barreFine())
    , erreurClasses_(libelleErreur())
    , classes_(new QComboBox)
    , zoneMatiere_(new QWidget)
    , chargementMatieres_(barreFine())
    , erreurMatieres_(libelleErreur())
    , matieres_(new QComboBox)
    , sansMatiere_(ui::makeText(ui::Text::Body, QStringLiteral("Aucune matière affectée à cette classe."),
                                {.color = palette::amber}, "sansMatiere"))
    , chargementPeriodes_(barreFine())
    , erreurPeriodes_(libelleErreur())
    , periodes_(new QComboBox)
    , ligne_(new ui::StaleLine)
    , corps_(new QStackedWidget)
    , attente_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , vide_(new page_parts::MessageView)
    , refus_(new page_parts::MessageView)
    , texteErreurTableau_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "texteErreur"))
    , liste_(new QScrollArea)
    , contenuLignes_(nullptr) {
    setObjectName(QStringLiteral("saisieNotesPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    // A page placed outside a router finds none, and the button then does nothing.
    connect(retour, &QToolButton::clicked, this, [this] {
        if (auto* routeur = routing::RouterView::routerOf(this))
            routeur->go(AppRoutes::bulletins);
    });

    classes_->setObjectName(QStringLiteral("choixClasse"));
    matieres_->setObjectName(QStringLiteral("choixMatiere"));
    periodes_->setObjectName(QStringLiteral("choixPeriode"));
    // `activated` fires for a choice made by the user, not when code changes the current entry.
    // The pickers are refilled during `render`, and with `currentIndexChanged` that refill could
    // itself start a load.
    connect(classes_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { choisirClasse(classes_->itemData(i).toString()); });
    connect(matieres_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { choisirAffectation(matieres_->itemData(i).toString()); });
    connect(periodes_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { choisirPeriode(periodes_->itemData(i).toString()); });

    auto* carte = new ui::Card;
    auto* pickers = new QVBoxLayout(carte);
    pickers->setContentsMargins(16, 12, 16, 12);
    pickers->setSpacing(10);
    pickers->addWidget(selecteur(QStringLiteral("Classe"), QStringLiteral("classes"), classes_, chargementClasses_,
                                 erreurClasses_));
    auto* zone = new QVBoxLayout(zoneMatiere_);
    zone->setContentsMargins(0, 0, 0, 0);
    champMatiere_ = selecteur(QStringLiteral("Matière (coefficient)"), QStringLiteral("notes"), matieres_,
                              chargementMatieres_, erreurMatieres_);
    zone->addWidget(champMatiere_);
    // The "no subject" label sits alone in this card. `afficherMatieres` reaches the card through
    // the label's parent, so the label has to remain its direct child.
    auto* boite = new ui::Card;
    auto* dansBoite = new QHBoxLayout(boite);
    dansBoite->setContentsMargins(12, 8, 12, 8);
    dansBoite->addWidget(sansMatiere_);
    zone->addWidget(boite);
    boite->hide();
    zoneMatiere_->hide();
    pickers->addWidget(zoneMatiere_);
    pickers->addWidget(selecteur(QStringLiteral("Période"), QStringLiteral("calendar"), periodes_,
                                 chargementPeriodes_, erreurPeriodes_));

    texteErreurTableau_->setAlignment(Qt::AlignCenter);
    texteErreurTableau_->setWordWrap(true);
    erreurTableau_ = ui::centeredColumn({texteErreurTableau_});
    // `etatCorps` returns the name of the current stack page, so renaming one of these changes
    // what it reports.
    attente_->setObjectName(QStringLiteral("chargement"));
    vide_->setObjectName(QStringLiteral("vide"));
    refus_->setObjectName(QStringLiteral("refus"));
    erreurTableau_->setObjectName(QStringLiteral("erreur"));
    liste_->setObjectName(QStringLiteral("lignes"));
    ui::setUpVerticalScroll(liste_);
    for (QWidget* w : {attente_, static_cast<QWidget*>(vide_), erreurTableau_, static_cast<QWidget*>(liste_),
                       static_cast<QWidget*>(refus_)})
        corps_->addWidget(w);

    auto* haut = new QWidget;
    selecteurs_ = haut;
    auto* cadreHaut = new QHBoxLayout(haut);
    cadreHaut->setContentsMargins(24, 16, 24, 8);
    auto* colonneHaut = new QWidget;
    colonneHaut->setMaximumWidth(820);
    auto* dansColonne = new QVBoxLayout(colonneHaut);
    dansColonne->setContentsMargins(0, 0, 0, 0);
    dansColonne->addWidget(carte);
    cadreHaut->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum; the
    // side stretches then share the rest. With 1000 pixels inside the margins, the column takes
    // 820 and about 90 remain on either side.
    cadreHaut->addWidget(colonneHaut, 100);
    cadreHaut->addStretch(1);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(ligne_);
    colonne->addWidget(haut);
    colonne->addWidget(corps_, 1);

    // The button floats over the page and belongs to no layout, so it is positioned by code: in
    // `afficherCorps` and again in `resizeEvent`.
    enregistrer_ = page_parts::boutonFlottant(QStringLiteral("Enregistrer tout"), this);
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrerTout"));
    enregistrer_->setIcon(icone(QStringLiteral("save"), palette::white, 20));
    enregistrer_->hide();
    attenteEnvoi_ = new ui::Spinner(16, 2, enregistrer_);
    attenteEnvoi_->setColor(palette::white);
    attenteEnvoi_->hide();
    connect(enregistrer_, &QPushButton::clicked, this, &SaisieNotesPage::enregistrerTout);
    // Grades a run settled are read again over the lines shown; what is typed there stays.
    scope.listen(gradeChangesProvider, this, [this](const int&) {
        // With no line on show the change is ignored; the next complete choice starts a load of
        // its own.
        if (!lignes_.empty())
            lancerChargement(true);
    });
}

SaisieNotesPage::~SaisieNotesPage() = default;

// Null while no class is chosen or the class has no subject. Visibility is asked relative to the
// page, so the answer holds even when the page itself is not on screen.
QComboBox* SaisieNotesPage::choixMatiere() const {
    return champMatiere_->isVisibleTo(this) ? matieres_ : nullptr;
}

QString SaisieNotesPage::texteSansMatiere() const {
    return sansMatiere_->isVisibleTo(this) ? sansMatiere_->text() : QString();
}

// One of "chargement", "vide", "erreur", "lignes" or "refus".
QString SaisieNotesPage::etatCorps() const { return corps_->currentWidget()->objectName(); }

QString SaisieNotesPage::texteEtatVide() const { return vide_->texte(); }

QString SaisieNotesPage::texteErreur() const { return texteErreurTableau_->text(); }

bool SaisieNotesPage::selecteursVisibles() const {
    return selecteurs_->isVisibleTo(this);
}

// The order matters. The two picker results are reset first, then gathered by the three picker
// methods; `afficherCorps` needs the refusal they found, and the stale line needs the provisional
// flags at the end.
void SaisieNotesPage::render() {
    refusSelecteurs_ = nullptr;
    provisoireSelecteurs_ = false;
    afficherClasses();
    afficherMatieres();
    afficherPeriodes();
    afficherCorps();
    ligne_->follow(provisoireSelecteurs_ || provisoireTableau_);
}

void SaisieNotesPage::afficherClasses() {
    const auto valeur = watch(classesListeProvider);
    montrerEtat(valeur, chargementClasses_, erreurClasses_, QStringLiteral("Erreur classes : "));
    provisoireSelecteurs_ = provisoireSelecteurs_ || valeur.isProvisional();
    // The classes are drawn first, so their refusal is assigned outright. The subjects and periods
    // set theirs only when none is held yet: the first refusal in page order is the one shown.
    refusSelecteurs_ = refusDe(valeur);
    std::vector<std::pair<QString, QString>> entrees;
    // `levelOrder` gives positions in the list, so the id and the label of an entry are taken at
    // the same position.
    if (const auto* r = valeur.valueOrNull(); r && r->isSuccess())
        for (const std::size_t i : levelOrder(r->value()))
            entrees.emplace_back(r->value()[i].id, r->value()[i].libelleAffichage());
    remplir(classes_, entrees, classe_);
}

void SaisieNotesPage::afficherMatieres() {
    zoneMatiere_->setVisible(classe_.has_value());
    if (!classe_)
        return;
    // Reached only with a class chosen: the assignments are looked up by class and academic year,
    // and there is no key to ask for before that.
    const QString annee = watch(anneeAcademiqueBulletinsProvider);
    const auto valeur = watch(affectationsClasseProvider(AffectationsClasseKey{*classe_, annee}));
    const auto libelles = watch(matieresListeProvider);
    montrerEtat(valeur, chargementMatieres_, erreurMatieres_, QStringLiteral("Erreur matières : "));
    provisoireSelecteurs_ = provisoireSelecteurs_ || valeur.isProvisional() || libelles.isProvisional();
    if (!refusSelecteurs_)
        refusSelecteurs_ = refusDe(valeur);
    std::vector<MatiereClasse> affectations;
    if (const auto* r = valeur.valueOrNull(); r && r->isSuccess())
        affectations = r->value();
    const bool aucune = valeur.isData() && affectations.empty();
    champMatiere_->setVisible(!aucune);
    // Hides the whole card, as hiding the label alone would leave an empty frame.
    sansMatiere_->parentWidget()->setVisible(aucune);
    const std::vector<Matiere>* matieres =
        libelles.isData() && libelles.value().isSuccess() ? &libelles.value().value() : nullptr;
    std::vector<std::pair<QString, QString>> entrees;
    for (const MatiereClasse& a : affectations) {
        // Used while the subject list is loading or failed, and for a subject it does not contain.
        // The entry can still be chosen, because its id is that of the assignment and does not
        // depend on the label.
        QString texte = QStringLiteral("— matière inconnue —");
        if (matieres) {
            const auto m = std::find_if(matieres->begin(), matieres->end(),
                                        [&a](const Matiere& x) { return x.id == a.matiereId; });
            if (m != matieres->end())
                texte = m->libelle + QStringLiteral(" (coef. ") + QString::number(a.coefficient) + QLatin1Char(')');
        }
        // The entry carries the assignment's id, not the subject's: it is what the grades are read
        // by and what a saved grade stores as `matiereClasseId`.
        entrees.emplace_back(a.id, texte);
    }
    remplir(matieres_, entrees, affectation_);
}

void SaisieNotesPage::afficherPeriodes() {
    const auto valeur = watch(periodesListeProvider);
    montrerEtat(valeur, chargementPeriodes_, erreurPeriodes_, QStringLiteral("Erreur périodes : "));
    provisoireSelecteurs_ = provisoireSelecteurs_ || valeur.isProvisional();
    if (!refusSelecteurs_)
        refusSelecteurs_ = refusDe(valeur);
    // A period that is not open stays in the list and can be chosen; its status is added in
    // parentheses after its label.
    std::vector<std::pair<QString, QString>> entrees;
    if (const auto* r = valeur.valueOrNull(); r && r->isSuccess())
        for (const PeriodeEvaluation& p : r->value())
            entrees.emplace_back(p.id, p.statut == StatutPeriode::ouverte
                                           ? p.libelle
                                           : p.libelle + QStringLiteral(" (") + p.statut.libelle() +
                                                 QLatin1Char(')'));
    remplir(periodes_, entrees, periode_);
}

void SaisieNotesPage::afficherCorps() {
    // Lists the account may not read are not empty: the reason replaces the pickers and the lines.
    selecteurs_->setVisible(!refusSelecteurs_);
    if (refusSelecteurs_) {
        // The button lies over the stack rather than in it, so changing the stack page does not
        // hide it.
        enregistrer_->hide();
        refus_->afficherRefus(*refusSelecteurs_);
        corps_->setCurrentWidget(refus_);
        return;
    }
    const SaisieNotesState etat = watch(saisieNotesNotifierProvider);
    const bool envoi = std::holds_alternative<SaisieNotesSubmitting>(etat);
    enregistrer_->setVisible(!lignes_.empty());
    enregistrer_->setText(envoi ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer tout"));
    enregistrer_->setIcon(envoi ? QIcon() : icone(QStringLiteral("save"), palette::white, 20));
    // The spinner takes the icon's place while the batch is sent.
    attenteEnvoi_->setVisible(envoi);
    attenteEnvoi_->move(18, (enregistrer_->height() - attenteEnvoi_->height()) / 2);
    // Lines of a running load's previous choice must not be saved under the new one.
    enregistrer_->setEnabled(!envoi && !chargement_);
    // The new text can change the button's size, so it is placed again.
    page_parts::placerBoutonFlottant(enregistrer_, this);
    if (enregistrer_->isVisible())
        enregistrer_->raise();

    // The tests run from the strongest state to the weakest: first load, refusal, error, no lines,
    // lines. A reread skips the spinner and leaves the lines on screen, so the user can go on
    // typing during it.
    if (chargement_ && !relecture_) {
        corps_->setCurrentWidget(attente_);
    } else if (refusTableau_) {
        refus_->afficherRefus(*refusTableau_);
        corps_->setCurrentWidget(refus_);
    } else if (!messageTableau_.isEmpty()) {
        texteErreurTableau_->setText(messageTableau_);
        corps_->setCurrentWidget(erreurTableau_);
    } else if (lignes_.empty()) {
        // With all three choices made, the load has left no line. Otherwise the user is asked to
        // choose, which is also what a change of class leads to, since it clears the subject.
        if (classe_ && affectation_ && periode_)
            vide_->afficher(QStringLiteral("person_off"), grisMuet, QStringLiteral("Aucun élève actif dans cette classe."));
        else
            vide_->afficher(QStringLiteral("tune"), grisMuet,
                            QStringLiteral("Sélectionnez une classe, une matière et une période."));
        corps_->setCurrentWidget(vide_);
    } else {
        corps_->setCurrentWidget(liste_);
    }
}

void SaisieNotesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(enregistrer_, this);
}

// The chosen subject is an assignment of the old class and is dropped, while the period stays
// valid. No load starts here: that waits for a subject.
void SaisieNotesPage::choisirClasse(const QString& classeId) {
    classe_ = classeId;
    affectation_.reset();
    // A load still running belongs to the previous class.
    ++sequence_;
    // The abandoned load returns without touching the page, so it will not clear these flags
    // itself. Left set, they would keep the spinner on and the save button disabled.
    chargement_ = false;
    relecture_ = false;
    messageTableau_.clear();
    refusTableau_ = nullptr;
    provisoireTableau_ = false;
    reponseTardive_.reset();
    travailTableau_.reset();
    viderLignes();
    renderNow();
}

// The previous subject's lines remain in memory until the load replaces them. `choixLignes_` still
// names their own choice, which stops their typing from passing to the new subject.
void SaisieNotesPage::choisirAffectation(const QString& matiereClasseId) {
    affectation_ = matiereClasseId;
    lancerChargement();
}

// The period may be chosen before the class or subject; the call then merely redraws the page.
void SaisieNotesPage::choisirPeriode(const QString& periodeId) {
    periode_ = periodeId;
    lancerChargement();
}

// Deleting a card deletes its field, box and notice, so the lines holding those pointers are
// cleared with it. The scroll area owns its content: `takeWidget` takes it back before it is
// deleted here. On the first call there is no content, and deleting null does nothing.
void SaisieNotesPage::viderLignes() {
    for (LigneSaisie& l : lignes_)
        delete l.tuile;
    lignes_.clear();
    choixLignes_.clear();
    liste_->takeWidget();
    delete contenuLignes_;
    contenuLignes_ = nullptr;
    colonneLignes_ = nullptr;
}

// `relire` asks to keep the lines on screen while reading. Without lines there is nothing to keep,
// and the load shows the spinner like a first one.
void SaisieNotesPage::lancerChargement(bool relire) {
    if (!classe_ || !affectation_ || !periode_) {
        renderNow();
        return;
    }
    // If load 4 is waiting when this one takes number 5, load 4 finds 5 in the field on waking and
    // stops.
    const int sequence = ++sequence_;
    chargement_ = true;
    relecture_ = relire && !lignes_.empty();
    // Drawn before the work starts, so the save button is already disabled when the first read
    // begins.
    renderNow();
    chargements_.start([this, sequence, relire] { return chargerTableau(this, sequence, relire); },
                       QStringLiteral("Chargement des notes"));
}

// Static, with a guarded pointer, because the page may be destroyed during either read. Typed
// values are collected after both reads, just before the lines are replaced, so what was typed
// during the load is included.
QCoro::Task<> SaisieNotesPage::chargerTableau(QPointer<SaisieNotesPage> moi, int sequence, bool relire) {
    // This load's own work (OwnedWork gives each start its own).
    const std::shared_ptr<async::Cancellation> travail = async::currentCancellation();
    if (relire && travail)
        travail->setRereading();
    const auto eleves = moi->scope().read(rechercherElevesUseCaseProvider);
    const auto notes = moi->scope().read(listerNotesParAffectationUseCaseProvider);
    // Copied before the first wait: the page's fields may hold another choice, or be gone, by the
    // time the second read needs them.
    const QString classe = *moi->classe_;
    const QString affectation = *moi->affectation_;
    const QString periode = *moi->periode_;
    // False once the page is gone or another load or class choice has taken a new number. It is
    // asked after each wait, before the page is touched again.
    auto courant = [&moi, sequence] { return moi && moi->sequence_ == sequence; };

    FiltreEleves filtre;
    filtre.classeId = classe;
    // `settle` returns an exception in `error` instead of throwing it here, so a read that fails
    // still reaches the end of this method, where `chargement_` is cleared.
    auto recherche = async::settle(eleves->call(filtre));
    const auto trouves = co_await std::move(recherche);
    if (!courant())
        co_return;
    auto lecture = async::settle(notes->call(affectation, periode));
    const auto lues = co_await std::move(lecture);
    if (!courant())
        co_return;

    std::vector<Eleve> liste;
    if (!trouves.error && trouves.value->isSuccess())
        liste = trouves.value->value();
    // Students or grades the account may not read would give a table of blank lines.
    FailurePtr refus;
    // A refusal for the students comes before one for the grades. Other failures are not refusals
    // and do not count here.
    if (!trouves.error && trouves.value->isFailure() && page_parts::estRefus(trouves.value->failure()))
        refus = trouves.value->failure();
    else if (!lues.error && lues.value->isFailure() && page_parts::estRefus(lues.value->failure()))
        refus = lues.value->failure();
    QString erreur;
    // Keyed by student: should the read return two grades for one student, the later one replaces
    // the earlier.
    QHash<QString, Note> parEleve;
    // A refused read of the grades fills this message too, but `afficherCorps` tests the refusal
    // first and shows that instead.
    if (lues.error)
        erreur = describeException(lues.error);
    else if (lues.value->isFailure())
        erreur = lues.value->failure()->message();
    else
        for (const Note& n : lues.value->value())
            parEleve.insert(n.eleveId, n);

    // What the user typed on these lines and has not saved, whatever made them read again.
    QHash<QString, Saisie> saisies;
    // All three ids must match: a 14 typed for one subject or period must not turn up in another.
    // On a first load `choixLignes_` is empty and nothing is collected.
    if (moi->choixLignes_ == QStringList{classe, affectation, periode})
        for (const LigneSaisie& l : moi->lignes_)
            saisies.insert(l.eleve.id, Saisie{.vu = l.vu,
                                              .texte = l.champ->text(),
                                              .absent = l.absent->isChecked(),
                                              .focus = l.champ->hasFocus(),
                                              .curseur = l.champ->cursorPosition()});
    // Destroys the fields just read, so the typed values have to be collected before this point.
    moi->viderLignes();
    moi->messageTableau_ = erreur;
    moi->refusTableau_ = refus;
    moi->provisoireTableau_ = travail && travail->provisional();
    moi->reponseTardive_.reset();
    // Kept while its late part may still answer.
    moi->travailTableau_ = moi->provisoireTableau_ ? travail : nullptr;
    // The answer shown is provisional. When the late one comes, the table is read again in place,
    // unless another load or a change of class has happened since.
    if (moi->provisoireTableau_)
        moi->reponseTardive_ = travail->onLateAnswer([moi, sequence] {
            if (moi && moi->sequence_ == sequence)
                moi->lancerChargement(true);
        });
    if (erreur.isEmpty() && !refus) {
        // Family name first, with first names to break ties. `QString` compares character codes,
        // so a name starting with "É" sorts after one starting with "Z".
        std::sort(liste.begin(), liste.end(), [](const Eleve& a, const Eleve& b) {
            if (a.nom != b.nom)
                return a.nom < b.nom;
            return a.prenoms < b.prenoms;
        });
        moi->contenuLignes_ = new QWidget;
        moi->colonneLignes_ = page_parts::colonneCentree(moi->contenuLignes_, 6);
        moi->colonneLignes_->addStretch(1);
        for (const Eleve& e : liste)
            moi->ajouterLigne(e, parEleve.contains(e.id) ? std::optional<Note>(parEleve.value(e.id)) : std::nullopt);
        moi->liste_->setWidget(moi->contenuLignes_);
        moi->choixLignes_ = QStringList{classe, affectation, periode};
        // Done once the lines are inside the scroll area, as giving the focus back needs fields
        // that belong to this window.
        moi->reprendreSaisies(saisies);
    }
    moi->chargement_ = false;
    moi->relecture_ = false;
    moi->renderNow();
}

// Compares, for one student, the value first shown, the value typed and the value just read. Say
// the line showed "12,00", the user typed "14" and the store now has "13,00": if `refill` keeps
// the typing, the field shows 14 again and the notice names 13,00. Typing for a student no longer
// listed is dropped.
void SaisieNotesPage::reprendreSaisies(const QHash<QString, Saisie>& saisies) {
    for (LigneSaisie& l : lignes_) {
        const auto s = saisies.constFind(l.eleve.id);
        if (s == saisies.cend())
            continue;
        const QString lu = l.vu;
        const auto r = kept_input::refill(s->vu, valeurSaisie(s->absent, s->texte), lu);
        if (r.kept) {
            // The older shown value is restored too, so the next reread still recognises the text
            // as typed. `l.note` remains the grade just read, and a save compares against that
            // one.
            l.vu = s->vu;
            // Changing the box runs its `toggled` handler, which clears or enables the field; the
            // typed text is put back after it.
            l.absent->setChecked(s->absent);
            l.champ->setText(s->texte);
            if (r.readDiffers)
                kept_input::show(l.avis, texteValeur(lu));
        }
        if (s->focus) {
            // `setText` leaves the cursor at the end, so its position is restored last and the
            // user goes on typing at the same place.
            l.champ->setFocus();
            l.champ->setCursorPosition(s->curseur);
        }
    }
}

// Expects `colonneLignes_` to exist with its closing stretch already in it, as `chargerTableau`
// prepares it.
void SaisieNotesPage::ajouterLigne(const Eleve& eleve, std::optional<Note> note) {
    LigneSaisie l;
    l.eleve = eleve;
    l.note = note;
    l.vu = valeurLue(note);
    auto* tuile = new ui::Card;
    tuile->setProperty("eleveId", eleve.id);
    auto* rangee = new QHBoxLayout(tuile);
    rangee->setContentsMargins(12, 8, 12, 8);
    rangee->setSpacing(12);
    rangee->addWidget(new PastilleSaisie(initiales(eleve), eleve.sexe == Sexe::feminin ? palette::gold : palette::green));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* nom = ui::makeText(ui::Text::Body, eleve.nomComplet(), {.strong = true}, "nomComplet");
    nom->setMinimumWidth(40);
    // The name's own width is ignored in the layout, so a long name is cut rather than pushing the
    // grade field out of the card; the tooltip gives it in full.
    nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nom->setToolTip(eleve.nomComplet());
    textes->addWidget(nom);
    auto* matricule = ui::makeText(ui::Text::Caption, eleve.matricule, {.tone = ui::Tone::Muted}, "matricule");
    matricule->setFont(monospaceFont(matricule->font()));
    textes->addWidget(matricule);
    l.avis = kept_input::makeNote();
    textes->addWidget(l.avis);
    rangee->addLayout(textes, 1);

    l.champ = new QLineEdit;
    l.champ->setObjectName(QStringLiteral("champNote"));
    l.champ->setAlignment(Qt::AlignCenter);
    l.champ->setPlaceholderText(QStringLiteral("/ 20"));
    l.champ->setFixedWidth(90);
    l.champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Limits the characters, not the value: "25" can be typed here and is rejected by
    // `enregistrerTout`.
    l.champ->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), l.champ));
    if (note && !note->absent)
        l.champ->setText(DecimalFormatter::twoDecimals(note->valeur));
    rangee->addWidget(l.champ);

    auto* caseAbsent = new QWidget;
    auto* colonneAbsent = new QVBoxLayout(caseAbsent);
    colonneAbsent->setContentsMargins(0, 0, 0, 0);
    colonneAbsent->setSpacing(0);
    colonneAbsent->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Abs."), {.tone = ui::Tone::Muted}), 0,
                             Qt::AlignHCenter);
    l.absent = new QCheckBox;
    l.absent->setObjectName(QStringLiteral("caseAbsent"));
    l.absent->setAccessibleName(QStringLiteral("Abs."));
    l.absent->setChecked(note && note->absent);
    colonneAbsent->addWidget(l.absent, 0, Qt::AlignHCenter);
    rangee->addWidget(caseAbsent);
    // The handler below is connected after the box got its first state, so the field's matching
    // state is set by hand.
    l.champ->setEnabled(!l.absent->isChecked());
    // The field is captured as a pointer of its own because `l` is local and moved away at the
    // end. It is also the connection's context, so the handler goes when the field does.
    QLineEdit* champ = l.champ;
    connect(l.absent, &QCheckBox::toggled, champ, [champ](bool absent) {
        // Ticking the box erases the grade; unticking it enables the field again but leaves it
        // empty.
        if (absent)
            champ->clear();
        champ->setEnabled(!absent);
    });

    l.tuile = tuile;
    // The last item is the stretch that keeps the cards at the top, so a card goes in just before
    // it: with two cards the count is 3 and the new one is inserted at 2.
    colonneLignes_->insertWidget(colonneLignes_->count() - 1, tuile);
    lignes_.push_back(std::move(l));
}

void SaisieNotesPage::afficher(const QString& texte, bool erreur) {
    ui::showSnackBar(this, texte, erreur ? ui::SnackBarKind::Error : ui::SnackBarKind::Success, 4s);
}

// Turns the lines into one batch. The first invalid grade stops the method before anything is
// sent, so a batch is never sent with a bad line left out.
void SaisieNotesPage::enregistrerTout() {
    if (lignes_.empty() || chargement_)
        return;
    const std::optional<User> utilisateur = scope().read(currentUserProvider);
    if (!utilisateur || utilisateur->id.isEmpty()) {
        afficher(QStringLiteral("Utilisateur non identifié."), true);
        return;
    }
    if (!affectation_ || !periode_)
        return;
    // Taken once, so all grades dated by this save carry the same moment.
    const json::PreciseDateTime maintenant(async::clock().nowLocal());
    const qint64 maintenantUs = async::clock().epochMicroseconds();
    std::vector<Note> notes;
    // The stored grades sent back as loaded: the save neither writes nor sends them, so a value
    // read or set meanwhile is never put back.
    QSet<QString> intactes;
    QHash<QString, QString> envoyees;
    for (const LigneSaisie& l : lignes_) {
        const bool absent = l.absent->isChecked();
        const QString texte = l.champ->text().trimmed();
        // Noted before blank lines are skipped, so that `envoyer` treats them as handled as well.
        // An emptied field just leaves the batch, and the table read afterwards shows what the
        // store holds for it.
        envoyees.insert(l.eleve.id, valeurSaisie(absent, texte));
        if (!absent && texte.isEmpty())
            continue;
        double valeur = 0;
        if (!absent) {
            // Unreadable text becomes -1 and fails the same test as a grade out of range. The
            // bounds 0 and 20 are accepted.
            valeur = text::readDecimal(texte, text::DecimalSeparator::CommaOrPoint).value_or(-1);
            if (valeur < 0 || valeur > 20) {
                afficher(QStringLiteral("Note invalide pour ") + l.eleve.nomComplet() +
                             QStringLiteral(" (doit être entre 0 et 20)."),
                         true);
                return;
            }
        }
        // An untouched stored grade goes back as it is, remark and date included.
        const bool inchange = l.note && l.note->absent == absent &&
                              (absent || DecimalFormatter::hundredths(l.note->valeur) ==
                                             DecimalFormatter::hundredths(valeur));
        Note n;
        n.eleveId = l.eleve.id;
        n.matiereClasseId = *affectation_;
        n.periodeId = *periode_;
        n.absent = absent;
        // Grades are compared in hundredths: 12.5 in the store and "12,50" in the field both give
        // 1250 and count as unchanged. For two absences the value is not compared.
        if (inchange) {
            intactes.insert(l.note->id);
            n.id = l.note->id;
            n.valeur = l.note->valeur;
            n.observation = l.note->observation;
            n.encodeePar = l.note->encodeePar.isEmpty() ? utilisateur->id : l.note->encodeePar;
            // A date that is missing, or later than this machine's clock, is replaced by the
            // moment of the save.
            const bool dateValable =
                l.note->dateAttribution.isValid() && l.note->dateAttribution.epochMicroseconds() <= maintenantUs;
            n.dateAttribution = dateValable ? l.note->dateAttribution : maintenant;
        } else {
            // A changed grade keeps the id of the stored one; a first grade leaves with an empty
            // id. An absence entered now carries the value 0.
            n.id = l.note ? l.note->id : QString();
            n.valeur = valeur;
            n.encodeePar = utilisateur->id;
            n.dateAttribution = maintenant;
        }
        notes.push_back(std::move(n));
    }
    // Reached with an empty batch when all lines are blank and no one is marked absent.
    if (notes.empty()) {
        afficher(QStringLiteral("Aucune note à enregistrer."), true);
        return;
    }
    // The choice is passed as it stands now, because the user may open another table while the
    // batch is being sent.
    async::fireAndForget(
        envoyer(this, std::move(notes), std::move(intactes), choixLignes_, std::move(envoyees)),
        QStringLiteral("Enregistrement des notes"));
}

// Joins up to two sentences. With 3 saved and none deferred, the first alone; with 3 and 2, both;
// with 0 and 2, the one about grades kept on this machine; with 0 and 0, "Aucune note modifiée.".
QString SaisieNotesPage::texteEnregistrement(const SaisieNotesSuccess& succes) {
    const QString differees =
        QString::number(succes.deferred) +
        QStringLiteral(" note(s) enregistrée(s) sur ce poste. ") +
        notReceived(Deferral(true, succes.behind, succes.behindRefusal, succes.unanswered), Agreement::femininePlural,
                    QStringLiteral("elles"), Agreement::femininePlural);
    const QString envoyees = QString::number(succes.nombre) + QStringLiteral(" note(s) enregistrée(s).");
    if (succes.deferred == 0)
        return succes.nombre == 0 ? QStringLiteral("Aucune note modifiée.") : envoyees;
    return succes.nombre == 0 ? differees : envoyees + QLatin1Char(' ') + differees;
}

// Static for the same reason as `chargerTableau`: the page may close while the batch is being
// sent, and the result is then not shown.
QCoro::Task<> SaisieNotesPage::envoyer(QPointer<SaisieNotesPage> moi, std::vector<Note> notes,
                                       QSet<QString> intactes, QStringList choix,
                                       QHash<QString, QString> envoyees) {
    auto& notifier = moi->scope().read(saisieNotesNotifierProvider.notifier());
    auto ecriture = notifier.enregistrer(std::move(notes), std::move(intactes));
    co_await std::move(ecriture);
    if (!moi)
        co_return;
    // The outcome is read from the notifier's state, not from a return value, so this must come
    // before the `reset` below.
    const SaisieNotesState etat = moi->scope().read(saisieNotesNotifierProvider);
    if (const auto* succes = std::get_if<SaisieNotesSuccess>(&etat)) {
        moi->afficher(texteEnregistrement(*succes), false);
        // What the save read is no longer the user's to keep: the lines read again show the
        // store, what was typed since the save excepted.
        if (moi->choixLignes_ == choix)
            for (LigneSaisie& l : moi->lignes_)
                if (const auto envoyee = envoyees.constFind(l.eleve.id); envoyee != envoyees.cend())
                    l.vu = *envoyee;
        // Must follow the update of the shown values above. If "14" was sent and the user typed
        // "15" meanwhile, the line now counts 14,00 as shown and 15,00 as typed, so the 15 is
        // recognised as new; an untouched line takes the stored value.
        moi->lancerChargement();
    } else if (const auto* echec = std::get_if<SaisieNotesError>(&etat)) {
        // Nothing is loaded again after a failure: the lines stay as typed, and the user can
        // correct them or retry.
        moi->afficher(echec->message, true);
    }
    // Clears the outcome once it has been reported, whichever it was, so the next save does not
    // start from an old result.
    moi->scope().read(saisieNotesNotifierProvider.notifier()).reset();
}

} // namespace korvane
