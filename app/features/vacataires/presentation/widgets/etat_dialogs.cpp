/*
 * Four modal dialogs that act on a month's statement: naming its columns, reopening it, paying it,
 * and viewing or cancelling one receipt. In each, a button's slot reads the fields and hands the
 * values to a static coroutine started with fireAndForget. That coroutine awaits the notifier
 * behind vacActionProvider, checks through a QPointer that the dialog still exists, then closes it
 * or shows the failure's message and leaves it open. Payment goes on after its dialog has closed:
 * it waits for the statement to reload, keeps the lines whose payment was just created and prints
 * their receipts. The helpers at the top build the shared layout and texts.
 */
#include "features/vacataires/presentation/widgets/etat_dialogs.h"

#include "core/auth/session_providers.h"
#include "core/pdf/pdf_service.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/utils/mode_versement.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/vacataires/domain/entities/quittance_vacation.h"
#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/json/precise_date_time.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QSet>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace korvane::vacataires {

namespace {

// fromRgb ignores the alpha part of the number, so this six-digit value still gives an opaque
// color.
const QColor kVertPayeEtat = QColor::fromRgb(0x15803D);

// Starts hidden so that an empty error takes no room in the layout. The label has no parent until
// a dialog adds it to its layout.
QLabel* erreurRouge() {
    auto* l = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur");
    l->setWordWrap(true);
    l->hide();
    return l;
}

// Text and visibility change together: passing {} both clears and hides the label, which is how a
// new attempt drops the previous message.
void montrerErreur(QLabel* l, const QString& texte) {
    l->setText(texte);
    l->setVisible(!texte.isEmpty());
}

// Installs the layout on the dialog itself, so call it once per dialog: Qt refuses a second
// top-level layout. The title serves as both window caption and heading.
QVBoxLayout* colonneDe(QDialog* d, const QString& titre) {
    d->setWindowTitle(titre);
    auto* c = new QVBoxLayout(d);
    c->setContentsMargins(24, 20, 24, 16);
    c->setSpacing(8);
    c->addWidget(ui::makeText(ui::Text::Section, titre));
    return c;
}

QLabel* grise(const QString& texte, const char* nom = "") {
    auto* l = ui::makeText(ui::Text::Caption, texte, {.tone = ui::Tone::Muted}, nom);
    l->setWordWrap(true);
    return l;
}

// The statement once its reload is over, or nothing when the reload failed.
QCoro::Task<std::optional<EtatVacation>> etatRecharge(state::ProviderScope& scope) {
    // QPromise can be moved but not copied, while the lambda below is captured again by the
    // listener; the shared pointer lets both hold the same promise.
    auto promesse = std::make_shared<QPromise<void>>();
    promesse->start();
    QFuture<void> fin = promesse->future();
    // Can be reached from the listener, several times, and from the direct check below. The first
    // call finishes the promise and later ones do nothing.
    const auto termine = [promesse] {
        if (!promesse->future().isFinished())
            promesse->finish();
    };
    // Kept in a local so that the subscription lives in the coroutine frame for as long as the
    // co_await is suspended.
    state::Subscription abonnement = scope.listen(etatVacationProvider, [termine](const auto& valeur) {
        if (!valeur.isLoading())
            termine();
    });
    // Covers a provider that has already settled: without this check the await would depend on a
    // further change that may not come. Reading after subscribing leaves no gap in which the end
    // of loading could be missed.
    if (!scope.read(etatVacationProvider).isLoading())
        termine();
    co_await fin;
    const auto valeur = scope.read(etatVacationProvider);
    // Three ways to have no statement: the provider is in error, it holds no value, or the value
    // it holds is itself a failure. The order matters, because value() is only read once
    // hasValue() has been tested.
    if (valeur.hasError() || !valeur.hasValue() || valeur.value().isFailure())
        co_return std::nullopt;
    co_return valeur.value().value();
}

} // namespace

