/*
 * Shows and saves the grades of one student's enrolment, semester by semester, and lets a jury
 * replace computed averages. InscriptionNotesRoute waits for the programme and the enrolment list,
 * then builds InscriptionNotesPage once from copies of both. The page makes its fields first,
 * loads the grades into notes_, and remplir copies those of the selected session into the fields.
 * Saving, printing and the jury dialog run as coroutines that hold the page through a QPointer and
 * test it after waiting, since the user may have left. marque_ and enregistrement_ record a
 * running print or save, and majBoutons turns them into button states.
 */
#include "features/lmd/presentation/pages/inscription_notes_page.h"

#include "core/theme/app_theme.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "features/lmd/presentation/pdf/releve_notes_print.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/dialog_buttons.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// Stands for a missing average on screen. The jury fields also read it back as empty, so a dash
// placed there by deuxDecimalesOuTiret passes validation and gives no value.
const QString kTiret = QStringLiteral("—");
constexpr int kLargeurNote = 72;

QString deuxDecimalesOuTiret(const std::optional<double>& v) {
    return v ? DecimalFormatter::twoDecimals(*v) : kTiret;
}

// Drops what a grade cannot hold, typed or pasted, keeping the cursor where it was.
void filtrerNote(QLineEdit* champ) {
    // The letters are let through so that « ABS » can be typed in either case. The filter works on
    // single characters only: « B12 » passes here and is left for enregistrer to judge.
    static const QRegularExpression interdit(QStringLiteral("[^0-9.,AaBbSs]"));
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString& texte) {
        // Leaving early when nothing is forbidden avoids a needless setText, which would move the
        // cursor and clear the field's undo history.
        if (!texte.contains(interdit))
            return;
        // Read before setText, which puts the cursor at the end of the new text.
        const int curseur = champ->cursorPosition();
        // Only the characters removed to the left of the cursor shift it. With « 1x2 » and the
        // cursor at 2, just after the x, one is counted, the text becomes « 12 » and the cursor
        // goes to 1.
        const int avant = QStringView(texte).left(curseur).toString().count(interdit);
        // setText emits textChanged but not textEdited, so this handler does not call itself
        // again.
        champ->setText(QString(texte).remove(interdit));
        champ->setCursorPosition(curseur - avant);
    });
}

// The hint only suggests an on-screen keyboard and does not restrict the text, so the content is
// checked later, in JuryDialog::valider.
QLineEdit* champJury(const QString& nom) {
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return champ;
}

} // namespace

// ---- the jury dialog ----

