#pragma once

#include "framework/routing/router_view.h"
#include "framework/state/consumer_widget.h"

#include <QLocale>
#include <QPointer>

class QApplication;

namespace korvane {

namespace ui {
class SnackBar;
}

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
    // What the window says while saves are under way (savesUnderWay), whichever page made them, so
    // that none leaves the screen unchanged while the service is silent: at once the first, once
    // one has lasted a few seconds the second, each beside a turning wheel, until the last of them
    // is sent, refused or kept here; its page then tells how it ended. Over the dialog the user is
    // in, else over the window.
    static inline const QString saveUnderWayNotice = QStringLiteral("Enregistrement en cours…");
    static inline const QString saveSlowNotice =
        QStringLiteral("Le service tarde à répondre : l'enregistrement continue…");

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
    void followSaves();

    std::shared_ptr<routing::Router> router_;
    QPointer<routing::RouterView> view_;
    bool runOnlySessionTold_ = false;
    QPointer<ui::SnackBar> saveBar_;
    std::shared_ptr<void> savesWatch_;
};

} // namespace korvane
