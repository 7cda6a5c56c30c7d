/*
 * Builds the widgets used to enter and lay out a class's grade report: a grade form for one
 * student, an editable and draggable list of modules, a list of students, and a dialog for the
 * document template. The form, the module list and the dialog keep their edits in memory and
 * redraw from them, then hand a copy to the service in a coroutine that is started and not waited
 * for. Each coroutine holds its widget through a QPointer and tests it after every wait, because
 * the user may have closed the widget meanwhile. A busy button blocks a second save while one is
 * running. The helpers in the releve namespace hold the reading and calculation rules and touch no
 * widget.
 */
#include "features/bulletins/presentation/pages/releve_modules_parts.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "features/bulletins/presentation/pdf/releve_modules_pdf.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/dialog_buttons.h"
#include "framework/ui/card.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kFondReussite(0xDC, 0xFC, 0xE7);
const QColor kFondEchec(0xFE, 0xE2, 0xE2);
// Colours the observation of a student whose text begins with ADMIS in the students list.
const QColor kVertSuccesReleveModulesParts(0x15, 0x80, 0x3D);
// The handle writes this type and the list tests for it, so dragged text or files from elsewhere
// are refused.
const QString kTypeGlisse = QStringLiteral("application/x-korvane-module");
const QString kDejaDansLaListe = QStringLiteral("Ce module est déjà dans la liste.");

// A chosen segment is filled, the others outlined.
void marquer(QPushButton* bouton, bool choisi) {
    bouton->setChecked(choisi);
    bouton->setProperty("variant", choisi ? QString() : QStringLiteral("outlined"));
    // Style sheet rules that depend on a dynamic property are evaluated when the widget is
    // polished; setting the property alone would leave the previous look on screen.
    bouton->style()->unpolish(bouton);
    bouton->style()->polish(bouton);
}

// A name kept on one line, cut with "…" when the room is short.
class TexteElide : public QLabel {
public:
    // Keeps the full text in complet_ and as the tooltip, so a name that is cut on screen can
    // still be read by hovering.
    TexteElide(const QString& texte, ui::Text role, const ui::TextLook& look, const char* nom)
        : complet_(texte) {
        ui::setTextLook(this, role, look);
        setObjectName(QString::fromLatin1(nom));
        setToolTip(texte);
        setMinimumWidth(40);
        // Ignoring the width hint stops a long name from widening the whole page; the minimum
        // width above keeps a few characters visible in a tight row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(texte);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts from complet_ and not from the text now shown, otherwise a label that had been
        // narrowed could not get its letters back when it widens.
        setText(fontMetrics().elidedText(complet_, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString complet_;
};

// Makes a segment without a parent; adding it to a layout gives it one. The ignored width hint
// lets the stretch factors alone share the row, so a long caption does not take more room than a
// short one.
QPushButton* nouveauSegment(const QString& texte, const QString& nom) {
    auto* b = new QPushButton(texte);
    b->setObjectName(nom);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return b;
}

// Wrapping is on by default, so callers that need a fixed one-line label turn it off again. The
// name is optional.
QLabel* enGris(const QString& texte, const char* nom = nullptr) {
    auto* l = ui::makeText(ui::Text::Caption, texte, {.tone = ui::Tone::Muted}, nom);
    l->setWordWrap(true);
    return l;
}

// Labels are compared as the template stores them.
QString normaliser(const QString& libelle) {
    // Accents are kept and only case and outer spaces are levelled: " pharmacologie " and
    // "PHARMACOLOGIE" give the same label.
    return libelle.trimmed().toUpper();
}

} // namespace

namespace releve {

QString coef(double valeur) {
    return DecimalFormatter::shortest(valeur);
}

// Reads a number typed with a comma or a point, so "12,5" and "12.5" are equal. Empty or blank
// text gives no value rather than zero. No range is checked here: the callers do that, since a
// grade may be 0 and a coefficient may not.
std::optional<double> valeur(const QString& texte) {
    QString t = texte.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    return text::readDecimal(t, text::DecimalSeparator::PointOnly);
}

// Sums grade times coefficient and divides by the sum of the coefficients. Grades 12 and 8 with
// coefficients 2 and 1 give a total of 32, coefficients 3 and an average of 32 / 3. A sentence
// replaces the figures as long as one grade is missing.
QString apercuTotaux(const std::vector<ModuleMaquette>& modules, const std::vector<std::optional<double>>& valeurs) {
    double total = 0;
    double coefficients = 0;
    bool complet = true;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // The values are matched to the modules by position; a list shorter than the modules
        // counts as missing grades instead of being read past its end.
        const std::optional<double> v = i < valeurs.size() ? valeurs[i] : std::nullopt;
        if (!v) {
            complet = false;
            continue;
        }
        coefficients += modules[i].coefficient;
        total += *v * modules[i].coefficient;
    }
    // The test on the coefficients also covers an empty module list, which leaves complet true and
    // would otherwise divide zero by zero.
    if (!complet || coefficients <= 0)
        return QStringLiteral("Moyenne générale calculée quand toutes les notes sont saisies.");
    return QStringLiteral("Total ") + ReleveModulesPdfGenerator::note2(total) +
           QStringLiteral(" · coefficients ") + coef(coefficients) + QStringLiteral(" · moyenne générale ") +
           ReleveModulesPdfGenerator::note2(total / coefficients) + QStringLiteral(" / 20");
}

// Decides the result line of a relevé, or gives nothing while it is still open. With grades 12 and
// 10, validated internships and a next class "2e année", the result is "ADMIS(E) - PASSE EN 2E
// ANNÉE"; change the 10 to 9.5 and it becomes "AJOURNE(E)".
std::optional<QString> observationCalculee(const RelevesModules& releves,
                                           const std::vector<std::optional<double>>& valeurs,
                                           std::optional<bool> stage) {
    // A bulletin has no calculated observation, and an undecided internship leaves the result open
    // whatever the grades are.
    if (releves.estBulletin() || !stage)
        return std::nullopt;
    bool tous = true;
    // The loop does not stop at the first failing grade: a missing grade further on must still
    // win, so that no result is announced before every grade is entered.
    for (const auto& v : valeurs) {
        if (!v)
            return std::nullopt;
        // The pass mark is inclusive, 10 itself passes. The colours of the entry form use the same
        // limit, so change both together.
        tous = tous && *v >= 10;
    }
    if (!tous || !*stage)
        return QStringLiteral("AJOURNE(E)");
    if (releves.classeSuivante)
        return QStringLiteral("ADMIS(E) - PASSE EN ") + releves.classeSuivante->toUpper();
    return QStringLiteral("ADMIS(E)");
}

// Builds the job name from the kind of document and the class, then the student's name for a
// single student or the academic year otherwise. One student gives "Releve_" + class + "_" + name;
// an empty list takes the plural form with the year.
QString nomTache(const RelevesModules& releves, const std::vector<EleveReleve>& eleves) {
    QString nom;
    if (eleves.size() == 1)
        nom = (releves.estBulletin() ? QStringLiteral("Bulletin") : QStringLiteral("Releve")) + QLatin1Char('_') +
              releves.classe + QLatin1Char('_') + eleves.front().nomComplet;
    else
        nom = (releves.estBulletin() ? QStringLiteral("Bulletins") : QStringLiteral("Releves")) + QLatin1Char('_') +
              releves.classe + QLatin1Char('_') + releves.anneeAcademique;
    // Compiled once and kept for later calls. It matches one blank at a time, so two spaces in a
    // row become two underscores.
    static const QRegularExpression blancs(QStringLiteral("\\s"));
    return nom.replace(blancs, QStringLiteral("_"));
}

} // namespace releve

// Returns a view without a parent, to be placed by the caller. The equal stretches at the top and
// bottom keep the icon and message in the middle of the height.
QWidget* videReleve(const QString& nomIcone, const QString& message) {
    auto* vue = new QWidget;
    vue->setObjectName(QStringLiteral("vide"));
    auto* col = new QVBoxLayout(vue);
    col->addStretch(1);
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(nomIcone, AppTheme::light().colors().outline, 56));
    image->setAlignment(Qt::AlignCenter);
    col->addWidget(image);
    auto* texte = ui::makeText(ui::Text::Body, message, {.tone = ui::Tone::Muted}, "messageVide");
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    col->addWidget(texte);
    col->addStretch(1);
    return vue;
}

