/*
 * Paints the avatar and the badge by hand and assembles the tile that stands for one account. The
 * tile keeps its own copy of the account, and its texts, badges and avatar colour are worked out
 * from that copy once, in the constructor, so a changed account needs a new tile. A click on the
 * card emits ouvrir with the stored copy.
 */
#include "features/utilisateurs/presentation/widgets/user_tile.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvane {

UserAvatar::UserAvatar(const QString& initiales, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , initiales_(initiales)
    , couleur_(couleur) {
    setFixedSize(44, 44);
}

void UserAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(forme, couleur_);
    p.setFont(ui::textFont(ui::Text::Body, ui::TextSize::Large, true));
    p.setPen(palette::white);
    p.drawText(rect(), Qt::AlignCenter, initiales_);
}

UserBadge::UserBadge(const QString& texte, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , texte_(texte)
    , couleur_(couleur) {
    // The font belongs to the widget because sizeHint measures with font() and the painter starts
    // from it too; a font set only while painting could overflow the measured size.
    setFont(ui::textFont(ui::Text::Caption, ui::TextSize::Small, true));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize UserBadge::sizeHint() const {
    const QFontMetrics m(font());
    // Leaves 8 pixels on each side and 3 above and below: a text 50 wide in a font 14 high gives
    // 66 by 20.
    return {m.horizontalAdvance(texte_) + 16, m.height() + 6};
}

void UserBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    // Only the copy used for the background turns 12 % opaque; the text keeps the full colour.
    fond.setAlphaF(0.12);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(forme, fond);
    p.setPen(couleur_);
    p.drawText(rect(), Qt::AlignCenter, texte_);
}

// The parameter is moved into user_ first and the avatar reads user_, so user_ must stay declared
// before avatar_.
UserTile::UserTile(AppUser user, QWidget* parent)
    : ui::ClickableCard(parent)
    , user_(std::move(user))
    , avatar_(new UserAvatar(user_.initiales(),
                             user_.actif ? AppTheme::light().colors().primary : users_colors::inactif)) {
    setObjectName(QStringLiteral("card"));
    setOnClick([this] { emit ouvrir(user_); });
    setAccessibleName(user_.nomComplet());
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 12, 12, 12);
    ligne->setSpacing(14);
    avatar_->setObjectName(QStringLiteral("avatar"));
    ligne->addWidget(avatar_, 0, Qt::AlignVCenter);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* nom =
        ui::makeText(ui::Text::Body, user_.nomComplet(), {.size = ui::TextSize::Large, .strong = true});
    nom->setObjectName(QStringLiteral("nomComplet"));
    colonne->addWidget(nom);
    auto* email = ui::makeText(ui::Text::Caption, user_.email, {.tone = ui::Tone::Muted});
    email->setObjectName(QStringLiteral("email"));
    colonne->addWidget(email);
    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(0, 4, 0, 0);
    badges->setSpacing(6);
    // badges_ repeats the texts of the badge widgets for badges(), so both must be extended
    // together.
    badges_ << user_.role.label();
    badges->addWidget(new UserBadge(user_.role.label(), users_colors::roleBadge));
    if (!user_.actif) {
        badges_ << QStringLiteral("Désactivé");
        badges->addWidget(new UserBadge(QStringLiteral("Désactivé"), users_colors::desactive));
    }
    // The stretch takes the spare width and keeps the badges at the left.
    badges->addStretch(1);
    colonne->addLayout(badges);
    ligne->addLayout(colonne, 1);

    auto* chevron = new QLabel;
    chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), couleurs.onSurfaceVariant, 20));
    ligne->addWidget(chevron, 0, Qt::AlignVCenter);
}

QStringList UserTile::badges() const {
    return badges_;
}

} // namespace korvane
