/*
 * Lets the user record, list and delete the sessions of one contract. The rows come from
 * seancesProvider alone: a listener set up at the end of the constructor has them rebuilt from its
 * current value, and adding or deleting never touches them directly. Both actions go through the
 * notifier of vacActionProvider in static coroutines, which hold the dialog by QPointer and test
 * it after their co_await, because the dialog can be destroyed while a request runs. They share
 * one error banner, where the latest outcome replaces the previous text.
 */
#include "features/vacataires/presentation/widgets/seances_dialog.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/vacataires/data/models/vacataires_payloads.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/error_text.h"
#include "framework/json/precise_date_time.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace korvane::vacataires {

namespace {

// Code first, label second. The order is that of the combo box, whose first entry is selected at
// the start, and the code is what goes into SeanceItem. Labels hold accents, so they are read as
// UTF-8.
const std::array<std::pair<const char*, const char*>, 4> kTypes{{{"cours_regulier", "Cours régulier"},
                                                                 {"remplacement", "Remplacement"},
                                                                 {"surveillance", "Surveillance"},
                                                                 {"cours_extra", "Cours extra"}}};
const std::array<std::pair<const char*, const char*>, 3> kStatuts{
    {{"saisie", "À payer"}, {"payee", "Payée"}, {"annulee", "Annulée"}}};

// A code missing from the table comes back unchanged, so an unknown type or status still shows
// something in the row instead of a blank.
template <size_t N>
QString libelleSeancesDialog(const std::array<std::pair<const char*, const char*>, N>& table, const QString& code) {
    for (const auto& [c, l] : table)
        if (code == QLatin1String(c))
            return QString::fromUtf8(l);
    return code;
}

// Fixed height of the scroll area: the dialog keeps its size however many sessions are listed.
constexpr int kHauteurListe = 220;

} // namespace

QString SeancesDialog::libelleType(const QString& code) {
    return libelleSeancesDialog(kTypes, code);
}

QString SeancesDialog::libelleStatut(const QString& code) {
    return libelleSeancesDialog(kStatuts, code);
}

// The instant is turned to local time before the day is taken, so the day shown can differ from
// the one in the text: 2025-03-01T23:30:00Z reads 02/03/2025 where the clock is one hour ahead of
// UTC.
QString SeancesDialog::_dateLisible(const std::optional<QString>& date) {
    if (!date)
        return QStringLiteral("—");
    if (const auto lu = json::readIsoDateTime(*date))
        return lu->when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
    return *date;
}

// A comma is accepted as the decimal separator by turning it into a point first: "1,5" becomes
// "1.5" and gives 1.5. Both bounds are included, so "0,5" and "12" pass while "0,25" and "12,5"
// give nothing.
std::optional<double> SeancesDialog::lireHeures(const QString& texte) {
    QString t = texte.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The strict reading refuses "NaN", "inf" and exponents before any range check.
    const std::optional<double> h = text::readDecimal(t, text::DecimalSeparator::PointOnly);
    if (!h || *h < 0.5 || *h > 12)
        return std::nullopt;
    return h;
}