// Both arguments are taken by value so that the coroutine frame owns them: callers start it and
// return, and a dialog's members may be gone before the preview closes.
QCoro::Task<> imprimerQuittances(EtatVacation etat, std::vector<LigneEtatVacation> lignes) {
    std::vector<QuittanceVacation> quittances;
    for (const LigneEtatVacation& l : lignes)
        if (l.paiement)
            quittances.push_back(QuittanceVacation::depuisLigne(etat, l));
    // The name follows the number of lines given, not the number of receipts built. Two lines of
    // which one is paid still give the plural name, and a single line without payment falls back
    // to moisPaie.
    QString tache = QStringLiteral("Quittances_vacations_") + etat.moisPaie;
    if (lignes.size() == 1)
        tache = QStringLiteral("Quittance_") +
                (lignes.front().paiement ? lignes.front().paiement->numeroQuittance : etat.moisPaie);
    // Lives in the coroutine frame, and so outlasts the preview awaited below.
    PdfService service;
    auto impression = service.previsualiser(QuittanceVacationPdfGenerator().generer(quittances), tache);
    co_await std::move(impression);
}

// False when nobody is signed in. The answer is a snapshot of the current user:
// QuittanceLigneDialog asks once, while it is being built.
bool _peutRouvrir(state::ProviderScope& scope) {
    const std::optional<User> user = scope.read(currentUserProvider);
    return user && (user->role == UserRole::superAdmin || user->role == UserRole::directeurEtablissement);
}

// An invalid date counts as no date, so callers can append the result without testing it.
QString _quand(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid())
        return {};
    return DateUtils::dateHeure(*date);
}

// ---- Columns ----

ColonnesDialog::ColonnesDialog(state::ProviderScope& scope, const std::array<QString, 3>& colonnes, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , erreur_(erreurRouge())
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(new QPushButton(QStringLiteral("Enregistrer"))) {
    setObjectName(QStringLiteral("colonnesDialog"));
    auto* c = colonneDe(this, QStringLiteral("Colonnes de l'état"));
    c->addWidget(grise(QStringLiteral("Structures où les vacataires font leurs heures (ex. KORVANE, UI - TORNEL, AUTRES).")));
    c->addWidget(erreur_);
    // Indexes run from 0 to 2 while object names and labels run from 1 to 3: colonnes[0] fills the
    // field "colonne1", labelled "Colonne 1".
    for (size_t i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(colonnes[i]);
        e->setObjectName(QStringLiteral("colonne%1").arg(i + 1));
        // Also cuts a label already longer than 40 characters when the dialog opens. The "/40" of
        // the counter below has to follow this limit.
        e->setMaxLength(40);
        const QString libelle = QStringLiteral("Colonne %1").arg(i + 1);
        e->setAccessibleName(libelle);
        auto* compteur = grise({});
        const auto compter = [e, compteur] { compteur->setText(QStringLiteral("%1/40").arg(e->text().size())); };
        // Every character in capitals, as the statement prints them.
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            // textEdited fires for the user's edits only, so the setText below does not call this
            // handler again. Text that is already in capitals is left alone, which spares its undo
            // history.
            if (t != t.toUpper()) {
                // setText sends the cursor to the end, so its position is put back. Typing b
                // between A and C gives "AbC" with the cursor at 2; the text becomes "ABC" and the
                // cursor stays at 2, ready for the next letter.
                const int curseur = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(curseur);
            }
        });
        // textChanged, unlike textEdited, also fires on setText, so the counter follows the
        // conversion to capitals too.
        connect(e, &QLineEdit::textChanged, compteur, compter);
        // The initial text was set before the signal was connected, so the counter needs this
        // first call.
        compter();
        _c[i] = e;
        c->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
        c->addWidget(e);
        c->addWidget(compteur, 0, Qt::AlignRight);
    }
    annuler_->setProperty("variant", QStringLiteral("text"));
    // Buttons in a QDialog are auto-default. Without this line, Enter in a field could press
    // Annuler, which comes first in the row, instead of Enregistrer.
    annuler_->setAutoDefault(false);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &ColonnesDialog::_ok);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(enregistrer_);
    c->addLayout(boutons);
}

