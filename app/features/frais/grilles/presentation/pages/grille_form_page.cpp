/*
 * Builds and drives the form that creates a fee schedule or edits an existing one. The line models
 * in lignes_ are the truth and editeursParId_ holds their editors; afficherLignes brings the
 * column in step and must follow a change to the list. When editing, lire fills the form from the
 * first usable read and hands later ones to reprendre, which merges them through gardes_. A save
 * goes from soumettre to envoyer to enregistrer, while occupe_ shows the spinner in place of the
 * form and blocks a second save.
 */
#include "features/frais/grilles/presentation/pages/grille_form_page.h"

#include "core/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

using grilles_ui::LigneEditable;
using grilles_ui::LigneEditeur;
using grilles_ui::SectionCard;
using grilles_ui::texteEchecGrille;
using grilles_ui::texteGrilleDifferee;

namespace {

const QColor kGrisSection(0x4B, 0x55, 0x63);

// The green band of the compulsory total.
class BandeTotal : public QWidget {
public:
    // The layout takes ownership of the label by making it a child of the band; the page keeps its
    // own pointer to it to change the text.
    explicit BandeTotal(QLabel* montant) {
        auto* ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(20, 16, 20, 16);
        ligne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Total obligatoire"),
                                      {.tone = ui::Tone::OnPrimary, .strong = true}));
        ligne->addStretch(1);
        ligne->addWidget(montant);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient degrade(rect().topLeft(), rect().bottomRight());
        degrade.setColorAt(0, palette::green);
        degrade.setColorAt(1, palette::lightGreen);
        p.setPen(Qt::NoPen);
        p.setBrush(degrade);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// A label with its icon before it.
QWidget* libelleGrilleForm(const QString& nomIcone, const QString& texte) {
    auto* ligne = new QWidget;
    auto* l = new QHBoxLayout(ligne);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(nomIcone, kGrisSection, 16));
    l->addWidget(image);
    l->addWidget(ui::makeText(ui::Text::Caption, texte, {.tone = ui::Tone::Muted}));
    l->addStretch(1);
    return ligne;
}

// Gives a new schedule four starting lines with amount 0 and ranks 0 to 3, in the order of the
// table. The texts go through fromUtf8 because they hold accents and superscripts.
std::vector<std::shared_ptr<LigneEditable>> lignesParDefaut() {
    const std::pair<TypeFrais, const char*> defauts[] = {
        {TypeFrais::inscription, "Inscription"},
        {TypeFrais::scolarite, "Scolarité — 1ʳᵉ tranche"},
        {TypeFrais::scolarite, "Scolarité — 2ᵉ tranche"},
        {TypeFrais::scolarite, "Scolarité — 3ᵉ tranche"},
    };
    std::vector<std::shared_ptr<LigneEditable>> lignes;
    qint64 ordre = 0;
    for (const auto& [type, texte] : defauts)
        lignes.push_back(std::make_shared<LigneEditable>(
            LigneEditable::nouvelle(QString::fromUtf8(texte), 0, ordre++, type)));
    return lignes;
}

// A line as the save reads it, under the key "ligne/<id>".
const QString prefixeLigne = QStringLiteral("ligne/");

// Two lines with the same print count as unchanged when a read is merged. The 0x1f separator keeps
// neighbouring fields from running together: index 3, "Cantine", 5000, due 2025-10-05 and
// compulsory gives 3, Cantine, 5000, 2025-10-05 and 1 around four separators. The rank is left
// out, so a line that only moved has the same print.
QString empreinteLigne(const LigneEditable& l) {
    const LigneTarifaire t = l.versLigne();
    return QStringList{QString::number(t.type.index()), t.libelle, QString::number(t.montant.francs()),
                       t.dateEcheance ? t.dateEcheance->date().toString(Qt::ISODate) : QString(),
                       t.obligatoire ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0x1f));
}