JuryDialog::JuryDialog(const ReleveNotes& releve, qint64 numero, QWidget* parent)
    : QDialog(parent)
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , moyenne_(champJury(QStringLiteral("moyenne_jury_champ")))
    , observation_(new QLineEdit)
    , enregistrer_(new QPushButton(QStringLiteral("Enregistrer"))) {
    setWindowTitle(QStringLiteral("Décisions du jury — semestre ") + QString::number(numero));
    setObjectName(QStringLiteral("juryDialog"));
    erreur_->setWordWrap(true);
    erreur_->setHidden(true);

    auto* contenu = new QWidget;
    // The scroll area below is at least 500 wide, which leaves 20 beside this fixed width for its
    // frame and scroll bar.
    contenu->setFixedWidth(480);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(erreur_);
    auto* aide = ui::makeText(ui::Text::Body,
                              QStringLiteral("Laisser un champ vide pour imprimer la valeur calculée."));
    aide->setWordWrap(true);
    colonne->addWidget(aide);

    // Besides laying out the caption, field and help text, this records the caption in libelles_,
    // where valider looks up the name of the field it refuses.
    const auto ajouter = [&](const QString& libelle, QLineEdit* champ, const QString& texteAide) {
        colonne->addWidget(ui::makeText(ui::Text::Caption, libelle));
        colonne->addWidget(champ);
        colonne->addWidget(ui::makeText(ui::Text::Caption, texteAide,
                                        {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
        libelles_.insert(champ, libelle);
    };
    for (const UeReleve& ue : releve.ues) {
        // Without an id there is nothing to attach a jury average to, so such a UE gets no field
        // and no entry in moyennesUe.
        if (ue.ueId.isEmpty())
            continue;
        auto* champ = champJury(QStringLiteral("moyenne_jury_ue_") + ue.code);
        // The field is filled only when the jury has already decided. A computed average appears
        // in the help text alone; in the field, it would be sent back as a jury decision on the
        // next save, even if nobody had typed anything.
        if (ue.moyenneJury)
            champ->setText(deuxDecimalesOuTiret(ue.moyenne));
        // When no separate computed average is given, the help text falls back on ue.moyenne, and
        // shows a dash if that is missing too.
        ajouter(ue.code + QStringLiteral(" — ") + ue.libelle, champ,
                QStringLiteral("Moyenne calculée : ") +
                    deuxDecimalesOuTiret(ue.moyenneCalculee ? ue.moyenneCalculee : ue.moyenne));
        // Kept in display order, which is also the order in which valider checks the fields and
        // moyennesUe returns them.
        ues_.emplace_back(ue.ueId, champ);
    }
    colonne->addSpacing(8);
    // Same rule as for the UEs: the field holds a value only if the average was corrected, and the
    // computed one stays in the help text.
    if (releve.moyenneCorrigee)
        moyenne_->setText(deuxDecimalesOuTiret(releve.moyenne));
    ajouter(QStringLiteral("Moyenne semestrielle du jury"), moyenne_,
            QStringLiteral("Moyenne calculée : ") + deuxDecimalesOuTiret(releve.moyenneCalculee));
    observation_->setObjectName(QStringLiteral("observation_jury_champ"));
    observation_->setText(releve.observationJury.value_or(QString()));
    ajouter(QStringLiteral("Observation"), observation_,
            QStringLiteral("ex. ADMISE (vide = « Passe en S… »)"));
    colonne->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(contenu);
    defilement->setWidgetResizable(true);
    defilement->setMinimumWidth(500);
    defilement_ = defilement;

    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    // Enter in a field triggers this button, and so goes through valider like a click.
    enregistrer_->setDefault(true);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(defilement, 1);
    mise->addLayout(ui::dialogButtons(annuler, enregistrer_));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to valider and not to accept, so the dialog cannot be accepted from this button
    // while a field is invalid.
    connect(enregistrer_, &QPushButton::clicked, this, &JuryDialog::valider);
}

// The size hint depends on fonts and style, hence the wait until the dialog is shown. The 8 is
// added before the cap: a content hint of 400 gives a minimum of 408, while 700 gives 600 and the
// rest scrolls.
void JuryDialog::showEvent(QShowEvent* event) {
    // Measured once styled: tall enough for a usual semester's fields without scrolling.
    if (QWidget* contenu = defilement_->widget())
        defilement_->setMinimumHeight(std::min(contenu->sizeHint().height() + 8, 600));
    QDialog::showEvent(event);
}

// Tells whether a jury field may be sent: empty, a dash, or a number from 0 to 20 with both ends
// included. It must treat empty text and the dash as valeur does, because valeur reads the same
// text once valider has let it through.
bool JuryDialog::valeurAcceptee(const QString& texte) {
    // Digits with at most one comma or point: « 12,5 » and « .5 » match, « -3 » and « 1e1 » do
    // not. A lone separator matches as well, which is why the result of readDecimal is tested
    // before its range.
    static const QRegularExpression forme(QStringLiteral("^[0-9]*[.,]?[0-9]*$"));
    const QString t = texte.trimmed();
    if (t.isEmpty() || t == kTiret)
        return true;
    if (!forme.match(t).hasMatch())
        return false;
    const auto v = text::readDecimal(t, text::DecimalSeparator::CommaOrPoint);
    return v && *v >= 0 && *v <= 20;
}

// Reads a field without checking its range, so it relies on valider having run first. No value
// means that the jury leaves the computed average in place.
std::optional<double> JuryDialog::valeur(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty() || t == kTiret)
        return std::nullopt;
    return text::readDecimal(t, text::DecimalSeparator::CommaOrPoint);
}

std::optional<double> JuryDialog::moyenne() const {
    return valeur(moyenne_->text());
}

// Text made only of spaces counts as no observation.
std::optional<QString> JuryDialog::observation() const {
    const QString t = observation_->text().trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Gives one entry for each UE field, including the empty ones, whose value is nullopt. A cleared
// field is therefore sent as cleared instead of being left out.
NotesParEc JuryDialog::moyennesUe() const {
    NotesParEc out;
    for (const auto& [ueId, champ] : ues_)
        out.emplace_back(ueId, valeur(champ->text()));
    return out;
}

// Checks the UE fields from top to bottom, then the semester average, and stops at the first
// refusal. The dialog then stays open with the typed text intact. The observation is free text and
// is not checked.
void JuryDialog::valider() {
    std::vector<QLineEdit*> ordre;
    for (const auto& [ueId, champ] : ues_)
        ordre.push_back(champ);
    ordre.push_back(moyenne_);
    for (QLineEdit* champ : ordre)
        if (!valeurAcceptee(champ->text())) {
            erreur_->setText(QStringLiteral("« ") + libelles_.value(champ) +
                             QStringLiteral(" » : moyenne invalide (0 à 20, ou vide)."));
            erreur_->setHidden(false);
            return;
        }
    accept();
}

// ---- the page ----

InscriptionNotesPage::InscriptionNotesPage(state::ProviderScope& scope, ProgrammeDetail programme,
                                           InscriptionSuivi inscription, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , inscription_(std::move(inscription))
    , corps_(new QStackedWidget)
    , attente_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , defilement_(new QScrollArea)
    , ligneNiveau_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small},
                                "ligneNiveau"))
    , sessions_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("inscriptionNotesPage"));

    auto* barre = new ui::AppBar(inscription_.etudiantNom, this);
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"));
    barre->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] {
        // The router is looked up at the time of the click, and nothing happens if the page is not
        // inside a RouterView.
        if (auto* r = routing::RouterView::routerOf(this))
            r->pop();
    });
    const NiveauMaquette* n = niveau();
    // Printing the whole year makes sense only with several semesters. Otherwise annee_ is not
    // created, which is why majBoutons tests it before use.
    if (n && n->semestres.size() > 1) {
        annee_ = appBarButton(QStringLiteral("print"), QStringLiteral("Relevés de l'année"), "relevesAnnee");
        barre->addAction(annee_);
        connect(annee_, &QToolButton::clicked, this, [this] { imprimer(std::nullopt); });
    }

    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 12, 16, 16);
    colonne->setSpacing(8);
    QString ligne = (n ? n->libelle() : QString()) + QStringLiteral(" · ") + inscription_.anneeAcademique;
    if (inscription_.matricule)
        ligne += QStringLiteral(" · ") + *inscription_.matricule;
    ligneNiveau_->setText(ligne);
    colonne->addWidget(ligneNiveau_);

    auto* choix = new QHBoxLayout;
    choix->setSpacing(0);
    // The session value serves three times: as the button's object name, as the argument of
    // choisirSession, and as what marquerSession compares with session_. Changing the object name
    // would break the highlighting.
    for (const auto& [valeur, libelle] : {std::pair{kSession1, QStringLiteral("Session normale")},
                                          std::pair{kSession2, QStringLiteral("Rattrapage")}}) {
        auto* bouton = new QPushButton(libelle);
        bouton->setCheckable(true);
        bouton->setObjectName(valeur);
        sessions_->addButton(bouton);
        choix->addWidget(bouton);
        connect(bouton, &QPushButton::clicked, this, [this, valeur] { choisirSession(valeur); });
    }
    sessions_->setExclusive(true);
    marquerSession();
    choix->addStretch(1);
    colonne->addLayout(choix);
    auto* aide =
        ui::makeText(ui::Text::Caption,
                     QStringLiteral("Note sur 20 (virgule acceptée) ; « ABS » pour un absent. Au rattrapage, "
                                    "la meilleure note est retenue."),
                     {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "aide");
    aide->setWordWrap(true);
    colonne->addWidget(aide);

    // Semesters without any UE get no card. If the level is not found, or none of its semesters
    // has a UE, cartes_ stays empty and the hint below takes their place.
    if (n)
        for (const SemestreMaquette& s : n->semestres)
            if (!s.ues.empty()) {
                cartes_.push_back(carte(s));
                colonne->addWidget(cartes_.back());
            }
    if (cartes_.empty()) {
        vide_ = ui::makeText(ui::Text::Body,
                             QStringLiteral("Saisissez d'abord la maquette de ce niveau (onglet Maquette)."),
                             {.tone = ui::Tone::Muted}, "vide");
        vide_->setAlignment(Qt::AlignCenter);
        vide_->setWordWrap(true);
        colonne->addSpacing(24);
        colonne->addWidget(vide_);
    }
    colonne->addStretch(1);
    ui::setUpVerticalScroll(defilement_);
    // Neither the viewport nor the content paints its own background, so the page's background
    // shows behind the cards.
    defilement_->viewport()->setAutoFillBackground(false);
    contenu->setAutoFillBackground(false);
    defilement_->setWidget(contenu);
    defilement_->setWidgetResizable(true);
    defilement_->setObjectName(QStringLiteral("contenu"));
    attente_->setObjectName(QStringLiteral("chargement"));
    corps_->addWidget(attente_);
    corps_->addWidget(defilement_);
    ui::layOutUnderAppBar(this, barre, corps_);

    // Puts the body and buttons in their starting state before the request leaves. The cards must
    // already exist at this point, because charger ends in remplir, which looks the fields up in
    // champs_.
    majBoutons();
    async::fireAndForget(
        charger(QPointer<InscriptionNotesPage>(this), scope_.read(lmdSuiviProvider), inscription_.id),
        QStringLiteral("Notes de l'inscription LMD"));
}

