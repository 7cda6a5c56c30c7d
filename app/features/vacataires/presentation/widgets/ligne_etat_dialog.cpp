/*
 * Lets the user edit one teacher's line of the monthly statement and sends it through the
 * vacataires notifier. The constructor fills the fields from the line first and connects their
 * signals afterwards, so opening the form recalculates no stored amount. From then on, a change of
 * hours or rate rewrites that site's amount, and a change of amount or deduction refreshes the
 * preview of gross and net. Saving and removing share one path, which locks the buttons, reads the
 * fields again and starts a coroutine. That coroutine closes the dialog on success, or shows the
 * error and unlocks the buttons.
 */
#include "features/vacataires/presentation/widgets/ligne_etat_dialog.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/page_parts.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace korvane::vacataires {

namespace {

constexpr int kLargeur = 420;
const QChar kMoins(0x2212);

// A real figure as a whole number of francs, halves away from zero; nothing outside 64 bits.
std::optional<qint64> entierArrondi(double valeur) {
    // std::round moves halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    const double r = std::round(valeur);
    // The range is tested before the cast because converting an out-of-range double to qint64 is
    // undefined. The upper test uses >= because 2^63 is exactly a double while 2^63 - 1 is not: a
    // plain > against the rounded limit would let 2^63 through.
    if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(r);
}

// Adds whole francs with a check at each step. An overflow gives nothing instead of a wrapped
// total, and the caller chooses what stands in for it.
std::optional<qint64> somme(std::initializer_list<qint64> termes) {
    qint64 total = 0;
    for (qint64 t : termes)
        if (__builtin_add_overflow(total, t, &total))
            return std::nullopt;
    return total;
}

// Creates a field whose hint is also its accessible name, since the hint disappears once text is
// typed. The pattern limits what can be typed, but setText() is not held back by it. The field has
// no parent until a layout takes it; the validator belongs to the field.
QLineEdit* champ(const QString& indication, const char* nom, const QString& permis = {}) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(nom));
    e->setPlaceholderText(indication);
    e->setAccessibleName(indication);
    if (!permis.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(permis), e));
    return e;
}

// Stacks a caption over the field, with an optional unit after it. The field takes all the spare
// width of its row, so the unit stays against its right edge.
QWidget* libelle(const QString& texte, QWidget* champ, const QString& suffixe = {}) {
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, texte, {.tone = ui::Tone::Muted}));
    if (suffixe.isEmpty()) {
        colonne->addWidget(champ);
    } else {
        auto* rangee = new QHBoxLayout;
        rangee->setSpacing(4);
        rangee->addWidget(champ, 1);
        rangee->addWidget(ui::makeText(ui::Text::Body, suffixe, {.tone = ui::Tone::Muted}));
        colonne->addLayout(rangee);
    }
    return bloc;
}

// Both patterns also match an empty text, so a field can be cleared. The decimal one accepts
// several separators, so "1,5,2" can be typed and is then read as 0.
const QString kChiffres = QStringLiteral("[0-9]*");
const QString kDecimal = QStringLiteral("[0-9.,]*");

} // namespace

// Everything except the digits 0 to 9 is dropped, the minus sign included: "-300" reads as 300. A
// deduction therefore cannot be turned into an addition by typing a sign.
qint64 LigneEtatDialog::_lireEntier(const QString& texte) {
    QString chiffres;
    for (const QChar c : texte)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            chiffres += c;
    if (chiffres.isEmpty())
        return 0;
    return text::readWholeNumber(chiffres).value_or(0);
}

// The comma becomes a point before reading, so one separator rule covers both spellings. Mixed
// grouping does not survive this: "1.234,5" becomes "1.234.5", which does not read and counts as
// 0.
double LigneEtatDialog::_lireHeures(const QString& texte) {
    QString t = texte.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return text::readDecimal(t, text::DecimalSeparator::PointOnly).value_or(0);
}

// Zero is written as an empty field, which lets the hint show. Nothing is lost, because an empty
// field reads back as 0.
QString LigneEtatDialog::_txtEntier(qint64 n) {
    return n == 0 ? QString() : QString::number(n);
}

// Also used for the ISB percentage, which follows the same decimal writing as the hours.
QString LigneEtatDialog::_txtHeures(double x) {
    return x == 0 ? QString() : heuresPdf(x);
}