// The values of a schedule as read, to compare with valeursSaisies: both must use the same keys
// and the same trimming. Lines pass through LigneEditable as the typed ones do, so a difference
// made by that conversion alone can't look like an edit.
kept_input::Values valeursDe(const GrilleTarifaire& g) {
    kept_input::Values v{{QStringLiteral("classe"), g.classeId},
                         {QStringLiteral("observations"), g.observations.value_or(QString()).trimmed()}};
    for (const LigneTarifaire& l : g.lignes)
        v.insert(prefixeLigne + l.id, empreinteLigne(LigneEditable::depuis(l)));
    return v;
}

} // namespace

// The year is read once here, for a new schedule; when editing, lire replaces it with the year of
// the schedule found. Without a grilleId the page creates, with one it modifies.
GrilleFormPage::GrilleFormPage(state::ProviderScope& scope, std::optional<QString> grilleId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , grilleId_(std::move(grilleId))
    , anneeAcademique_(scope.read(anneeAcademiqueCouranteProvider))
    , appBar_(new ui::AppBar(grilleId_ ? QStringLiteral("Modifier la grille tarifaire")
                                       : QStringLiteral("Nouvelle grille tarifaire"),
                             this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer")))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , chargementClasses_(new QProgressBar)
    , erreurClasses_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}))
    , choixClasse_(new grilles_ui::FocusedWheelComboBox)
    , erreurClasse_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}))
    , annee_(new QLineEdit)
    , ajouter_(new QPushButton(QStringLiteral("Ajouter")))
    , colonneLignes_(new QVBoxLayout)
    , aucuneLigne_(ui::makeText(ui::Text::Body, QStringLiteral("Aucune ligne. Ajoutez-en au moins une."),
                                {.tone = ui::Tone::Muted}))
    , total_(ui::makeText(ui::Text::Figure, {}, {.tone = ui::Tone::OnPrimary}))
    , observations_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("grilleFormPage"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    connect(retour_, &QToolButton::clicked, this, &GrilleFormPage::retour);
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer_->setIcon(icone(QStringLiteral("check"), couleurs.onPrimary, 20));
    appBar_->addAction(enregistrer_);
    connect(enregistrer_, &QPushButton::clicked, this, &GrilleFormPage::soumettre);
    lecture_.setButton(enregistrer_);
    chargement_->setObjectName(QStringLiteral("chargement"));

    // "Classe & année"
    auto* carteClasse =
        new SectionCard(QStringLiteral("classes"), palette::green, QStringLiteral("Classe & année"));
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of the wait
    // is unknown.
    chargementClasses_->setRange(0, 0);
    chargementClasses_->setTextVisible(false);
    chargementClasses_->setFixedHeight(4);
    erreurClasses_->setObjectName(QStringLiteral("erreurClasses"));
    erreurClasses_->setWordWrap(true);
    choixClasse_->setObjectName(QStringLiteral("choixClasse"));
    choixClasse_->setAccessibleName(QStringLiteral("Classe"));
    choixClasse_->setPlaceholderText(QStringLiteral("Classe"));
    // The class of a schedule is fixed once it exists.
    choixClasse_->setEnabled(!grilleId_);
    // Listens to activated, which Qt emits only for a choice made by the user. With
    // currentIndexChanged, the clear and setCurrentIndex in afficherClasses would overwrite
    // classeChoisie_.
    connect(choixClasse_, &QComboBox::activated, this, [this](int index) {
        classeChoisie_ = choixClasse_->itemData(index).toString();
        erreurClasse_->clear();
        erreurClasse_->hide();
    });
    erreurClasse_->setObjectName(QStringLiteral("erreurClasse"));
    erreurClasse_->hide();
    annee_->setObjectName(QStringLiteral("champAnnee"));
    annee_->setReadOnly(true);
    annee_->setAccessibleName(QStringLiteral("Année académique"));
    annee_->addAction(icone(QStringLiteral("calendar"), kGrisSection, 18), QLineEdit::LeadingPosition);
    annee_->setText(anneeAcademique_);
    carteClasse->contenu()->addWidget(libelleGrilleForm(QStringLiteral("classes"), QStringLiteral("Classe")));
    carteClasse->contenu()->addWidget(chargementClasses_);
    carteClasse->contenu()->addWidget(erreurClasses_);
    carteClasse->contenu()->addWidget(choixClasse_);
    carteClasse->contenu()->addWidget(erreurClasse_);
    carteClasse->contenu()->addWidget(
        libelleGrilleForm(QStringLiteral("calendar"), QStringLiteral("Année académique")));
    carteClasse->contenu()->addWidget(annee_);

    // "Lignes tarifaires"
    auto* carteLignes =
        new SectionCard(QStringLiteral("list"), palette::blue, QStringLiteral("Lignes tarifaires"));
    ajouter_->setObjectName(QStringLiteral("boutonAjouter"));
    ajouter_->setProperty("variant", QStringLiteral("text"));
    ajouter_->setIcon(icone(QStringLiteral("add"), couleurs.primary, 18));
    carteLignes->setAction(ajouter_);
    connect(ajouter_, &QPushButton::clicked, this, &GrilleFormPage::ajouterLigne);
    colonneLignes_->setContentsMargins(0, 0, 0, 0);
    colonneLignes_->setSpacing(8);
    aucuneLigne_->setObjectName(QStringLiteral("aucuneLigne"));
    aucuneLigne_->setAlignment(Qt::AlignCenter);
    carteLignes->contenu()->addLayout(colonneLignes_);
    carteLignes->contenu()->addWidget(aucuneLigne_);

    total_->setObjectName(QStringLiteral("total"));
    auto* bande = new BandeTotal(total_);
    bande->setObjectName(QStringLiteral("bandeTotal"));

    // "Observations (facultatif)"
    auto* carteObservations =
        new SectionCard(QStringLiteral("notes"), kGrisSection, QStringLiteral("Observations (facultatif)"));
    observations_->setObjectName(QStringLiteral("champObservations"));
    observations_->setPlaceholderText(QStringLiteral("Notes internes, conditions particulières…"));
    observations_->setAccessibleName(QStringLiteral("Observations"));
    // Tab moves on to the next field instead of typing a tab into the notes.
    observations_->setTabChangesFocus(true);
    // Room for three lines of the current font plus 30 pixels: a line spacing of 16 gives a height
    // of 78.
    const int hauteurLigne = observations_->fontMetrics().lineSpacing();
    observations_->setFixedHeight(hauteurLigne * 3 + 30);
    carteObservations->contenu()->addWidget(observations_);
    carteObservations->contenu()->addWidget(gardes_.note(QStringLiteral("observations")));

    auto* contenu = new QWidget;
    auto* ligne = new QHBoxLayout(contenu);
    ligne->setContentsMargins(24, 20, 24, 24);
    auto* colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(760);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(lecture_.waitingLine());
    for (QWidget* bloc : {static_cast<QWidget*>(carteClasse), static_cast<QWidget*>(carteLignes),
                          static_cast<QWidget*>(bande), static_cast<QWidget*>(carteObservations)})
        colonne->addWidget(bloc);
    colonne->addStretch(1);
    // The two stretches centre the column, and its factor of 100 lets it take the width first, up
    // to its maximum. In a view 1200 wide, 1152 remain inside the margins: the column gets 760 and
    // each side about 196.
    ligne->addStretch(1);
    ligne->addWidget(colonneWidget, 100);
    ligne->addStretch(1);
    auto* defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view; without it the centring above would have no
    // spare width to share.
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    formulaire_ = defilement;
    formulaire_->setObjectName(QStringLiteral("formulaire"));
    corps_->addWidget(chargement_);
    corps_->addWidget(formulaire_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar_);
    page->addWidget(corps_, 1);

    // An existing schedule is loaded from the event loop, after the constructor has returned; with
    // this as context, the timer does nothing if the page is destroyed first. A new schedule needs
    // no read and gets its lines at once.
    if (grilleId_)
        QTimer::singleShot(0, this, &GrilleFormPage::chargerApresPremiereImage);
    else
        lignes_ = lignesParDefaut();
    // Needs colonneLignes_ to be inside its card already: the notes under the lines take the
    // layout's parent widget as theirs.
    afficherLignes();
    afficherOccupe();
}