// isHidden reads the label's own flag, whereas isVisible would also be false whenever the dialog
// itself is not on screen.
QString ColonnesDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->text();
}

// Sends the three labels in field order, trimmed, blank ones included; the position in the list is
// what ties a label to its column.
void ColonnesDialog::_ok() {
    QStringList libelles;
    for (QLineEdit* e : _c)
        libelles << e->text().trimmed();
    async::fireAndForget(attendre(this, scope_.read(vacActionProvider.notifier()), libelles),
                         QStringLiteral("Colonnes de l'état des vacations"));
}

// Static, and given a QPointer instead of using this, because the dialog can be destroyed while
// the request is pending. The notifier is held by reference and has to outlive the call.
QCoro::Task<> ColonnesDialog::attendre(QPointer<ColonnesDialog> moi, VacActionNotifier& notifier, QStringList colonnes) {
    auto envoi = notifier.definirColonnes(std::move(colonnes));
    // A null failure means success.
    const FailurePtr echec = co_await std::move(envoi);
    // Nothing of the dialog may be touched after the await before this test; the request itself
    // has already run its course.
    if (!moi)
        co_return;
    if (!echec)
        moi->accept();
    else
        montrerErreur(moi->erreur_, echec->message());
}

// ---- Reopening ----

RouvrirDialog::RouvrirDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , motif_(new QLineEdit)
    , erreur_(erreurRouge())
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , rouvrir_(new ui::BusyButton(QStringLiteral("Rouvrir"))) {
    setObjectName(QStringLiteral("rouvrirDialog"));
    auto* c = colonneDe(this, QStringLiteral("Rouvrir l'état"));
    c->addWidget(grise(QStringLiteral("Les heures redeviennent modifiables. Le motif est conservé.")));
    c->addWidget(erreur_);
    motif_->setObjectName(QStringLiteral("motif"));
    motif_->setPlaceholderText(QStringLiteral("ex. Erreur d'heures sur DR VARDO"));
    motif_->setAccessibleName(QStringLiteral("Motif *"));
    motif_->setMaxLength(255);
    // A fixed starting text is enough here because motif_ is created empty, unlike the column
    // fields, which open with text.
    auto* compteur = grise(QStringLiteral("0/255"));
    connect(motif_, &QLineEdit::textChanged, compteur,
            [compteur](const QString& t) { compteur->setText(QStringLiteral("%1/255").arg(t.size())); });
    c->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Motif *"), {.tone = ui::Tone::Muted}));
    c->addWidget(motif_);
    c->addWidget(compteur, 0, Qt::AlignRight);
    annuler_->setProperty("variant", QStringLiteral("text"));
    // Leaves Rouvrir as the button that Enter presses from the motive field.
    annuler_->setAutoDefault(false);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(rouvrir_, &QPushButton::clicked, this, &RouvrirDialog::_ok);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(rouvrir_);
    c->addLayout(boutons);
}

QString RouvrirDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->text();
}

// Locking Rouvrir keeps a second request from starting while one is pending. Escape and the
// window's own close control still work in that state, so attendre has to test its pointer all the
// same.
void RouvrirDialog::setOccupe(bool occupe) {
    rouvrir_->setBusy(occupe);
    rouvrir_->setEnabled(!occupe);
    annuler_->setEnabled(!occupe);
}

// The old error goes before the request leaves, so a message on screen belongs to the latest
// attempt. The motive is trimmed and copied now, so the coroutine need not read the field later.
void RouvrirDialog::_ok() {
    montrerErreur(erreur_, {});
    setOccupe(true);
    async::fireAndForget(attendre(this, scope_.read(vacActionProvider.notifier()), motif_->text().trimmed()),
                         QStringLiteral("Réouverture de l'état des vacations"));
}

// Success closes the dialog without unlocking it. Failure shows the message and then unlocks the
// buttons, with the typed motive still in place for another try.
QCoro::Task<> RouvrirDialog::attendre(QPointer<RouvrirDialog> moi, VacActionNotifier& notifier, QString motif) {
    auto envoi = notifier.rouvrirEtat(std::move(motif));
    const FailurePtr echec = co_await std::move(envoi);
    if (!moi)
        co_return;
    if (!echec) {
        moi->accept();
        co_return;
    }
    montrerErreur(moi->erreur_, echec->message());
    moi->setOccupe(false);
}