// ---------------------------------------------------------------------------------------------
// Grade field

ChampNote::ChampNote(QWidget* parent)
    : QLineEdit(parent)
    , fond_(palette::white) {}

// The entry form calls this for every field at each keystroke, so leaving early for an unchanged
// colour avoids repainting fields that look the same.
void ChampNote::setFond(const QColor& fond) {
    if (fond_ == fond)
        return;
    fond_ = fond;
    update();
}

// The normal field is painted first and the tint laid over it. White stands for no tint, and
// multiplying by it would change nothing, so the second pass is skipped.
void ChampNote::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (fond_ == palette::white)
        return;
    // Multiplying tints the white fill and leaves the dark text and border dark.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fond_);
    // Inset by one pixel on each side so that the tint stays within the rounded frame.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

// ---------------------------------------------------------------------------------------------
// Student entry

SaisieEleveReleve::SaisieEleveReleve(state::ProviderScope& scope, ClasseReleve classe, RelevesModules releves,
                                     EleveReleve eleve, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , classe_(std::move(classe))
    , releves_(std::move(releves))
    , eleve_(std::move(eleve))
    , stage_(eleve_.stageValide)
    , aide_(enGris({}, "aide"))
    , obs_(new QLineEdit)
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer"))) {
    // The class, the report and the student were moved into members, so the constructor reads them
    // from there and not from its parameters, which are now emptied.
    setObjectName(QStringLiteral("saisieEleveReleve"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* appBar = new ui::AppBar({}, this);
    auto* tete = new QWidget;
    auto* teteLigne = new QHBoxLayout(tete);
    teteLigne->setContentsMargins(0, 0, 0, 0);
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "retour");
    teteLigne->addWidget(retour);
    auto* titres = new QVBoxLayout;
    titres->setSpacing(0);
    titres->addWidget(new TexteElide(eleve_.nomComplet, ui::Text::Section, {.tone = ui::Tone::OnPrimary}, "titre"));
    titres->addWidget(ui::makeText(ui::Text::Caption,
                                   releves_.classe + QStringLiteral(" · ") + releves_.anneeAcademique,
                                   {.tone = ui::Tone::OnPrimaryMuted, .size = ui::TextSize::Small}, "sousTitre"));
    teteLigne->addLayout(titres, 1);
    appBar->setLeading(tete);
    // Leaving by the back button signals false, nothing was saved; envoyer signals true after a
    // successful save.
    connect(retour, &QToolButton::clicked, this, [this] { emit fermee(false); });

    auto* contenu = new QWidget;
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(24, 16, 24, 16);
    col->setSpacing(8);
    // Filters characters only: text such as "25" or "1,2,3" can still be typed and has to be
    // judged in enregistrer. One validator serves all the fields.
    auto* validateur = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this);
    // Creates one field per module in the same order, so champs_[i] belongs to
    // releves_.modules[i]. Later methods rely on that match by index.
    for (std::size_t i = 0; i < releves_.modules.size(); ++i) {
        const ModuleMaquette& m = releves_.modules[i];
        auto* ligne = new QHBoxLayout;
        auto* position = enGris(QString::number(i + 1) + QLatin1Char('.'));
        position->setFixedWidth(28);
        position->setWordWrap(false);
        ligne->addWidget(position);
        auto* libelle = ui::makeText(ui::Text::Body, m.libelle);
        libelle->setWordWrap(true);
        ligne->addWidget(libelle, 1);
        auto* champ = new ChampNote;
        champ->setObjectName(QStringLiteral("note_") + QString::number(i));
        champ->setAlignment(Qt::AlignCenter);
        champ->setPlaceholderText(QStringLiteral("/20"));
        champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        champ->setValidator(validateur);
        champ->setFixedWidth(96);
        const ModuleNote* note = eleve_.noteDe(m.matiereClasseId);
        // The student may have no entry for this module, or an entry without a grade; both leave
        // the field empty. The text is set before the signal is connected, so filling the form
        // does not run actualiser on a half-built page.
        champ->setText(note && note->note ? ReleveModulesPdfGenerator::note(note->note) : QString());
        connect(champ, &QLineEdit::textChanged, this, &SaisieEleveReleve::actualiser);
        ligne->addWidget(champ);
        col->addLayout(ligne);
        champs_.push_back(champ);
    }

    // The preview of totals exists for a bulletin only and the internship choice for a relevé
    // only. actualiser therefore tests apercu_ before use, and segments_ stays empty for a
    // bulletin.
    if (releves_.estBulletin()) {
        auto* boite = new ui::Card;
        auto* dedans = new QVBoxLayout(boite);
        dedans->setContentsMargins(16, 12, 16, 12);
        apercu_ = ui::makeText(ui::Text::Body, {}, {.strong = true}, "apercu");
        apercu_->setWordWrap(true);
        dedans->addWidget(apercu_);
        col->addSpacing(8);
        col->addWidget(boite);
    } else {
        col->addSpacing(8);
        col->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Stages")));
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(0);
        // A button group is exclusive by default, so checking one segment unchecks the one checked
        // before.
        auto* groupe = new QButtonGroup(this);
        // Three states are needed: validated, not validated, and not decided yet. The last one
        // keeps the calculated observation open, which is different from a refusal.
        const std::pair<std::optional<bool>, std::pair<const char*, const char*>> choix[] = {
            {true, {"Validés", "stage_valides"}}, {false, {"Non validés", "stage_non_valides"}},
            {std::nullopt, {"—", "stage_aucun"}}};
        for (const auto& [valeur, textes] : choix) {
            auto* b = nouveauSegment(QString::fromUtf8(textes.first), QString::fromLatin1(textes.second));
            groupe->addButton(b);
            ligne->addWidget(b, 1);
            segments_.emplace_back(valeur, b);
            // The choice is copied into the lambda because the array it comes from ends with this
            // block, long before a click.
            connect(b, &QPushButton::clicked, this, [this, v = valeur] { choisirStage(v); });
        }
        col->addLayout(ligne);
    }

    col->addSpacing(8);
    col->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Observation générale")));
    col->addWidget(aide_);
    obs_->setObjectName(QStringLiteral("observation"));
    obs_->setInputMethodHints(Qt::ImhUppercaseOnly);
    obs_->setPlaceholderText(releves_.estBulletin() ? QStringLiteral("Observation de la direction")
                                                    : QStringLiteral("Laisser vide pour l'observation calculée"));
    // Only the observation typed by hand is put in the field. The calculated one appears in the
    // help text, so it is not mistaken for input and saved as such.
    obs_->setText(eleve_.observationSaisie.value_or(QString()));
    col->addWidget(obs_);
    col->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);

    auto* bas = new QWidget;
    auto* basLigne = new QHBoxLayout(bas);
    basLigne->setContentsMargins(24, 8, 24, 12);
    enregistrer_->setObjectName(QStringLiteral("releve_eleve_enregistrer"));
    enregistrer_->setIcon(icone(QStringLiteral("save"), couleurs.onPrimary, 20));
    basLigne->addWidget(enregistrer_, 1);
    connect(enregistrer_, &QPushButton::clicked, this, &SaisieEleveReleve::enregistrer);

    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->setSpacing(0);
    mise->addWidget(appBar);
    mise->addWidget(defilement, 1);
    mise->addWidget(bas);
    // Runs last, once the fields, segments and preview exist, to give the loaded grades their
    // colours and the texts their first content.
    actualiser();
}