GrilleFormPage::~GrilleFormPage() = default;

// Answers with the object name of the shown half of the body, "chargement" or "formulaire", so
// those names are part of what callers rely on.
QString GrilleFormPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Asks for visibility relative to the page, so the answer is right even before the page itself is
// shown. It is empty while the spinner covers the form, since the message's ancestors are then
// hidden.
QString GrilleFormPage::erreurClasse() const {
    return erreurClasse_->isVisibleTo(this) ? erreurClasse_->text() : QString();
}

QString GrilleFormPage::texteErreurClasses() const {
    return erreurClasses_->isVisibleTo(this) ? erreurClasses_->text() : QString();
}

QString GrilleFormPage::texteTotal() const {
    return total_->text();
}

QString GrilleFormPage::texteAucuneLigne() const {
    return aucuneLigne_->isVisibleTo(this) ? aucuneLigne_->text() : QString();
}

// In the order of lignes_, not of the hash. An id without an editor would give a null pointer,
// which envoyer doesn't expect: afficherLignes must have run since the last change to the list.
std::vector<LigneEditeur*> GrilleFormPage::editeurs() const {
    std::vector<LigneEditeur*> out;
    for (const auto& l : lignes_)
        out.push_back(editeursParId_.value(l->id));
    return out;
}

std::vector<SectionCard*> GrilleFormPage::sections() const {
    const auto trouvees = findChildren<SectionCard*>();
    return {trouvees.begin(), trouvees.end()};
}

