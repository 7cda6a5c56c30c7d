#pragma once

#include <QToolButton>

class QLabel;
class QMenu;

namespace korvane {

// The user menu of the dashboard's top bar: a gold disc with the user's initials ("?" when
// nobody is signed in) opening a menu of the name and role, then "Se déconnecter".
class AvatarButton : public QToolButton {
    Q_OBJECT
public:
    explicit AvatarButton(QWidget* parent = nullptr);

    void setUtilisateur(const QString& initiales, const QString& nomComplet, const QString& role);
    const QString& initiales() const { return initiales_; }
    QMenu* menuUtilisateur() const { return menu_; }
    QLabel* nomAffiche() const { return nom_; }
    QLabel* roleAffiche() const { return role_; }
    QAction* actionDeconnexion() const { return deconnexion_; }

    QSize sizeHint() const override { return {44, 44}; }

signals:
    void deconnexionDemandee();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* menu_;
    QLabel* nom_;
    QLabel* role_;
    QAction* deconnexion_;
    QString initiales_ = QStringLiteral("?");
};

} // namespace korvane