// Looks up a segment by its state; an empty choice finds the "—" segment. On a bulletin there are
// no segments and the result is null.
QPushButton* SaisieEleveReleve::segmentStage(std::optional<bool> choix) const {
    for (const auto& [v, b] : segments_)
        if (v == choix)
            return b;
    return nullptr;
}

// Changes the form's own state only; the choice reaches the service when the form is saved.
void SaisieEleveReleve::choisirStage(std::optional<bool> choix) {
    stage_ = choix;
    actualiser();
}

// Gives one entry per field in module order. An unreadable field gives no value, exactly as an
// empty one does, so enregistrer has to look at the text itself to tell them apart.
std::vector<std::optional<double>> SaisieEleveReleve::valeurs() const {
    std::vector<std::optional<double>> out;
    out.reserve(champs_.size());
    for (const ChampNote* c : champs_)
        out.push_back(releve::valeur(c->text()));
    return out;
}

// Recomputes everything that depends on the input from the fields and stage_, keeping no
// intermediate result. It runs after each text change and each internship choice, and all the
// values are read once at the start so that colours, preview and observation agree.
void SaisieEleveReleve::actualiser() {
    const auto vs = valeurs();
    for (std::size_t i = 0; i < champs_.size(); ++i) {
        QColor fond = palette::white;
        // A module marked sansBilan is not judged, so its field stays white even when its grade
        // counts in the average. For the others 10 turns green, 9.5 turns red, and an empty field
        // stays white.
        if (vs[i] && !releves_.modules[i].sansBilan)
            fond = *vs[i] >= 10 ? kFondReussite : kFondEchec;
        champs_[i]->setFond(fond);
    }
    for (const auto& [v, b] : segments_)
        marquer(b, v == stage_);
    if (apercu_)
        apercu_->setText(releve::apercuTotaux(releves_.modules, vs));
    if (releves_.estBulletin()) {
        aide_->setText(QStringLiteral("Facultative (vide sur le bulletin si rien n'est saisi)."));
    } else {
        const auto calculee = releve::observationCalculee(releves_, vs, stage_);
        // While the result is open the help says what is still needed; otherwise it shows what
        // applies if the field below is left empty.
        aide_->setText(calculee ? QStringLiteral("Calculée : ") + *calculee
                                : QStringLiteral("Calculée quand toutes les notes et les stages sont saisis."));
    }
}

// Checks the whole form, marks the button busy, then sends a copy of the input. The order matters:
// a rejected grade returns before the button turns busy, so the user can correct it and try again.
void SaisieEleveReleve::enregistrer() {
    if (enregistrer_->isBusy())
        return;
    for (std::size_t i = 0; i < champs_.size(); ++i) {
        const QString texte = champs_[i]->text().trimmed();
        const auto v = releve::valeur(texte);
        // An empty field is accepted and sent as no grade. Anything typed must be readable and lie
        // from 0 to 20, both ends included: "0" and "20" pass, "20,5" stops the save with the
        // module's name.
        if (!texte.isEmpty() && (!v || *v < 0 || *v > 20)) {
            ui::showSnackBar(this,
                             QStringLiteral("Note invalide pour ") + releves_.modules[i].libelle +
                                 QStringLiteral(" (0 à 20)."),
                             ui::SnackBarKind::Error);
            return;
        }
    }
    enregistrer_->setBusy(true);
    ReleveModulesService::SaisieEleve saisie;
    saisie.anneeAcademique = classe_.anneeAcademique;
    saisie.classeId = classe_.id;
    saisie.eleveId = eleve_.eleveId;
    const auto vs = valeurs();
    // Every module is sent, including those without a grade, so a grade that was cleared in the
    // form is part of the request too.
    for (std::size_t i = 0; i < releves_.modules.size(); ++i)
        saisie.notes.emplace_back(releves_.modules[i].matiereClasseId, vs[i]);
    saisie.observationGenerale = obs_->text().trimmed();
    // The student may carry an internship state even though a bulletin offers no choice for it, so
    // it is left out instead of being sent unseen.
    saisie.stageValide = releves_.estBulletin() ? std::nullopt : stage_;
    async::fireAndForget(envoyer(QPointer<SaisieEleveReleve>(this), scope_.read(releveModulesProvider),
                                 std::move(saisie)),
                         QStringLiteral("Relevé d'un élève"));
}

