/*
 * Lets the cashier enter one payment against a student's fee file, shows how the amount would
 * spread over the file's lines, and hands a checked payment to the owner's callback. Each change
 * of the amount text refreshes montant_, and the preview is rebuilt from it and from dossier_.
 * Submission runs its own checks, shows its messages beside the fields, then computes the
 * allocations with the same call as the preview. The form never marks itself busy or empties
 * itself after submitting: the owner does so through setEnCours and clearAfterPayment, and passes
 * back refused fields through setFieldErrors.
 */
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/domain/entities/ventilation_automatique.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

using namespace std::chrono_literals;

namespace {

const QColor kFondBandeau(0xF0, 0xF7, 0xF3);
const QColor kTexteFonce(0x11, 0x18, 0x27);

// These keys tie an error to its field. Local checks store their messages under them and the
// owner's FieldErrors are looked up by them, so an error under a different key is not displayed.
const QString kCleMode = QStringLiteral("mode");
const QString kCleMontant = QStringLiteral("montantTotal");
const QString kCleReference = QStringLiteral("referenceTransaction");
const QString kCleTelephone = QStringLiteral("numeroTelephoneEmetteur");

// Decides by category rather than by a list of modes, so a mode added to that category gets the
// telephone field and its check without a change here.
bool estMobileMoney(ModePaiement mode) {
    return mode.categorie() == QLatin1String("mobile_money");
}

// The first entry for the key wins. An empty string means no error, so callers can test the text
// alone.
QString message(const FieldErrors& erreurs, const QString& cle) {
    for (const auto& [c, m] : erreurs)
        if (c == cle)
            return m;
    return {};
}

// The fields' captions.
const ui::TextLook kLegende{.tone = ui::Tone::Muted, .strong = true};

// One selectable mode: filled with the mode's colour when chosen, a light tint otherwise.
class PuceMode : public QAbstractButton {
public:
    explicit PuceMode(ModePaiement mode, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , mode_(mode)
        , couleur_(caisse_ui::couleurMode(mode)) {
        setText(mode.libelle());
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("puceMode_") + mode.code());
        setFont(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Width is the text plus an 18 px icon, an 8 px gap and 14 px at either end. A 60 px text
    // gives 114; paintEvent starts the text at 40, which leaves 14 px after it. These numbers must
    // change together with those in paintEvent.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 18 + 8 + 28, 38}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1 px outline on the pixels, so it stays sharp and is
        // not cut off at the edge. At a height of 38 the rectangle is 37 high and the corner
        // radius 18.5, which gives fully round ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fond = couleur_;
        // Hovering doubles the tint of an unchosen chip; a chosen one keeps its solid colour and
        // does not react to the mouse.
        if (!isChecked())
            fond.setAlphaF(underMouse() ? 0.16 : 0.08);
        p.setPen(isChecked() ? Qt::NoPen
                             : QPen(QColor(couleur_.red(), couleur_.green(), couleur_.blue(), 90), 1));
        p.setBrush(fond);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor encre = isChecked() ? palette::white : couleur_;
        const int x = 14;
        p.drawPixmap(x, (height() - 18) / 2, pixmapIcone(mode_.icone(), encre, 18));
        p.setPen(isChecked() ? palette::white : kTexteFonce);
        p.setFont(font());
        p.drawText(QRect(x + 18 + 8, 0, width() - x - 26, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
    }

private:
    ModePaiement mode_;
    QColor couleur_;
};

} // namespace

// The chips appear in this order from left to right. Cash must stay in the list, because the
// constructor checks its chip without testing for null.
const std::vector<ModePaiement>& PaiementFormWidget::modesProposes() {
    static const std::vector<ModePaiement> modes{ModePaiement::especes, ModePaiement::nitaTransfert,
                                                 ModePaiement::amanata, ModePaiement::airtelMoney};
    return modes;
}

// Falls back to the id when the file has no such line, so a preview row still has something to
// show.
QString PaiementFormWidget::libelleLigne(const DossierFinancier& dossier, const QString& ligneId) {
    for (const EtatLigneTarifaire& e : dossier.etats())
        if (e.ligne.id == ligneId)
            return e.ligne.libelle;
    return ligneId;
}

// Most widgets are created without a parent and are adopted when they, or the block holding them,
// join the layout. The spinner is a child of the submit button instead, so it is drawn over the
// button and deleted with it.
PaiementFormWidget::PaiementFormWidget(DossierFinancier dossier, OnSubmit onSubmit,
                                       std::function<void()> onCancel, bool enCours,
                                       std::optional<FieldErrors> fieldErrors, QWidget* parent)
    : QWidget(parent)
    , dossier_(std::move(dossier))
    , onSubmit_(std::move(onSubmit))
    , onCancel_(std::move(onCancel))
    , fieldErrors_(std::move(fieldErrors))
    , solde_(ui::makeText(ui::Text::Figure, {}, {.strong = true, .color = palette::green}))
    , solderTout_(new QPushButton(QStringLiteral("Solder tout")))
    , modes_(new QButtonGroup(this))
    , erreurMode_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}))
    , montantChamp_(new ui::TextField)
    , blocReference_(new QWidget)
    , libelleReference_(ui::makeText(ui::Text::Caption, QStringLiteral("Référence transaction *"), kLegende))
    , referenceChamp_(new ui::TextField)
    , blocTelephone_(new QWidget)
    , telephoneChamp_(new ui::TextField)
    , observations_(new QPlainTextEdit)
    , apercu_(new QWidget)
    , lignesApercu_(new QVBoxLayout)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , encaisser_(new QPushButton(QStringLiteral("Encaisser && imprimer reçu")))
    , anneau_(new ui::Spinner(16, 2, encaisser_)) {
    setObjectName(QStringLiteral("paiementForm"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(8);

    // Balance banner.
    auto* bandeau = new QWidget;
    bandeau->setObjectName(QStringLiteral("bandeauSolde"));
    // A plain QWidget paints no background of its own; the palette colour below shows because of
    // this flag.
    bandeau->setAutoFillBackground(true);
    QPalette pal = bandeau->palette();
    pal.setColor(QPalette::Window, kFondBandeau);
    bandeau->setPalette(pal);
    auto* ligneSolde = new QHBoxLayout(bandeau);
    ligneSolde->setContentsMargins(14, 10, 10, 10);
    auto* colSolde = new QVBoxLayout;
    colSolde->setSpacing(0);
    colSolde->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Solde restant à payer"), {.tone = ui::Tone::Muted}));
    solde_->setObjectName(QStringLiteral("solde"));
    colSolde->addWidget(solde_);
    ligneSolde->addLayout(colSolde, 1);
    solderTout_->setObjectName(QStringLiteral("boutonSolderTout"));
    solderTout_->setProperty("variant", QStringLiteral("outlined"));
    solderTout_->setCursor(Qt::PointingHandCursor);
    // Reads the balance at the time of the click, so a file replaced by setDossier counts at once.
    // Setting the text fires textChanged, which updates montant_ and the preview just as typing
    // does. The amount goes in as bare digits, since the field is parsed again.
    connect(solderTout_, &QPushButton::clicked, this, [this] {
        const Montant solde = dossier_.soldeRestant();
        if (solde > 0)
            montantChamp_->edit()->setText(QString::number(solde));
    });
    ligneSolde->addWidget(solderTout_, 0, Qt::AlignVCenter);
    col->addWidget(bandeau);

    // Modes.
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Mode de paiement"), kLegende));
    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    for (ModePaiement m : modesProposes()) {
        auto* b = new PuceMode(m);
        // The enum value serves as the button id, which lets puceMode find a chip from its mode
        // and lets the click handler turn the id back into a mode.
        modes_->addButton(b, int(m.value()));
        puces->addWidget(b);
    }
    puces->addStretch(1);
    modes_->setExclusive(true);
    // Checking a chip from code does not emit idClicked, so choisirMode does not run here; the
    // starting value of mode_ has to be cash as well, and majMode below lays out the fields from
    // it.
    modes_->button(int(ModePaiement::especes))->setChecked(true);
    connect(modes_, &QButtonGroup::idClicked, this,
            [this](int id) { choisirMode(ModePaiement(ModePaiement::Value(id))); });
    col->addLayout(puces);
    erreurMode_->setObjectName(QStringLiteral("erreurMode"));
    erreurMode_->hide();
    col->addWidget(erreurMode_);

    // Amount.
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Montant payé (FCFA) *"), kLegende));
    auto* ligneMontant = new QHBoxLayout;
    montantChamp_->setObjectName(QStringLiteral("champMontant"));
    montantChamp_->edit()->setPlaceholderText(QStringLiteral("Ex: 50000"));
    montantChamp_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Signs, spaces and decimal points cannot be typed, but the length is open. That is why the
    // parsing has to cope with numbers beyond the 64-bit range.
    montantChamp_->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), montantChamp_));
    connect(montantChamp_->edit(), &QLineEdit::textChanged, this, [this](const QString& texte) {
        // Text that does not parse falls back to Montant{}, and a number out of range is saturated
        // instead of being dropped. This keeps montant_ in step with the field, and both the
        // preview and the submission rely on it.
        montant_ = Montant::parse(texte, Montant::BeyondRange::Saturate).value_or(Montant{});
        construireApercu();
    });
    ligneMontant->addWidget(montantChamp_, 1);
    auto* suffixe =
        ui::makeText(ui::Text::Body, QStringLiteral("FCFA"), {.tone = ui::Tone::Muted, .strong = true});
    suffixe->setContentsMargins(0, 12, 0, 0);
    ligneMontant->addWidget(suffixe, 0, Qt::AlignTop);
    col->addLayout(ligneMontant);

    // Reference and telephone, by mode.
    auto* colReference = new QVBoxLayout(blocReference_);
    colReference->setContentsMargins(0, 0, 0, 0);
    colReference->setSpacing(8);
    colReference->addWidget(libelleReference_);
    referenceChamp_->setObjectName(QStringLiteral("champReference"));
    colReference->addWidget(referenceChamp_);
    col->addWidget(blocReference_);
    auto* colTelephone = new QVBoxLayout(blocTelephone_);
    colTelephone->setContentsMargins(0, 0, 0, 0);
    colTelephone->setSpacing(8);
    colTelephone->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Téléphone émetteur *"), kLegende));
    telephoneChamp_->setObjectName(QStringLiteral("champTelephone"));
    telephoneChamp_->edit()->setPlaceholderText(QStringLiteral("Ex: 90123456 (8 chiffres)"));
    telephoneChamp_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    telephoneChamp_->edit()->setMaxLength(8);
    // The pattern must accept fewer than eight digits, or the number could not be typed one digit
    // at a time. Exactly eight is therefore enforced in soumettre.
    telephoneChamp_->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), telephoneChamp_));
    colTelephone->addWidget(telephoneChamp_);
    col->addWidget(blocTelephone_);

    // Observations.
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Observations (optionnel)"), kLegende));
    observations_->setObjectName(QStringLiteral("champObservations"));
    // Tab moves on to the next field instead of inserting a tab character, so the form can be
    // filled from the keyboard.
    observations_->setTabChangesFocus(true);
    const int hauteurLigne = observations_->fontMetrics().lineSpacing();
    // Room for two lines of text plus 18 px for the frame and margins: a line spacing of 17 gives
    // 52.
    observations_->setFixedHeight(2 * hauteurLigne + 18);
    col->addWidget(observations_);

    // Allocation preview.
    apercu_->setObjectName(QStringLiteral("apercu"));
    auto* colApercu = new QVBoxLayout(apercu_);
    colApercu->setContentsMargins(0, 6, 0, 0);
    colApercu->setSpacing(4);
    colApercu->addWidget(
        ui::makeText(ui::Text::Body, QStringLiteral("Aperçu de la ventilation"), {.strong = true}));
    lignesApercu_->setSpacing(3);
    colApercu->addLayout(lignesApercu_);
    col->addWidget(apercu_);

    // Buttons.
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(10);
    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("outlined"));
    annuler_->setCursor(Qt::PointingHandCursor);
    // Tests the callback because calling an empty std::function throws; without one the button
    // does nothing.
    connect(annuler_, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    encaisser_->setObjectName(QStringLiteral("boutonEncaisser"));
    encaisser_->setIcon(icone(QStringLiteral("check"), palette::white, 18));
    encaisser_->setMinimumHeight(42);
    encaisser_->setCursor(Qt::PointingHandCursor);
    connect(encaisser_, &QPushButton::clicked, this, &PaiementFormWidget::soumettre);
    anneau_->setColor(palette::white);
    anneau_->hide();
    boutons->addWidget(annuler_, 1);
    boutons->addWidget(encaisser_, 2);
    col->addSpacing(6);
    col->addLayout(boutons);

    // Everything built above starts out with no regard to the data. These calls bring the balance,
    // the mode's fields, the preview, the buttons and the errors in line with it, and they need
    // all the widgets to exist.
    majSolde();
    majMode();
    construireApercu();
    setEnCours(enCours);
    afficherErreurs();
}

