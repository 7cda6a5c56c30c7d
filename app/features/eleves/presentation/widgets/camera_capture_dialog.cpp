/*
 * Shows a live camera view in a modal dialog and returns one picture as JPEG bytes. The camera
 * feeds a capture session that serves both the video widget and the still capture. The capture's
 * signals drive the rest: readiness enables the button, and an arriving image is encoded into
 * image_ and accepts the dialog, which ends the exec() call in capturer().
 */
#include "features/eleves/presentation/widgets/camera_capture_dialog.h"

#include "features/eleves/presentation/widgets/image_picker.h"
#include "framework/ui/text.h"

#include <QBuffer>
#include <QCamera>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace korvane {

std::optional<QByteArray> CameraCaptureDialog::capturer(QWidget* parent) {
    // Checked before the dialog is built, so the constructor asks for a default input only when
    // the system lists one.
    if (QMediaDevices::videoInputs().isEmpty())
        throw ImagePickerError(QStringLiteral("Aucune caméra disponible"));
    CameraCaptureDialog dialog(parent);
    // An accepted dialog with no bytes, as when the encoder wrote nothing, counts as no picture
    // too.
    if (dialog.exec() != QDialog::Accepted || dialog.image_.isEmpty())
        return std::nullopt;
    return dialog.image_;
}

CameraCaptureDialog::CameraCaptureDialog(QWidget* parent)
    : QDialog(parent)
    , camera_(new QCamera(QMediaDevices::defaultVideoInput(), this))
    , session_(new QMediaCaptureSession(this))
    , capture_(new QImageCapture(this)) {
    setWindowTitle(QStringLiteral("Caméra"));
    auto* vue = new QVideoWidget(this);
    vue->setMinimumSize(480, 360);
    session_->setCamera(camera_);
    session_->setImageCapture(capture_);
    session_->setVideoOutput(vue);

    auto* annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setProperty("variant", QStringLiteral("text"));
    prendre_ = new QPushButton(QStringLiteral("Prendre la photo"), this);
    prendre_->setProperty("variant", QStringLiteral("prominent"));
    // Off until the capture reports that it is ready, since a capture() call before that ends in
    // an error.
    prendre_->setEnabled(false);
    connect(capture_, &QImageCapture::readyForCaptureChanged, prendre_, &QPushButton::setEnabled);
    connect(prendre_, &QPushButton::clicked, this, [this] {
        // Keeps a second click from asking for another picture while this one is under way.
        prendre_->setEnabled(false);
        capture_->capture();
    });
    connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
        // The buffer writes straight into image_, which must be filled before accept() lets
        // capturer() read it.
        QBuffer buffer(&image_);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 90);
        accept();
    });
    connect(capture_, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString&) {
        // A failed capture leaves the dialog open for another try; if the camera is not ready yet,
        // readyForCaptureChanged enables the button later.
        prendre_->setEnabled(capture_->isReadyForCapture());
    });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(prendre_);
    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(vue, 1);
    colonne->addLayout(boutons);
    camera_->start();
}

} // namespace korvane
