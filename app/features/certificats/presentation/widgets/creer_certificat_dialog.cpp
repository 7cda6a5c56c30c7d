/*
 * Lets the user issue a certificate by choosing an establishment, one of its pupils and a type.
 * CreerCertificatDialog keeps the chosen ids; picking another establishment clears the pupil and
 * replaces the SelecteurEleve, which reads the pupil list of its establishment and hands each pick
 * back through a callback. Both lists are redrawn from the current state of their provider, and
 * the stored id, not the row, carries the choice across a redraw. emettre() checks the visible
 * pickers first, then the stored ids, and only then starts the issue and closes the dialog.
 */
#include "features/certificats/presentation/widgets/creer_certificat_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/certificats/presentation/providers/certificats_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

QProgressBar* barreFineCertificat() {
    auto* barre = new QProgressBar;
    // Equal minimum and maximum of 0 put a QProgressBar in its busy mode, with no percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setFixedHeight(4);
    return barre;
}

QComboBox* listeDeroulante(const char* nom, const QString& libelle) {
    auto* liste = new QComboBox;
    liste->setObjectName(QString::fromLatin1(nom));
    liste->setAccessibleName(libelle);
    // The width follows the minimum length set below instead of the longest entry, so a long name
    // cannot widen the fixed-width dialog. Long entries are elided in the opened list.
    liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste->setMinimumContentsLength(16);
    liste->view()->setTextElideMode(Qt::ElideRight);
    return liste;
}

// A field's label with its icon.
QWidget* libelleChamp(const QString& icon, const QString& texte) {
    auto* ligne = new QWidget;
    auto* l = new QHBoxLayout(ligne);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* image = new QLabel;
    image->setPixmap(pixmapIcone(icon, AppTheme::light().colors().onSurfaceVariant, 18));
    l->addWidget(image);
    l->addWidget(ui::makeText(ui::Text::Body, texte, {.strong = true}));
    l->addStretch(1);
    return ligne;
}

// Builds an error line that starts empty and hidden; the validation code sets its text and shows
// it.
QLabel* texteErreur(const char* nom) {
    auto* label = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}, nom);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// Maps an empty string to "nothing chosen". Item data read at an invalid index, such as -1,
// converts to an empty string and so ends up as nullopt too.
std::optional<QString> nonVide(const QString& texte) {
    if (texte.isEmpty())
        return std::nullopt;
    return texte;
}

} // namespace