// Null when the mode has no chip, so callers must test the result.
QAbstractButton* PaiementFormWidget::puceMode(ModePaiement mode) const {
    return modes_->button(int(mode.value()));
}

QString PaiementFormWidget::solde() const {
    return solde_->text();
}

// isHidden reports an explicit hide, not whether the window is on screen. The answer is therefore
// right even before the form is first shown, which isVisible would not give.
QString PaiementFormWidget::erreurMode() const {
    return erreurMode_->isHidden() ? QString() : erreurMode_->text();
}

// Reads the rows back from the widgets as "label|amount", in the order they were added. The
// surplus label is not in a "ligneApercu" row, so it is left out; tropPercu returns it.
QStringList PaiementFormWidget::apercu() const {
    QStringList out;
    if (apercu_->isHidden())
        return out;
    for (auto* ligne : apercu_->findChildren<QWidget*>(QStringLiteral("ligneApercu"))) {
        const auto textes = ligne->findChildren<QLabel*>();
        if (textes.size() == 2)
            out << textes[0]->text() + QLatin1Char('|') + textes[1]->text();
    }
    return out;
}

QString PaiementFormWidget::tropPercu() const {
    return tropPercu_ && !apercu_->isHidden() ? tropPercu_->text() : QString();
}

// The typed amount stays, but its spread depends on the file, so the preview is rebuilt along with
// the balance. Errors already displayed are left alone.
void PaiementFormWidget::setDossier(DossierFinancier dossier) {
    dossier_ = std::move(dossier);
    majSolde();
    construireApercu();
}

