/*
 * Collects the terms of a new teaching contract and sends them through vacActionProvider. The
 * teacher list follows enseignantsProvider: whenever it changes, montrerEnseignants redraws the
 * combo or shows a status text in its place. Pressing "Créer" runs _soumettre, which checks the
 * fields, then the user's establishment and the teacher, builds the payload and starts
 * attendreCreation without waiting for it. That coroutine closes the dialog on success, or frees
 * the button and shows the failure. Since the dialog can disappear during the date choice or the
 * request, both continuations hold it through a QPointer.
 */
#include "features/vacataires/presentation/widgets/contrat_form_dialog.h"

#include "core/auth/session_providers.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane::vacataires {

namespace {

// Both bounds are accepted values: 100 and 100000 pass, 99 and 100001 do not.
constexpr qint64 kTauxMin = 100;
constexpr qint64 kTauxMax = 100000;

// True for a non-empty run of ASCII digits. isDigit() alone also accepts the digits of other
// scripts, hence the second test.
bool chiffresSeuls(const QString& texte) {
    if (texte.isEmpty())
        return false;
    for (const QChar c : texte)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return false;
    return true;
}

// An empty field means "not given" and stays without a value, so the optional hours reach the
// payload as absent and not as zero.
std::optional<qint64> entierOuRien(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return text::readWholeNumber(t);
}

// The label also serves as placeholder and accessible name, and the object name lets the field be
// looked up. The field has no parent until a layout takes it.
ui::TextField* champContratForm(const QString& libelle, const QString& nomIcone, const char* nom) {
    auto* f = new ui::TextField;
    f->setObjectName(QString::fromLatin1(nom));
    f->edit()->setPlaceholderText(libelle);
    f->edit()->setAccessibleName(libelle);
    f->edit()->addAction(icone(nomIcone, palette::green, 18), QLineEdit::LeadingPosition);
    return f;
}

// Stacks a small caption over the field. The block becomes the field's parent through its layout,
// so hiding or deleting the block does the same to the field.
QWidget* avecLibelle(const QString& libelle, QWidget* champ) {
    auto* bloc = new QWidget;
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    colonne->addWidget(champ);
    return bloc;
}

} // namespace

// The rate is required, so empty text fails here, unlike in entierFacultatif. The ceiling is
// tested first: "100001" is too high, "99" and "abc" are invalid, and " 100 " passes because the
// text is trimmed.
std::optional<QString> ContratFormDialog::validerTaux(const QString& texte) {
    const QString t = texte.trimmed();
    const std::optional<qint64> n = text::readWholeNumber(t);
    // Digits beyond the 64-bit range are still a whole number, and far above the ceiling.
    if ((!n && chiffresSeuls(t)) || (n && *n > kTauxMax))
        return QStringLiteral("Taux trop élevé");
    if (!n || *n < kTauxMin)
        return QStringLiteral("Taux invalide (100 FCFA minimum)");
    return std::nullopt;
}

// Empty text passes because the field is optional; zero does not. With a maximum of 50, "50"
// passes while "0", "51" and "abc" all give "Entre 1 et 50".
std::optional<QString> ContratFormDialog::entierFacultatif(const QString& texte, qint64 maximum) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<qint64> n = text::readWholeNumber(t);
    if (!n || *n < 1 || *n > maximum)
        return QStringLiteral("Entre 1 et ") + QString::number(maximum);
    return std::nullopt;
}

