/*
 * Draws a round button bearing initials, which opens a menu with the user's name, the role and a
 * sign-out entry. The menu is built once in the constructor; setUtilisateur() then changes its
 * texts in place and stores the initials that paintEvent() draws. Choosing the sign-out entry only
 * emits a signal, leaving the action to whoever is connected.
 */
#include "features/dashboard/presentation/widgets/avatar_button.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace korvane {

AvatarButton::AvatarButton(QWidget* parent)
    : QToolButton(parent)
    , menu_(new QMenu(this))
    , nom_(ui::makeText(ui::Text::Body, {}, {.strong = true}))
    , role_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small})) {
    setObjectName(QStringLiteral("avatar"));
    setCursor(Qt::PointingHandCursor);
    // A press opens the menu at once, with no delay and no separate click action.
    setPopupMode(QToolButton::InstantPopup);
    setMenu(menu_);
    const AppColorScheme couleurs = AppTheme::light().colors();

    // The name and role, one entry that cannot be chosen.
    auto* entete = new QWidget;
    entete->setObjectName(QStringLiteral("menuEntete"));
    auto* colonne = new QVBoxLayout(entete);
    colonne->setContentsMargins(16, 10, 16, 10);
    colonne->setSpacing(2);
    nom_->setObjectName(QStringLiteral("menuNom"));
    role_->setObjectName(QStringLiteral("menuRole"));
    colonne->addWidget(nom_);
    colonne->addWidget(role_);
    // A menu holds actions, not widgets, so the header goes in through a QWidgetAction. The action
    // takes ownership of entete, which owns the two labels through its layout.
    auto* enteteAction = new QWidgetAction(menu_);
    enteteAction->setDefaultWidget(entete);
    enteteAction->setEnabled(false);
    menu_->addAction(enteteAction);
    menu_->addSeparator();
    deconnexion_ = menu_->addAction(icone(QStringLiteral("logout"), couleurs.error, 20),
                                    QStringLiteral("Se déconnecter"));
    connect(deconnexion_, &QAction::triggered, this, &AvatarButton::deconnexionDemandee);
    // Goes through the setter so that the accessible name is set from the start too.
    setUtilisateur(QStringLiteral("?"), {}, {});
}

void AvatarButton::setUtilisateur(const QString& initiales, const QString& nomComplet, const QString& role) {
    initiales_ = initiales;
    nom_->setText(nomComplet);
    role_->setText(role);
    // Without a full name, a screen reader gets the initials.
    setAccessibleName(nomComplet.isEmpty() ? initiales : nomComplet);
    // The initials are painted, not held by a child label, so the button must be asked to repaint.
    update();
}

// The base class is not called, so neither the style's button frame nor its menu arrow appears.
void AvatarButton::paintEvent(QPaintEvent*) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int diametre = 36;
    // Centred: at the hinted 44 by 44 the disc runs from 4 to 40, and the halo, 4 pixels wider on
    // each side, just fills the button.
    const QRectF disque((width() - diametre) / 2.0, (height() - diametre) / 2.0, diametre, diametre);
    // The halo comes before the disc, which covers its middle and leaves a ring.
    if (underMouse() || isDown()) {
        p.setBrush(palette::whiteAt(40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(disque.adjusted(-4, -4, 4, 4));
    }
    p.setBrush(couleurs.secondary);
    p.setPen(Qt::NoPen);
    p.drawEllipse(disque);
    QFont f(AppTheme::fontFamily());
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(couleurs.onSecondary);
    p.drawText(disque, Qt::AlignCenter, initiales_);
}

} // namespace korvane
