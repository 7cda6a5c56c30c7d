#pragma once

#include "core/theme/palette.h"
#include "features/utilisateurs/domain/entities/app_user.h"
#include "framework/ui/clickable.h"

#include <QColor>

namespace korvane {

// The accounts' colours.
namespace users_colors {
inline const QColor roleBadge = palette::blue;
inline const QColor desactive = palette::red;
inline const QColor avertissement = palette::amber; // warnings, the reset button
// The avatar of a switched-off account; no other screen greys a mark this way.
inline const QColor inactif{0x9C, 0xA3, 0xAF};
} // namespace users_colors

// Initials in a rounded square: green for an active account, grey otherwise.
class UserAvatar : public QWidget {
public:
    UserAvatar(const QString& initiales, const QColor& couleur, QWidget* parent = nullptr);
    QString initiales() const { return initiales_; }
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString initiales_;
    QColor couleur_;
};

// A small rounded label in a light tint of its colour.
class UserBadge : public QWidget {
public:
    UserBadge(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QString texte() const { return texte_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString texte_;
    QColor couleur_;
};

// One account of the list: avatar, name, e-mail, role badge, "Désactivé", chevron. A click asks
// for its dialog.
class UserTile : public ui::ClickableCard {
    Q_OBJECT
public:
    explicit UserTile(AppUser user, QWidget* parent = nullptr);

    const AppUser& user() const { return user_; }
    UserAvatar* avatar() const { return avatar_; }
    // The badges' texts, in order.
    QStringList badges() const;

signals:
    void ouvrir(const AppUser& user);

private:
    AppUser user_;
    UserAvatar* avatar_;
    QStringList badges_;
};

} // namespace korvane
