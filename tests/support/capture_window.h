#pragma once

// What the capture programs share: the application signed in as a given user against a stand-in
// web service, and the window grabbed with its open dialogs drawn over it.

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "support/fake_auth_repository.h"
#include "sync_scope.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane::test {

// The application window signed in as `user`, talking to `baseUrl`, with the user's
// synchronisation engine over a throw-away store, as the application has it.
class CaptureWindow {
public:
    CaptureWindow(const QString& baseUrl, const User& user)
        : api_(makeApi(baseUrl, reseau_)),
          scope_({
              syncScopeIdProvider.overrideWith(syncScopeOverride),
              documentsFolderProvider.overrideWithValue([chemin = dossier_.path()] { return chemin; }),
              apiClientProvider.overrideWithValue(api_),
              authRepositoryProvider.overrideWithValue(std::make_shared<FakeAuthRepository>(user)),
          }),
          fenetre_(scope_) {}

    KorvaneApp& fenetre() { return fenetre_; }

private:
    static std::shared_ptr<ApiClient> makeApi(const QString& baseUrl, QNetworkAccessManager& reseau) {
        ApiClientConfig config;
        config.baseUrl = ApiBaseUrl::check(baseUrl);
        config.network = &reseau;
        return std::make_shared<ApiClient>(
            std::make_shared<TokenStorage>(std::make_shared<InMemorySecureStorage>()), config);
    }

    QNetworkAccessManager reseau_;
    std::shared_ptr<ApiClient> api_;
    QTemporaryDir dossier_;
    state::ProviderScope scope_;
    KorvaneApp fenetre_;
};

// The "<width>x<height>" a capture program reads as its argument `index`, 1280x720 when absent.
inline QSize tailleDemandee(int argc, char** argv, int index) {
    const QStringList taille =
        (argc > index ? QString::fromLocal8Bit(argv[index]) : QStringLiteral("1280x720")).split('x');
    return QSize(taille.value(0).toInt(), taille.value(1).toInt());
}

// The innermost visible dialog.
inline QDialog* dialogueOuvert() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && !d->findChild<QDialog*>())
            return d;
    return nullptr;
}

// The window under a shade with every visible dialog centred over it.
inline QImage imageAvecDialogues(QWidget& fenetre) {
    QImage image = fenetre.grab().toImage();
    std::vector<QDialog*> dialogues;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            dialogues.push_back(d);
    // Parents before their children, as they stack on screen.
    const auto profondeur = [](QWidget* w) {
        int n = 0;
        for (; w; w = w->parentWidget())
            ++n;
        return n;
    };
    std::sort(dialogues.begin(), dialogues.end(),
              [&](QDialog* a, QDialog* b) { return profondeur(a) < profondeur(b); });
    if (!dialogues.empty()) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0, 0, 0, 90));
        for (QDialog* d : dialogues) {
            const QImage vue = d->grab().toImage();
            const QSizeF logique = QSizeF(vue.size()) / vue.devicePixelRatio();
            const QPointF coin((fenetre.width() - logique.width()) / 2,
                               (fenetre.height() - logique.height()) / 2);
            p.drawImage(QRectF(coin, logique), vue);
        }
    }
    return image;
}

} // namespace korvane::test