// Finds the level of the enrolment in the programme, or returns null when the ids do not match.
// The pointer leads into programme_, so it is valid only as long as that member is not changed.
const NiveauMaquette* InscriptionNotesPage::niveau() const {
    for (const NiveauMaquette& n : programme_.niveaux)
        if (n.id == inscription_.niveauId)
            return &n;
    return nullptr;
}

// Builds the card of one semester and registers its field and buttons in the maps that the other
// methods use. Those maps are keyed by semester number, except champs_, which is keyed by EC id,
// so numbers must be unique within the level.
QWidget* InscriptionNotesPage::carte(const SemestreMaquette& semestre) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const QString numero = QString::number(semestre.numero);
    // majBoutons goes from a button's number to the semester id through this map, since marque_
    // and enregistrement_ hold ids.
    semestreIds_.insert(semestre.numero, semestre.id);
    auto* carte = new ui::Card;
    carte->setObjectName(QStringLiteral("semestre_") + numero);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);

    auto* entete = new QHBoxLayout;
    entete->addWidget(
        ui::makeText(ui::Text::Section, QStringLiteral("Semestre ") + numero, {.strong = true}));
    entete->addStretch(1);
    if (programme_.estBulletin()) {
        auto* jury = new QPushButton(icone(QStringLiteral("fact_check"), couleurs.primary, 18),
                                     QStringLiteral("Moyenne du jury"));
        jury->setProperty("variant", QStringLiteral("text"));
        jury->setObjectName(QStringLiteral("moyenne_jury_s") + numero);
        // The semester is captured by value because the click comes long after the reference
        // passed to this method has gone.
        connect(jury, &QPushButton::clicked, this, [this, semestre] { ouvrirJury(semestre); });
        jurys_.insert(semestre.numero, jury);
        entete->addWidget(jury);
    }
    colonne->addLayout(entete);

    for (const UeMaquette& ue : semestre.ues) {
        auto* titre =
            ui::makeText(ui::Text::Body, ue.code + QStringLiteral(" — ") + ue.libelle, {.strong = true});
        titre->setWordWrap(true);
        colonne->addWidget(titre);
        for (const EcMaquette& ec : ue.ecs) {
            QString libelle = ec.libelle;
            // A bulletin programme shows hours, and nothing when they are zero; the others show
            // the coefficient as credits. An EC with coefficient 3 reads « … (3 cr.) ».
            if (programme_.estBulletin()) {
                if (ec.heures > 0)
                    libelle += QStringLiteral("  (") + QString::number(ec.heures) + QStringLiteral("H)");
            } else {
                libelle += QStringLiteral("  (") + QString::number(ec.coefficient) + QStringLiteral(" cr.)");
            }
            auto* ligne = new QHBoxLayout;
            auto* texte = ui::makeText(ui::Text::Body, libelle, {}, "libelleEc");
            texte->setWordWrap(true);
            ligne->addWidget(texte, 1);
            // Each EC id has a single field on the page. If the same EC comes up again, its label
            // is shown without a second field, so two inputs can never disagree about one grade.
            QLineEdit* champ = champs_.value(ec.id);
            if (!champ) {
                champ = new QLineEdit;
                champ->setObjectName(QStringLiteral("note_") + ec.id);
                champ->setFixedWidth(kLargeurNote);
                champ->setAlignment(Qt::AlignCenter);
                champ->setPlaceholderText(QStringLiteral("/20"));
                champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                filtrerNote(champ);
                champs_.insert(ec.id, champ);
                ligne->addWidget(champ);
            }
            colonne->addLayout(ligne);
        }
    }
    colonne->addSpacing(8);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* boutonReleve = new ui::BusyButton(QStringLiteral("Relevé S") + numero);
    boutonReleve->setIcon(icone(QStringLiteral("print"), couleurs.primary, 18));
    boutonReleve->setProperty("variant", QStringLiteral("outlined"));
    boutonReleve->setObjectName(QStringLiteral("releve_s") + numero);
    auto* boutonSauver = new ui::BusyButton(QStringLiteral("Enregistrer"));
    boutonSauver->setIcon(icone(QStringLiteral("save"), couleurs.onPrimary, 18));
    boutonSauver->setSpinnerColor(Qt::white);
    boutonSauver->setObjectName(QStringLiteral("enregistrer_s") + numero);
    actions->addWidget(boutonReleve);
    actions->addWidget(boutonSauver);
    colonne->addLayout(actions);
    releves_.insert(semestre.numero, boutonReleve);
    enregistrers_.insert(semestre.numero, boutonSauver);
    connect(boutonReleve, &QPushButton::clicked, this, [this, semestre] { imprimer(semestre); });
    connect(boutonSauver, &QPushButton::clicked, this, [this, semestre] { enregistrer(semestre); });
    return carte;
}