// The watch ties the page to the class list; the value itself is read in afficherClasses, which is
// also called outside a render.
void GrilleFormPage::render() {
    watch(classesListeProvider);
    afficherClasses();
}

// Merges a later read into a form already filled. gardes_ compares the read with what is typed and
// calls back for the keys to replace or to describe; when it answers false, grilleChargee_ and the
// display stay as they are.
void GrilleFormPage::reprendre(const GrilleTarifaire& lue) {
    // A save under way has nothing to read.
    if (occupe_ || !gardes_.isFilled())
        return;
    if (!gardes_.refill(
            valeursDe(lue), valeursSaisies(), [&](const QString& cle) { remplirChamp(cle, lue); },
            [&](const QString& cle) { return texteLu(cle, lue); }))
        return;
    // The save starts from the latest read.
    grilleChargee_ = lue;
    // Lines may have been inserted or removed by the callbacks, so the ranks are made 0 to n-1
    // again before display.
    for (std::size_t i = 0; i < lignes_.size(); ++i)
        lignes_[i]->ordre = qint64(i);
    afficherLignes();
    afficherClasses();
}

// The counterpart of valeursDe for what the form holds now. No class chosen gives an empty text,
// and the trimming keeps a trailing space in the notes from counting as an edit.
kept_input::Values GrilleFormPage::valeursSaisies() const {
    kept_input::Values v{{QStringLiteral("classe"), classeChoisie_.value_or(QString())},
                         {QStringLiteral("observations"), observations_->toPlainText().trimmed()}};
    for (const auto& l : lignes_)
        v.insert(prefixeLigne + l->id, empreinteLigne(*l));
    return v;
}

