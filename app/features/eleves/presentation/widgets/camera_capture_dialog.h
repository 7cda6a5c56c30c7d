#pragma once

#include <QByteArray>
#include <QDialog>

#include <optional>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QPushButton;

namespace korvane {

// A live view of the first camera and a "Prendre la photo" button.
class CameraCaptureDialog : public QDialog {
    Q_OBJECT
public:
    // The captured image as JPEG bytes; nothing when cancelled. Throws ImagePickerError
    // "Aucune caméra disponible" when the system lists no camera.
    static std::optional<QByteArray> capturer(QWidget* parent);

private:
    explicit CameraCaptureDialog(QWidget* parent);

    QCamera* camera_;
    QMediaCaptureSession* session_;
    QImageCapture* capture_;
    QPushButton* prendre_;
    QByteArray image_;
};

} // namespace korvane