// The widgets are created without a parent in the initialiser list and adopted when the layouts
// are assembled below. The start date begins at today by the application's clock, not the system's
// directly, so it follows whatever clock is installed.
ContratFormDialog::ContratFormDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , annee_(DateUtils::anneeAcademiqueCourante())
    , dateDebut_(async::clock().nowLocal().date())
    , erreur_(new page_parts::BandeErreur)
    , chargement_(new QProgressBar)
    , etatEnseignants_(ui::makeText(ui::Text::Caption, {}))
    , libelleEnseignant_(ui::makeText(ui::Text::Caption, QStringLiteral("Enseignant *"), {.tone = ui::Tone::Muted}))
    , enseignants_(new QComboBox)
    , erreurEnseignant_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}))
    , taux_(champContratForm(QStringLiteral("Taux horaire (FCFA) *"), QStringLiteral("payments"), "champTaux"))
    , discipline_(champContratForm(QStringLiteral("Discipline (ex. Anatomie)"), QStringLiteral("school"), "champDiscipline"))
    , hebdo_(champContratForm(QStringLiteral("H / semaine"), QStringLiteral("schedule"), "champHebdo"))
    , plafond_(champContratForm(QStringLiteral("Plafond (h)"), QStringLiteral("schedule"), "champPlafond"))
    , date_(new QPushButton)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , creer_(new ui::BusyButton(QStringLiteral("Créer"))) {
    setObjectName(QStringLiteral("contratFormDialog"));
    setWindowTitle(QStringLiteral("Nouveau contrat de vacation"));
    setMinimumWidth(440);

    // These checks run through validateAll when the form is submitted. The digit hints only
    // suggest a keypad to on-screen keyboards and block nothing, so the validators are what
    // refuses other characters.
    taux_->setValidator(&ContratFormDialog::validerTaux);
    taux_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    hebdo_->setValidator([](const QString& t) { return entierFacultatif(t, 50); });
    hebdo_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    plafond_->setValidator([](const QString& t) { return entierFacultatif(t, 2000); });
    plafond_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);

    chargement_->setObjectName(QStringLiteral("chargementEnseignants"));
    // An empty range makes Qt show a moving busy bar, as the loading time is unknown.
    chargement_->setRange(0, 0);
    chargement_->setTextVisible(false);
    chargement_->setMaximumHeight(4);
    etatEnseignants_->setObjectName(QStringLiteral("etatEnseignants"));
    etatEnseignants_->setWordWrap(true);
    enseignants_->setObjectName(QStringLiteral("enseignants"));
    enseignants_->setAccessibleName(QStringLiteral("Enseignant *"));
    enseignants_->setPlaceholderText(QStringLiteral("Enseignant *"));
    // The width comes from the 28-character minimum and not from the longest name, so a long name
    // can't widen the dialog.
    enseignants_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    enseignants_->setMinimumContentsLength(28);
    erreurEnseignant_->setObjectName(QStringLiteral("erreurEnseignant"));
    erreurEnseignant_->hide();
    // The signal also fires when code changes the index, so refilling the list can clear the
    // message as well as a choice by the user.
    connect(enseignants_, &QComboBox::currentIndexChanged, this, [this] { erreurEnseignant_->hide(); });

    date_->setObjectName(QStringLiteral("boutonDate"));
    date_->setProperty("variant", QStringLiteral("outlined"));
    date_->setIcon(icone(QStringLiteral("event"), palette::green, 18));
    date_->setText(dateDebut_.toString(QStringLiteral("dd/MM/yyyy")));
    connect(date_, &QPushButton::clicked, this, &ContratFormDialog::choisirDate);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    // Without this, Cancel would become the default button while it has focus, and Enter would
    // close the form; now Enter goes to "Créer".
    annuler_->setAutoDefault(false);
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &ContratFormDialog::_soumettre);

    auto* titre = ui::makeText(ui::Text::Section, QStringLiteral("Nouveau contrat de vacation"));
    auto* annee = ui::makeText(ui::Text::Caption,
                               QStringLiteral("Année ") + annee_ + QStringLiteral(" — établissement de votre compte."),
                               {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "annee");
    auto* heures = new QHBoxLayout;
    heures->setSpacing(12);
    heures->addWidget(avecLibelle(QStringLiteral("H / semaine"), hebdo_), 1);
    heures->addWidget(avecLibelle(QStringLiteral("Plafond (h)"), plafond_), 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(creer_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(titre);
    colonne->addWidget(erreur_);
    colonne->addWidget(annee);
    colonne->addWidget(chargement_);
    colonne->addWidget(etatEnseignants_);
    colonne->addWidget(libelleEnseignant_);
    colonne->addWidget(enseignants_);
    colonne->addWidget(erreurEnseignant_);
    colonne->addWidget(avecLibelle(QStringLiteral("Taux horaire (FCFA) *"), taux_));
    colonne->addWidget(avecLibelle(QStringLiteral("Discipline (ex. Anatomie)"), discipline_));
    colonne->addLayout(heures);
    colonne->addWidget(avecLibelle(QStringLiteral("Date de début *"), date_));
    colonne->addSpacing(8);
    colonne->addLayout(boutons);

    // Subscribed last, once all the widgets that montrerEnseignants touches exist. The value
    // handed over is ignored because that method reads the provider itself.
    scope_.listen(enseignantsProvider, this, [this](const auto&) { montrerEnseignants(); }, true);
}

QString ContratFormDialog::texteErreur() const {
    // isHidden() tells whether the band itself was hidden, whatever the state of the dialog, so
    // the answer is right even before the dialog is on screen.
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

void ContratFormDialog::montrerEnseignants() {
    const auto valeur = scope_.read(enseignantsProvider);
    // Taken before clear(), which drops the current row; the id is looked up again once the new
    // list is filled.
    const QString choisi = enseignants_->currentData().toString();
    enseignants_->clear();
    chargement_->setVisible(valeur.isLoading());
    bool liste = false;
    // The order of the tests matters: value() is read only once loading and error are ruled out,
    // and the list inside it only once the result is known not to be a failure. hasError() covers
    // a provider that broke, which gets a general text; isFailure() covers a failure returned as a
    // result, which brings its own message.
    if (valeur.isLoading()) {
        etatEnseignants_->setText({});
    } else if (valeur.hasError()) {
        etatEnseignants_->setText(QStringLiteral("Enseignants indisponibles"));
        ui::setTextLook(etatEnseignants_, ui::Text::Caption, {.tone = ui::Tone::Error});
    } else if (valeur.value().isFailure()) {
        etatEnseignants_->setText(valeur.value().failureOrNull()->message());
        ui::setTextLook(etatEnseignants_, ui::Text::Caption, {.tone = ui::Tone::Error});
    } else if (valeur.value().value().empty()) {
        etatEnseignants_->setText(
            QStringLiteral("Aucun enseignant actif. Créez son compte dans Utilisateurs (rôle Enseignant)."));
        ui::setTextLook(etatEnseignants_, ui::Text::Caption, {.size = ui::TextSize::Small, .color = palette::amber});
    } else {
        liste = true;
        etatEnseignants_->setText({});
        for (const EnseignantLeger& e : valeur.value().value()) {
            const QString nom = e.nomComplet();
            enseignants_->addItem(icone(QStringLiteral("person"), palette::green, 18),
                                  enseignants_->fontMetrics().elidedText(nom, Qt::ElideRight, 320), e.id);
            enseignants_->setItemData(enseignants_->count() - 1, nom, Qt::ToolTipRole);
        }
        // findData gives -1 when the former teacher is not in the new list, which leaves no row
        // selected and brings back the placeholder. The user then has to choose again rather than
        // get some other teacher unnoticed.
        enseignants_->setCurrentIndex(enseignants_->findData(choisi));
    }
    // Hidden when empty so that it takes no space in the column. The combo and its caption appear
    // only with a non-empty list, and _soumettre relies on that visibility to know whether a
    // choice was possible.
    etatEnseignants_->setVisible(!etatEnseignants_->text().isEmpty());
    libelleEnseignant_->setVisible(liste);
    enseignants_->setVisible(liste);
    if (!liste)
        erreurEnseignant_->hide();
}

void ContratFormDialog::choisirDate() {
    // The range runs from 1 January of last year to 1 January of next year: in 2026, from
    // 01/01/2025 to 01/01/2027.
    const int annee = async::clock().nowLocal().date().year();
    ui::pickDate(this,
                 {.initialDate = dateDebut_,
                  .firstDate = QDate(annee - 1, 1, 1),
                  .lastDate = QDate(annee + 1, 1, 1),
                  .helpText = QStringLiteral("Date de début")},
                 [moi = QPointer<ContratFormDialog>(this)](std::optional<QDate> date) {
                     // The answer can come after the dialog is gone, and an empty date means that
                     // nothing was picked; in both cases the current date stays.
                     if (!moi || !date)
                         return;
                     moi->dateDebut_ = *date;
                     moi->date_->setText(date->toString(QStringLiteral("dd/MM/yyyy")));
                 });
}

// Disabling the button prevents a second press from creating the same contract twice. "Annuler"
// stays usable during the request.
void ContratFormDialog::setEnvoi(bool envoi) {
    creer_->setBusy(envoi);
    creer_->setEnabled(!envoi);
}

// Checks go from the fields to the account, and nothing is sent until all pass. Field and teacher
// mistakes are shown beside their inputs, the rest in the error band.
void ContratFormDialog::_soumettre() {
    bool valide = ui::validateAll({taux_, hebdo_, plafond_});
    // Tested even when a field has already failed, so one press can show both problems. With the
    // combo hidden there was nothing to choose from, and the check on enseignantId below answers
    // instead.
    if (!enseignants_->isHidden() && enseignants_->currentIndex() < 0) {
        erreurEnseignant_->setText(QStringLiteral("Choisissez un enseignant"));
        erreurEnseignant_->show();
        valide = false;
    }
    if (!valide)
        return;

    // The establishment is read at the time of the press and is never asked for in the form; an
    // account without one stops here.
    const std::optional<User> user = scope_.read(currentUserProvider);
    const QString etablissementId = user ? user->etablissementId.value_or(QString()) : QString();
    if (etablissementId.isEmpty()) {
        erreur_->setTexte(QStringLiteral("Votre compte n'est rattaché à aucun établissement."));
        return;
    }
    const QString enseignantId = !enseignants_->isHidden() ? enseignants_->currentData().toString() : QString();
    if (enseignantId.isEmpty()) {
        erreur_->setTexte(QStringLiteral("Sélectionnez un enseignant."));
        return;
    }
    // Removes the message of an earlier attempt before the new one starts.
    erreur_->setTexte({});
    setEnvoi(true);

    CreateContratPayload payload;
    payload.enseignantId = enseignantId;
    payload.etablissementId = etablissementId;
    payload.anneeAcademique = annee_;
    // validerTaux has already accepted this text, so a number is there and the zero is only a
    // formal fallback.
    payload.tauxHoraireFcfa = entierOuRien(taux_->text()).value_or(0);
    // The payload takes the date year first, unlike the day-first text on the button.
    payload.dateDebut = dateDebut_.toString(QStringLiteral("yyyy-MM-dd"));
    payload.heuresHebdoPrevu = entierOuRien(hebdo_->text());
    payload.heuresMaxContrat = entierOuRien(plafond_->text());
    // Sent exactly as typed: this field has no validator and may be empty.
    payload.discipline = discipline_->text();
    // The slot returns at once and the coroutine carries on alone, so the outcome reaches the user
    // only through attendreCreation.
    async::fireAndForget(attendreCreation(this, scope_.read(vacActionProvider.notifier()), std::move(payload)),
                         QStringLiteral("Création d'un contrat de vacation"));
}

// Parameters, not lambda captures: they live in the coroutine's frame across the await.
QCoro::Task<> ContratFormDialog::attendreCreation(QPointer<ContratFormDialog> moi, VacActionNotifier& notifier,
                                                  CreateContratPayload payload) {
    auto creation = notifier.creerContrat(std::move(payload));
    const FailurePtr echec = co_await std::move(creation);
    // The dialog may have been destroyed during the wait. The method is static and reaches it only
    // through moi, so this test must come before any use of it; closing the form does not cancel
    // the creation.
    if (!moi)
        co_return;
    // A null failure means success. accept() lets the opener tell a creation from a cancel, and
    // the button stays busy because the form is closing.
    if (!echec) {
        moi->accept();
        co_return;
    }
    // The button is freed for another try, and the fields are left alone so the user can correct
    // them.
    moi->setEnvoi(false);
    moi->erreur_->setTexte(echec->message());
}

} // namespace korvane::vacataires