// Takes its data by value, because the coroutine goes on after enregistrer has returned and the
// form may be gone by then.
QCoro::Task<> SaisieEleveReleve::envoyer(QPointer<SaisieEleveReleve> moi,
                                         std::shared_ptr<ReleveModulesService> service,
                                         ReleveModulesService::SaisieEleve saisie) {
    // A failed request comes back in fin.error instead of being thrown at the wait, so the checks
    // below handle both outcomes in one place.
    auto appel = async::settle(service->saisirEleve(std::move(saisie)));
    auto fin = co_await std::move(appel);
    // The form may have been destroyed during the request; nothing of it may be used before this
    // test.
    if (!moi)
        co_return;
    if (fin.error) {
        ui::showSnackBar(moi, messageReleve(fin.error), ui::SnackBarKind::Error);
        // The button is freed after a failure and the typed grades stay in place for another try.
        // After a success it remains busy, since the form announces that it is finished.
        moi->enregistrer_->setBusy(false);
        co_return;
    }
    emit moi->fermee(true);
}

// ---------------------------------------------------------------------------------------------
// Modules tab

nlohmann::ordered_json LigneModule::toJson() const {
    // Writes the editable properties of a module. noteMarque is left out because it describes the
    // state of the grades and is not a setting.
    return {{"libelle", libelle.toStdString()}, {"coefficient", coefficient}, {"sansBilan", sansBilan}};
}

namespace {

// The list of module cards: a card dragged by its handle and dropped between others moves there.
class ListeGlissable : public QWidget {
public:
    // The callback receives the old index and the place counted at the drop, and is left to do the
    // actual move. The widget itself keeps no order.
    explicit ListeGlissable(std::function<void(int, int)> deplacer)
        : deplacer_(std::move(deplacer)) {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasFormat(kTypeGlisse))
            e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (e->mimeData()->hasFormat(kTypeGlisse))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (!e->mimeData()->hasFormat(kTypeGlisse))
            return;
        const int ancien = e->mimeData()->data(kTypeGlisse).toInt();
        // The new place is counted before the card is taken out: the cards whose middle is above.
        int nouveau = 0;
        // With card middles at 30, 80 and 130, a drop at 100 gives 2. Only direct children are
        // counted, which is why dessiner creates the cards as children of this widget.
        for (auto* carte : findChildren<ui::Card*>(Qt::FindDirectChildrenOnly))
            if (carte->geometry().center().y() < e->position().y())
                ++nouveau;
        e->acceptProposedAction();
        // Stays the last step: a real move ends in dessiner, which replaces this list widget, so
        // no member may be used after the call.
        deplacer_(ancien, nouveau);
    }

private:
    std::function<void(int, int)> deplacer_;
};

class Poignee : public QLabel {
public:
    // Carries the card's position at the time it was drawn. Each change of the list redraws the
    // cards, which gives every handle a fresh index.
    explicit Poignee(int index)
        : index_(index) {
        setPixmap(pixmapIcone(QStringLiteral("grid"), AppTheme::light().colors().outline, 20));
        setCursor(Qt::OpenHandCursor);
        setToolTip(QStringLiteral("Glisser pour changer l'ordre"));
        setObjectName(QStringLiteral("poignee"));
    }

protected:
    // Remembers where the press began. The base class is not called, so the event stays accepted:
    // the handle receives the following moves, and the press does not travel on to the card below.
    void mousePressEvent(QMouseEvent* e) override { depart_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A drag begins only with the left button held and after the platform's usual distance, so
        // a slightly shaky click does not start one.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - depart_).manhattanLength() < QApplication::startDragDistance())
            return;
        auto* donnees = new QMimeData;
        donnees->setData(kTypeGlisse, QByteArray::number(index_));
        auto* glisse = new QDrag(this);
        glisse->setMimeData(donnees);
        // The parent is the card the handle sits in, so its picture follows the pointer during the
        // drag.
        if (auto* carte = parentWidget())
            glisse->setPixmap(carte->grab());
        // Blocks until the drop or the cancel, while the list receives its drop event in the
        // meantime.
        glisse->exec(Qt::MoveAction);
    }

private:
    int index_;
    QPoint depart_;
};

} // namespace