// The initialisers run in the order of the header's declarations, so liste_ exists when lignes_ is
// installed on it as its layout. The widgets are made without a parent and get one when the
// layouts below are attached to the dialog.
SeancesDialog::SeancesDialog(state::ProviderScope& scope, ContratVacation contrat, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , contrat_(std::move(contrat))
    , date_seance_(async::clock().nowLocal())
    , erreur_(new page_parts::BandeErreur)
    , note_(ui::makeText(ui::Text::Body, {}, {.color = palette::green}, "note"))
    , date_(new QPushButton)
    , heures_(new QLineEdit)
    , types_(new QComboBox)
    , ajouter_(new ui::BusyButton(QStringLiteral("Ajouter cette séance")))
    , liste_(new QWidget)
    , lignes_(new QVBoxLayout(liste_))
    , fermer_(new QPushButton(QStringLiteral("Fermer"))) {
    setObjectName(QStringLiteral("seancesDialog"));
    // A missing name and an empty one both fall back to the contract's reference; the dereference
    // is reached only when a name is present.
    const QString titre = contrat_.enseignantNom.value_or(QString()).isEmpty() ? contrat_.reference
                                                                               : *contrat_.enseignantNom;
    setWindowTitle(titre);
    setMinimumWidth(440);
    note_->setWordWrap(true);
    note_->hide();

    date_->setObjectName(QStringLiteral("boutonDate"));
    date_->setProperty("variant", QStringLiteral("outlined"));
    date_->setIcon(icone(QStringLiteral("event"), palette::green, 18));
    date_->setAccessibleName(QStringLiteral("Date"));
    connect(date_, &QPushButton::clicked, this, &SeancesDialog::choisirDate);
    // Called with the member itself to write the initial date on the button, which has no text
    // until then.
    setDateSeance(date_seance_);

    heures_->setObjectName(QStringLiteral("champHeures"));
    heures_->setPlaceholderText(QStringLiteral("Heures"));
    heures_->setAccessibleName(QStringLiteral("Heures"));
    // Only a hint for virtual keyboards: any text can still be typed, and lireHeures does the
    // checking.
    heures_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    heures_->addAction(icone(QStringLiteral("schedule"), palette::green, 18), QLineEdit::LeadingPosition);
    heures_->setMaximumWidth(130);

    types_->setObjectName(QStringLiteral("types"));
    types_->setAccessibleName(QStringLiteral("Type"));
    // The code travels as item data, which _ajouter reads back with currentData(); the label is
    // only displayed.
    for (const auto& [code, lib] : kTypes)
        types_->addItem(QString::fromUtf8(lib), QString::fromLatin1(code));
    types_->setCurrentIndex(0);

    ajouter_->setObjectName(QStringLiteral("boutonAjouter"));
    ajouter_->setIcon(icone(QStringLiteral("add"), palette::white, 18));
    connect(ajouter_, &QPushButton::clicked, this, &SeancesDialog::_ajouter);
    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press this button
    // and close the dialog.
    fermer_->setAutoDefault(false);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::reject);

    liste_->setObjectName(QStringLiteral("listeSeances"));
    lignes_->setContentsMargins(0, 0, 0, 0);
    lignes_->setSpacing(2);
    auto* defilement = new QScrollArea;
    defilement->setWidget(liste_);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setFixedHeight(kHauteurListe);

    auto* saisie = new QHBoxLayout;
    saisie->setSpacing(12);
    saisie->addWidget(date_, 1);
    saisie->addWidget(heures_);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Plain);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(fermer_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Section, titre));
    colonne->addWidget(erreur_);
    colonne->addWidget(note_);
    colonne->addLayout(saisie);
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Type"), {.tone = ui::Tone::Muted}));
    colonne->addWidget(types_);
    colonne->addWidget(ajouter_);
    colonne->addWidget(trait);
    colonne->addWidget(defilement);
    colonne->addLayout(boutons);

    // Registered last, once the list and its layout exist. The callback ignores the value it is
    // handed, since montrerSeances reads the provider itself.
    scope_.listen(seancesProvider(contrat_.id), this, [this](const auto&) { montrerSeances(); }, true);
}

