/*
 * Turns SVG resources into coloured pixmaps, and those into icons and app bar buttons. pixmapIcone
 * does the drawing behind the application-wide QPixmapCache; icone and greyedWhenDisabled call it
 * at ratios 1 and 2, and appBarButton takes its icon from icone. A drawing that fails is logged
 * and returned as a null pixmap without being cached, so the next request tries the file again.
 */
#include "core/widgets/icone.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_logger.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmapCache>
#include <QToolButton>

namespace korvane {

QPixmap pixmapIcone(const QString& nom, const QColor& couleur, int taille, qreal ratio) {
    // Widgets paint their icons on every repaint: each drawing is made once.
    const QString cle = QStringLiteral("korvane-icone/%1/%2/%3/%4")
                            .arg(nom, couleur.name(QColor::HexArgb))
                            .arg(taille)
                            .arg(ratio);
    QPixmap deja;
    if (QPixmapCache::find(cle, &deja))
        return deja;
    QFile fichier(QStringLiteral(":/assets/icons/") + nom + QStringLiteral(".svg"));
    if (!fichier.open(QIODevice::ReadOnly)) {
        appLogger().w(QStringLiteral("Icône absente : ") + nom);
        return {};
    }
    QByteArray svg = fichier.readAll();
    // The colour is written without its alpha, which follows as an opacity on the group elements:
    // alpha 128 gives 0.502.
    svg.replace("currentColor", couleur.name(QColor::HexRgb).toLatin1());
    if (couleur.alpha() < 255)
        svg.replace("<g ", "<g opacity=\"" + QByteArray::number(couleur.alphaF(), 'f', 3) + "\" ");
    QBuffer tampon(&svg);
    QImageReader lecteur(&tampon, "svg");
    // Device pixels: 24 at ratio 1.5 is drawn 36 wide.
    const int cote = qRound(taille * ratio);
    lecteur.setScaledSize(QSize(cote, cote));
    QImage image = lecteur.read();
    if (image.isNull()) {
        appLogger().w(QStringLiteral("Icône illisible : ") + nom + QStringLiteral(" (") +
                      lecteur.errorString() + QLatin1Char(')'));
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Makes a 48 px drawing at ratio 2 measure 24 logical pixels.
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(cle, pixmap);
    return pixmap;
}

QIcon icone(const QString& nom, const QColor& couleur, int taille) {
    QIcon resultat;
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap p = pixmapIcone(nom, couleur, taille, ratio);
        if (!p.isNull()) {
            resultat.addPixmap(p, QIcon::Normal);
            // Giving the same pixmap for Disabled keeps Qt from deriving a greyed one.
            resultat.addPixmap(p, QIcon::Disabled);
        }
    }
    return resultat;
}

QIcon greyedWhenDisabled(const QString& nom, const QColor& couleur, int taille) {
    // As the theme greys a disabled button's text.
    QColor grise = AppTheme::light().colors().onSurface;
    grise.setAlphaF(0.38f);
    QIcon resultat;
    for (qreal ratio : {1.0, 2.0}) {
        resultat.addPixmap(pixmapIcone(nom, couleur, taille, ratio), QIcon::Normal);
        resultat.addPixmap(pixmapIcone(nom, grise, taille, ratio), QIcon::Disabled);
    }
    return resultat;
}

QToolButton* appBarButton(const QString& nomIcone, const QString& nom, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(icone(nomIcone, Qt::white, 24));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(nom);
    b->setAccessibleName(nom);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The button is made without a parent, so the caller has to place it in a layout or give it one.
QToolButton* appBarButton(const QString& nomIcone, const QString& nom, const char* objectName) {
    QToolButton* b = appBarButton(nomIcone, nom);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

} // namespace korvane
