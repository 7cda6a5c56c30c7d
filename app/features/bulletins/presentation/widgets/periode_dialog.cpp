/*
 * Builds the form for a period and keeps the widgets in step with the choices held in members,
 * from which the comparison values are drawn. In edit mode the constructor fills the form, records
 * that state in gardes_, then follows the periods' list, and a successful answer that holds the
 * same period goes to reprendre. A save runs from enregistrer through lecture_ to envoyer, which
 * checks the form and starts a detached coroutine. While occupe_ is set, neither a second save nor
 * a refill goes through.
 */
#include "features/bulletins/presentation/widgets/periode_dialog.h"

#include "core/errors/exception_text.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {
using namespace std::chrono_literals;

// These two days bound the date picker only; dates given to choisirDates or read from the list are
// stored without being compared with them.
const QDate premierJour(2020, 1, 1);
const QDate dernierJour(2035, 1, 1);

// Keeps the day and drops the time, so 2 September 2024 at any hour gives "2024-09-02". An invalid
// date gives an empty string, the same text valeursSaisies writes for an unset date, so the two
// compare equal.
QString jourPeriode(const json::PreciseDateTime& date) {
    return date.isValid() ? date.when.date().toString(Qt::ISODate) : QString();
}

// Compared as the save reads them.
kept_input::Values valeursDe(const PeriodeEvaluation& p) {
    // Keys and text forms must match those of valeursSaisies one for one. If only one side trimmed
    // the label, for example, a read label ending in a space would differ from the form although
    // nobody had typed.
    return {{QStringLiteral("type"), QString::number(p.type.index())},
            {QStringLiteral("ordre"), QString::number(p.ordre)},
            {QStringLiteral("libelle"), p.libelle.trimmed()},
            {QStringLiteral("debut"), jourPeriode(p.dateDebut)},
            {QStringLiteral("fin"), jourPeriode(p.dateFin)},
            {QStringLiteral("statut"), QString::number(p.statut.index())}};
}

// Stacks a muted caption over the field. The layout makes both children of the returned frame,
// which has no parent of its own until the caller adds it to a layout.
QWidget* avecLibellePeriode(const QString& libelle, QWidget* champ) {
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    colonne->addWidget(champ);
    return cadre;
}
} // namespace