// ---- Payment ----

PayerEtatDialog::PayerEtatDialog(state::ProviderScope& scope, EtatVacation etat, std::optional<LigneEtatVacation> ligne,
                                 QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , etat_(std::move(etat))
    , ligne_(std::move(ligne))
    , erreur_(new page_parts::BandeErreur)
    , resume_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "resume"))
    , modes_(new QComboBox)
    , libelleReference_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, "libelleReference"))
    , reference_(new QLineEdit)
    , imprimer_(new QCheckBox(QStringLiteral("Imprimer les quittances")))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , payer_(new ui::BusyButton(QStringLiteral("Payer"))) {
    setObjectName(QStringLiteral("payerEtatDialog"));
    // A given line is taken as it is, without checking that it is still to be paid; otherwise the
    // statement supplies its own list. The number of entries decides later whether Payer can be
    // used.
    aPayer_ = ligne_ ? std::vector<LigneEtatVacation>{*ligne_} : etat_.lignesAPayer();
    // This total is for display only: _payer sends contract ids, a mode and a reference, and no
    // amount.
    qint64 total = 0;
    for (const LigneEtatVacation& l : aPayer_)
        if (__builtin_add_overflow(total, l.net, &total))
            total = 0;
    auto* c = colonneDe(this, ligne_ ? QStringLiteral("Payer ") + ligne_->nomComplet : QStringLiteral("Payer l'état"));
    setMinimumWidth(420);
    c->addWidget(erreur_);
    resume_->setWordWrap(true);
    // With one line the summary shows its net alone. With three lines of net 10000 it announces 3
    // vacataires and a total of 30000, then reminds the user that each gets a receipt.
    resume_->setText(ligne_ ? QStringLiteral("Net à payer : ") + CurrencyFormatter::format(total)
                            : QString::number(aPayer_.size()) + QStringLiteral(" vacataire(s) · net total ") +
                                  CurrencyFormatter::format(total) + QStringLiteral("\nUne quittance par vacataire."));
    c->addWidget(resume_);

    modes_->setObjectName(QStringLiteral("modes"));
    modes_->setAccessibleName(QStringLiteral("Mode de paiement"));
    // The label is for the eye and the code is stored as item data, which is what
    // _referenceRequise and _payer read. Changing a label therefore affects neither of them.
    for (const EnumEntry& e : ModeVersement::kEntries) {
        const QString code = QString::fromLatin1(e.code);
        // Cheque and transfer each call for a reference, and this dialog has a single reference
        // field, so they are offered only when one line is paid. The two codes must stay in step
        // with _referenceRequise.
        if (!ligne_ && (code == QLatin1String("cheque") || code == QLatin1String("virement")))
            continue;
        modes_->addItem(QString::fromUtf8(e.libelle), code);
    }
    modes_->setCurrentIndex(0);
    c->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Mode de paiement"), {.tone = ui::Tone::Muted}));
    c->addWidget(modes_);
    // note_ stays null for a single line, where every mode is offered and there is nothing to
    // explain.
    if (!ligne_) {
        note_ = grise(QStringLiteral("Chèque / virement : payer vacataire par vacataire."), "noteCheques");
        c->addWidget(note_);
    }
    // The star only informs: the reference is passed on as typed, empty or not, and a failure
    // returned by the notifier shows up in erreur_. The accessible name is copied from the label
    // so that both always agree.
    const auto libelle = [this] {
        libelleReference_->setText(_referenceRequise() ? QStringLiteral("N° de chèque / référence *")
                                                      : QStringLiteral("Référence (facultatif)"));
        reference_->setAccessibleName(libelleReference_->text());
    };
    // The signal below reports later changes only, so the first mode's label is set by hand.
    libelle();
    connect(modes_, &QComboBox::currentIndexChanged, this, libelle);
    reference_->setObjectName(QStringLiteral("reference"));
    c->addWidget(libelleReference_);
    c->addWidget(reference_);
    imprimer_->setObjectName(QStringLiteral("imprimer"));
    imprimer_->setChecked(true);
    c->addWidget(imprimer_);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    annuler_->setAutoDefault(false);
    payer_->setObjectName(QStringLiteral("boutonPayer"));
    // With nothing to pay the button stays off; setOccupe repeats this condition so that unlocking
    // never turns it on.
    payer_->setEnabled(!aPayer_.empty());
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(payer_, &QPushButton::clicked, this, &PayerEtatDialog::_payer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(payer_);
    c->addSpacing(6);
    c->addLayout(boutons);
}

QString PayerEtatDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

// Decides on the item's code, not on its label. When the whole statement is paid it is always
// false, since the constructor left both codes out of the list; an empty list gives an empty code
// and false as well.
bool PayerEtatDialog::_referenceRequise() const {
    const QString mode = modes_->currentData().toString();
    return mode == QLatin1String("cheque") || mode == QLatin1String("virement");
}

// The second condition on payer_ keeps the constructor's rule: the end of a request does not
// enable payment of an empty list.
void PayerEtatDialog::setOccupe(bool occupe) {
    payer_->setBusy(occupe);
    payer_->setEnabled(!occupe && !aPayer_.empty());
    annuler_->setEnabled(!occupe);
}

void PayerEtatDialog::_payer() {
    erreur_->setTexte({});
    setOccupe(true);
    // Left without a value for the whole statement, and set to a list of one contract id for a
    // single line. The lines in aPayer_ are not sent, so what was displayed and what is paid are
    // settled separately.
    std::optional<QStringList> ids;
    if (ligne_)
        ids = QStringList{ligne_->contratId};
    // Only an item without a code, or no current item, leads to this fallback.
    QString mode = modes_->currentData().toString();
    if (mode.isEmpty())
        mode = QStringLiteral("especes");
    // Every widget is read here, before the coroutine can suspend. The scope is passed on its own
    // because the printing step needs it after the dialog has closed, when scope_ may no longer be
    // reachable.
    async::fireAndForget(attendre(this, scope_, scope_.read(vacActionProvider.notifier()), std::move(ids), mode,
                                  reference_->text(), imprimer_->isChecked()),
                         QStringLiteral("Paiement de l'état des vacations"));
}

// Works in two stages: the payment, which still needs the dialog to report a failure, then the
// printing, which uses only the scope and the local values.
QCoro::Task<> PayerEtatDialog::attendre(QPointer<PayerEtatDialog> moi, state::ProviderScope& scope,
                                        VacActionNotifier& notifier, std::optional<QStringList> contratIds,
                                        QString mode, QString reference, bool imprimer) {
    auto envoi = notifier.payerEtat(std::move(contratIds), std::move(mode), std::move(reference));
    const PaiementEtat issue = co_await std::move(envoi);
    // If the dialog is gone when the answer arrives, the coroutine ends here and no receipts are
    // printed, whatever the payment's outcome.
    if (!moi)
        co_return;
    // The first part of the result is the failure, null on success; the second is the list of
    // payments created.
    if (issue.first) {
        moi->erreur_->setTexte(issue.first->message());
        moi->setOccupe(false);
        co_return;
    }
    // Closes before the reload and the preview, so the user does not wait on a finished form. From
    // here on moi is not used again, since the dialog may be deleted at any time.
    moi->accept();
    if (!imprimer || issue.second.empty())
        co_return;
    // The created payments alone are not enough for a receipt: depuisLigne takes a statement and a
    // line carrying its payment, and the copy given to this dialog predates the payment.
    auto rechargement = etatRecharge(scope);
    const std::optional<EtatVacation> etat = co_await std::move(rechargement);
    // A failed reload costs only the automatic printing; the payment has already succeeded.
    if (!etat)
        co_return;
    // The ids separate new payments from older ones. If A was paid last week, B just now and C not
    // at all, the set holds B's payment id and only B is printed.
    QSet<QString> crees;
    for (const PaiementVacation& p : issue.second)
        crees.insert(p.id);
    std::vector<LigneEtatVacation> lignes;
    // Walking the statement, not the payments, gives the receipts the order of its lines.
    for (const LigneEtatVacation& l : etat->lignes)
        if (l.paiement && crees.contains(l.paiement->id))
            lignes.push_back(l);
    // No match means no print job, so no empty document is previewed.
    if (lignes.empty())
        co_return;
    auto impression = imprimerQuittances(*etat, std::move(lignes));
    co_await std::move(impression);
}

// ---- Paid line ----

QuittanceLigneDialog::QuittanceLigneDialog(state::ProviderScope& scope, EtatVacation etat, LigneEtatVacation ligne,
                                           QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , etat_(std::move(etat))
    , ligne_(std::move(ligne))
    , statut_(ui::makeText(ui::Text::Body, {}, {.strong = true, .color = kVertPayeEtat}, "statut"))
    , detail_(ui::makeText(ui::Text::Body, {}, {}, "detail"))
    , blocAnnulation_(new QWidget)
    , erreur_(erreurRouge())
    , motif_(new QLineEdit)
    , confirmer_(new QPushButton(QStringLiteral("Confirmer l'annulation")))
    , fermer_(new QPushButton(QStringLiteral("Fermer")))
    , quittance_(new QPushButton(QStringLiteral("Quittance"))) {
    setObjectName(QStringLiteral("quittanceLigneDialog"));
    setMinimumWidth(400);
    // A line without payment is replaced by a blank one, so the texts below can be built without
    // testing it each time.
    const PaiementVacation p = ligne_.paiement.value_or(PaiementVacation{});
    auto* c = colonneDe(this, ligne_.nomComplet);

    auto* entete = new QHBoxLayout;
    auto* coche = new QLabel;
    coche->setPixmap(pixmapIcone(QStringLiteral("check_circle"), kVertPayeEtat, 20));
    statut_->setText(QStringLiteral("Payée · ") + p.numeroQuittance);
    entete->addWidget(coche);
    entete->addWidget(statut_, 1);
    c->addLayout(entete);

    const QString code = p.mode.value_or(QString());
    QString texte = QStringLiteral("Net ") + CurrencyFormatter::format(p.montantNet) + QStringLiteral(" · ") +
                    (code.isEmpty() ? QString() : ModeVersement::libelleDe(code));
    // The reference is optional and may also be stored as an empty text; both cases leave out the
    // brackets.
    if (const QString ref = p.referenceTransaction.value_or(QString()); !ref.isEmpty())
        texte += QStringLiteral(" (réf. ") + ref + QStringLiteral(")");
    // A missing or unreadable date simply drops the second line of the text.
    if (p.datePaiement)
        if (const auto lu = json::readIsoDateTime(*p.datePaiement))
            texte += QStringLiteral("\nle ") + _quand(lu->when.toLocalTime());
    detail_->setText(texte);
    detail_->setWordWrap(true);
    c->addWidget(detail_);
    // Needed only on an open month, where other lines can be edited: actionLigne tests the payment
    // first, so a paid line still leads to its receipt.
    if (!etat_.cloture) {
        noteRouvert_ = grise(QStringLiteral("Ligne payée : non modifiable même si le mois est rouvert."), "noteRouvert");
        c->addWidget(noteRouvert_);
    }

    // The layout belongs to blocAnnulation_, so one show or hide moves the error, the motive and
    // the note together.
    auto* annulation = new QVBoxLayout(blocAnnulation_);
    annulation->setContentsMargins(0, 0, 0, 0);
    annulation->addWidget(erreur_);
    motif_->setObjectName(QStringLiteral("motif"));
    motif_->setPlaceholderText(QStringLiteral("ex. Erreur de montant"));
    motif_->setAccessibleName(QStringLiteral("Motif de l'annulation *"));
    motif_->setMaxLength(255);
    annulation->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Motif de l'annulation *"),
                                       {.tone = ui::Tone::Muted}, "libelleMotif"));
    annulation->addWidget(motif_);
    annulation->addWidget(grise(QStringLiteral("La ligne redevient « à payer ». Pour la corriger, rouvrez l'état.")));
    blocAnnulation_->hide();
    c->addWidget(blocAnnulation_);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    // For other roles the button is never created and its pointer stays null, which
    // passerEnAnnulation allows for.
    if (_peutRouvrir(scope_)) {
        annulerQuittance_ = new QPushButton(QStringLiteral("Annuler la quittance"));
        annulerQuittance_->setObjectName(QStringLiteral("boutonAnnulerQuittance"));
        annulerQuittance_->setProperty("variant", QStringLiteral("danger"));
        annulerQuittance_->setAutoDefault(false);
        connect(annulerQuittance_, &QPushButton::clicked, this, &QuittanceLigneDialog::passerEnAnnulation);
        boutons->addWidget(annulerQuittance_);
    }
    confirmer_->setObjectName(QStringLiteral("boutonConfirmer"));
    confirmer_->setProperty("variant", QStringLiteral("danger"));
    confirmer_->setIcon(icone(QStringLiteral("cancel"), palette::white, 18));
    // Cancelling takes two steps: this button appears only once the motive field is on screen.
    confirmer_->hide();
    connect(confirmer_, &QPushButton::clicked, this, &QuittanceLigneDialog::_annuler);
    boutons->addWidget(confirmer_);
    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    fermer_->setAutoDefault(false);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);
    boutons->addWidget(fermer_);
    quittance_->setObjectName(QStringLiteral("boutonQuittance"));
    quittance_->setIcon(icone(QStringLiteral("print"), palette::white, 18));
    // imprimerQuittances copies the statement and the line, so the dialog may close while the
    // preview is open. A list of one line gives the job the receipt's own number as its name.
    connect(quittance_, &QPushButton::clicked, this, [this] {
        async::fireAndForget(imprimerQuittances(etat_, {ligne_}), QStringLiteral("Impression d'une quittance de vacation"));
    });
    boutons->addWidget(quittance_);
    c->addSpacing(6);
    c->addLayout(boutons);
}

