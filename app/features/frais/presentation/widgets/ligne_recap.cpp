/*
 * Builds one recap row: a small grey label in a fixed column and a bold value taking the remaining
 * width. Both texts come from one helper that sets size and weight in pixels.
 */
#include "features/frais/presentation/widgets/ligne_recap.h"

#include "features/frais/presentation/widgets/recu_couleurs.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvane {

namespace {

// Plain text is forced because QLabel otherwise detects markup: a value such as "<b>" must show as
// typed.
QLabel* texteSimple(const QString& texte, int taillePx, int graisse, QWidget* parent) {
    auto* label = new QLabel(texte, parent);
    label->setTextFormat(Qt::PlainText);
    QFont police = label->font();
    police.setPixelSize(taillePx);
    police.setWeight(QFont::Weight(graisse));
    label->setFont(police);
    return label;
}

} // namespace

LigneRecap::LigneRecap(const QString& libelle, const QString& valeur, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , libelle_(texteSimple(libelle, 11, QFont::Medium, this))
    , valeur_(texteSimple(valeur, 14, QFont::Bold, this)) {
    QFont police = libelle_->font();
    police.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    libelle_->setFont(police);
    QPalette gris = libelle_->palette();
    gris.setColor(QPalette::WindowText, recu_couleurs::grisLibelle);
    libelle_->setPalette(gris);
    // The same width in every row makes the values of stacked rows start at the same x.
    libelle_->setFixedWidth(100);

    valeur_->setWordWrap(true);
    valeur_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An invalid colour, such as a default QColor, leaves the value in the palette's normal text
    // colour.
    if (couleur.isValid()) {
        QPalette teinte = valeur_->palette();
        teinte.setColor(QPalette::WindowText, couleur);
        valeur_->setPalette(teinte);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(libelle_, 0, Qt::AlignVCenter);
    layout->addWidget(valeur_, 1, Qt::AlignVCenter);
}

} // namespace korvane