PeriodeDialog::PeriodeDialog(state::ProviderScope& scope, std::optional<PeriodeEvaluation> periode,
                             QString etablissementId, QString anneeAcademique, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , periode_(std::move(periode))
    , etablissementId_(std::move(etablissementId))
    , anneeAcademique_(std::move(anneeAcademique))
    , type_(new QComboBox)
    , ordre_(new QComboBox)
    , libelle_(new ui::TextField)
    , debut_(new QPushButton)
    , fin_(new QPushButton)
    , statut_(new QComboBox)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(korvane::boutonEnregistrer()) {
    setObjectName(QStringLiteral("periodeDialog"));
    const QString titre =
        modeEdition() ? QStringLiteral("Modifier la période") : QStringLiteral("Nouvelle période");
    setWindowTitle(titre);

    // Starting values for a new period, in line with the header's defaults of trimestre and number
    // 1. An edited period replaces them below and keeps its own label, whatever autoLibelle would
    // have written.
    StatutPeriode statut = StatutPeriode::ouverte;
    QString libelle = QStringLiteral("1ᵉʳ Trimestre");
    if (periode_) {
        typeChoisi_ = periode_->type;
        ordreChoisi_ = int(periode_->ordre);
        libelle = periode_->libelle;
        statut = periode_->statut;
        // An invalid date leaves the member null: the button then shows a dash and envoyer refuses
        // the save until a day is picked.
        if (periode_->dateDebut.isValid())
            dateDebut_ = periode_->dateDebut.when.date();
        if (periode_->dateFin.isValid())
            dateFin_ = periode_->dateFin.when.date();
    }

    type_->setObjectName(QStringLiteral("choixType"));
    // Rows follow the order of values(), and the rest of the class relies on a row being equal to
    // index(): setCurrentIndex is given an index(), and a chosen row is looked up in values().
    for (TypePeriode t : TypePeriode::values())
        type_->addItem(t.libelle(), t.index());
    type_->setCurrentIndex(typeChoisi_.index());
    // activated is emitted for a user's choice and not for setCurrentIndex, so filling the combos
    // from code does not come back through choisirType and rewrite the label.
    connect(type_, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { choisirType(TypePeriode::values().at(std::size_t(i))); });
    ordre_->setObjectName(QStringLiteral("choixOrdre"));
    remplirOrdres();
    // Rows count from 0 and numbers from 1: row 2 is number 3, hence + 1 here and - 1 wherever a
    // row is selected.
    connect(ordre_, qOverload<int>(&QComboBox::activated), this, [this](int i) { choisirOrdre(i + 1); });
    libelle_->setObjectName(QStringLiteral("champLibelle"));
    libelle_->edit()->setAccessibleName(QStringLiteral("Libellé"));
    libelle_->edit()->setText(libelle);
    libelle_->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty())
            return QStringLiteral("Libellé requis");
        return std::nullopt;
    });
    debut_->setObjectName(QStringLiteral("boutonDebut"));
    fin_->setObjectName(QStringLiteral("boutonFin"));
    for (QPushButton* b : {debut_, fin_})
        b->setProperty("variant", QStringLiteral("outlined"));
    connect(debut_, &QPushButton::clicked, this, [this] { choisirDate(true); });
    connect(fin_, &QPushButton::clicked, this, [this] { choisirDate(false); });
    afficherDates();
    statut_->setObjectName(QStringLiteral("choixStatut"));
    for (StatutPeriode s : StatutPeriode::values())
        statut_->addItem(s.libelle(), s.index());
    // No member mirrors the status. The combo's current row is the value itself, read back by
    // valeursSaisies and envoyer.
    statut_->setCurrentIndex(statut.index());

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(420);
    auto* colonne = new QVBoxLayout(formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    auto* typeOrdre = new QHBoxLayout;
    typeOrdre->addWidget(avecLibellePeriode(QStringLiteral("Type"), type_), 2);
    typeOrdre->addWidget(avecLibellePeriode(QStringLiteral("N°"), ordre_), 1);
    colonne->addLayout(typeOrdre);
    // The notes take the same keys as valeursDe. Type and number share one row, so their notes
    // follow one another beneath it, as do those of the two dates.
    colonne->addWidget(gardes_.note(QStringLiteral("type")));
    colonne->addWidget(gardes_.note(QStringLiteral("ordre")));
    colonne->addWidget(avecLibellePeriode(QStringLiteral("Libellé"), libelle_));
    colonne->addWidget(gardes_.note(QStringLiteral("libelle")));
    auto* dates = new QHBoxLayout;
    dates->addWidget(avecLibellePeriode(QStringLiteral("Du"), debut_));
    dates->addWidget(avecLibellePeriode(QStringLiteral("Au"), fin_));
    colonne->addLayout(dates);
    colonne->addWidget(gardes_.note(QStringLiteral("debut")));
    colonne->addWidget(gardes_.note(QStringLiteral("fin")));
    colonne->addWidget(avecLibellePeriode(QStringLiteral("Statut"), statut_));
    colonne->addWidget(gardes_.note(QStringLiteral("statut")));

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &PeriodeDialog::enregistrer);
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

    if (periode_) {
        // The starting values are recorded before the list is followed, because the answers that
        // come are weighed against them.
        gardes_.filled(valeursDe(*periode_));
        // Never the list the page read earlier: the period as it is now.
        kept_input::followAfresh(
            scope_, periodesListeProvider, this,
            [this](const auto& valeur) {
                // An answer still loading or failed is passed over, and so is a list that no
                // longer holds this id; in each case the form keeps what it shows.
                if (!valeur.isData() || !valeur.value().isSuccess())
                    return;
                for (const PeriodeEvaluation& p : valeur.value().value())
                    if (p.id == periode_->id)
                        reprendre(p);
            },
            lecture_);
    }
}

