/*
 * A dialog that obtains the motive for cancelling a payment and hands it back through a callback.
 * The use case decides whether the motive is acceptable; if so it is stored and the dialog closes
 * as accepted, while any other result clears it. The callback runs when the dialog finishes and
 * reads the stored motive, so storing must come before closing.
 */
#include "features/frais/journal/presentation/widgets/annulation_paiement_dialog.h"

#include "features/frais/domain/usecases/statut_paiement_use_cases.h"
#include "framework/ui/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

AnnulationPaiementDialog::AnnulationPaiementDialog(const QString& numeroRecu, QWidget* parent)
    : QDialog(parent)
    , texte_(ui::makeText(ui::Text::Body, QStringLiteral("Voulez-vous vraiment annuler le reçu ") +
                                              numeroRecu +
                                              QStringLiteral(" ? Cette action est irréversible.")))
    , motif_(new QPlainTextEdit)
    , erreur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error}))
    , retour_(new QPushButton(QStringLiteral("Retour")))
    , confirmer_(new QPushButton(QStringLiteral("Annuler le paiement"))) {
    setObjectName(QStringLiteral("annulationPaiementDialog"));
    setWindowTitle(QStringLiteral("Annuler le paiement"));
    setMinimumWidth(420);
    texte_->setWordWrap(true);

    auto* titre = ui::makeText(ui::Text::Section, QStringLiteral("Annuler le paiement"));
    auto* libelle = ui::makeText(ui::Text::Caption, QStringLiteral("Motif d'annulation *"));
    motif_->setObjectName(QStringLiteral("champMotif"));
    motif_->setPlaceholderText(QStringLiteral("Ex: Erreur de saisie"));
    // Tab moves on to the buttons instead of typing a tab character into the motive.
    motif_->setTabChangesFocus(true);
    // Tall enough for two lines in the current font: a line spacing of 16 gives 2 × 16 + 18 = 50
    // pixels.
    const int ligne = QFontMetrics(motif_->font()).lineSpacing();
    motif_->setFixedHeight(2 * ligne + 18);
    libelle->setBuddy(motif_);
    erreur_->setObjectName(QStringLiteral("erreurMotif"));
    erreur_->setWordWrap(true);
    erreur_->hide();
    // The message goes once the motive is edited again.
    connect(motif_, &QPlainTextEdit::textChanged, this, [this] {
        erreur_->clear();
        erreur_->hide();
    });

    retour_->setObjectName(QStringLiteral("boutonRetour"));
    retour_->setProperty("variant", QStringLiteral("text"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then trigger
    // one. With both turned off, the irreversible action needs a deliberate press.
    retour_->setAutoDefault(false);
    confirmer_->setObjectName(QStringLiteral("boutonConfirmer"));
    confirmer_->setProperty("variant", QStringLiteral("danger"));
    confirmer_->setAutoDefault(false);
    connect(retour_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmer_, &QPushButton::clicked, this, &AnnulationPaiementDialog::confirmer);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(retour_);
    boutons->addWidget(confirmer_);

    // Installed on the dialog, the layout gives it ownership of the widgets created above without
    // a parent.
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(10);
    colonne->addWidget(titre);
    colonne->addWidget(texte_);
    colonne->addSpacing(4);
    colonne->addWidget(libelle);
    colonne->addWidget(motif_);
    colonne->addWidget(erreur_);
    colonne->addSpacing(6);
    colonne->addLayout(boutons);
    motif_->setFocus();
}

QString AnnulationPaiementDialog::texte() const {
    return texte_->text();
}

QString AnnulationPaiementDialog::erreurMotif() const {
    return erreur_->text();
}

// Trims first, so surrounding spaces do not help a motive pass. The use case returns a message
// when it refuses the motive and nothing when it accepts it.
void AnnulationPaiementDialog::confirmer() {
    const QString motif = motif_->toPlainText().trimmed();
    if (const auto erreur = AnnulerPaiementUseCase::erreurMotif(motif)) {
        erreur_->setText(*erreur);
        erreur_->show();
        motif_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Stored before closing, because done() emits finished, whose listener reads this value.
    confirme_ = motif;
    QDialog::done(QDialog::Accepted);
}

// Rejecting and closing the window both come through here with a result other than Accepted, so
// this one place ensures that no motive is left behind.
void AnnulationPaiementDialog::done(int result) {
    if (result != QDialog::Accepted)
        confirme_.reset();
    QDialog::done(result);
}

// The returned pointer is valid only until the dialog closes and is deleted; a caller that keeps
// it should use a QPointer.
AnnulationPaiementDialog* demanderAnnulation(QWidget* parent, const QString& numeroRecu,
                                             std::function<void(std::optional<QString>)> onDone) {
    auto* dialog = new AnnulationPaiementDialog(numeroRecu, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred to the event loop, so the dialog still exists when this runs.
    // An empty callback is skipped, since calling it would throw.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, onDone = std::move(onDone)](int) {
        if (onDone)
            onDone(dialog->motifConfirme());
    });
    dialog->open();
    dialog->champMotif()->setFocus();
    return dialog;
}

} // namespace korvane