OngletModules::OngletModules(state::ProviderScope& scope, ClasseReleve classe, const RelevesModules& releves,
                             std::function<QCoro::Task<>()> apresEnregistrement, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , classe_(std::move(classe))
    , apres_(std::move(apresEnregistrement))
    , nouveau_(new QLineEdit)
    , compte_(enGris({}, "compte"))
    , liste_(new QScrollArea)
    , vide_(videReleve(QStringLiteral("list"),
                       QStringLiteral("Aucun module. Ajoutez-les dans l'ordre du relevé des notes.")))
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer les modules"))) {
    setObjectName(QStringLiteral("ongletModules"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    // A graded module is locked from the start: renaming it would detach its grades.
    for (const ModuleMaquette& m : releves.modules)
        lignes_.push_back({m.libelle, m.coefficient, m.sansBilan, m.aDesNotes});

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 16, 24, 12);
    col->setSpacing(8);
    auto* ligne = new QHBoxLayout;
    nouveau_->setObjectName(QStringLiteral("releve_modules_nouveau"));
    nouveau_->setPlaceholderText(QStringLiteral("Nouveau module (ex. PHARMACOLOGIE)"));
    nouveau_->setInputMethodHints(Qt::ImhUppercaseOnly);
    connect(nouveau_, &QLineEdit::returnPressed, this, &OngletModules::ajouter);
    ligne->addWidget(nouveau_, 1);
    auto* ajout = new QPushButton;
    ajout->setObjectName(QStringLiteral("ajouter"));
    ajout->setIcon(icone(QStringLiteral("add"), couleurs.onPrimary, 20));
    ajout->setToolTip(QStringLiteral("Ajouter"));
    ajout->setAccessibleName(QStringLiteral("Ajouter"));
    connect(ajout, &QPushButton::clicked, this, &OngletModules::ajouter);
    ligne->addWidget(ajout);
    col->addLayout(ligne);
    col->addWidget(compte_);
    liste_->setObjectName(QStringLiteral("listeModules"));
    ui::setUpVerticalScroll(liste_);
    liste_->setWidgetResizable(true);
    col->addWidget(liste_, 1);
    col->addWidget(vide_, 1);
    enregistrer_->setObjectName(QStringLiteral("releve_modules_enregistrer"));
    enregistrer_->setIcon(icone(QStringLiteral("save"), couleurs.onPrimary, 20));
    connect(enregistrer_, &QPushButton::clicked, this, &OngletModules::enregistrer);
    col->addWidget(enregistrer_);
    // Shows at once the modules the caller already had. The request started below then replaces
    // them with the service's answer, unless the user has begun editing.
    dessiner();

    async::fireAndForget(chargerVerrous(QPointer<OngletModules>(this), scope_.read(releveModulesProvider), classe_),
                         QStringLiteral("Modules notés"));
}

// A line is locked by its own mark or by its label being in the set of graded labels from the last
// load. The index must be in range, as at() throws otherwise; callers check it first.
bool OngletModules::verrouillee(int index) const {
    const LigneModule& l = lignes_.at(static_cast<std::size_t>(index));
    return l.noteMarque || verrous_.contains(l.libelle);
}

// Reads the cards from the current content, in the order they were created, which is the module
// order. The pointers end with the next dessiner, so do not keep them.
std::vector<QWidget*> OngletModules::cartes() const {
    std::vector<QWidget*> out;
    if (liste_->widget())
        for (auto* c : liste_->widget()->findChildren<ui::Card*>(Qt::FindDirectChildrenOnly))
            out.push_back(c);
    return out;
}

QCoro::Task<> OngletModules::chargerVerrous(QPointer<OngletModules> moi, std::shared_ptr<ReleveModulesService> service,
                                            ClasseReleve classe) {
    auto appel = async::settle(service->maquette(classe.id, classe.anneeAcademique));
    auto fin = co_await std::move(appel);
    // A late answer never overwrites the user's edits; a failure leaves the bundle's locks.
    if (!moi || moi->touche_ || fin.error)
        co_return;
    // Both the locks and the lines are replaced from the same answer, so they cannot describe two
    // different states of the class.
    moi->verrous_.clear();
    moi->lignes_.clear();
    for (const ModuleMaquette& m : *fin.value) {
        if (m.aDesNotes)
            moi->verrous_.insert(m.libelle);
        moi->lignes_.push_back({m.libelle, m.coefficient, m.sansBilan, m.aDesNotes});
    }
    // Redraws without marquerModifie: loaded data is not an edit, and the save button has to stay
    // hidden.
    moi->dessiner();
}

// Rebuilds the whole list from lignes_ instead of updating single cards. This keeps the indexes
// held by the buttons, handles and click actions equal to the positions in lignes_, so any code
// that changes the order or number of lines has to end here.
void OngletModules::dessiner() {
    compte_->setText(QString::number(lignes_.size()) +
                     QStringLiteral(" module(s) · glisser ⠿ pour changer l'ordre du relevé"));
    // The list and the empty message take turns in the same place, so exactly one of them is
    // visible.
    liste_->setHidden(lignes_.empty());
    vide_->setHidden(!lignes_.empty());
    enregistrer_->setHidden(!modifie_);

    auto* contenu = new ListeGlissable([this](int a, int n) { deplacer(a, n); });
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (std::size_t i = 0; i < lignes_.size(); ++i) {
        const LigneModule& l = lignes_[i];
        const int index = static_cast<int>(i);
        const bool verrou = verrouillee(index);
        auto* carte = new ui::Card(contenu);
        auto* ligne = new QHBoxLayout(carte);
        ligne->setContentsMargins(12, 8, 8, 8);
        auto* badge = ui::makeText(ui::Text::Body, QString::number(i + 1), {.strong = true, .color = palette::green},
                                   "badge");
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(32, 32);
        ligne->addWidget(badge);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto* libelle = ui::makeText(ui::Text::Body, l.libelle, {.strong = true}, "libelle");
        libelle->setWordWrap(true);
        textes->addWidget(libelle);
        QStringList parties{QStringLiteral("coef ") + releve::coef(l.coefficient)};
        if (l.sansBilan)
            parties << QStringLiteral("sans bilan");
        if (verrou)
            parties << QStringLiteral("notes saisies");
        textes->addWidget(enGris(parties.join(QStringLiteral(" · ")), "sousTitre"));
        ligne->addLayout(textes, 1);
        auto* boutonRetirer = new QToolButton;
        boutonRetirer->setObjectName(QStringLiteral("retirer"));
        boutonRetirer->setAutoRaise(true);
        boutonRetirer->setIcon(greyedWhenDisabled(QStringLiteral("delete"), palette::red, 20));
        // A graded module can't be removed, but its card can still be clicked, as its coefficient
        // and its sansBilan setting remain editable.
        boutonRetirer->setEnabled(!verrou);
        boutonRetirer->setToolTip(verrou ? QStringLiteral("Module déjà noté : impossible de le retirer")
                                   : QStringLiteral("Retirer"));
        // A disabled button shows no tooltip of its own; its card does.
        if (verrou)
            carte->setToolTip(boutonRetirer->toolTip());
        connect(boutonRetirer, &QToolButton::clicked, this, [this, index] { retirer(index); });
        ligne->addWidget(boutonRetirer);
        ligne->addWidget(new Poignee(index));
        ui::setClickAction(carte, [this, index] { modifier(index); });
        col->addWidget(carte);
    }
    // Takes up the spare height below the last card, so a short list stays at the top instead of
    // being spread out.
    col->addStretch(1);
    // The scroll area deletes its former content when it receives a new one, and with it all the
    // old cards and their connections.
    liste_->setWidget(contenu);
}

// Two flags with different lifetimes: modifie_ shows the save button and is cleared by a
// successful save, while touche_ is not cleared there and keeps a late load from replacing the
// user's lines.
void OngletModules::marquerModifie() {
    modifie_ = true;
    touche_ = true;
    dessiner();
}

// Adds the typed label at the end with coefficient 1, judged like an ordinary module and not
// locked. Blank text is ignored.
void OngletModules::ajouter() {
    const QString libelle = normaliser(nouveau_->text());
    if (libelle.isEmpty())
        return;
    // Stored labels are put in upper case for the comparison, since loaded ones may be written
    // otherwise. On a duplicate the typed text stays in the field so it can be corrected.
    for (const LigneModule& l : lignes_)
        if (l.libelle.toUpper() == libelle) {
            ui::showSnackBar(this, kDejaDansLaListe);
            return;
        }
    lignes_.push_back({libelle, 1, false, false});
    nouveau_->clear();
    marquerModifie();
}

// Moves one line, where nouveau was counted with the card still in the list. From A B C D, moving
// A (0) to place 3 means after C: taking A out shifts the rest up, so 3 becomes 2 and the result
// is B C A D. Moving D (3) to place 1 needs no shift and gives A D B C.
void OngletModules::deplacer(int ancien, int nouveau) {
    const int n = static_cast<int>(lignes_.size());
    if (ancien < 0 || ancien >= n)
        return;
    if (ancien < nouveau)
        --nouveau;
    // A drop past the ends lands on the first or last place. The check above has already ruled out
    // an empty list, so the upper bound is at least 0.
    nouveau = std::clamp(nouveau, 0, n - 1);
    // Dropping a card on its own place, just before or just after itself, changes nothing and must
    // not make the save button appear.
    if (nouveau == ancien)
        return;
    LigneModule l = std::move(lignes_[static_cast<std::size_t>(ancien)]);
    lignes_.erase(lignes_.begin() + ancien);
    lignes_.insert(lignes_.begin() + nouveau, std::move(l));
    marquerModifie();
}

void OngletModules::retirer(int index) {
    // The range test comes first because verrouillee throws on a bad index. The lock is tested
    // again here, so the rule holds without relying on the disabled button.
    if (index < 0 || index >= static_cast<int>(lignes_.size()) || verrouillee(index))
        return;
    lignes_.erase(lignes_.begin() + index);
    marquerModifie();
}

// Opens the settings of one module and returns the dialog without waiting for it; an index out of
// range gives null. Nothing changes until OK, which hands the raw texts to appliquer.
QDialog* OngletModules::modifier(int index) {
    if (index < 0 || index >= static_cast<int>(lignes_.size()))
        return nullptr;
    // A copy, so filling the dialog does not depend on a reference into the list.
    const LigneModule l = lignes_[static_cast<std::size_t>(index)];
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueModule"));
    // The dialog deletes itself once closed, so the returned pointer is only good while it is
    // open.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowTitle(QStringLiteral("Module ") + QString::number(index + 1));
    auto* col = new QVBoxLayout(dialogue);
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Intitulé"), {.tone = ui::Tone::Muted}));
    auto* libelle = new QPlainTextEdit(l.libelle);
    libelle->setObjectName(QStringLiteral("module_libelle"));
    libelle->setInputMethodHints(Qt::ImhUppercaseOnly);
    libelle->setFixedHeight(72);
    // Only the label is frozen by grades, because they hang on it; the coefficient and the check
    // box below stay open.
    libelle->setEnabled(!l.noteMarque);
    col->addWidget(libelle);
    if (l.noteMarque)
        col->addWidget(enGris(QStringLiteral("Déjà noté : intitulé non modifiable"), "aideLibelle"));
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Coefficient"), {.tone = ui::Tone::Muted}));
    auto* coefficient = new QLineEdit(releve::coef(l.coefficient));
    coefficient->setObjectName(QStringLiteral("module_coefficient"));
    coefficient->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(coefficient);
    auto* sansBilan = new QCheckBox(QStringLiteral("Sans bilan"));
    sansBilan->setObjectName(QStringLiteral("module_sans_bilan"));
    sansBilan->setChecked(l.sansBilan);
    col->addWidget(sansBilan);
    col->addWidget(enGris(QStringLiteral("Comptée dans la moyenne, sans VALIDE / NON VALIDE (ex. CONDUITE)")));
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    col->addLayout(ui::dialogButtons(annuler, ok));
    connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialogue, &QDialog::accept);
    // The fields are children of the dialog and still exist when accepted is signalled, so their
    // texts can be read here.
    connect(dialogue, &QDialog::accepted, this, [this, index, libelle, coefficient, sansBilan] {
        appliquer(index, libelle->toPlainText(), coefficient->text(), sansBilan->isChecked());
    });
    dialogue->setMinimumWidth(420);
    dialogue->open();
    return dialogue;
}

