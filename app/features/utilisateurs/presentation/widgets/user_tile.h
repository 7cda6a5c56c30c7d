#pragma once

#include "features/utilisateurs/domain/entities/app_user.h"
#include "framework/ui/card.h"

#include <QColor>

namespace korvane {

// The account colours no other screen uses.
namespace users_colors {
inline const QColor roleBadge{0x1D, 0x4E, 0xD8};   // blue
inline const QColor inactif{0x9C, 0xA3, 0xAF};     // grey avatar
inline const QColor desactive{0xDC, 0x26, 0x26};   // red badge
inline const QColor avertissement{0xD9, 0x77, 0x06}; // amber: warnings, the reset button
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
class UserTile : public ui::Card {
    Q_OBJECT
public:
    explicit UserTile(AppUser user, QWidget* parent = nullptr);

    const AppUser& user() const { return user_; }
    UserAvatar* avatar() const { return avatar_; }
    // The badges' texts, in order.
    QStringList badges() const;

signals:
    void ouvrir(const AppUser& user);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppUser user_;
    UserAvatar* avatar_;
    QStringList badges_;
};

} // namespace korvane
