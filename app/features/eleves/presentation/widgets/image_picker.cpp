/*
 * Gets one image as raw bytes and, in a separate step, turns such bytes into a bounded JPEG. The
 * picker branches on the source: the camera goes straight to the capture dialog, while the gallery
 * needs a file selector and reads the first chosen file whole. Cancelling the file selection gives
 * an empty optional and failures throw. A picked file is not decoded before photoJpeg() is called.
 */
#include "features/eleves/presentation/widgets/image_picker.h"

#include "core/core_providers.h"
#include "features/eleves/presentation/widgets/camera_capture_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace korvane {

const QStringList SystemImagePicker::imageFilters = {
    QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif *.webp)")};

std::optional<QByteArray> SystemImagePicker::choisir(SourceImage source, QWidget* parent) {
    if (source == SourceImage::camera)
        return CameraCaptureDialog::capturer(parent);
    if (!fileSelector_)
        throw ImagePickerError(QStringLiteral("Aucun sélecteur de fichiers disponible"));
    services::FileSelection selection;
    selection.title = QStringLiteral("Choisir une photo");
    selection.nameFilters = imageFilters;
    const QStringList fichiers = fileSelector_->open(selection);
    if (fichiers.isEmpty())
        return std::nullopt;
    QFile fichier(fichiers.first());
    if (!fichier.open(QIODevice::ReadOnly))
        throw ImagePickerError(QStringLiteral("Fichier illisible"));
    return fichier.readAll();
}

const state::Provider<std::shared_ptr<ImagePicker>>
    imagePickerProvider([](state::Ref& ref) -> std::shared_ptr<ImagePicker> {
        return std::make_shared<SystemImagePicker>(ref.watch(fileSelectorProvider));
    });

QByteArray photoJpeg(const QByteArray& fichier) {
    const QImage image = QImage::fromData(fichier);
    if (image.isNull())
        throw ImagePickerError(QStringLiteral("Image illisible"));
    QSize taille = image.size();
    // A 2000x1000 picture becomes 512x256, while a 300x200 one skips the scaling and keeps its
    // size.
    if (std::max(taille.width(), taille.height()) > kPhotoMaxSide)
        taille.scale(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio);
    QImage sortie(taille, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before the drawing.
    sortie.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&sortie);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(QPoint(0, 0), taille), image);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!sortie.save(&buffer, "JPEG", 80))
        throw ImagePickerError(QStringLiteral("Image illisible"));
    return jpeg;
}

} // namespace korvane