// Returns null when the semester has no card, as do the two lookups below.
ui::BusyButton* InscriptionNotesPage::boutonReleve(qint64 numero) const {
    return releves_.value(numero);
}

ui::BusyButton* InscriptionNotesPage::boutonEnregistrer(qint64 numero) const {
    return enregistrers_.value(numero);
}

QPushButton* InscriptionNotesPage::boutonJury(qint64 numero) const {
    return jurys_.value(numero);
}

// Derives the visible page and the button states from chargement_, marque_ and enregistrement_. It
// has to be called after any change to one of them, as nothing else updates the widgets.
void InscriptionNotesPage::majBoutons() {
    corps_->setCurrentWidget(chargement_ ? attente_ : static_cast<QWidget*>(defilement_));
    for (auto it = releves_.cbegin(); it != releves_.cend(); ++it) {
        // Only the button of the semester being printed shows as busy, but all the print buttons
        // are disabled. For the whole year marque_ holds kTout, which is meant to match no
        // semester id, so none of them spins.
        it.value()->setBusy(marque_ && *marque_ == semestreIds_.value(it.key()));
        it.value()->setEnabled(!marque_);
    }
    for (auto it = enregistrers_.cbegin(); it != enregistrers_.cend(); ++it) {
        // Saving follows the same pattern with its own flag, so a print in progress does not block
        // a save, nor the reverse.
        it.value()->setBusy(enregistrement_ && *enregistrement_ == semestreIds_.value(it.key()));
        it.value()->setEnabled(!enregistrement_);
    }
    if (annee_)
        annee_->setEnabled(!marque_);
}