// Puts one read value into the form. For a line there are three cases: gone from the read, it is
// removed; known here, it is replaced at its place; new, it is inserted. The class and the lines
// only change the models, so reprendre redraws both afterwards.
void GrilleFormPage::remplirChamp(const QString& cle, const GrilleTarifaire& lue) {
    if (cle == QLatin1String("classe")) {
        classeChoisie_ = lue.classeId;
        return;
    }
    if (cle == QLatin1String("observations")) {
        observations_->setPlainText(lue.observations.value_or(QString()));
        return;
    }
    // The rest of the key after the prefix: "ligne/42" gives "42".
    const QString id = cle.mid(prefixeLigne.size());
    const auto lu =
        std::find_if(lue.lignes.begin(), lue.lignes.end(), [&](const auto& l) { return l.id == id; });
    const auto ici = std::find_if(lignes_.begin(), lignes_.end(), [&](const auto& l) { return l->id == id; });
    // A line's editor shows the line it was made with: a line read anew gets a new one.
    if (LigneEditeur* ancien = editeursParId_.take(id)) {
        // Already taken out of editeursParId_, so afficherLignes will find no editor for this id
        // and make one on the new line object.
        colonneLignes_->removeWidget(ancien);
        ancien->hide();
        ancien->deleteLater();
    }
    if (lu == lue.lignes.end()) {
        if (ici != lignes_.end())
            lignes_.erase(ici);
        return;
    }
    auto ligne = std::make_shared<LigneEditable>(LigneEditable::depuis(*lu));
    // A known line keeps its position whatever rank was read. A new one goes in at its rank, held
    // between 0 and the size of the list: with 3 lines, rank 7 appends it and rank -1 puts it
    // first.
    if (ici != lignes_.end())
        *ici = std::move(ligne);
    else
        lignes_.insert(lignes_.begin() + std::min<std::ptrdiff_t>(std::max<qint64>(lu->ordre, 0),
                                                                  std::ptrdiff_t(lignes_.size())),
                       std::move(ligne));
}

// Words the value read from the schedule for one key, for gardes_ to show. A line is told by its
// label, amount and, if it has one, due date; an id absent from the read falls through to the last
// return, as a removed line.
QString GrilleFormPage::texteLu(const QString& cle, const GrilleTarifaire& lue) const {
    if (cle == QLatin1String("observations"))
        return kept_input::quoted(lue.observations.value_or(QString()));
    if (cle == QLatin1String("classe"))
        return QStringLiteral("une autre classe");
    const QString id = cle.mid(prefixeLigne.size());
    for (const LigneTarifaire& l : lue.lignes)
        if (l.id == id)
            return kept_input::quoted(
                l.libelle.trimmed() + QStringLiteral(" · ") + CurrencyFormatter::format(l.montant) +
                (l.dateEcheance ? QStringLiteral(" · ") + grilles_ui::texteEcheance(l.dateEcheance)
                                : QString()));
    return QStringLiteral("la ligne retirée");
}

// Shows exactly one of three things: the bar while there is neither value nor error, the error
// text, or the list. An error wins over a value held at the same time.
void GrilleFormPage::afficherClasses() {
    const auto valeur = scope().read(classesListeProvider);
    chargementClasses_->setVisible(!valeur.hasValue() && !valeur.hasError());
    erreurClasses_->setVisible(valeur.hasError());
    choixClasse_->setVisible(!valeur.hasError() && valeur.hasValue());
    if (valeur.hasError()) {
        erreurClasses_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        return;
    }
    if (!valeur.hasValue())
        return;
    choixClasse_->clear();
    if (valeur.value().isSuccess()) {
        const std::vector<Classe>& classes = valeur.value().value();
        // levelOrder gives positions in classes, not the classes themselves. The id goes in as
        // item data, where the activated handler and findData look for it.
        for (const std::size_t i : levelOrder(classes))
            choixClasse_->addItem(classes[i].libelleAffichage(), classes[i].id);
    }
    // The refill lost the selection, so it is restored from classeChoisie_. An id that isn't in
    // the list makes findData return -1, which shows the placeholder and leaves classeChoisie_
    // untouched.
    choixClasse_->setCurrentIndex(classeChoisie_ ? choixClasse_->findData(*classeChoisie_) : -1);
}