// Checks everything before changing the line, so a rejected coefficient or label leaves it exactly
// as it was.
void OngletModules::appliquer(int index, const QString& libelle, const QString& coefficient, bool sansBilan) {
    if (index < 0 || index >= static_cast<int>(lignes_.size()))
        return;
    const auto c = releve::valeur(coefficient);
    // Zero is refused here, unlike for a grade, and 20 is allowed: "0,5" passes, "0" and "21" do
    // not.
    if (!c || *c <= 0 || *c > 20) {
        ui::showSnackBar(this, QStringLiteral("Coefficient invalide (entre 0 et 20)."), ui::SnackBarKind::Error);
        return;
    }
    LigneModule& l = lignes_[static_cast<std::size_t>(index)];
    const QString nouveau = normaliser(libelle);
    // Duplicates matter only when the name really changes. A label that differs from the present
    // one in case alone skips the search, and the line's own index is left out of it.
    if (!l.noteMarque && !nouveau.isEmpty() && nouveau != l.libelle.toUpper()) {
        for (std::size_t i = 0; i < lignes_.size(); ++i)
            if (static_cast<int>(i) != index && lignes_[i].libelle.toUpper() == nouveau) {
                ui::showSnackBar(this, kDejaDansLaListe, ui::SnackBarKind::Error);
                return;
            }
    }
    // An emptied label keeps the former name instead of producing a nameless module, and the label
    // of a graded line is ignored whatever the dialog sent.
    if (!l.noteMarque && !nouveau.isEmpty())
        l.libelle = nouveau;
    l.coefficient = *c;
    l.sansBilan = sansBilan;
    marquerModifie();
}

// Sends the complete list in its displayed order, so additions, removals and moves all travel in
// one request.
void OngletModules::enregistrer() {
    if (enregistrer_->isBusy())
        return;
    enregistrer_->setBusy(true);
    std::vector<ModuleMaquette> modules;
    for (const LigneModule& l : lignes_) {
        // Only the label, coefficient and sansBilan are filled in; the other fields of the module
        // keep their defaults, so the request identifies modules by label.
        ModuleMaquette m;
        m.libelle = l.libelle;
        m.coefficient = l.coefficient;
        m.sansBilan = l.sansBilan;
        modules.push_back(std::move(m));
    }
    // The follow-up callback is passed as a copy, as the coroutine may outlive this tab.
    async::fireAndForget(sauver(QPointer<OngletModules>(this), scope_.read(releveModulesProvider), classe_,
                                std::move(modules), apres_),
                         QStringLiteral("Modules de la classe"));
}