// Results can arrive after the user has moved to another view, and nothing is shown while the page
// is hidden.
void InscriptionNotesPage::message(const QString& texte, bool erreur) {
    if (isVisible())
        ui::showSnackBar(this, texte, erreur ? ui::SnackBarKind::Error : ui::SnackBarKind::Success);
}

// session_ must change first, since both calls below read it. The grades of both sessions are
// already in notes_, so no request is needed.
void InscriptionNotesPage::choisirSession(const QString& session) {
    session_ = session;
    marquerSession();
    remplir();
}

// The selected session filled, the other outlined: a segmented control in the theme's buttons.
void InscriptionNotesPage::marquerSession() {
    for (QAbstractButton* b : sessions_->buttons()) {
        const bool choisie = b->objectName() == session_;
        b->setChecked(choisie);
        // An invalid QVariant removes the property, which gives the button the theme's default,
        // filled look.
        b->setProperty("variant", choisie ? QVariant() : QVariant(QStringLiteral("outlined")));
        // A style sheet does not re-evaluate property selectors by itself when a property changes;
        // unpolish followed by polish makes it do so.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

// Rewrites the fields from notes_ for the current session, replacing whatever they contain. The
// first entry with the right EC and session is used.
void InscriptionNotesPage::remplir() {
    const NiveauMaquette* n = niveau();
    if (!n)
        return;
    for (const SemestreMaquette& s : n->semestres)
        for (const UeMaquette& ue : s.ues)
            for (const EcMaquette& ec : ue.ecs) {
                QLineEdit* champ = champs_.value(ec.id);
                if (!champ)
                    continue;
                const NoteSaisie* trouvee = nullptr;
                for (const NoteSaisie& note : notes_)
                    if (note.ecId == ec.id && note.session == session_) {
                        trouvee = &note;
                        break;
                    }
                // Absence comes before the grade, so an entry marked absent shows « ABS » even if
                // it also carries a number. With no entry, or an entry without either, the field
                // is cleared; otherwise the other session's grade would stay visible.
                if (trouvee && trouvee->absent)
                    champ->setText(QStringLiteral("ABS"));
                else if (trouvee && trouvee->note)
                    champ->setText(DecimalFormatter::shortest(*trouvee->note));
                else
                    champ->clear();
            }
}

// The parameters are taken by value because they must live in the coroutine frame across the wait.
// moi becomes null if the page is destroyed, and nothing of the page may be touched before it is
// tested.
QCoro::Task<> InscriptionNotesPage::charger(QPointer<InscriptionNotesPage> moi,
                                            std::shared_ptr<LmdSuiviService> service, QString inscriptionId) {
    auto appel = async::settle(service->notes(inscriptionId));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        moi->message(LmdSuiviService::messageApi(fin.error), true);
    } else {
        moi->notes_ = std::move(*fin.value);
        moi->remplir();
    }
    // Reached after a failure too, so the spinner always gives way to the content.
    moi->chargement_ = false;
    moi->majBoutons();
}

// Reads all the fields of one semester and sends them together. The first invalid grade stops
// everything before a request is made, so a semester is not sent in part.
void InscriptionNotesPage::enregistrer(const SemestreMaquette& semestre) {
    if (enregistrement_)
        return;
    NotesParEc notes;
    QSet<QString> absents;
    for (const UeMaquette& ue : semestre.ues)
        for (const EcMaquette& ec : ue.ecs) {
            const QLineEdit* champ = champs_.value(ec.id);
            // Upper case makes « abs » and « Abs » equal to « ABS ».
            const QString texte = champ ? champ->text().trimmed().toUpper() : QString();
            if (texte == QLatin1String("ABS")) {
                // An absence and an empty field both send a grade of nullopt; the presence of the
                // id in absents is the only difference between them.
                absents.insert(ec.id);
                notes.emplace_back(ec.id, std::nullopt);
                continue;
            }
            if (texte.isEmpty()) {
                notes.emplace_back(ec.id, std::nullopt);
                continue;
            }
            // « 12,5 » becomes « 12.5 » before being read. Leftovers of the typing filter, such as
            // « AB », have no numeric value and are refused with the same message as 21.
            const auto valeur = text::readDecimal(QString(texte).replace(QLatin1Char(','), QLatin1Char('.')),
                                                  text::DecimalSeparator::PointOnly);
            if (!valeur || *valeur < 0 || *valeur > 20) {
                message(QStringLiteral("« ") + ec.libelle +
                            QStringLiteral(" » : note invalide (0 à 20, ou ABS)."),
                        true);
                return;
            }
            notes.emplace_back(ec.id, *valeur);
        }
    // Set before the coroutine starts, because its last steps clear it. This also makes the test
    // at the top of the method refuse a second save.
    enregistrement_ = semestre.id;
    majBoutons();
    // session_ is passed as it stands now, so switching session during the save does not change
    // where these grades go.
    async::fireAndForget(envoyerNotes(QPointer<InscriptionNotesPage>(this), &scope_,
                                      scope_.read(lmdSuiviProvider), programme_.id, inscription_.id, session_,
                                      semestre, std::move(notes), std::move(absents)),
                         QStringLiteral("Enregistrement des notes LMD"));
}

// Sends the grades, then reads them all again so that notes_ matches the service when the session
// is switched. scope is a plain pointer used after the wait and before the test of moi, so it must
// outlive the task.
QCoro::Task<> InscriptionNotesPage::envoyerNotes(QPointer<InscriptionNotesPage> moi,
                                                 state::ProviderScope* scope,
                                                 std::shared_ptr<LmdSuiviService> service,
                                                 QString programmeId, QString inscriptionId, QString session,
                                                 SemestreMaquette semestre, NotesParEc notes,
                                                 QSet<QString> absents) {
    auto envoi = async::settle(
        service->enregistrerNotes(inscriptionId, session, std::move(notes), std::move(absents)));
    auto fin = co_await std::move(envoi);
    std::exception_ptr erreur = fin.error;
    if (!erreur) {
        // The figures of the list changed with the save, whatever the reload gives.
        scope->invalidate(inscriptionsProgrammeProvider(programmeId));
        auto relecture = async::settle(service->notes(inscriptionId));
        auto relues = co_await std::move(relecture);
        // From here the final message depends on the reload as well as on the save.
        erreur = relues.error;
        if (!erreur && moi)
            moi->notes_ = std::move(*relues.value);
    }
    if (!moi)
        co_return;
    if (erreur)
        moi->message(LmdSuiviService::messageApi(erreur), true);
    else
        moi->message(QStringLiteral("Notes du semestre ") + QString::number(semestre.numero) +
                         QStringLiteral(" enregistrées."),
                     false);
    moi->enregistrement_.reset();
    moi->majBoutons();
}

// Prints one semester, or all those of the level when none is given. A single flag covers both
// cases, so only one print runs at a time.
void InscriptionNotesPage::imprimer(std::optional<SemestreMaquette> semestre) {
    if (marque_)
        return;
    std::vector<SemestreMaquette> semestres;
    if (semestre) {
        semestres.push_back(*semestre);
    } else if (const NiveauMaquette* n = niveau()) {
        semestres = n->semestres;
    }
    marque_ = semestre ? semestre->id : kTout;
    majBoutons();
    async::fireAndForget(
        executerImpression(QPointer<InscriptionNotesPage>(this), &scope_, inscription_, std::move(semestres)),
        QStringLiteral("Relevé de notes LMD"));
}

QCoro::Task<> InscriptionNotesPage::executerImpression(QPointer<InscriptionNotesPage> moi,
                                                       state::ProviderScope* scope,
                                                       InscriptionSuivi inscription,
                                                       std::vector<SemestreMaquette> semestres) {
    auto impression = async::settle(imprimerReleves(*scope, std::move(inscription), std::move(semestres)));
    auto fin = co_await std::move(impression);
    if (!moi)
        co_return;
    // Only a failure brings a message; either way marque_ is cleared, which enables the print
    // buttons again.
    if (fin.error)
        moi->message(LmdSuiviService::messageApi(fin.error), true);
    moi->marque_.reset();
    moi->majBoutons();
}

void InscriptionNotesPage::ouvrirJury(const SemestreMaquette& semestre) {
    async::fireAndForget(preparerJury(QPointer<InscriptionNotesPage>(this), scope_.read(lmdSuiviProvider),
                                      inscription_.id, semestre),
                         QStringLiteral("Décisions du jury LMD"));
}

// Fetches the transcript on each opening, so the dialog starts from the averages and decisions the
// service holds now, not from what the page loaded earlier. On failure no dialog is opened.
QCoro::Task<> InscriptionNotesPage::preparerJury(QPointer<InscriptionNotesPage> moi,
                                                 std::shared_ptr<LmdSuiviService> service,
                                                 QString inscriptionId, SemestreMaquette semestre) {
    auto demande = async::settle(service->releve(inscriptionId, semestre.id));
    auto fin = co_await std::move(demande);
    if (!moi)
        co_return;
    if (fin.error) {
        moi->message(LmdSuiviService::messageApi(fin.error), true);
        co_return;
    }
    auto* dialogue = new JuryDialog(*fin.value, semestre.numero, moi);
    // The dialog is destroyed once closed, whether accepted or cancelled, so nothing may rely on
    // it afterwards.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    moi->jury_ = dialogue;
    InscriptionNotesPage* page = moi;
    // The dialog's values are read here, while the signal is being handled, and passed by value.
    // The coroutine can then go on after the dialog is gone. Cancelling emits rejected, so nothing
    // is sent.
    connect(dialogue, &QDialog::accepted, page, [page, dialogue, semestre] {
        async::fireAndForget(envoyerJury(QPointer<InscriptionNotesPage>(page), &page->scope_,
                                         page->scope_.read(lmdSuiviProvider), page->programme_.id,
                                         page->inscription_.id, semestre.numero, semestre.id,
                                         dialogue->moyenne(), dialogue->observation(),
                                         dialogue->moyennesUe()),
                             QStringLiteral("Décisions du jury LMD"));
    });
    // open returns at once, unlike exec, so the coroutine ends while the dialog is still on
    // screen.
    dialogue->open();
}

// Sends the jury's decisions and sums them up in a message. The enrolment list is invalidated even
// if the page has closed, since its figures may depend on them. The grades are not read again,
// because this call does not change them.
QCoro::Task<> InscriptionNotesPage::envoyerJury(QPointer<InscriptionNotesPage> moi,
                                                state::ProviderScope* scope,
                                                std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                                QString inscriptionId, qint64 numero, QString semestreId,
                                                std::optional<double> moyenne,
                                                std::optional<QString> observation, NotesParEc moyennesUe) {
    // Counted before the call, which moves moyennesUe away. Entries without a value are UEs left
    // to their computed average.
    int avecMoyenne = 0;
    for (const auto& [ueId, valeur] : moyennesUe)
        avecMoyenne += valeur ? 1 : 0;
    auto envoi = async::settle(service->corrigerMoyenneSemestre(inscriptionId, semestreId, moyenne,
                                                                observation, std::move(moyennesUe)));
    auto fin = co_await std::move(envoi);
    if (!fin.error)
        scope->invalidate(inscriptionsProgrammeProvider(programmeId));
    if (!moi)
        co_return;
    if (fin.error) {
        moi->message(LmdSuiviService::messageApi(fin.error), true);
        co_return;
    }
    // With semester 3, no jury average, two UE averages and « ADMISE », the message reads «
    // Semestre 3 : moyenne calculée, 2 moyenne(s) d'UE du jury, observation « ADMISE ». ».
    QString texte = QStringLiteral("Semestre ") + QString::number(numero) + QStringLiteral(" : ");
    texte += moyenne ? QStringLiteral("moyenne du jury ") + DecimalFormatter::twoDecimals(*moyenne)
                     : QStringLiteral("moyenne calculée");
    if (avecMoyenne > 0)
        texte +=
            QStringLiteral(", ") + QString::number(avecMoyenne) + QStringLiteral(" moyenne(s) d'UE du jury");
    if (observation)
        texte += QStringLiteral(", observation « ") + *observation + QStringLiteral(" »");
    moi->message(texte + QLatin1Char('.'), false);
}

// ---- the route ----

InscriptionNotesRoute::InscriptionNotesRoute(state::ProviderScope& scope, QString programmeId,
                                             QString inscriptionId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , programmeId_(std::move(programmeId))
    , inscriptionId_(std::move(inscriptionId))
    , corps_(new QStackedWidget)
    , info_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, "info")) {
    info_->setAlignment(Qt::AlignCenter);
    info_->setWordWrap(true);
    // The order of these two calls matters: the spinner gets index 0 and is shown first, the text
    // gets index 1, which render selects by number.
    corps_->addWidget(ui::centeredColumn({new ui::Spinner(40, 4)}));
    corps_->addWidget(ui::centeredColumn({info_}));
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->addWidget(corps_);
}