// Offers a fresh read to gardes_.refill along with the form's present values. remplir writes one
// field, named by its key, and texte gives the read value of a field as quoted text.
void PeriodeDialog::reprendre(const PeriodeEvaluation& lue) {
    // A save under way or taken has nothing to read.
    if (occupe_)
        return;
    // Keys in their order (kept_input::Values): the number before the type, whose list of numbers
    // is then rebuilt around it.
    const auto remplir = [&](const QString& cle) {
        if (cle == QLatin1String("type")) {
            typeChoisi_ = lue.type;
            type_->setCurrentIndex(typeChoisi_.index());
            remplirOrdres();
        } else if (cle == QLatin1String("ordre")) {
            ordreChoisi_ = int(lue.ordre);
            // The rows may still be those of the former type. A number past their end selects
            // nothing for the moment; when the type is refilled too, its branch runs next,
            // rebuilds the rows and selects from ordreChoisi_.
            ordre_->setCurrentIndex(ordreChoisi_ - 1);
        } else if (cle == QLatin1String("libelle")) {
            libelle_->edit()->setText(lue.libelle);
        } else if (cle == QLatin1String("debut")) {
            // Sets the member only; afficherDates redraws both buttons once the refill is done. A
            // read without a valid date clears the one held.
            dateDebut_ = lue.dateDebut.isValid() ? lue.dateDebut.when.date() : QDate();
        } else if (cle == QLatin1String("fin")) {
            dateFin_ = lue.dateFin.isValid() ? lue.dateFin.when.date() : QDate();
        } else {
            // Takes whatever key is left, which is only "statut" with the present maps. A key
            // added to valeursDe needs a branch above, or its refill would land on the status.
            statut_->setCurrentIndex(lue.statut.index());
        }
    };
    const auto texte = [&](const QString& cle) {
        if (cle == QLatin1String("type"))
            return kept_input::quoted(lue.type.libelle());
        if (cle == QLatin1String("statut"))
            return kept_input::quoted(lue.statut.libelle());
        if (cle == QLatin1String("debut") || cle == QLatin1String("fin")) {
            const auto& date = cle == QLatin1String("debut") ? lue.dateDebut : lue.dateFin;
            // Worded as on the buttons, not in the ISO form used for comparing: 2024-09-02 is
            // quoted as 02/09/2024.
            return kept_input::quoted(date.isValid() ? date.when.date().toString(QStringLiteral("dd/MM/yyyy"))
                                                     : QString());
        }
        // Only the number and the label get this far, and their compared text can be read as it
        // is.
        return kept_input::quoted(valeursDe(lue).value(cle));
    };
    // When refill returns false, periode_ remains the earlier read, and a later save is built over
    // that one.
    if (gardes_.refill(valeursDe(lue), valeursSaisies(), remplir, texte)) {
        // The save starts from the latest read.
        periode_ = lue;
        afficherDates();
    }
}

// The form's side of the comparison. Type, number and dates come from the members, since the date
// buttons hold only display text; label and status are read from their widgets.
kept_input::Values PeriodeDialog::valeursSaisies() const {
    return {{QStringLiteral("type"), QString::number(typeChoisi_.index())},
            {QStringLiteral("ordre"), QString::number(ordreChoisi_)},
            {QStringLiteral("libelle"), libelle_->text().trimmed()},
            {QStringLiteral("debut"), dateDebut_.isValid() ? dateDebut_.toString(Qt::ISODate) : QString()},
            {QStringLiteral("fin"), dateFin_.isValid() ? dateFin_.toString(Qt::ISODate) : QString()},
            {QStringLiteral("statut"), QString::number(statut_->currentIndex())}};
}

// Rebuilds the numbers 1 to ordreMaximum for typeChoisi_, which must be set beforehand. Clearing
// drops the selection, so it is restored from ordreChoisi_, which has to lie within the new range
// for a row to be selected.
void PeriodeDialog::remplirOrdres() {
    ordre_->clear();
    for (int n = 1; n <= ordreMaximum(typeChoisi_); ++n)
        ordre_->addItem(QString::number(n), n);
    ordre_->setCurrentIndex(ordreChoisi_ - 1);
}

// Replaces the whole label, typed text included. Only choisirType and choisirOrdre call it, so a
// label that was read stays as it is until the type or the number is chosen again.
void PeriodeDialog::autoLibelle() {
    libelle_->edit()->setText(libelleAutomatique(typeChoisi_, ordreChoisi_));
}

// Also serves calls made from code, hence the combo is set as well. The member changes first
// because remplirOrdres and autoLibelle both read it.
void PeriodeDialog::choisirType(TypePeriode type) {
    typeChoisi_ = type;
    type_->setCurrentIndex(type.index());
    // A number the new type lacks falls back to 1. If that type stops at 2, a chosen 3 becomes 1
    // while a chosen 2 stays.
    if (ordreChoisi_ > ordreMaximum(type))
        ordreChoisi_ = 1;
    remplirOrdres();
    autoLibelle();
}