// Saves the list, then waits for the follow-up given by the owner. The tab is tested after each of
// the two waits, since either may last longer than the tab itself.
QCoro::Task<> OngletModules::sauver(QPointer<OngletModules> moi, std::shared_ptr<ReleveModulesService> service,
                                    ClasseReleve classe, std::vector<ModuleMaquette> modules,
                                    std::function<QCoro::Task<>()> apres) {
    auto appel = async::settle(service->definirMaquette(classe.id, classe.anneeAcademique, std::move(modules)));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        ui::showSnackBar(moi, messageReleve(fin.error), ui::SnackBarKind::Error);
        // modifie_ stays set after a failure, so the save button remains visible and the edits can
        // be sent again.
        moi->enregistrer_->setBusy(false);
        co_return;
    }
    // Cleared before the follow-up starts, so an edit made while it runs sets the flag again and
    // is not lost by a later reset.
    moi->modifie_ = false;
    if (apres) {
        auto suite = apres();
        co_await std::move(suite);
    }
    if (!moi)
        co_return;
    moi->enregistrer_->setBusy(false);
    // Follows the flag instead of hiding the button outright: an edit made during the follow-up
    // still needs saving.
    moi->enregistrer_->setHidden(!moi->modifie_);
}

// ---------------------------------------------------------------------------------------------
// Students tab

OngletEleves::OngletEleves(const RelevesModules& releves, bool impression,
                           std::function<void(const EleveReleve&)> ouvrir,
                           std::function<void(const EleveReleve&)> imprimer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ongletEleves"));
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    // The missing modules are reported before the missing students, because without modules there
    // is nothing to grade. In both cases listeEleves is not created.
    if (releves.modules.empty()) {
        mise->addWidget(videReleve(QStringLiteral("list"),
                                   QStringLiteral("Définissez d'abord les modules de la classe (onglet Modules).")));
        return;
    }
    if (releves.eleves.empty()) {
        mise->addWidget(videReleve(QStringLiteral("groups"), QStringLiteral("Aucun élève dans cette classe.")));
        return;
    }
    const AppColorScheme couleurs = AppTheme::light().colors();
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("listeEleves"));
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    auto* contenu = new QWidget;
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(24, 12, 24, 12);
    col->setSpacing(6);
    const QString nbModules = QString::number(releves.modules.size());
    for (const EleveReleve& e : releves.eleves) {
        auto* carte = new ui::Card(contenu);
        auto* ligne = new QHBoxLayout(carte);
        ligne->setContentsMargins(16, 10, 8, 10);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(new TexteElide(e.nomComplet, ui::Text::Body, {.strong = true}, "nom"));
        // A student with 3 grades in a class of 8 modules and no number reads "Sans matricule ·
        // 3/8 notes"; the average is added only when there is one.
        QString detail = e.matricule.value_or(QStringLiteral("Sans matricule")) + QStringLiteral(" · ") +
                         QString::number(e.notesSaisies()) + QLatin1Char('/') + nbModules + QStringLiteral(" notes");
        if (e.moyenne)
            detail += QStringLiteral(" · moyenne ") + ReleveModulesPdfGenerator::note2(e.moyenne);
        textes->addWidget(ui::makeText(ui::Text::Caption, detail, {.tone = ui::Tone::Muted}, "detail"));
        QString observation;
        QColor couleur = couleurs.onSurfaceVariant;
        if (e.observationGenerale) {
            observation = *e.observationGenerale;
            // The colour follows the beginning of the text: "ADMIS(E) - PASSE EN ..." is green,
            // "AJOURNE(E)" and other wording are red. This includes observations typed by hand, so
            // changing the calculated wording would change the colours as well.
            couleur = observation.startsWith(QLatin1String("ADMIS")) ? kVertSuccesReleveModulesParts : palette::red;
        } else if (releves.estBulletin()) {
            // A complete bulletin may lack an observation, since that is optional; for a relevé a
            // missing observation is shown as an incomplete document.
            observation = e.complet ? QStringLiteral("Sans observation") : QStringLiteral("Bulletin incomplet");
        } else {
            observation = QStringLiteral("Relevé incomplet");
        }
        textes->addWidget(ui::makeText(ui::Text::Caption, observation,
                                       {.size = ui::TextSize::Small, .strong = true, .color = couleur},
                                       "observation"));
        ligne->addLayout(textes, 1);
        auto* imprimerBouton = new QToolButton;
        imprimerBouton->setObjectName(QStringLiteral("imprimer"));
        imprimerBouton->setAutoRaise(true);
        imprimerBouton->setIcon(greyedWhenDisabled(QStringLiteral("print"), couleurs.primary, 22));
        imprimerBouton->setToolTip(QStringLiteral("Imprimer le relevé"));
        // Records whether there are grades apart from the enabled state, which also depends on
        // impression, so the two reasons for a disabled button can be told apart.
        imprimerBouton->setProperty("avecNotes", e.notesSaisies() > 0);
        imprimerBouton->setEnabled(!impression && e.notesSaisies() > 0);
        // The student and the callback are copied into the lambda, because the report passed to
        // the constructor may be gone when the button is clicked.
        connect(imprimerBouton, &QToolButton::clicked, this, [imprimer, e] { imprimer(e); });
        ligne->addWidget(imprimerBouton);
        // Opening a student does not depend on grades or on a running print job, unlike the button
        // above.
        ui::setClickAction(carte, [ouvrir, e] { ouvrir(e); });
        col->addWidget(carte);
    }
    col->addStretch(1);
    defilement->setWidget(contenu);
    mise->addWidget(defilement);
}