// Brings the column in step with lignes_ in three passes: reuse or make an editor for each line,
// retire the editors left over, then lay everything out anew.
void GrilleFormPage::afficherLignes() {
    // Editors are kept by line id, so one being typed in keeps its focus and text.
    QHash<QString, LigneEditeur*> restants = editeursParId_;
    editeursParId_.clear();
    for (const auto& l : lignes_) {
        // Taking the editor out of restants marks it as used; what remains there after the loop
        // belongs to lines no longer in the list.
        LigneEditeur* editeur = restants.take(l->id);
        if (!editeur) {
            // The editor is given the shared line object itself. Putting another object into
            // lignes_ under the same id therefore needs a new editor too, as remplirChamp
            // arranges.
            editeur = new LigneEditeur(l, nullptr, [this] { afficherTotal(); });
        }
        editeur->setOnRemove([this, id = l->id] {
            for (std::size_t i = 0; i < lignes_.size(); ++i)
                if (lignes_[i]->id == id) {
                    supprimerLigne(int(i));
                    return;
                }
        });
        editeursParId_.insert(l->id, editeur);
    }
    for (LigneEditeur* retire : std::as_const(restants)) {
        colonneLignes_->removeWidget(retire);
        retire->hide();
        // It may be running its own button's signal.
        retire->deleteLater();
    }
    // Lay them out again in list order, a rule between two lines.
    while (QLayoutItem* item = colonneLignes_->takeAt(0)) {
        // A layout item doesn't own its widget, so the rules and notes are deleted here and asked
        // for again below. Editors are spared, since editeursParId_ still points to them.
        if (item->widget() && !qobject_cast<LigneEditeur*>(item->widget()))
            delete item->widget();
        delete item;
    }
    bool premier = true;
    for (const auto& l : lignes_) {
        if (!premier) {
            auto* trait = new QFrame;
            trait->setFrameShape(QFrame::HLine);
            colonneLignes_->addWidget(trait);
        }
        premier = false;
        LigneEditeur* editeur = editeursParId_.value(l->id);
        // Added before being shown: a new editor has no parent until the layout gives it one, and
        // showing it earlier would open it as a window of its own.
        colonneLignes_->addWidget(editeur);
        editeur->show();
        colonneLignes_->addWidget(gardes_.note(prefixeLigne + l->id, colonneLignes_->parentWidget()));
    }
    aucuneLigne_->setVisible(lignes_.empty());
    afficherTotal();
}

// Fills a throwaway schedule so that the sum comes from montantTotalObligatoire, the model's own
// rule, over the same versLigne values that a save sends.
void GrilleFormPage::afficherTotal() {
    GrilleTarifaire somme;
    for (const auto& l : lignes_)
        somme.lignes.push_back(l->versLigne());
    total_->setText(CurrencyFormatter::format(somme.montantTotalObligatoire()));
}

// The display doesn't follow occupe_ by itself: call this after each change of the flag.
void GrilleFormPage::afficherOccupe() {
    corps_->setCurrentWidget(occupe_ ? chargement_ : formulaire_);
    enregistrer_->setVisible(!occupe_);
}

void GrilleFormPage::ajouterLigne() {
    // The size before the addition is the next free rank: with ranks 0 to 3 the new line gets 4.
    // This holds because supprimerLigne leaves no gap.
    lignes_.push_back(std::make_shared<LigneEditable>(
        LigneEditable::nouvelle(QString(), 0, qint64(lignes_.size()), TypeFrais::autre)));
    afficherLignes();
}

void GrilleFormPage::supprimerLigne(int position) {
    if (position < 0 || std::size_t(position) >= lignes_.size())
        return;
    lignes_.erase(lignes_.begin() + position);
    // Closes the gap: removing the second of ranks 0, 1, 2, 3 leaves 0, 2, 3, made 0, 1, 2 here.
    // Otherwise the next added line would get rank 3, already in use.
    for (std::size_t i = 0; i < lignes_.size(); ++i)
        lignes_[i]->ordre = qint64(i);
    afficherLignes();
}

void GrilleFormPage::afficherErreur(const QString& texte) {
    ui::showSnackBar(this, texte, ui::SnackBarKind::Error);
}

void GrilleFormPage::soumettre() {
    if (occupe_)
        return;
    // Over the schedule as the form's read brings it, once that read has come.
    lecture_.save([this] { envoyer(); });
}

