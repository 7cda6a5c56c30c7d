/*
 * Shows a list of refused changes, one card each, in a scrolling area between an explanation and a
 * close button. Everything is built once in the constructor from the refusals moved into the
 * dialog, which keeps them for refusals(). The list is not updated afterwards.
 */
#include "features/dashboard/presentation/widgets/refused_changes_dialog.h"

#include "framework/ui/card.h"
#include "framework/ui/dialog_scroll_area.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// One refusal: its record, then the service's words.
QWidget* carteRefus(const RefusalShown& refus) {
    // Made without a parent; the layout it is added to gives it one, and with it an owner.
    auto* carte = new ui::Card;
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(4);
    QLabel* enregistrement =
        ui::makeText(ui::Text::Body, refus.record, {.strong = true}, "enregistrementRefuse");
    enregistrement->setWordWrap(true);
    colonne->addWidget(enregistrement);
    // Words made only of blanks count as none, so the card still says something under the record.
    const QString paroles =
        refus.words.trimmed().isEmpty() ? QStringLiteral("Refusée sans motif donné.") : refus.words.trimmed();
    QLabel* motif = ui::makeText(ui::Text::Caption, paroles, {.tone = ui::Tone::Error}, "motifRefus");
    // The service's words can be of any length, so they wrap instead of widening the card.
    motif->setWordWrap(true);
    colonne->addWidget(motif);
    return carte;
}

} // namespace

RefusedChangesDialog::RefusedChangesDialog(std::vector<RefusalShown> refusals, QWidget* parent)
    : QDialog(parent)
    , refusals_(std::move(refusals))
    , fermer_(new QPushButton(QStringLiteral("Fermer"))) {
    setObjectName(QStringLiteral("modificationsRefusees"));
    setWindowTitle(QStringLiteral("Modifications refusées"));
    // Blocks the parent window only; other windows of the application stay usable.
    setWindowModality(Qt::WindowModal);

    auto* contenu = new QWidget;
    auto* liste = new QVBoxLayout(contenu);
    liste->setContentsMargins(0, 0, 0, 0);
    liste->setSpacing(8);
    // Reads the member, since the parameter has been moved from by now.
    for (const RefusalShown& refus : refusals_)
        liste->addWidget(carteRefus(refus));
    // Takes the spare height below the cards, so a short list stays at the top instead of
    // spreading out.
    liste->addStretch(1);

    fermer_->setObjectName(QStringLiteral("fermerRefus"));
    // Enter closes the dialog.
    fermer_->setDefault(true);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::accept);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(fermer_);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(24, 20, 24, 16);
    principal->setSpacing(12);
    principal->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Modifications refusées")));
    QLabel* explication = ui::makeText(
        ui::Text::Body,
        QStringLiteral(
            "Le serveur a refusé ces modifications faites sur ce poste : elles ne seront pas envoyées. "
            "Les fiches montrent ce que le serveur a gardé."),
        {.tone = ui::Tone::Muted});
    explication->setWordWrap(true);
    principal->addWidget(explication);
    // The stretch of 1 gives the list the extra height when the dialog grows; the texts and the
    // button keep theirs.
    principal->addWidget(new ui::DialogScrollArea(contenu), 1);
    // Joining the main layout is also what gives the button, created without a parent, to the
    // dialog.
    principal->addLayout(boutons);
    // A starting size only: 520 wide, as high as the content asks for. The user can still change
    // it.
    resize(520, sizeHint().height());
}

} // namespace korvane