// Gives an empty result when one of the two messages replaced the list, because the search for
// listeEleves then finds nothing.
std::vector<QWidget*> OngletEleves::cartes() const {
    std::vector<QWidget*> out;
    if (auto* liste = findChild<QScrollArea*>(QStringLiteral("listeEleves")); liste && liste->widget())
        for (auto* c : liste->widget()->findChildren<ui::Card*>(Qt::FindDirectChildrenOnly))
            out.push_back(c);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Document-template dialog

DialogueModele::DialogueModele(state::ProviderScope& scope, ClasseReleve classe, const ModeleReleve& modele,
                               QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , classe_(std::move(classe))
    , choix_(modele.modele == QLatin1String("bulletin") ? QStringLiteral("bulletin") : QStringLiteral("releve"))
    , explication_(enGris({}, "explication"))
    , aideSignature_(enGris({}, "aideSignature"))
    , filiere_(new QLineEdit(modele.filiere.value_or(QString())))
    , tutelles_(new QPlainTextEdit(modele.tutelles.value_or(QString())))
    , ecole_(new QLineEdit(modele.ecole.value_or(QString())))
    , systeme_(new QLineEdit(modele.systeme.value_or(QString())))
    , coordonnees_(new QPlainTextEdit(modele.coordonnees.value_or(QString())))
    , signataire_(new QLineEdit(modele.signataire.value_or(QString())))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}, "erreur"))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer"))) {
    setObjectName(QStringLiteral("dialogueModele"));
    setWindowTitle(QStringLiteral("Modèle · ") + classe_.nom);
    setModal(true);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(520);
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(0);
    auto* groupe = new QButtonGroup(this);
    // The first text of each pair is the value stored in choix_ and sent to the service, the
    // second is only the caption. Keep the values in line with the tests in choisir and in the
    // constructor.
    for (const auto& [valeur, texte] : {std::pair{"releve", "Relevé (ASB)"}, std::pair{"bulletin", "Bulletin (VP)"}}) {
        auto* b = nouveauSegment(QString::fromUtf8(texte), QStringLiteral("segment_") + QString::fromLatin1(valeur));
        groupe->addButton(b);
        ligne->addWidget(b, 1);
        segments_.emplace_back(QString::fromLatin1(valeur), b);
        connect(b, &QPushButton::clicked, this, [this, v = QString::fromLatin1(valeur)] { choisir(v); });
    }
    col->addLayout(ligne);
    col->addWidget(explication_);
    col->addSpacing(4);
    col->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("En-tête propre à la classe (vide = celui de l'établissement)"),
                                {.strong = true}));
    // Adds a caption, the input and an optional help label to the column in that order. A null
    // help is skipped, as for the school's name.
    auto champ = [col](const QString& libelle, QWidget* saisie, const char* nom, QLabel* aide) {
        col->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
        saisie->setObjectName(QString::fromLatin1(nom));
        col->addWidget(saisie);
        if (aide)
            col->addWidget(aide);
    };
    // In these multi-line fields Tab moves on to the next field instead of inserting a tab
    // character, so the dialog can be filled in by keyboard.
    for (QPlainTextEdit* plusieurs : {tutelles_, coordonnees_}) {
        plusieurs->setTabChangesFocus(true);
        plusieurs->setMinimumHeight(56);
        plusieurs->setMaximumHeight(104);
    }
    champ(QStringLiteral("Filière"), filiere_, "filiere",
          enGris(QStringLiteral("ex. VENDEUR EN PHARMACIE (VP) — sinon le nom de la classe")));
    champ(QStringLiteral("Ministère(s) de tutelle"), tutelles_, "tutelles", enGris(QStringLiteral("Une ligne par ministère")));
    champ(QStringLiteral("Nom de l'école"), ecole_, "ecole", nullptr);
    champ(QStringLiteral("Ligne sous le nom"), systeme_, "systeme",
          enGris(QStringLiteral("ex. Système Licence - Master - Doctorat (LMD)")));
    champ(QStringLiteral("Coordonnées"), coordonnees_, "coordonnees",
          enGris(QStringLiteral("BP, téléphones, e-mail, site (une ligne chacun)")));
    champ(QStringLiteral("Signature de gauche"), signataire_, "signataire", aideSignature_);
    erreur_->setWordWrap(true);
    // Stays out of sight until a save fails.
    erreur_->hide();
    col->addWidget(erreur_);
    col->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    defilement->setMinimumWidth(540);
    defilement->setMinimumHeight(420);

    annuler_->setObjectName(QStringLiteral("annuler"));
    enregistrer_->setObjectName(QStringLiteral("releve_modele_enregistrer"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &DialogueModele::enregistrer);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(defilement, 1);
    mise->addLayout(ui::dialogButtons(annuler_, enregistrer_));
    // Sets the segments and help texts through the same path as a click. The constructor has
    // reduced the template to bulletin or releve, any other value becoming releve, so one segment
    // always matches.
    choisir(choix_);
}

// Returns null for a value that has no segment.
QPushButton* DialogueModele::segment(const QString& modele) const {
    for (const auto& [v, b] : segments_)
        if (v == modele)
            return b;
    return nullptr;
}

// Switches the explanation and the signature example to the chosen template. The header fields are
// not touched, so text already typed survives a change of mind, and nothing is sent before
// enregistrer.
void DialogueModele::choisir(const QString& modele) {
    choix_ = modele;
    const bool bulletin = modele == QLatin1String("bulletin");
    for (const auto& [v, b] : segments_)
        marquer(b, v == modele);
    explication_->setText(bulletin ? QStringLiteral("BULLETIN DE NOTES : moyennes sur 20, bilan, total des notes, total "
                                                    "des coefficients, moyenne générale ; observation saisie par la "
                                                    "direction.")
                                   : QStringLiteral("RELEVÉ DES NOTES : modules numérotés, ligne STAGES, observation "
                                                    "calculée (ADMIS(E) - PASSE EN …)."));
    aideSignature_->setText(bulletin ? QStringLiteral("ex. DE LA DIRECTION DES ETUDES")
                                     : QStringLiteral("ex. DE LA DIRECTRICE DES ETUDES"));
}

// Locks both buttons and hides the former error before sending, so Cancel can't be clicked while
// the request is running and an old message is not taken for the new result.
void DialogueModele::enregistrer() {
    if (enregistrer_->isBusy())
        return;
    enregistrer_->setBusy(true);
    annuler_->setEnabled(false);
    erreur_->hide();
    // The texts are sent as typed. An emptied field goes out as an empty text, which the dialog
    // presents as using the establishment's own header.
    ModeleReleve m;
    m.modele = choix_;
    m.filiere = filiere_->text();
    m.tutelles = tutelles_->toPlainText();
    m.ecole = ecole_->text();
    m.systeme = systeme_->text();
    m.coordonnees = coordonnees_->toPlainText();
    m.signataire = signataire_->text();
    async::fireAndForget(envoyer(QPointer<DialogueModele>(this), scope_.read(releveModulesProvider), classe_.id,
                                 std::move(m)),
                         QStringLiteral("Modèle de relevé"));
}

// Shows a failure inside the dialog and frees both buttons, with the typed header intact for
// another try.
QCoro::Task<> DialogueModele::envoyer(QPointer<DialogueModele> moi, std::shared_ptr<ReleveModulesService> service,
                                      QString classeId, ModeleReleve modele) {
    auto appel = async::settle(service->definirModele(std::move(classeId), std::move(modele)));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        moi->erreur_->setText(messageReleve(fin.error));
        moi->erreur_->show();
        moi->enregistrer_->setBusy(false);
        moi->annuler_->setEnabled(true);
        co_return;
    }
    // Closing as accepted tells whoever opened the dialog that the template was saved; Cancel ends
    // as rejected.
    moi->accept();
}

} // namespace korvane