// Checks the form, builds the schedule from it and starts the save. It may run some time after the
// click, once lecture_ lets it, hence the second look at occupe_.
void GrilleFormPage::envoyer() {
    if (occupe_)
        return;
    bool valide = true;
    const bool classeVide = !classeChoisie_ || classeChoisie_->isEmpty();
    erreurClasse_->setText(classeVide ? QStringLiteral("Sélectionnez une classe") : QString());
    erreurClasse_->setVisible(classeVide);
    valide = !classeVide;
    // The editor's check stands before valide so that it runs for each line and each shows its own
    // message; the other way round, && would skip the rest after a first error.
    for (LigneEditeur* editeur : editeurs())
        valide = editeur->valider() && valide;
    if (!valide) {
        // The first message, in the form's order, where the user looks.
        QWidget* premiere = classeVide ? erreurClasse_ : nullptr;
        // An editor without an error may give null, so the search goes on until a field turns up;
        // an empty class keeps the first place.
        for (LigneEditeur* editeur : editeurs())
            if (!premiere)
                premiere = editeur->champEnErreur();
        // Clear of the edge: the class's message shows with the list it is about, above it.
        if (premiere)
            ui::scrollIntoView(premiere, choixClasse_->sizeHint().height() + 12);
        return;
    }
    if (classeVide) {
        afficherErreur(QStringLiteral("Veuillez sélectionner une classe."));
        return;
    }
    // Needs a check of its own: with no line, the loop over the editors had nothing to refuse.
    if (lignes_.empty()) {
        afficherErreur(QStringLiteral("Ajoutez au moins une ligne tarifaire."));
        return;
    }
    const auto user = scope().read(currentUserProvider);
    GrilleTarifaire grille;
    // An empty id stands for a schedule not saved yet. After a first save or a read,
    // grilleChargee_ supplies the id to modify.
    grille.id = grilleChargee_ ? grilleChargee_->id : QString();
    grille.classeId = *classeChoisie_;
    grille.anneeAcademique = anneeAcademique_;
    grille.etablissementId = user && user->etablissementId ? *user->etablissementId : QString();
    for (const auto& l : lignes_)
        grille.lignes.push_back(l->versLigne());
    grille.actif = true;
    // Notes made only of spaces leave observations unset rather than holding an empty text.
    const QString observations = observations_->toPlainText().trimmed();
    if (!observations.isEmpty())
        grille.observations = observations;

    // Set before the save starts: the coroutine runs at once up to its first suspension, and if it
    // finished there, setting the flag afterwards would leave the spinner up for good.
    occupe_ = true;
    afficherOccupe();
    async::fireAndForget(
        enregistrer(this, scope().read(creerOuModifierGrilleUseCaseProvider), std::move(grille), !grilleId_),
        QStringLiteral("Enregistrement d'une grille tarifaire"));
}

// Runs the save and reports its outcome. The page comes as a QPointer and the rest by value, so
// the task doesn't depend on the page still being there when the answer arrives.
QCoro::Task<> GrilleFormPage::enregistrer(QPointer<GrilleFormPage> moi,
                                          std::shared_ptr<CreerOuModifierGrilleUseCase> useCase,
                                          GrilleTarifaire grille, bool creation) {
    auto appel = useCase->call(std::move(grille));
    const Result<Recorded<GrilleTarifaire>> resultat = co_await std::move(appel);
    // The QPointer turns null if the page was destroyed during the await. The save has had its
    // answer by then; only the display is given up.
    if (!moi)
        co_return;
    // Comes before the outcome is looked at, so that a failure brings the form back with
    // everything typed still in it.
    moi->occupe_ = false;
    moi->afficherOccupe();
    if (resultat.isFailure()) {
        moi->afficherErreur(texteEchecGrille(resultat.failure()));
        co_return;
    }
    // When the page stays open, a second save modifies this schedule instead of making another,
    // whether the service received the first or it waits in the queue.
    moi->grilleChargee_ = resultat.value().value;
    moi->scope().invalidate(grillesListeProvider);
    QString texte;
    if (resultat.value().deferred)
        texte = texteGrilleDifferee(creation, resultat.value().deferred);
    else
        texte = creation ? QStringLiteral("Grille tarifaire enregistrée.")
                         : QStringLiteral("Grille tarifaire modifiée.");
    ui::showSnackBar(moi, texte, ui::SnackBarKind::Success);
    // Kept last because leaving may destroy the page: nothing touches moi after it. Without a
    // router, or with nothing to go back to, the page stays open.
    if (routing::Router* router = routing::RouterView::routerOf(moi); router && router->canPop())
        router->pop();
}

