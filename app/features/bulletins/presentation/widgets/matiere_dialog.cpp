/*
 * Shows the form that creates a subject or edits one, and saves it. When editing, the fields are
 * filled from the subject handed in, then a fresh read of the subjects is followed: the entry with
 * the same id goes to reprendre, which has gardes_ weigh it against the fields. A save goes from
 * the button to enregistrer, through lecture_, then to envoyer, which validates, locks the buttons
 * and leaves the rest to enregistrerPuisFermer. Both paths meet in occupe_: while it is set, reads
 * are ignored and no second save starts.
 */
#include "features/bulletins/presentation/widgets/matiere_dialog.h"

#include "core/errors/exception_text.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {
using namespace std::chrono_literals;

// The label itself is not drawn here: it only names the field for assistive tools, and avecLibelle
// puts the visible caption above it.
ui::TextField* champTexteMatiereDialog(const QString& libelle, const QString& indice, const QString& valeur,
                          const char* nom) {
    auto* champ = new ui::TextField;
    champ->setObjectName(QString::fromLatin1(nom));
    champ->edit()->setPlaceholderText(indice);
    champ->edit()->setAccessibleName(libelle);
    champ->edit()->setText(valeur);
    return champ;
}

// Stacks caption, field and the note that gardes_ keeps for that field, so whatever the note says
// appears right under the input it concerns.
QWidget* avecLibelle(const QString& libelle, QWidget* champ, QWidget* note) {
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    colonne->addWidget(champ);
    colonne->addWidget(note);
    return cadre;
}

// Compared as the save reads them.
kept_input::Values valeursDe(const Matiere& m) {
    return {{QStringLiteral("code"), m.code.trimmed()},
            {QStringLiteral("libelle"), m.libelle.trimmed()},
            {QStringLiteral("observations"), m.observations.value_or(QString()).trimmed()},
            {QStringLiteral("actif"), m.actif ? QStringLiteral("1") : QStringLiteral("0")}};
}
} // namespace

// Without a subject the form starts blank and active, and no read is followed. The first texts
// come from the member matiere_, as the parameter has been moved from by then; members initialise
// in the order of their declaration, so matiere_ has to stay declared ahead of code_ and libelle_.
MatiereDialog::MatiereDialog(state::ProviderScope& scope, std::optional<Matiere> matiere,
                             QString etablissementId, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , matiere_(std::move(matiere))
    , etablissementId_(std::move(etablissementId))
    , code_(champTexteMatiereDialog(QStringLiteral("Code (max 8 car.)"), QStringLiteral("MATH, FR, HG…"),
                       matiere_ ? matiere_->code : QString(), "champCode"))
    , libelle_(champTexteMatiereDialog(QStringLiteral("Libellé complet"), QStringLiteral("Mathématiques"),
                          matiere_ ? matiere_->libelle : QString(), "champLibelle"))
    , observations_(new QPlainTextEdit)
    , actif_(new QCheckBox(QStringLiteral("Matière active")))
    , sousTitreActif_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, "sousTitreActif"))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(korvane::boutonEnregistrer()) {
    setObjectName(QStringLiteral("matiereDialog"));
    const QString titre =
        modeEdition() ? QStringLiteral("Modifier la matière") : QStringLiteral("Nouvelle matière");
    setWindowTitle(titre);

    // Capitals as typed; the use case upper-cases again whatever arrives.
    connect(code_->edit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText sends the cursor to the end, so its place is kept and put back: a "t" typed
        // third in "MAH" gives "MATH" with the cursor still after the T. setText does not emit
        // textEdited, so this handler does not call itself.
        if (t != t.toUpper()) {
            const int curseur = code_->edit()->cursorPosition();
            code_->edit()->setText(t.toUpper());
            code_->edit()->setCursorPosition(curseur);
        }
    });
    // The length is taken without the outer spaces: " MATH " counts as 4, and a code of exactly 8
    // characters passes.
    code_->setValidator([](const QString& t) -> std::optional<QString> {
        const QString code = t.trimmed();
        if (code.isEmpty())
            return QStringLiteral("Code requis");
        if (code.size() > 8)
            return QStringLiteral("Max 8 caractères");
        return std::nullopt;
    });
    // Spaces around do not help to reach the minimum: " A " counts as 1 and is refused.
    libelle_->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.trimmed().size() < 2)
            return QStringLiteral("Min 2 caractères");
        return std::nullopt;
    });
    observations_->setObjectName(QStringLiteral("champObservations"));
    observations_->setPlainText(matiere_ ? matiere_->observations.value_or(QString()) : QString());
    // Room for two lines of text plus 16 px: with a line spacing of 17 px the field is 50 px high.
    observations_->setFixedHeight(observations_->fontMetrics().lineSpacing() * 2 + 16);
    actif_->setObjectName(QStringLiteral("interrupteurActif"));
    actif_->setChecked(matiere_ ? matiere_->actif : true);
    auto majSousTitre = [this] {
        sousTitreActif_->setText(actif_->isChecked()
                                     ? QStringLiteral("Disponible pour la saisie de notes")
                                     : QStringLiteral("Masquée mais conserve les notes existantes"));
    };
    // toggled fires only on a change, and the box was set before the connection, so the first
    // subtitle has to be written by hand.
    majSousTitre();
    connect(actif_, &QCheckBox::toggled, this, majSousTitre);

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(400);
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    colonne->addWidget(
        avecLibelle(QStringLiteral("Code (max 8 car.)"), code_, gardes_.note(QStringLiteral("code"))));
    colonne->addWidget(
        avecLibelle(QStringLiteral("Libellé complet"), libelle_, gardes_.note(QStringLiteral("libelle"))));
    colonne->addWidget(avecLibelle(QStringLiteral("Observations (facultatif)"), observations_,
                                   gardes_.note(QStringLiteral("observations"))));
    colonne->addWidget(actif_);
    colonne->addWidget(sousTitreActif_);
    colonne->addWidget(gardes_.note(QStringLiteral("actif")));

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &MatiereDialog::enregistrer);
    lecture_.setButton(enregistrer_);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(enregistrer_);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(24, 20, 24, 16);
    principal->setSpacing(12);
    principal->addWidget(ui::makeText(ui::Text::Title, titre));
    principal->addWidget(formulaire);
    principal->addLayout(boutons);
    principal->addWidget(lecture_.waitingLine());

    if (matiere_) {
        // Handed over before the read is followed, so that gardes_ knows what the fields were
        // filled with by the time reprendre compares.
        gardes_.filled(valeursDe(*matiere_));
        // Never the list the page read earlier: the subject as it is now.
        kept_input::followAfresh(
            scope_, matieresListeProvider, this,
            [this](const auto& valeur) {
                // A read that is loading or has failed leaves the form as it stands, and so does a
                // list in which the subject's id is not found.
                if (!valeur.isData() || !valeur.value().isSuccess())
                    return;
                for (const Matiere& m : valeur.value().value())
                    if (m.id == matiere_->id)
                        reprendre(m);
            },
            lecture_);
    }
}