// The owner must pass true when it starts saving and false when it ends. In between, both buttons
// are disabled and soumettre returns at once, which prevents a second submission of the same
// payment.
void PaiementFormWidget::setEnCours(bool enCours) {
    enCours_ = enCours;
    annuler_->setEnabled(!enCours);
    encaisser_->setEnabled(!enCours);
    // The text has to be set before the spinner is placed, since its width is measured below. The
    // doubled "&" shows as one; a single one would mark a keyboard shortcut.
    encaisser_->setText(enCours ? QStringLiteral("Enregistrement...")
                                : QStringLiteral("Encaisser && imprimer reçu"));
    encaisser_->setIcon(enCours ? QIcon() : icone(QStringLiteral("check"), palette::white, 18));
    anneau_->setVisible(enCours);
    if (enCours) {
        const int largeurTexte = encaisser_->fontMetrics().horizontalAdvance(encaisser_->text());
        // Puts the spinner 26 px left of the centred text. With a 300 px button and a 120 px text,
        // the text starts at 90 and the spinner at 64, leaving a 10 px gap after its 16 px. The
        // floor of 8 keeps it inside a narrow button.
        anneau_->move(std::max(8, (encaisser_->width() - largeurTexte) / 2 - 26),
                      (encaisser_->height() - 16) / 2);
        anneau_->raise();
    }
}

