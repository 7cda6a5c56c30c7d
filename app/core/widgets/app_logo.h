#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace korvane {

// The application's logo: the icon asset in a rounded square with a soft green shadow, or,
// when the asset cannot be loaded, a green square with a white school icon.
class AppLogo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int logoSize READ logoSize WRITE setLogoSize)

public:
    static constexpr int kDefaultSize = 72;
    static inline const QString kImagePath = QStringLiteral(":/assets/images/logo_icone.png");

    // Gives the image at a path, or a null image when it cannot be loaded.
    using ImageLoader = std::function<QImage(const QString& path)>;

    explicit AppLogo(int size = kDefaultSize, QWidget* parent = nullptr);

    int logoSize() const { return size_; }
    void setLogoSize(int size);

    // Where the rounded square sits inside the widget (the rest is room for the shadow).
    QRect squareRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Replaces the process-wide loader used by logos built afterwards; returns the previous
    // one. An empty loader restores the default (the compiled-in resource).
    static ImageLoader setImageLoader(ImageLoader loader);

    class ScopedImageLoader {
    public:
        explicit ScopedImageLoader(ImageLoader loader)
            : previous_(setImageLoader(std::move(loader))) {}
        ~ScopedImageLoader() { setImageLoader(std::move(previous_)); }
        ScopedImageLoader(const ScopedImageLoader&) = delete;
        ScopedImageLoader& operator=(const ScopedImageLoader&) = delete;

    private:
        ImageLoader previous_;
    };

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int margin() const;
    qreal cornerRadius() const;
    void rebuild();

    int size_;
    QImage image_;  // the asset as loaded; null when it could not be
    QImage scaled_; // the asset at the logo's size
    QImage shadow_; // the blurred shadow, drawn under the square
    QPoint shadowOrigin_;
};

} // namespace korvane
