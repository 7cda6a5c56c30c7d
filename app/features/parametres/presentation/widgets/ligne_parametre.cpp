#include "features/parametres/presentation/widgets/ligne_parametre.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString styleTexte(const QColor& couleur, int taille, int graisse) {
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
        .arg(couleur.name())
        .arg(taille)
        .arg(graisse);
}

} // namespace

LigneParametre::LigneParametre(const QString& icone, const QString& titre, const QString& sousTitre,
                               QWidget* parent)
    : QWidget(parent)
    , icone_(icone)
    , pictogramme_(new QLabel(this))
    , titre_(new QLabel(titre, this))
    , sousTitre_(new QLabel(sousTitre, this)) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    setObjectName(QStringLiteral("ligneParametre"));
    setAccessibleName(titre);
    setMinimumHeight(sousTitre.isEmpty() ? 52 : 60);
    pictogramme_->setFixedSize(24, 24);
    pictogramme_->setPixmap(pixmapIcone(icone_, couleurs.onSurfaceVariant, 22));
    pictogramme_->setAlignment(Qt::AlignCenter);
    titre_->setObjectName(QStringLiteral("titre"));
    titre_->setStyleSheet(styleTexte(couleurs.onSurface, 14, 500));
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    sousTitre_->setStyleSheet(styleTexte(couleurs.onSurfaceVariant, 13, 400));
    sousTitre_->setWordWrap(true);
    sousTitre_->setVisible(!sousTitre.isEmpty());

    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 8, 16, 8);
    ligne->setSpacing(16);
    ligne->addWidget(pictogramme_, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(titre_);
    textes->addWidget(sousTitre_);
    ligne->addLayout(textes, 1);
}

QString LigneParametre::titre() const {
    return titre_->text();
}

QString LigneParametre::sousTitre() const {
    return sousTitre_->text();
}

void LigneParametre::setAction(std::function<void()> action, bool chevron) {
    action_ = std::move(action);
    setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(action_ ? Qt::StrongFocus : Qt::NoFocus);
    if (chevron && !chevron_) {
        chevron_ = new QLabel(this);
        chevron_->setObjectName(QStringLiteral("chevron"));
        chevron_->setPixmap(
            pixmapIcone(QStringLiteral("chevron_right"), AppTheme::light().colors().onSurfaceVariant, 20));
        static_cast<QHBoxLayout*>(layout())->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
}

void LigneParametre::setCouleur(const QColor& couleur) {
    titre_->setStyleSheet(styleTexte(couleur, 14, 600));
    pictogramme_->setPixmap(pixmapIcone(icone_, couleur, 22));
}

void LigneParametre::paintEvent(QPaintEvent*) {
    if (!action_ || !(survol_ || hasFocus()))
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0x00, 0x6B, 0x3C, 14));
}

void LigneParametre::enterEvent(QEnterEvent* event) {
    survol_ = true;
    update();
    QWidget::enterEvent(event);
}

void LigneParametre::leaveEvent(QEvent* event) {
    survol_ = false;
    update();
    QWidget::leaveEvent(event);
}

void LigneParametre::mouseReleaseEvent(QMouseEvent* event) {
    if (action_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto action = action_;
        action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LigneParametre::keyPressEvent(QKeyEvent* event) {
    if (action_ &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const auto action = action_;
        action();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane
