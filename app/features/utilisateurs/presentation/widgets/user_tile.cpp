#include "features/utilisateurs/presentation/widgets/user_tile.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "features/etablissements/presentation/widgets/etablissements_ui.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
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
    QFont police = font();
    police.setPixelSize(16);
    police.setBold(true);
    p.setFont(police);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, initiales_);
}

UserBadge::UserBadge(const QString& texte, const QColor& couleur, QWidget* parent)
    : QWidget(parent)
    , texte_(texte)
    , couleur_(couleur) {
    QFont police = font();
    police.setPixelSize(11);
    police.setWeight(QFont::DemiBold);
    setFont(police);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize UserBadge::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(texte_) + 16, m.height() + 6};
}

void UserBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    fond.setAlphaF(0.12);
    QPainterPath forme;
    forme.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(forme, fond);
    p.setPen(couleur_);
    p.drawText(rect(), Qt::AlignCenter, texte_);
}

UserTile::UserTile(AppUser user, QWidget* parent)
    : ui::Card(parent)
    , user_(std::move(user))
    , avatar_(new UserAvatar(user_.initiales(),
                             user_.actif ? AppTheme::light().colors().primary : users_colors::inactif)) {
    setObjectName(QStringLiteral("card"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(user_.nomComplet());
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 12, 12, 12);
    ligne->setSpacing(14);
    avatar_->setObjectName(QStringLiteral("avatar"));
    ligne->addWidget(avatar_, 0, Qt::AlignVCenter);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* nom = etab_ui::texte(user_.nomComplet(), "titleMedium", couleurs.onSurface);
    nom->setObjectName(QStringLiteral("nomComplet"));
    colonne->addWidget(nom);
    auto* email = etab_ui::texte(user_.email, "bodySmall", couleurs.onSurfaceVariant);
    email->setObjectName(QStringLiteral("email"));
    colonne->addWidget(email);
    auto* badges = new QHBoxLayout;
    badges->setContentsMargins(0, 4, 0, 0);
    badges->setSpacing(6);
    badges_ << user_.role.label();
    badges->addWidget(new UserBadge(user_.role.label(), users_colors::roleBadge));
    if (!user_.actif) {
        badges_ << QStringLiteral("Désactivé");
        badges->addWidget(new UserBadge(QStringLiteral("Désactivé"), users_colors::desactive));
    }
    badges->addStretch(1);
    colonne->addLayout(badges);
    ligne->addLayout(colonne, 1);

    auto* chevron = new QLabel;
    chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), couleurs.onSurfaceVariant, 20));
    ligne->addWidget(chevron, 0, Qt::AlignVCenter);
}

QStringList UserTile::badges() const { return badges_; }

void UserTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit ouvrir(user_);
    ui::Card::mouseReleaseEvent(event);
}

void UserTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit ouvrir(user_);
        return;
    }
    ui::Card::keyPressEvent(event);
}

} // namespace korvane