// Brings a fresh read of the subject into the form. gardes_ gets the read values, the ones now in
// the fields, and two callbacks: one writes a field by its key, the other words the read value for
// display.
void MatiereDialog::reprendre(const Matiere& lue) {
    // A save under way or taken has nothing to read.
    if (occupe_)
        return;
    // The keys are those of valeursDe, so what is left after the first three is "actif". A field
    // added there needs its own branch here, or its key would set the check box.
    const auto remplir = [&](const QString& cle) {
        if (cle == QLatin1String("code"))
            code_->edit()->setText(lue.code);
        else if (cle == QLatin1String("libelle"))
            libelle_->edit()->setText(lue.libelle);
        else if (cle == QLatin1String("observations"))
            observations_->setPlainText(lue.observations.value_or(QString()));
        else
            actif_->setChecked(lue.actif);
    };
    // The check box is compared as "1" or "0", which would tell a reader nothing, so it is put
    // into words; the other values are quoted.
    const auto texte = [&](const QString& cle) {
        if (cle == QLatin1String("actif"))
            return lue.actif ? QStringLiteral("la matière active") : QStringLiteral("la matière masquée");
        return kept_input::quoted(valeursDe(lue).value(cle));
    };
    // When refill answers false, matiere_ keeps the earlier copy, and that is what envoyer builds
    // the saved subject on.
    if (gardes_.refill(valeursDe(lue), valeursSaisies(), remplir, texte))
        // The save starts from the latest read.
        matiere_ = lue;
}

// Must use the same keys and the same trimming as valeursDe, since the two are compared: "MATH "
// in the field then equals a stored "MATH" and does not count as a change.
kept_input::Values MatiereDialog::valeursSaisies() const {
    return {{QStringLiteral("code"), code_->text().trimmed()},
            {QStringLiteral("libelle"), libelle_->text().trimmed()},
            {QStringLiteral("observations"), observations_->toPlainText().trimmed()},
            {QStringLiteral("actif"), actif_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}};
}

QString MatiereDialog::sousTitreActif() const {
    return sousTitreActif_->text();
}

// The flag and the buttons change together. The flag is needed besides the disabled buttons
// because reads arrive without a click, and reprendre has to know that a save is running.
void MatiereDialog::setOccupe(bool occupe) {
    occupe_ = occupe;
    annuler_->setEnabled(!occupe);
    enregistrer_->setEnabled(!occupe);
    enregistrer_->setBusy(occupe);
}

void MatiereDialog::enregistrer() {
    // Over the subject as the dialog's read brings it, once that read has come.
    if (!occupe_)
        lecture_.save([this] { envoyer(); });
}

// Sends the form. The busy check is made again here because lecture_ decides when this runs, and a
// save may have started since the click. Validation comes before setOccupe, so a refused form
// stays open to correction with its buttons enabled.
void MatiereDialog::envoyer() {
    if (occupe_ || !ui::validateAll({code_, libelle_}))
        return;
    setOccupe(true);
    const FormulaireMatiere champs{.code = code_->text(),
                                   .libelle = libelle_->text(),
                                   .observations = observations_->toPlainText(),
                                   .actif = actif_->isChecked()};
    // Worded now and captured by value, because it is shown on the page below after the dialog has
    // been accepted, and only when the save was deferred. A new subject gives "Matière «
    // Mathématiques » enregistrée".
    const QString saved = modeEdition() ? QStringLiteral("Modifications enregistrées")
                                        : QStringLiteral("Matière « ") + libelle_->text().trimmed() +
                                              QStringLiteral(" » enregistrée");
    // Follows the subject of the sentence above: "Modifications" is feminine plural, "Matière"
    // feminine singular.
    const Agreement accord = modeEdition() ? Agreement::femininePlural : Agreement::feminine;
    // The task outlives this call. It holds the dialog through a QPointer and checks it after the
    // wait before calling the callback that captures `this`, so a dialog destroyed meanwhile is
    // not touched. That callback also unlocks the buttons, which lets the user try again after a
    // failure.
    async::fireAndForget(
        enregistrerPuisFermer(
            QPointer<QDialog>(this), scope_.read(creerOuModifierMatiereUseCaseProvider),
            matiereDuFormulaire(matiere_, champs, etablissementId_),
            [this](bool occupe) { setOccupe(occupe); },
            [saved, accord](const Deferral& attente) { return keptHere(saved, attente, accord); }),
        QStringLiteral("Enregistrement d'une matière"));
}

} // namespace korvane
