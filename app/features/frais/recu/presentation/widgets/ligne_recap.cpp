/*
 * Builds one recap row, a muted label in a fixed column and a strong value in the remaining width.
 * The shared text helper sets size and tone, and the constructor then overrides weight and letter
 * spacing.
 */
#include "features/frais/recu/presentation/widgets/ligne_recap.h"

#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

LigneRecap::LigneRecap(const QString& libelle, const QString& valeur, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , libelle_(ui::makeText(ui::Text::Caption, libelle,
                            {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, this))
    , valeur_(ui::makeText(ui::Text::Body, valeur, {.strong = true, .color = couleur}, this)) {
    // font() gives a copy, so the changes take effect only once setFont() puts it back.
    QFont police = libelle_->font();
    police.setWeight(QFont::Medium);
    police.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    libelle_->setFont(police);
    // One fixed width lines up the values of stacked rows.
    libelle_->setFixedWidth(100);

    // Roboto has no semi-bold face here: the value would print as medium, close to the label.
    QFont gras = valeur_->font();
    gras.setWeight(QFont::Bold);
    valeur_->setFont(gras);
    // A long value wraps within its column, and the mouse can select it for copying.
    valeur_->setWordWrap(true);
    valeur_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(libelle_, 0, Qt::AlignVCenter);
    layout->addWidget(valeur_, 1, Qt::AlignVCenter);
}

} // namespace korvane