// Passing nullopt drops the owner's errors; messages from the last local check stay on display.
void PaiementFormWidget::setFieldErrors(std::optional<FieldErrors> fieldErrors) {
    fieldErrors_ = std::move(fieldErrors);
    afficherErreurs();
}

// Serves both clicks and calls from code. After a click the chip is already checked; from code it
// is checked here, and since setChecked does not emit idClicked, the method is not entered again.
void PaiementFormWidget::choisirMode(ModePaiement mode) {
    mode_ = mode;
    if (QAbstractButton* b = puceMode(mode); b && !b->isChecked())
        b->setChecked(true);
    majMode();
}

// Cash needs neither extra field, mobile money needs both, and another mode needs the reference
// alone. A hidden field keeps its text, so soumettre decides by mode and not by whether a field is
// filled.
void PaiementFormWidget::majMode() {
    const bool especes = mode_ == ModePaiement::especes;
    const bool mobile = estMobileMoney(mode_);
    blocReference_->setVisible(!especes);
    referenceChamp_->edit()->setPlaceholderText(mobile ? QStringLiteral("Ex: MP123456789")
                                                       : QStringLiteral("N° chèque ou virement"));
    blocTelephone_->setVisible(mobile);
    for (QAbstractButton* b : modes_->buttons())
        b->update();
}