// The scope is kept by reference and must outlive the dialog. The statement is read only here, for
// its three column titles, while the line is kept as the dialog's own copy.
LigneEtatDialog::LigneEtatDialog(state::ProviderScope& scope, const EtatVacation& etat, LigneEtatVacation ligne,
                                 QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , ligne_(std::move(ligne))
    , erreur_(new page_parts::BandeErreur)
    , _discipline(champ(QStringLiteral("ex. Anatomie"), "discipline"))
    , _isb(champ(QStringLiteral("ISB"), "isb", kDecimal))
    , _avances(champ(QStringLiteral("Avances"), "avances", kChiffres))
    , _autres(champ(QStringLiteral("Retenue"), "autres", kChiffres))
    , _autresLibelle(champ(QStringLiteral("Motif"), "autresLibelle"))
    , apercu_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "apercu"))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer"))) {
    setObjectName(QStringLiteral("ligneEtatDialog"));
    setWindowTitle(ligne_.nomComplet);
    // The content width plus the two side margins of 16 set on the root layout: 420 + 32 = 452.
    setFixedWidth(kLargeur + 32);

    // Filled once, before any change is listened to: the line's own amounts stand.
    _discipline->setText(ligne_.discipline.value_or(QString()));
    for (size_t i = 0; i < 3; ++i) {
        _heures[i] = champ(QStringLiteral("Heures"), "heures", kDecimal);
        _taux[i] = champ(QStringLiteral("Taux / h"), "taux", kChiffres);
        _montants[i] = champ(QStringLiteral("Montant"), "montant", kChiffres);
        // The three sites share the same hints, so the index replaces the common object name to
        // tell them apart: "heures0", "heures1", "heures2".
        _heures[i]->setObjectName(QStringLiteral("heures%1").arg(i));
        _taux[i]->setObjectName(QStringLiteral("taux%1").arg(i));
        _montants[i]->setObjectName(QStringLiteral("montant%1").arg(i));
        _heures[i]->setText(_txtHeures(ligne_.heures[i]));
        // A rate below 1 means the line has none yet, so the contract's rate is proposed: 0 on the
        // line and 5000 on the contract shows 5000. The amount beside it is not recalculated at
        // this point.
        _taux[i]->setText(QString::number(ligne_.taux[i] >= 1 ? ligne_.taux[i] : ligne_.tauxContratFcfa));
        _montants[i]->setText(_txtEntier(ligne_.montants[i]));
    }
    _isb->setText(_txtHeures(ligne_.tauxIsbPourcent));
    _avances->setText(_txtEntier(ligne_.avances));
    _autres->setText(_txtEntier(ligne_.autresRetenues));
    _autresLibelle->setText(ligne_.autresRetenuesLibelle.value_or(QString()));

    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Section, ligne_.nomComplet));
    colonne->addWidget(erreur_);
    colonne->addWidget(libelle(QStringLiteral("Discipline"), _discipline));
    // Without recorded sessions neither the text nor the button is made, and reprendre_ stays
    // null.
    if (ligne_.heuresSeances > 0) {
        auto* rangee = new QHBoxLayout;
        auto* seances = ui::makeText(ui::Text::Caption,
                                     QStringLiteral("Séances saisies par l'enseignant ce mois : ") +
                                         heuresPdf(ligne_.heuresSeances) + QStringLiteral(" h"),
                                     {}, "seances");
        seances->setWordWrap(true);
        reprendre_ = new QPushButton(QStringLiteral("Reprendre"));
        reprendre_->setObjectName(QStringLiteral("boutonReprendre"));
        reprendre_->setProperty("variant", QStringLiteral("text"));
        // Push buttons in a dialog are auto-default, so Enter in a field could trigger this one.
        // The removal and cancel buttons turn it off too.
        reprendre_->setAutoDefault(false);
        // The session hours all go to the first site, replacing what was there. The text change
        // then reaches _recalculer(0), so the first amount follows.
        connect(reprendre_, &QPushButton::clicked, this,
                [this] { _heures[0]->setText(heuresPdf(ligne_.heuresSeances)); });
        rangee->addWidget(seances, 1);
        rangee->addWidget(reprendre_);
        colonne->addLayout(rangee);
    }
    for (size_t i = 0; i < 3; ++i) {
        colonne->addWidget(ui::makeText(ui::Text::Body, etat.colonnes[i], {.strong = true}));
        auto* rangee = new QHBoxLayout;
        rangee->setSpacing(8);
        rangee->addWidget(libelle(QStringLiteral("Heures"), _heures[i]), 3);
        rangee->addWidget(libelle(QStringLiteral("Taux / h"), _taux[i]), 3);
        rangee->addWidget(libelle(QStringLiteral("Montant"), _montants[i]), 4);
        colonne->addLayout(rangee);
        const int site = static_cast<int>(i);
        // Hours and rate recalculate the amount, while the amount itself only refreshes the
        // preview. A hand-typed amount therefore stands until the hours or rate of the same site
        // change again.
        connect(_heures[i], &QLineEdit::textChanged, this, [this, site] { _recalculer(site); });
        connect(_taux[i], &QLineEdit::textChanged, this, [this, site] { _recalculer(site); });
        connect(_montants[i], &QLineEdit::textChanged, this, &LigneEtatDialog::apercuCalcule);
    }
    auto* aide = ui::makeText(ui::Text::Caption,
                              QStringLiteral("Le montant se calcule (heures × taux) ; vous pouvez aussi le saisir à la main."),
                              {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonne->addWidget(aide);
    auto* retenues = new QGridLayout;
    retenues->setHorizontalSpacing(8);
    retenues->addWidget(libelle(QStringLiteral("ISB"), _isb, QStringLiteral("%")), 0, 0);
    retenues->addWidget(libelle(QStringLiteral("Avances"), _avances, QStringLiteral("F")), 0, 1);
    retenues->addWidget(libelle(QStringLiteral("Retenue"), _autres, QStringLiteral("F")), 1, 0);
    retenues->addWidget(libelle(QStringLiteral("Motif"), _autresLibelle), 1, 1);
    colonne->addLayout(retenues);
    for (QLineEdit* e : {_isb, _avances, _autres})
        connect(e, &QLineEdit::textChanged, this, &LigneEtatDialog::apercuCalcule);

    auto* bande = new QFrame;
    bande->setObjectName(QStringLiteral("bandeApercu"));
    bande->setFrameShape(QFrame::StyledPanel);
    bande->setBackgroundRole(QPalette::AlternateBase);
    bande->setAutoFillBackground(true);
    auto* dansBande = new QVBoxLayout(bande);
    dansBande->addWidget(apercu_);
    colonne->addWidget(bande);
    colonne->addStretch(1);

    auto* defilement = new QScrollArea;
    defilement->setWidget(contenu);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* boutons = new QHBoxLayout;
    // A line that is not entered has nothing to remove, so retirer_ stays null and later code must
    // test it.
    if (ligne_.saisie) {
        retirer_ = new QPushButton(QStringLiteral("Retirer de l'état"));
        retirer_->setObjectName(QStringLiteral("boutonRetirer"));
        retirer_->setProperty("variant", QStringLiteral("danger"));
        retirer_->setAutoDefault(false);
        connect(retirer_, &QPushButton::clicked, this, [this] { _enregistrer(true); });
        boutons->addWidget(retirer_);
    }
    boutons->addStretch(1);
    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    annuler_->setAutoDefault(false);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    connect(enregistrer_, &QPushButton::clicked, this, [this] { _enregistrer(false); });
    boutons->addWidget(annuler_);
    boutons->addWidget(enregistrer_);

    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(16, 16, 16, 12);
    racine->addWidget(defilement, 1);
    racine->addLayout(boutons);
    // The fields were filled before their signals were connected, so the first preview has to be
    // asked for.
    apercuCalcule();
}

// isHidden() looks at the band's own state, so the message can be read even while the dialog is
// not on screen.
QString LigneEtatDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

// Works out one site's amount as hours × rate, rounded to a franc: "1,5" at 2501 is 3751.5 and
// gives 3752. Unreadable or out-of-range input gives 0, shown as an empty field. Writing the
// amount fires only the preview, so no loop can start.
void LigneEtatDialog::_recalculer(int i) {
    const size_t s = static_cast<size_t>(i);
    const qint64 montant =
        entierArrondi(_lireHeures(_heures[s]->text()) * static_cast<double>(_lireEntier(_taux[s]->text()))).value_or(0);
    _montants[s]->setText(_txtEntier(montant));
    _montants[s]->deselect();
    apercuCalcule();
}

// Gross is the sum of the three amounts, ISB is a percentage of that gross, and advances and the
// other deduction come off after it. With amounts 100000 and 50000, ISB 2 and advances of 20000:
// gross 150000, ISB 3000, net 127000.
void LigneEtatDialog::apercuCalcule() {
    const qint64 brut =
        somme({_lireEntier(_montants[0]->text()), _lireEntier(_montants[1]->text()), _lireEntier(_montants[2]->text())})
            .value_or(0);
    const qint64 isb = entierArrondi(static_cast<double>(brut) * _lireHeures(_isb->text()) / 100).value_or(0);
    // Once a subtraction overflows, net stays empty through the remaining deductions and ends as
    // 0.
    std::optional<qint64> net = brut;
    for (qint64 retenue : {isb, _lireEntier(_avances->text()), _lireEntier(_autres->text())})
        if (net && __builtin_sub_overflow(*net, retenue, &*net))
            net.reset();
    net_ = net.value_or(0);
    QString texte = QStringLiteral("Brut ") + CurrencyFormatter::format(brut);
    // ISB appears only from 1 franc. Advances and the other deduction have no term of their own
    // and show only through the net.
    if (isb >= 1)
        texte += QStringLiteral(" ") + kMoins + QStringLiteral(" ISB ") + CurrencyFormatter::format(isb);
    texte += QStringLiteral("\nNet à payer : ") + CurrencyFormatter::format(net_);
    apercu_->setText(texte);
    // A negative net turns red as a warning, but saving stays possible.
    ui::setTextLook(apercu_, ui::Text::Body, {.strong = true, .color = net_ < 0 ? palette::red : QColor()});
}

void LigneEtatDialog::setOccupe(bool occupe) {
    enregistrer_->setBusy(occupe);
    enregistrer_->setEnabled(!occupe);
    annuler_->setEnabled(!occupe);
    if (retirer_)
        retirer_->setEnabled(!occupe);
}

// Removal is sent as an ordinary entry whose hours, amounts, ISB and deductions are all 0. The
// rates, discipline and deduction label still go out as the fields show them.
void LigneEtatDialog::_enregistrer(bool retirer) {
    // The previous error is cleared first, so a message on screen belongs to the latest attempt.
    erreur_->setTexte({});
    setOccupe(true);
    SaisieLigneVacation s;
    s.contratId = ligne_.contratId;
    for (size_t i = 0; i < 3; ++i) {
        s.heures[i] = retirer ? 0 : _lireHeures(_heures[i]->text());
        s.taux[i] = _lireEntier(_taux[i]->text());
        s.montants[i] = retirer ? 0 : _lireEntier(_montants[i]->text());
    }
    s.discipline = _discipline->text();
    s.tauxIsbPourcent = retirer ? 0 : _lireHeures(_isb->text());
    s.avancesFcfa = retirer ? 0 : _lireEntier(_avances->text());
    s.autresRetenuesFcfa = retirer ? 0 : _lireEntier(_autres->text());
    s.autresRetenuesLibelle = _autresLibelle->text();
    async::fireAndForget(attendre(this, scope_.read(vacActionProvider.notifier()), std::move(s)),
                         QStringLiteral("Saisie d'une ligne de l'état des vacations"));
}

// Parameters, not lambda captures: they live in the coroutine's frame across the await.
QCoro::Task<> LigneEtatDialog::attendre(QPointer<LigneEtatDialog> moi, VacActionNotifier& notifier,
                                        SaisieLigneVacation saisie) {
    // The notifier takes a list of lines; this dialog sends a list of one.
    std::vector<SaisieLigneVacation> lignes{std::move(saisie)};
    auto envoi = notifier.saisirEtat(std::move(lignes));
    const FailurePtr echec = co_await std::move(envoi);
    // The dialog may have been destroyed during the wait. The pointer is then null and the result
    // has nowhere to be shown.
    if (!moi)
        co_return;
    if (!echec) {
        moi->accept();
        co_return;
    }
    // On failure the dialog stays open with the typed values, ready for another try.
    moi->erreur_->setTexte(echec->message());
    moi->setOccupe(false);
}

} // namespace korvane::vacataires