// isHidden() tests the widget's own hidden flag, not whether it is on screen, so the text is also
// returned while the dialog itself is not shown.
QString SeancesDialog::texteErreur() const {
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

QString SeancesDialog::note() const {
    return note_->isHidden() ? QString() : note_->text();
}

// The stored date and the button's text change together here; assigning date_seance_ elsewhere
// would leave the button showing the old day.
void SeancesDialog::setDateSeance(const QDateTime& date) {
    date_seance_ = date;
    date_->setText(date.date().toString(QStringLiteral("dd/MM/yy")));
}

// Rebuilds the whole list. The order of the tests matters: the value is opened only once loading
// and error are ruled out, and its sessions only once it is known not to be a failure.
void SeancesDialog::montrerSeances() {
    // takeAt() detaches the item but leaves its widget alive under liste_, so both are deleted.
    // For a stretch, widget() is null and deleting it does nothing.
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto valeur = scope_.read(seancesProvider(contrat_.id));
    const auto message = [this](const QString& texte, ui::TextLook look) {
        auto* l = ui::makeText(ui::Text::Body, texte, look, "etatSeances");
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        lignes_->addWidget(l);
        lignes_->addStretch(1);
    };
    if (valeur.isLoading()) {
        lignes_->addWidget(new ui::Spinner(28), 0, Qt::AlignCenter);
        return;
    }
    // Two levels can fail: the provider itself, with an error turned into text for users, and the
    // result it delivered, which carries a failure with its own message.
    if (valeur.hasError())
        return message(http::errorTextForUsers(valeur.error()), {});
    if (valeur.value().isFailure())
        return message(valeur.value().failureOrNull()->message(), {.tone = ui::Tone::Error});
    const auto& seances = valeur.value().value();
    if (seances.empty())
        return message(QStringLiteral("Aucune séance saisie."), {.tone = ui::Tone::Muted});

    for (const SeanceVacation& s : seances) {
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("seance_") + s.id);
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(4, 4, 4, 4);
        rangee->setSpacing(10);
        // Only "payee" selects the green check mark; other statuses get the amber clock, and the
        // caption below the date tells them apart.
        const bool payee = s.statut == QLatin1String("payee");
        const QString pictogramme = payee ? QStringLiteral("check_circle") : QStringLiteral("horloge");
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("pictogramme"));
        // The name is kept as a property because a pixmap cannot tell which icon it was drawn
        // from.
        icon->setProperty("pictogramme", pictogramme);
        icon->setPixmap(pixmapIcone(pictogramme, payee ? palette::green : palette::amber, 20));
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(ui::makeText(ui::Text::Body, _dateLisible(s.date) + QStringLiteral(" — ") + formatHeures(s.heures),
                                       {}, "titreSeance"));
        textes->addWidget(ui::makeText(ui::Text::Caption,
                                       libelleType(s.type) + QStringLiteral(" · ") + libelleStatut(s.statut),
                                       {.tone = ui::Tone::Muted}, "sousTitreSeance"));
        rangee->addWidget(icon, 0, Qt::AlignVCenter);
        rangee->addLayout(textes, 1);
        if (!s.estPayee()) {
            auto* supprimer = new QToolButton;
            supprimer->setObjectName(QStringLiteral("boutonSupprimer"));
            supprimer->setToolTip(QStringLiteral("Supprimer"));
            supprimer->setAccessibleName(QStringLiteral("Supprimer"));
            supprimer->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
            supprimer->setAutoRaise(true);
            supprimer->setCursor(Qt::PointingHandCursor);
            // The session is captured by copy: the list it comes from is local to this method and
            // gone when the button is clicked.
            connect(supprimer, &QToolButton::clicked, this, [this, s] { _supprimer(s); });
            rangee->addWidget(supprimer, 0, Qt::AlignVCenter);
        }
        lignes_->addWidget(ligne);
    }
    lignes_->addStretch(1);
}

// The choice runs from 1 January of last year to today: on 10/03/2025, from 01/01/2024 to
// 10/03/2025.
void SeancesDialog::choisirDate() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    ui::pickDate(this,
                 {.initialDate = date_seance_.date(),
                  .firstDate = QDate(aujourdhui.year() - 1, 1, 1),
                  .lastDate = aujourdhui,
                  .helpText = QStringLiteral("Date de la séance")},
                 [moi = QPointer<SeancesDialog>(this)](std::optional<QDate> date) {
                     // No date means nothing was chosen, and the current one stays. The previous
                     // time of day is carried over to the new date.
                     if (moi && date)
                         moi->setDateSeance(QDateTime(*date, moi->date_seance_.time()));
                 });
}

// Disabling the button while a request runs keeps a second click from recording the session twice.
// _ajouter turns this on and attendreAjout must turn it off on success and failure alike.
void SeancesDialog::setEnvoi(bool envoi) {
    ajouter_->setBusy(envoi);
    ajouter_->setEnabled(!envoi);
}