// With nothing left to pay, or a negative balance, the button that fills in the balance is hidden.
void PaiementFormWidget::majSolde() {
    const Montant solde = dossier_.soldeRestant();
    solde_->setText(CurrencyFormatter::format(solde));
    solderTout_->setVisible(solde > 0);
}

// Adds up what is due line by line, skipping settled lines: 20000 and 15000 open beside a settled
// one give 35000. soumettre uses this as the ceiling for a payment.
Montant PaiementFormWidget::resteDu() const {
    MontantSum total;
    for (const EtatLigneTarifaire& e : dossier_.etats())
        if (!e.estSolde())
            total += e.remainingDue();
    return total.value();
}

void PaiementFormWidget::construireApercu() {
    // Deleting a layout item does not delete its widget, so the widget goes first, while the item
    // can still name it. Immediate deletion also matters to apercu, which searches the children
    // and would still find rows waiting for deleteLater.
    while (QLayoutItem* item = lignesApercu_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label was deleted with the rows, and tropPercu would otherwise read a dangling pointer.
    tropPercu_ = nullptr;
    const std::vector<AllocationPaiement> allocations =
        montant_ > 0 ? VentilationAutomatique::ventiler(dossier_, montant_)
                     : std::vector<AllocationPaiement>{};
    // Hidden both when no positive amount is typed and when the allocation comes back empty; the
    // old rows are already gone by then.
    apercu_->setVisible(!allocations.empty());
    if (allocations.empty())
        return;
    for (const AllocationPaiement& a : allocations) {
        const QString libelle = libelleLigne(dossier_, a.ligneTarifaireId);
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("ligneApercu"));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 0, 0, 0);
        auto* gauche = ui::makeText(ui::Text::Body, libelle, {.tone = ui::Tone::Muted});
        // A long label wraps within its share of the row instead of pushing the amount out.
        gauche->setWordWrap(true);
        h->addWidget(gauche, 1);
        h->addWidget(ui::makeText(ui::Text::Body, CurrencyFormatter::format(a.montant), {.strong = true}));
        lignesApercu_->addWidget(ligne);
    }
    const Montant surplus = VentilationAutomatique::surplus(allocations, montant_);
    if (surplus > 0) {
        // The surplus is refused at submission: the row only warns.
        tropPercu_ = ui::makeText(ui::Text::Caption,
                                  QStringLiteral("Trop-perçu : ") + CurrencyFormatter::format(surplus),
                                  {.strong = true, .color = palette::amber});
        tropPercu_->setObjectName(QStringLiteral("tropPercu"));
        lignesApercu_->addWidget(tropPercu_);
    }
}

// For each field a local message hides the owner's, which shows again once the local one is gone.
// An empty text clears the field's error, so this can be called at any time to redraw all four.
void PaiementFormWidget::afficherErreurs() {
    const FieldErrors vides;
    const FieldErrors& distantes = fieldErrors_ ? *fieldErrors_ : vides;
    auto texte = [&](const QString& cle) {
        const QString local = message(erreursLocales_, cle);
        return local.isEmpty() ? message(distantes, cle) : local;
    };
    const QString mode = texte(kCleMode);
    erreurMode_->setText(mode);
    erreurMode_->setVisible(!mode.isEmpty());
    montantChamp_->setErrorText(texte(kCleMontant));
    referenceChamp_->setErrorText(texte(kCleReference));
    telephoneChamp_->setErrorText(texte(kCleTelephone));
}

