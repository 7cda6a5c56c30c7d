/*
 * Lays out one establishment as a row: an icon, a column of text lines and the edit button. The
 * card keeps a copy of the establishment and sends it with its signal when the button is clicked,
 * leaving the receiver to open a dialog. The text is set once in the constructor, so a changed
 * establishment needs a new card.
 */
#include "features/etablissements/presentation/widgets/etablissement_card.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "framework/ui/text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// A sub-title "Institut" with an empty web site gives "Institut" without a separator. With
// neither, nothing is returned instead of an empty text, so the constructor adds no blank line.
std::optional<QString> EtablissementCard::ligneComplementaire(const Etablissement& e) {
    QStringList parties;
    for (const auto& partie : {e.sousTitre, e.siteWeb})
        if (partie && !partie->isEmpty())
            parties << *partie;
    if (parties.isEmpty())
        return std::nullopt;
    return parties.join(QStringLiteral(" · "));
}

EtablissementCard::EtablissementCard(const Etablissement& etablissement, QWidget* parent)
    : ui::Card(parent)
    , etablissement_(etablissement)
    , modifier_(new QPushButton(QStringLiteral("Modifier"))) {
    setObjectName(QStringLiteral("card"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 14, 12, 14);
    ligne->setSpacing(14);
    ligne->addWidget(new page_parts::IconeRonde(QStringLiteral("business"), couleurs.primary, 44), 0,
                     Qt::AlignTop);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* nom = ui::makeText(ui::Text::Section, etablissement.nom);
    nom->setObjectName(QStringLiteral("nomEtablissement"));
    nom->setWordWrap(true);
    colonne->addWidget(nom);
    auto* code = ui::makeText(ui::Text::Caption, etablissement.code, {.tone = ui::Tone::Muted});
    code->setObjectName(QStringLiteral("codeEtablissement"));
    // The system's fixed-width font replaces the caption font, and the size is set again because
    // that font brings its own.
    QFont chasseFixe = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    chasseFixe.setPixelSize(12);
    code->setFont(chasseFixe);
    colonne->addWidget(code);
    auto* lieu = ui::makeText(ui::Text::Body, etablissement.localisation(), {.tone = ui::Tone::Muted});
    lieu->setObjectName(QStringLiteral("localisation"));
    colonne->addWidget(lieu);
    if (const auto complement = ligneComplementaire(etablissement)) {
        auto* l = ui::makeText(ui::Text::Caption, *complement, {.tone = ui::Tone::Muted});
        l->setObjectName(QStringLiteral("complement"));
        l->setWordWrap(true);
        colonne->addWidget(l);
    }
    // The stretch of 1 gives the free width to the text; the icon and the button keep their own.
    ligne->addLayout(colonne, 1);

    modifier_->setObjectName(QStringLiteral("boutonModifier"));
    modifier_->setProperty("variant", QStringLiteral("text"));
    modifier_->setIcon(icone(QStringLiteral("edit"), couleurs.primary, 18));
    modifier_->setCursor(Qt::PointingHandCursor);
    ligne->addWidget(modifier_, 0, Qt::AlignVCenter);
    // The signal carries the card's copy, not the constructor's reference, which points into the
    // list being rendered.
    connect(modifier_, &QPushButton::clicked, this, [this] { emit modifierDemande(etablissement_); });
}

QStringList EtablissementCard::lignes() const {
    QStringList out;
    // Only plain-text labels with an object name count, so a line added to the card must be named
    // to appear here.
    for (auto* label : findChildren<QLabel*>())
        if (label->textFormat() == Qt::PlainText && !label->objectName().isEmpty())
            out << label->text();
    return out;
}

} // namespace korvane
