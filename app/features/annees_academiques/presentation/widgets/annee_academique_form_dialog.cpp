/*
 * Shows the form for one academic year and sends it to the web service. The constructor builds the
 * fields from an optional existing year, and the presence of that year decides between a change
 * and a creation. The pickers write through setDates, which keeps the two date buttons in step
 * with the stored dates. Saving checks the label, the establishment if its picker exists, and then
 * the dates, before sauver makes the call. Because that call may outlast the dialog, sauver works
 * on its own copies and a guarded pointer.
 */
#include "features/annees_academiques/presentation/widgets/annee_academique_form_dialog.h"

#include "core/auth/session_providers.h"
#include "core/errors/exception_text.h"
#include "core/network/remote_call.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/http/http_error.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

// Bounds of what both pickers offer. setDates and enregistrer do not test against them, so dates
// that arrive with an existing year are kept as they are.
const QDate kPremierJour(2020, 1, 1);
const QDate kDernierJour(2050, 1, 1);

// Uses a fixed French locale, so the buttons read the same whatever the system language: 1 October
// 2025 gives "01/10/2025".
QString jour(const QDate& date) {
    return QLocale(QLocale::French, QLocale::France).toString(date, QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QString AnneeAcademiqueFormDialog::texteErreur(const std::exception_ptr& erreur) {
    return describeException(erreur);
}

// Takes only the year from the clock: on 12 March 2026 this gives 1 October 2026, and finParDefaut
// gives 31 July 2027.
QDate AnneeAcademiqueFormDialog::debutParDefaut() {
    return QDate(async::clock().nowLocal().date().year(), 10, 1);
}

QDate AnneeAcademiqueFormDialog::finParDefaut() {
    return QDate(async::clock().nowLocal().date().year() + 1, 7, 31);
}

// The main button's text is chosen from annee_ because the parameter has already been moved from;
// this relies on annee_ being declared before principal_. The widgets are created without a
// parent, and the dialog takes ownership of them through its layout.
AnneeAcademiqueFormDialog::AnneeAcademiqueFormDialog(state::ProviderScope& scope,
                                                     std::optional<AnneeAcademique> annee, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , annee_(std::move(annee))
    , libelle_(new ui::TextField)
    , boutonDebut_(new QPushButton)
    , boutonFin_(new QPushButton)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , principal_(new ui::BusyButton(annee_ ? QStringLiteral("Enregistrer") : QStringLiteral("Creer"))) {
    setObjectName(QStringLiteral("anneeAcademiqueFormDialog"));
    const QString titre =
        annee_ ? QStringLiteral("Modifier l'annee") : QStringLiteral("Nouvelle annee academique");
    setWindowTitle(titre);
    setMinimumWidth(440);
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(6);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addSpacing(8);

    colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Libelle *"), {.strong = true}));
    libelle_->edit()->setPlaceholderText(QStringLiteral("Ex : 2025-2026"));
    libelle_->edit()->setAccessibleName(QStringLiteral("Libelle *"));
    // A label made only of spaces counts as empty, which matches enregistrer sending the trimmed
    // text.
    libelle_->setValidator([](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return QStringLiteral("Requis");
        return std::nullopt;
    });
    if (annee_)
        libelle_->edit()->setText(annee_->libelle);
    colonne->addWidget(libelle_);

    // For any other role the three establishment pointers stay null, so code that uses them
    // outside this block must test them or be reachable only through the listener below.
    const auto user = scope_.read(currentUserProvider);
    if (user && user->role == UserRole::superAdmin) {
        colonne->addSpacing(6);
        colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Établissement *"), {.strong = true}));
        etablissement_ = new QComboBox;
        etablissement_->setObjectName(QStringLiteral("choixEtablissement"));
        etablissement_->setAccessibleName(QStringLiteral("Établissement *"));
        etablissement_->setPlaceholderText(QStringLiteral("Choisir un établissement"));
        chargement_ = new QProgressBar;
        // An equal minimum and maximum make Qt show a moving busy bar instead of a percentage.
        chargement_->setRange(0, 0);
        chargement_->setTextVisible(false);
        chargement_->setFixedHeight(4);
        texteEtablissement_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error});
        texteEtablissement_->setObjectName(QStringLiteral("texteEtablissement"));
        texteEtablissement_->setWordWrap(true);
        colonne->addWidget(etablissement_);
        colonne->addWidget(chargement_);
        colonne->addWidget(texteEtablissement_);
        // The callback ignores the value it is handed, since afficherEtablissements reads the
        // provider again itself.
        scope_.listen(
            etablissementsListeProvider, this, [this](const auto&) { afficherEtablissements(); }, true);
    }

    // These labels must stay plain ASCII: fromLatin1 turns each byte into one character, so an
    // accent stored as UTF-8 would come out as two.
    for (auto [bouton, libelle, nom] : {std::tuple{boutonDebut_, "Date de debut *", "boutonDebut"},
                                        std::tuple{boutonFin_, "Date de fin *", "boutonFin"}}) {
        colonne->addSpacing(6);
        colonne->addWidget(ui::makeText(ui::Text::Body, QString::fromLatin1(libelle), {.strong = true}));
        bouton->setObjectName(QString::fromLatin1(nom));
        bouton->setAccessibleName(QString::fromLatin1(libelle));
        bouton->setProperty("variant", QStringLiteral("outlined"));
        bouton->setIcon(icone(QStringLiteral("calendar"), couleurs.primary, 18));
        bouton->setCursor(Qt::PointingHandCursor);
        colonne->addWidget(bouton);
    }
    connect(boutonDebut_, &QPushButton::clicked, this, &AnneeAcademiqueFormDialog::choisirDebut);
    connect(boutonFin_, &QPushButton::clicked, this, &AnneeAcademiqueFormDialog::choisirFin);
    // Both branches end in afficherDates, so the buttons have a text from the start; an existing
    // year gives up its time of day here.
    if (annee_)
        setDates(annee_->dateDebut.date(), annee_->dateFin.date());
    else
        afficherDates();

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    principal_->setObjectName(QStringLiteral("boutonPrincipal"));
    // Enter in the dialog then triggers the save.
    principal_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(principal_, &QPushButton::clicked, this, &AnneeAcademiqueFormDialog::enregistrer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(principal_);
    colonne->addSpacing(12);
    colonne->addLayout(boutons);
}

AnneeAcademiqueFormDialog::~AnneeAcademiqueFormDialog() = default;

// Rebuilds the picker from the provider's current state: the bar while loading, the list on
// success, a reason on failure. Runs only when the picker was created.
void AnneeAcademiqueFormDialog::afficherEtablissements() {
    const auto valeur = scope_.read(etablissementsListeProvider);
    // Read before clear() empties the list, so that the same establishment can be selected again
    // by its id rather than by its position.
    const QString choisi = etablissement_->currentData().toString();
    chargement_->setVisible(valeur.isLoading());
    etablissement_->setVisible(valeur.isData() && valeur.value().isSuccess());
    etablissement_->clear();
    if (valeur.isData() && valeur.value().isSuccess())
        for (const Etablissement& e : valeur.value().value())
            etablissement_->addItem(e.nom, e.id);
    // Also replaces a "Choisir un établissement" left by an earlier save attempt.
    texteEtablissement_->setText(raisonListe());
    // An index of -1 means no choice and brings back the placeholder; findData also returns it
    // when the earlier id is not in the new list.
    etablissement_->setCurrentIndex(choisi.isEmpty() ? -1 : etablissement_->findData(choisi));
    texteEtablissement_->setVisible(!texteEtablissement_->text().isEmpty());
}

// Tells two failures apart: the provider itself ended in error, or it delivered a result that is a
// failure. Loading and success both give an empty text.
QString AnneeAcademiqueFormDialog::raisonListe() const {
    const auto valeur = scope_.read(etablissementsListeProvider);
    if (valeur.hasError())
        return QStringLiteral("Erreur etab : ") + valeur.errorMessage();
    if (valeur.isData() && valeur.value().isFailure())
        return QStringLiteral("Liste indisponible");
    return {};
}

QString AnneeAcademiqueFormDialog::texteEtablissement() const {
    // isVisibleTo ignores whether the dialog itself is on screen, so the answer is also right
    // before it is shown.
    return texteEtablissement_ && texteEtablissement_->isVisibleTo(this) ? texteEtablissement_->text()
                                                                         : QString();
}

bool AnneeAcademiqueFormDialog::chargementEtablissements() const {
    return chargement_ && chargement_->isVisibleTo(this);
}

// Replaces both dates at once, and an empty one clears its field. The order is not checked here
// but in enregistrer, so a user can pass through a reversed pair while changing both.
void AnneeAcademiqueFormDialog::setDates(std::optional<QDate> debut, std::optional<QDate> fin) {
    debut_ = debut;
    fin_ = fin;
    afficherDates();
}

void AnneeAcademiqueFormDialog::afficherDates() {
    boutonDebut_->setText(debut_ ? jour(*debut_) : QStringLiteral("Choisir"));
    boutonFin_->setText(fin_ ? jour(*fin_) : QStringLiteral("Choisir"));
}

void AnneeAcademiqueFormDialog::choisirDebut() {
    // The picker answers later, when the dialog may be gone; the guarded pointer is then null and
    // the answer is dropped.
    QPointer<AnneeAcademiqueFormDialog> moi(this);
    ui::pickDate(this,
                 {.initialDate = debut_.value_or(debutParDefaut()),
                  .firstDate = kPremierJour,
                  .lastDate = kDernierJour,
                  .helpText = QStringLiteral("Date de debut")},
                 [moi](std::optional<QDate> date) {
                     // No date leaves the field unchanged. The other date is read at this moment,
                     // not when the picker was opened.
                     if (moi && date)
                         moi->setDates(date, moi->fin_);
                 });
}

void AnneeAcademiqueFormDialog::choisirFin() {
    QPointer<AnneeAcademiqueFormDialog> moi(this);
    ui::pickDate(this,
                 {.initialDate = fin_.value_or(finParDefaut()),
                  .firstDate = kPremierJour,
                  .lastDate = kDernierJour,
                  .helpText = QStringLiteral("Date de fin")},
                 [moi](std::optional<QDate> date) {
                     if (moi && date)
                         moi->setDates(moi->debut_, date);
                 });
}

// enCours_, the cancel button and the main button's busy state change together here, so sauver has
// to call it on success and on failure alike.
void AnneeAcademiqueFormDialog::setEnCours(bool enCours) {
    enCours_ = enCours;
    annuler_->setEnabled(!enCours);
    principal_->setBusy(enCours);
}

void AnneeAcademiqueFormDialog::enregistrer() {
    // The label is validated first but does not return yet, so a missing label and a missing
    // establishment are reported in one go.
    bool valide = libelle_->validate();
    if (etablissement_) {
        const bool choisi = etablissement_->currentIndex() >= 0;
        const QString raison = raisonListe();
        // With nothing chosen, a loading failure takes precedence over the request to choose,
        // since the user cannot pick from a list that did not arrive.
        texteEtablissement_->setText(
            choisi ? raison : (raison.isEmpty() ? QStringLiteral("Choisir un établissement") : raison));
        texteEtablissement_->setVisible(!texteEtablissement_->text().isEmpty());
        valide = valide && choisi;
    }
    if (!valide)
        return;
    // Must come before the comparison below, which dereferences both dates.
    if (!debut_ || !fin_) {
        ui::showSnackBar(this, QStringLiteral("Veuillez choisir les dates"), ui::SnackBarKind::Default, 4s);
        return;
    }
    // Equal dates are refused too: 1 October 2025 to 1 October 2025 does not pass, while an end on
    // 2 October does.
    if (!(*debut_ < *fin_)) {
        ui::showSnackBar(this, QStringLiteral("La date de fin doit etre apres la date de debut"),
                         ui::SnackBarKind::Default, 4s);
        return;
    }
    setEnCours(true);
    // Stays empty for a change and for users without the picker; creer then receives no
    // establishment.
    std::optional<QString> etablissementId;
    if (etablissement_ && !annee_)
        etablissementId = etablissement_->currentData().toString();
    async::fireAndForget(sauver(this, scope_.read(anneesAcademiquesDataSourceProvider), annee_,
                                libelle_->text().trimmed(), *debut_, *fin_, etablissementId),
                         QStringLiteral("Enregistrement d'une année académique"));
}

// Static, with parameters taken by value, so that they live in the coroutine and remain valid if
// the dialog is destroyed during the call.
QCoro::Task<> AnneeAcademiqueFormDialog::sauver(QPointer<AnneeAcademiqueFormDialog> moi,
                                                std::shared_ptr<AnneesAcademiquesDataSource> source,
                                                std::optional<AnneeAcademique> annee, QString libelle,
                                                QDate debut, QDate fin,
                                                std::optional<QString> etablissementId) {
    // The outcome comes back as a value whose error is empty on success, so one path after the
    // wait handles both cases. Each date is sent as the start of that day in local time.
    auto envoi =
        async::settle(annee ? source->modifier(annee->id, libelle, debut.startOfDay(), fin.startOfDay())
                            : source->creer(libelle, debut.startOfDay(), fin.startOfDay(), etablissementId));
    const auto issue = co_await std::move(envoi);
    const std::exception_ptr erreur = issue.error;
    // Nothing of the dialog may be touched before this test. If it is gone, the result is dropped
    // without a message, though the request was made.
    if (!moi)
        co_return;
    if (!erreur) {
        moi->setEnCours(false);
        moi->accept();
        co_return;
    }
    // The dialog stays open with its entries, and the buttons are released so the user can try
    // again.
    ui::showSnackBar(moi, QStringLiteral("Erreur : ") + texteErreur(erreur), ui::SnackBarKind::Error, 8s);
    moi->setEnCours(false);
}

} // namespace korvane