// Checks the hours before anything is sent; on invalid input the earlier note stays and no request
// starts. Otherwise the old messages are cleared first, so that what shows afterwards belongs to
// this request.
void SeancesDialog::_ajouter() {
    const std::optional<double> heures = lireHeures(heures_->text());
    if (!heures) {
        erreur_->setTexte(QStringLiteral("Nombre d'heures invalide (entre 0,5 et 12)."));
        return;
    }
    erreur_->setTexte({});
    note_->clear();
    note_->hide();
    setEnvoi(true);
    QString type = types_->currentData().toString();
    // currentData() is empty when the combo box has no selection.
    if (type.isEmpty())
        type = QStringLiteral("cours_regulier");
    SeanceItem item{date_seance_.date().toString(QStringLiteral("yyyy-MM-dd")), *heures, type};
    // The ids are passed by value, so the coroutine does not depend on the dialog's contract once
    // started. A missing establishment is sent as an empty string.
    async::fireAndForget(attendreAjout(this, scope_.read(vacActionProvider.notifier()), contrat_.id,
                                       contrat_.etablissementId.value_or(QString()), std::move(item)),
                         QStringLiteral("Saisie d'une séance de vacation"));
}

QCoro::Task<> SeancesDialog::attendreAjout(QPointer<SeancesDialog> moi, VacActionNotifier& notifier, QString contratId,
                                           QString etablissementId, SeanceItem item) {
    // Copied before the item is moved into the vector, because the confirmation note needs it
    // after the wait.
    const double heures = item.heures;
    std::vector<SeanceItem> seances{std::move(item)};
    auto envoi = notifier.saisirSeances(std::move(contratId), std::move(etablissementId), std::move(seances));
    // A null result means success. The dialog may have gone during the wait, so moi is tested
    // before any member is used.
    const FailurePtr echec = co_await std::move(envoi);
    if (!moi)
        co_return;
    moi->setEnvoi(false);
    if (echec) {
        moi->erreur_->setTexte(echec->message());
        co_return;
    }
    // Only the hours are cleared; date and type stay for the next session. After a failure the
    // hours stay too, ready to be sent again.
    moi->heures_->clear();
    moi->note_->setText(formatHeures(heures) + QStringLiteral(" enregistrée(s) le ") +
                        moi->date_seance_.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("."));
    moi->note_->show();
}

// Nothing is deleted until the user confirms. The callback keeps its own copy of the id, since the
// row that owns the session may be rebuilt while the question is open, and tests the dialog before
// reading its scope.
void SeancesDialog::_supprimer(const SeanceVacation& seance) {
    auto* confirmation = ui::ConfirmDialog::ask(
        this, QStringLiteral("Supprimer cette séance ?"),
        _dateLisible(seance.date) + QStringLiteral(" — ") + formatHeures(seance.heures), QStringLiteral("Supprimer"),
        [moi = QPointer<SeancesDialog>(this), id = seance.id] {
            if (moi)
                async::fireAndForget(attendreSuppression(moi, moi->scope_.read(vacActionProvider.notifier()),
                                                         moi->contrat_.id, id),
                                     QStringLiteral("Suppression d'une séance de vacation"));
        },
        ui::ConfirmDialog::Kind::Destructive);
    confirmation->setObjectName(QStringLiteral("confirmationSuppression"));
    confirmation->cancelButton()->setText(QStringLiteral("Retour"));
}

// Success empties the banner, which also removes the message of an earlier failed attempt. The row
// itself goes only when the provider's value changes.
QCoro::Task<> SeancesDialog::attendreSuppression(QPointer<SeancesDialog> moi, VacActionNotifier& notifier,
                                                 QString contratId, QString seanceId) {
    auto suppression = notifier.supprimerSeance(std::move(contratId), std::move(seanceId));
    const FailurePtr echec = co_await std::move(suppression);
    if (!moi)
        co_return;
    moi->erreur_->setTexte(echec ? echec->message() : QString());
}

} // namespace korvane::vacataires
