#pragma once

#include "framework/routing/router_view.h"
#include "framework/state/consumer_widget.h"

#include <QLocale>
#include <QPointer>

class QApplication;

namespace korvane {

// The root of the application: the pages of the router of appRouterProvider, in the light
// theme and in French, whatever the system's colour scheme and language. It holds no state of
// its own beyond whether it told the user, on its window, that the session will not be
// remembered (runOnlySessionNotice).
class KorvaneApp : public state::ConsumerWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("KORVANE");
    // Shown once a run, when a sign-in's session lives in memory only (no usable keychain).
    static inline const QString runOnlySessionNotice =
        QStringLiteral("Trousseau sécurisé indisponible : votre session ne sera pas mémorisée après la "
                       "fermeture du programme.");
    static QLocale locale() { return QLocale(QLocale::French, QLocale::France); }

    explicit KorvaneApp(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~KorvaneApp() override;

    // The light theme, the fr_FR locale and Qt's own French texts for the whole application.
    // Safe to call more than once.
    static void configure(QApplication& app);

    routing::Router* router() const;
    routing::RouterView* routerView() const { return view_; }

protected:
    void render() override;

private:
    std::shared_ptr<routing::Router> router_;
    QPointer<routing::RouterView> view_;
    bool runOnlySessionTold_ = false;
};

} // namespace korvane