// A number from the combo is in range by construction; other callers must keep it between 1 and
// ordreMaximum(typeChoisi_), or no row is selected.
void PeriodeDialog::choisirOrdre(int ordre) {
    ordreChoisi_ = ordre;
    ordre_->setCurrentIndex(ordre - 1);
    autoLibelle();
}

void PeriodeDialog::choisirDates(QDate debut, QDate fin) {
    dateDebut_ = debut;
    dateFin_ = fin;
    afficherDates();
}

// Nothing else writes the text of the two buttons, so whatever changes dateDebut_ or dateFin_ has
// to call this afterwards.
void PeriodeDialog::afficherDates() {
    auto texte = [](QDate d) {
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
    };
    debut_->setText(texte(dateDebut_));
    fin_->setText(texte(dateFin_));
}

void PeriodeDialog::choisirDate(bool debut) {
    const QDate actuelle = debut ? dateDebut_ : dateFin_;
    ui::DatePickerOptions options;
    // Opens on the date already held, or on today by the application's clock when there is none.
    options.initialDate = actuelle.isValid() ? actuelle : async::clock().nowLocal().date();
    options.firstDate = premierJour;
    options.lastDate = dernierJour;
    options.helpText = debut ? QStringLiteral("Date de début") : QStringLiteral("Date de fin");
    // The dialog may be destroyed before the picker answers. The callback therefore holds a
    // QPointer, which turns null, and does nothing then or when no day was chosen.
    QPointer<PeriodeDialog> moi(this);
    ui::pickDate(this, options, [moi, debut](std::optional<QDate> choisie) {
        if (!moi || !choisie)
            return;
        (debut ? moi->dateDebut_ : moi->dateFin_) = *choisie;
        moi->afficherDates();
    });
}

// The only place that writes occupe_, so the flag and both buttons change together.
// enregistrerPuisFermer receives it as a callback.
void PeriodeDialog::setOccupe(bool occupe) {
    occupe_ = occupe;
    annuler_->setEnabled(!occupe);
    enregistrer_->setEnabled(!occupe);
    enregistrer_->setBusy(occupe);
}

void PeriodeDialog::enregistrer() {
    // Over the period as the dialog's read brings it, once that read has come.
    if (!occupe_)
        lecture_.save([this] { envoyer(); });
}

void PeriodeDialog::envoyer() {
    // occupe_ is tested again because this may run some time after the click, once the awaited
    // read has come. A label made only of spaces fails the validator and stops here.
    if (occupe_ || !libelle_->validate())
        return;
    // The date buttons have no validator, so a missing date is reported in a snack bar. Both
    // refusals come before setOccupe(true), which leaves the form open to correction.
    if (!dateDebut_.isValid() || !dateFin_.isValid()) {
        ui::showSnackBar(this, QStringLiteral("Sélectionnez les dates de début et de fin."),
                         ui::SnackBarKind::Error, 4s);
        return;
    }
    // Set before the task is started, so that another click or a list answer arriving meanwhile
    // finds the dialog busy.
    setOccupe(true);
    const FormulairePeriode champs{.type = typeChoisi_,
                                   .ordre = ordreChoisi_,
                                   .libelle = libelle_->text(),
                                   .debut = dateDebut_,
                                   .fin = dateFin_,
                                   .statut =
                                       StatutPeriode::values().at(std::size_t(statut_->currentIndex()))};
    // Composed now and captured by value, so the message does not depend on widgets that may be
    // gone when the save ends.
    const QString saved = modeEdition() ? QStringLiteral("Modifications enregistrées")
                                        : QStringLiteral("Période « ") + libelle_->text().trimmed() +
                                              QStringLiteral(" » enregistrée");
    // Follows the noun that opens the message: "Modifications" is feminine plural, "Période"
    // feminine singular.
    const Agreement accord = modeEdition() ? Agreement::femininePlural : Agreement::feminine;
    // The use case is read and the record built here, before the task runs. Nothing waits for the
    // task, and an empty periode_ is what marks a creation.
    async::fireAndForget(
        enregistrerPuisFermer(
            QPointer<QDialog>(this), scope_.read(creerOuModifierPeriodeUseCaseProvider),
            periodeDuFormulaire(periode_, champs, etablissementId_, anneeAcademique_),
            [this](bool occupe) { setOccupe(occupe); },
            [saved, accord](const Deferral& attente) { return keptHere(saved, attente, accord); }),
        QStringLiteral("Enregistrement d'une période"));
}

} // namespace korvane