SelecteurEleve::SelecteurEleve(state::ProviderScope& scope, QString etablissementId, std::optional<QString> eleveId,
                               std::function<void(std::optional<QString>)> onChange, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , etablissementId_(std::move(etablissementId))
    , eleveId_(std::move(eleveId))
    , onChange_(std::move(onChange))
    , chargement_(barreFineCertificat())
    , note_(ui::makeText(ui::Text::Caption, {}, {}, "noteEleves"))
    , choix_(listeDeroulante("choixEleve", QStringLiteral("Élève *")))
    , erreur_(texteErreur("erreurEleve")) {
    setObjectName(QStringLiteral("selecteurEleve"));
    note_->setWordWrap(true);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(libelleChamp(QStringLiteral("person"), QStringLiteral("Élève *")));
    colonne->addWidget(chargement_);
    colonne->addWidget(note_);
    colonne->addWidget(choix_);
    colonne->addWidget(erreur_);
    choix_->setPlaceholderText(QStringLiteral("Choisir un élève"));
    // activated fires for the user's picks only, so refilling the list in afficher() does not call
    // onChange_. The callback is called without a test, so the creator must supply one.
    connect(choix_, &QComboBox::activated, this, [this](int index) {
        eleveId_ = nonVide(choix_->itemData(index).toString());
        erreur_->hide();
        onChange_(eleveId_);
    });
    scope_.listen(certificats::elevesParEtabProvider(etablissementId_), this, [this](const auto&) { afficher(); },
                  true);
}

// Redraws from the provider's state, in this order: loading shows only the bar, a provider error
// or a failed result shows an error note, an empty list shows an amber note, and otherwise the
// drop-down appears. The drop-down and the note are hidden first, so each early return leaves at
// most one of them visible. valider() relies on that visibility.
void SelecteurEleve::afficher() {
    const auto valeur = scope_.read(certificats::elevesParEtabProvider(etablissementId_));
    chargement_->setVisible(valeur.isLoading());
    choix_->hide();
    note_->hide();
    if (valeur.isLoading())
        return;
    const auto montrerNote = [this](const QString& texte, const ui::TextLook& look) {
        note_->setText(texte);
        ui::setTextLook(note_, ui::Text::Caption, look);
        note_->show();
    };
    if (valeur.hasError())
        return montrerNote(QStringLiteral("Élèves indisponibles"), {.tone = ui::Tone::Error});
    if (valeur.value().isFailure())
        return montrerNote(valeur.value().failure()->message(), {.tone = ui::Tone::Error});
    const auto& eleves = valeur.value().value();
    if (eleves.empty())
        return montrerNote(QStringLiteral("Aucun élève dans cet établissement"),
                           {.size = ui::TextSize::Small, .color = palette::amber});
    choix_->clear();
    for (const certificats::EleveLeger& e : eleves) {
        // The matricule is optional: with "A12" the entry ends in " (A12)", without one it is the
        // name alone. The id goes in as item data, which is what the selection is looked up by.
        QString texte = e.nomComplet();
        if (e.matricule)
            texte += QStringLiteral(" (") + *e.matricule + QLatin1Char(')');
        choix_->addItem(texte, e.id);
    }
    // Restores the earlier pick by id after the refill, since its row may have moved. With no
    // pick, or an id no longer in the list, the index is -1 and the placeholder shows.
    choix_->setCurrentIndex(eleveId_ ? choix_->findData(*eleveId_) : -1);
    choix_->show();
}

QString SelecteurEleve::note() const {
    // isVisibleTo(this) ignores whether the window itself is on screen, so the answer is right
    // even before the dialog is shown.
    return note_->isVisibleTo(this) ? note_->text() : QString();
}

// Refuses only when the drop-down is visible with no row chosen. While the list is loading, failed
// or empty there is nothing to pick from, so it returns true and shows no error; the caller must
// still check that it has a pupil id, as CreerCertificatDialog::emettre() does.
bool SelecteurEleve::valider() {
    const bool choisi = choix_->isVisibleTo(this) && choix_->currentIndex() >= 0;
    if (!choisi && choix_->isVisibleTo(this)) {
        erreur_->setText(QStringLiteral("Sélectionnez un élève"));
        erreur_->show();
    } else {
        erreur_->hide();
    }
    return choisi || !choix_->isVisibleTo(this);
}

CreerCertificatDialog::CreerCertificatDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , chargement_(barreFineCertificat())
    , texteEtablissements_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}, "texteEtablissements"))
    , etablissement_(listeDeroulante("choixEtablissement", QStringLiteral("Établissement *")))
    , erreurEtablissement_(texteErreur("erreurEtablissement"))
    , avantEtablissement_(ui::makeText(ui::Text::Caption, QStringLiteral("Choisissez d'abord un établissement"),
                                       {.tone = ui::Tone::Muted}, "avantEtablissement"))
    , type_(listeDeroulante("choixType", QStringLiteral("Type *")))
    , emettre_(new QPushButton(QStringLiteral("Émettre")))
    , annuler_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("creerCertificatDialog"));
    setWindowTitle(QStringLiteral("Émettre un certificat"));
    setFixedWidth(440);

    auto* formulaire = new QWidget;
    auto* champs = new QVBoxLayout(formulaire);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(6);
    champs->addWidget(libelleChamp(QStringLiteral("business"), QStringLiteral("Établissement *")));
    champs->addWidget(chargement_);
    texteEtablissements_->setWordWrap(true);
    champs->addWidget(texteEtablissements_);
    etablissement_->setPlaceholderText(QStringLiteral("Choisir un établissement"));
    champs->addWidget(etablissement_);
    champs->addWidget(erreurEtablissement_);
    champs->addSpacing(6);
    // A layout of its own reserves the pupil's place between establishment and type, so
    // placerSelecteur() can swap its content without knowing its position in the form.
    zoneEleve_ = new QVBoxLayout;
    zoneEleve_->setSpacing(0);
    zoneEleve_->addWidget(avantEtablissement_);
    champs->addLayout(zoneEleve_);
    champs->addSpacing(6);
    champs->addWidget(libelleChamp(QStringLiteral("document"), QStringLiteral("Type *")));
    for (const QString& code : typesCertificat())
        type_->addItem(libelleTypeCertificat(code), code);
    type_->setCurrentIndex(0);
    champs->addWidget(type_);
    champs->addStretch(1);
    // Only the fields scroll; the title and the buttons stay outside this area and remain in view.
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("formulaire"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(formulaire);
    defilement->setMinimumHeight(320);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Émettre un certificat")));
    colonne->addWidget(defilement, 1);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    emettre_->setObjectName(QStringLiteral("boutonEmettre"));
    emettre_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(emettre_, &QPushButton::clicked, this, &CreerCertificatDialog::emettre);
    // As activated ignores changes made by code, refilling the establishments in
    // afficherEtablissements() does not reach choisirEtablissement() and the chosen pupil is kept.
    connect(etablissement_, &QComboBox::activated, this, &CreerCertificatDialog::choisirEtablissement);
    // Unlike activated, currentIndexChanged also fires when code changes the row, so typeCode_
    // follows both. An index of -1, meaning no row, falls back to "scolarite".
    connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
        typeCode_ = index < 0 ? QStringLiteral("scolarite") : type_->itemData(index).toString();
    });
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(emettre_);
    colonne->addLayout(boutons);

    // The button is disabled while certActionProvider reports a submission, so a second press
    // cannot start another one meanwhile. The revocation dialog watches the same state.
    scope_.listen(
        certActionProvider, this,
        [this](const CertActionState& etat) { emettre_->setEnabled(!etat.is<CertSubmitting>()); }, true);
    scope_.listen(certificats::etablissementsProvider, this, [this](const auto&) { afficherEtablissements(); },
                  true);
}

