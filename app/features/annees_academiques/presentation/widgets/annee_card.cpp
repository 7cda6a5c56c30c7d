/*
 * Draws one academic year as a row with an icon, two lines of text and a menu button. The card
 * changes nothing itself: a menu choice is emitted as a signal carrying the card's own copy of the
 * year, and whoever is connected acts on it.
 */
#include "features/annees_academiques/presentation/widgets/annee_card.h"

#include "core/theme/app_theme.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

QString AnneeCard::textePeriode(const AnneeAcademique& annee) {
    return QStringLiteral("Du ") + DateUtils::formatDate(annee.dateDebut) + QStringLiteral(" au ") +
           DateUtils::formatDate(annee.dateFin);
}

// The labels are filled once from the year given, so a changed year needs a new card. The menu
// gets the card as explicit parent because no layout takes it over.
AnneeCard::AnneeCard(const AnneeAcademique& annee, QWidget* parent)
    : ui::Card(parent)
    , annee_(annee)
    , libelle_(ui::makeText(ui::Text::Section, annee.libelle))
    , periode_(ui::makeText(ui::Text::Body, textePeriode(annee), {.tone = ui::Tone::Muted}))
    , menuBouton_(new QToolButton)
    , menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("card"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 12, 8, 12);
    ligne->setSpacing(14);
    ligne->addWidget(new page_parts::IconeRonde(QStringLiteral("calendar"), couleurs.primary, 44));
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    libelle_->setObjectName(QStringLiteral("libelle"));
    periode_->setObjectName(QStringLiteral("periode"));
    colonne->addWidget(libelle_);
    colonne->addWidget(periode_);
    // The stretch gives the texts all spare width and keeps the menu button at the right edge.
    ligne->addLayout(colonne, 1);

    menu_->addAction(icone(QStringLiteral("edit"), couleurs.onSurface, 18), QStringLiteral("Modifier"), this,
                     [this] { emit modifierDemande(annee_); });
    menu_->addAction(icone(QStringLiteral("delete"), couleurs.error, 18), QStringLiteral("Supprimer"), this,
                     [this] { emit supprimerDemande(annee_); });
    menuBouton_->setObjectName(QStringLiteral("boutonMenu"));
    menuBouton_->setIcon(icone(QStringLiteral("more_vert"), couleurs.onSurfaceVariant, 20));
    menuBouton_->setIconSize(QSize(20, 20));
    menuBouton_->setAutoRaise(true);
    menuBouton_->setToolTip(QStringLiteral("Actions"));
    menuBouton_->setAccessibleName(QStringLiteral("Actions"));
    menuBouton_->setCursor(Qt::PointingHandCursor);
    connect(menuBouton_, &QToolButton::clicked, this, [this] {
        // Opens the menu just below the button with their right edges aligned: for a button 32
        // wide and a menu 150 wide, x is 32 - 150 = -118.
        menu_->popup(menuBouton_->mapToGlobal(
            QPoint(menuBouton_->width() - menu_->sizeHint().width(), menuBouton_->height())));
    });
    ligne->addWidget(menuBouton_, 0, Qt::AlignVCenter);
}

// Reads the label back, so it returns the text on display.
QString AnneeCard::libelle() const {
    return libelle_->text();
}
QString AnneeCard::periode() const {
    return periode_->text();
}

} // namespace korvane