// Runs again when a watched provider changes, and shows the spinner, an error or the page
// depending on what has arrived.
void InscriptionNotesRoute::render() {
    const auto programme = watch(programmeDetailProvider(programmeId_));
    const auto inscriptions = watch(inscriptionsProgrammeProvider(programmeId_));
    // Once built, the page stays as it is. Saving invalidates the enrolment list, and rebuilding
    // on its return would throw away grades typed but not yet saved.
    if (page_)
        return;
    // If both have failed, the programme's error is the one shown.
    if (programme.hasError() || inscriptions.hasError()) {
        info_->setText(
            LmdSuiviService::messageApi(programme.hasError() ? programme.error() : inscriptions.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    const ProgrammeDetail* p = programme.valueOrNull();
    const std::vector<InscriptionSuivi>* liste = inscriptions.valueOrNull();
    // One of the two has not arrived yet, so the body is left as it is until a later render.
    if (!p || !liste)
        return;
    for (const InscriptionSuivi& i : *liste)
        if (i.id == inscriptionId_) {
            // The page receives copies of the programme and the enrolment, so it does not depend
            // on the providers' data, which can be replaced later.
            page_ = new InscriptionNotesPage(scope(), *p, i);
            corps_->addWidget(page_);
            corps_->setCurrentWidget(page_);
            return;
        }
    // Both lists are loaded but the id from the route is not among the programme's enrolments. As
    // page_ is still null, a later render can yet find it.
    info_->setText(QStringLiteral("Inscription introuvable."));
    corps_->setCurrentIndex(1);
}

} // namespace korvane