void CreerCertificatDialog::afficherEtablissements() {
    const auto valeur = scope_.read(certificats::etablissementsProvider);
    chargement_->setVisible(valeur.isLoading());
    // Data may itself hold a failed result, so both tests must pass before the list is read.
    const bool liste = valeur.isData() && valeur.value().isSuccess();
    etablissement_->setVisible(liste);
    QString raison;
    if (valeur.hasError())
        raison = QStringLiteral("Établissements indisponibles");
    else if (valeur.isData() && valeur.value().isFailure())
        raison = valeur.value().failure()->message();
    texteEtablissements_->setText(raison);
    texteEtablissements_->setVisible(!raison.isEmpty());
    // Rows are rebuilt on each state change, and emptied when there is no list. The chosen id is
    // then looked up again; if it is gone, the index is -1 and emettre() asks for a new choice.
    etablissement_->clear();
    if (liste)
        for (const certificats::EtablissementLeger& e : valeur.value().value())
            etablissement_->addItem(e.nom, e.id);
    etablissement_->setCurrentIndex(etablissementId_ ? etablissement_->findData(*etablissementId_) : -1);
}

void CreerCertificatDialog::choisirEtablissement(int index) {
    const auto choisi = nonVide(etablissement_->itemData(index).toString());
    erreurEtablissement_->hide();
    // activated also fires when the current row is picked again. Returning here keeps the pupil
    // already chosen.
    if (choisi == etablissementId_)
        return;
    etablissementId_ = choisi;
    // A pupil belongs to one establishment, so the old id must be cleared before the new selector
    // is built, as it receives eleveId_ as its initial choice.
    eleveId_.reset();
    placerSelecteur();
}

void CreerCertificatDialog::placerSelecteur() {
    // The old selector is bound to the previous establishment's list, so it is replaced, not
    // updated. The pointer is reset because emettre() and selecteurEleve() read it, and it stays
    // null if no establishment is set.
    if (selecteur_) {
        zoneEleve_->removeWidget(selecteur_);
        delete selecteur_;
        selecteur_ = nullptr;
    }
    avantEtablissement_->setVisible(!etablissementId_);
    if (!etablissementId_)
        return;
    // The callback writes into the dialog's eleveId_, the value emettre() sends. The selector is
    // created without a parent; adding it to the layout makes it a child of the form, so it cannot
    // outlive the dialog.
    selecteur_ = new SelecteurEleve(scope_, *etablissementId_, eleveId_,
                                    [this](std::optional<QString> id) { eleveId_ = std::move(id); });
    zoneEleve_->addWidget(selecteur_);
    selecteur_->show();
}

// Keeps the visible, non-empty plain texts that have an object name. libelleChamp() and the title
// pass no name to makeText(), unlike the notes and error lines.
QStringList CreerCertificatDialog::messages() const {
    QStringList out;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->isVisibleTo(this) && label->textFormat() == Qt::PlainText && !label->text().isEmpty() &&
            !label->objectName().isEmpty())
            out << label->text();
    return out;
}

void CreerCertificatDialog::emettre() {
    bool valide = true;
    if (etablissement_->isVisibleTo(this) && etablissement_->currentIndex() < 0) {
        erreurEtablissement_->setText(QStringLiteral("Sélectionnez un établissement"));
        erreurEtablissement_->show();
        valide = false;
    }
    // valider() stands on the left of && so that it runs even when the establishment is already
    // refused, and both errors appear at once.
    if (selecteur_)
        valide = selecteur_->valider() && valide;
    if (!valide)
        return;
    // Reached without an id when the establishment drop-down is hidden, for example while loading,
    // since the check above looks only at a visible one. A snack bar tells the user instead.
    if (!etablissementId_ || etablissementId_->isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Sélectionnez un établissement."), ui::SnackBarKind::Error);
        return;
    }
    // The same gap for the pupil: with a list that failed to load, valider() returned true but
    // eleveId_ is still empty, so the issue stops here.
    if (!eleveId_ || eleveId_->isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Sélectionnez un élève."), ui::SnackBarKind::Error);
        return;
    }
    CreateCertificatPayload payload{typeCode_, *eleveId_, *etablissementId_};
    async::fireAndForget(scope_.read(certActionProvider.notifier()).creer(std::move(payload)),
                         QStringLiteral("Émission d'un certificat"));
    accept();
}

} // namespace korvane