QString QuittanceLigneDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->text();
}

// A one-way switch: nothing here sets annulation_ back to false or shows the receipt button again,
// so leaving this mode means closing the dialog.
void QuittanceLigneDialog::passerEnAnnulation() {
    annulation_ = true;
    blocAnnulation_->show();
    if (annulerQuittance_)
        annulerQuittance_->hide();
    quittance_->hide();
    confirmer_->show();
    motif_->setFocus();
}

// The two other buttons need no locking, since passerEnAnnulation has hidden them before a
// cancellation can be sent.
void QuittanceLigneDialog::setOccupe(bool occupe) {
    confirmer_->setEnabled(!occupe);
    fermer_->setEnabled(!occupe);
}

void QuittanceLigneDialog::_annuler() {
    montrerErreur(erreur_, {});
    setOccupe(true);
    // Without a payment the id is empty and is sent as such.
    const QString id = ligne_.paiement ? ligne_.paiement->id : QString();
    async::fireAndForget(attendre(this, scope_.read(vacActionProvider.notifier()), id, motif_->text().trimmed()),
                         QStringLiteral("Annulation d'une quittance de vacation"));
}

// Success ends with accept, while Fermer ends with reject, so the dialog's result tells its opener
// whether the receipt was cancelled.
QCoro::Task<> QuittanceLigneDialog::attendre(QPointer<QuittanceLigneDialog> moi, VacActionNotifier& notifier,
                                             QString paiementId, QString motif) {
    auto envoi = notifier.annulerPaiement(std::move(paiementId), std::move(motif));
    const FailurePtr echec = co_await std::move(envoi);
    if (!moi)
        co_return;
    if (!echec) {
        moi->accept();
        co_return;
    }
    montrerErreur(moi->erreur_, echec->message());
    moi->setOccupe(false);
}

} // namespace korvane::vacataires
