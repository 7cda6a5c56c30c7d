#pragma once

#include "framework/state/provider.h"
#include "plugins/api/file_selector.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace korvane {

enum class SourceImage { camera, galerie };

// A source refused or failed; the text is shown after "Erreur lors de la sélection : ".
class ImagePickerError : public std::runtime_error {
public:
    explicit ImagePickerError(const QString& text)
        : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// One image from the camera or the gallery: its file's bytes, nothing when the user cancelled.
// Throws ImagePickerError.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual std::optional<QByteArray> choisir(SourceImage source, QWidget* parent) = 0;
};

// The gallery through the file selector, the camera through the capture dialog.
class SystemImagePicker final : public ImagePicker {
public:
    explicit SystemImagePicker(std::shared_ptr<services::FileSelector> fileSelector)
        : fileSelector_(std::move(fileSelector)) {}
    std::optional<QByteArray> choisir(SourceImage source, QWidget* parent) override;

    static const QStringList imageFilters;

private:
    std::shared_ptr<services::FileSelector> fileSelector_;
};

extern const state::Provider<std::shared_ptr<ImagePicker>> imagePickerProvider;

// The longer side of a held photo.
inline constexpr int kPhotoMaxSide = 512;

// The picked file as the JPEG the form holds: longer side at most kPhotoMaxSide (never enlarged),
// transparent areas on white, quality 80. Throws ImagePickerError "Image illisible".
QByteArray photoJpeg(const QByteArray& fichier);

} // namespace korvane