// Clearing the amount fires textChanged, which resets montant_ and empties the preview. The chosen
// mode is kept for the next payment.
void PaiementFormWidget::clearAfterPayment() {
    montantChamp_->edit()->clear();
    referenceChamp_->edit()->clear();
    telephoneChamp_->edit()->clear();
    observations_->clear();
    montantChamp_->setErrorText({});
    referenceChamp_->setErrorText({});
    telephoneChamp_->setErrorText({});
}

void PaiementFormWidget::soumettre() {
    // The button is disabled while saving, but this also stops a call that does not come from it.
    if (enCours_)
        return;
    // Each attempt starts afresh, otherwise messages would pile up and a corrected field would
    // still block. The owner's errors are kept apart and never block a submission.
    erreursLocales_.clear();
    const QString texteMontant = montantChamp_->text().trimmed();
    // A number too long for 64 bits is still a number, and above anything owed.
    const auto lu = Montant::parse(texteMontant, Montant::BeyondRange::Saturate);
    // With 35000 due, 35000 passes and 35001 is refused. When nothing is due the ceiling is
    // skipped, so the cashier does not read "above 0"; an empty allocation further down then gives
    // a clearer message.
    const Montant reste = resteDu();
    if (texteMontant.isEmpty())
        erreursLocales_.emplace_back(kCleMontant, QStringLiteral("Saisir un montant"));
    else if (!lu || *lu <= 0)
        erreursLocales_.emplace_back(kCleMontant, QStringLiteral("Montant invalide"));
    else if (reste > 0 && *lu > reste)
        erreursLocales_.emplace_back(kCleMontant, QStringLiteral("Montant supérieur au reste dû (") +
                                                      CurrencyFormatter::format(reste) + QStringLiteral(")"));
    const bool mobile = estMobileMoney(mode_);
    if (mode_ != ModePaiement::especes && referenceChamp_->text().trimmed().isEmpty())
        erreursLocales_.emplace_back(kCleReference, QStringLiteral("Référence obligatoire pour ce mode"));
    if (mobile) {
        const QString tel = telephoneChamp_->text().trimmed();
        // Catches a number left short, such as the seven digits 9012345, which the field's
        // validator lets through. Being static, the expression is built once.
        static const QRegularExpression huitChiffres(QStringLiteral("^[0-9]{8}$"));
        if (tel.isEmpty())
            erreursLocales_.emplace_back(kCleTelephone,
                                         QStringLiteral("Téléphone obligatoire pour Mobile Money"));
        else if (!huitChiffres.match(tel).hasMatch())
            erreursLocales_.emplace_back(kCleTelephone,
                                         QStringLiteral("Doit contenir exactement 8 chiffres"));
    }
    // Runs even when no check failed, so that messages from the previous attempt disappear.
    afficherErreurs();
    if (!erreursLocales_.empty())
        return;

    // montant_ holds the same number as the text checked above, because the textChanged handler
    // keeps it current. The allocations sent thus match the preview the cashier saw.
    std::vector<AllocationPaiement> allocations = VentilationAutomatique::ventiler(dossier_, montant_);
    // There is no field to attach this to, so it goes to a snack bar and nothing is submitted.
    if (allocations.empty()) {
        ui::showSnackBar(this, QStringLiteral("Aucune ligne à payer — le dossier semble entièrement soldé."),
                         ui::SnackBarKind::Error, 4s);
        return;
    }
    PaiementFormData data;
    data.montant = montant_;
    data.mode = mode_;
    data.allocations = std::move(allocations);
    // Text left over in a field that the current mode hides must not travel with the payment, so
    // the reference and telephone are copied by mode.
    if (mode_ != ModePaiement::especes)
        data.reference = referenceChamp_->text().trimmed();
    if (mobile)
        data.telephone = telephoneChamp_->text().trimmed();
    data.observations = observations_->toPlainText().trimmed();
    // The fields keep their contents after this call, so a payment the owner cannot save can be
    // corrected and sent again.
    if (onSubmit_)
        onSubmit_(data);
}

} // namespace korvane