void GrilleFormPage::chargerApresPremiereImage() {
    // Both flags are set before the subscription, in case a value is delivered at once: with
    // attendLecture_ still false, lire would pass it over because grilleChargee_ is empty.
    occupe_ = true;
    attendLecture_ = true;
    afficherOccupe();
    // Never the list an earlier opening or the list page read: the schedules as they are now.
    kept_input::followAfresh(
        scope(), grillesListeProvider, this,
        [this](const state::AsyncValue<Result<std::vector<GrilleTarifaire>>>& valeur) { lire(valeur); },
        lecture_);
}

// Receives each state of the schedule list. While attendLecture_ is set it waits for the schedule
// to edit and fills the whole form; after that it only passes a matching schedule to reprendre,
// which spares what the user has typed.
void GrilleFormPage::lire(const state::AsyncValue<Result<std::vector<GrilleTarifaire>>>& valeur) {
    // Null while loading, on an error and on a failed result. It points into valeur, so it holds
    // only during this call.
    const std::vector<GrilleTarifaire>* grilles =
        valeur.isData() && valeur.value().isSuccess() ? &valeur.value().value() : nullptr;
    if (!attendLecture_) {
        // Later reads (the service's answer after the store's) fill it again.
        if (grilles && grilleChargee_)
            for (const GrilleTarifaire& lue : *grilles)
                if (lue.id == grilleChargee_->id)
                    reprendre(lue);
        return;
    }
    // Nothing to decide yet: the spinner stays and the next state is awaited.
    if (valeur.isLoading())
        return;
    const GrilleTarifaire* trouvee = nullptr;
    // An empty id matches nothing, even if a schedule in the list has one too.
    if (grilles)
        for (const GrilleTarifaire& g : *grilles)
            if (g.id == *grilleId_ && !g.id.isEmpty())
                trouvee = &g;
    // The store may not hold it yet: the service's late answer may.
    if (!trouvee && valeur.isProvisional())
        return;
    // From here on, reads take the merging path at the top.
    attendLecture_ = false;
    // A failure or an unknown id leaves the form empty: the class check then refuses it.
    if (trouvee) {
        // A copy, so the steps below don't lean on a pointer into the list that was delivered.
        const GrilleTarifaire g = *trouvee;
        grilleChargee_ = g;
        classeChoisie_ = g.classeId;
        anneeAcademique_ = g.anneeAcademique;
        annee_->setText(g.anneeAcademique);
        observations_->setPlainText(g.observations.value_or(QString()));
        lignes_.clear();
        for (const LigneTarifaire& l : g.lignes)
            lignes_.push_back(std::make_shared<LigneEditable>(LigneEditable::depuis(l)));
        afficherLignes();
        afficherClasses();
        // Records what was read as the base for later comparisons, and comes once the form shows
        // it. Until then isFilled is false and reprendre ignores its reads.
        gardes_.filled(valeursDe(g));
    }
    // Reached whether or not a schedule was found, so the spinner can't stay after a final answer.
    occupe_ = false;
    afficherOccupe();
}

// Leaves without saving or asking; does nothing when there is no page to go back to.
void GrilleFormPage::retour() {
    if (routing::Router* router = routing::RouterView::routerOf(this); router && router->canPop())
        router->pop();
}

} // namespace korvane
