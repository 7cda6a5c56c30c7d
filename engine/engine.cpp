/*
 * Runs the application module inside a view and draws its frames on request. Engine::create loads
 * app.so, fills the host structure and queues the start on the event loop; drawing a frame also
 * makes sure the start has happened. Frame requests are merged while one is pending, and the
 * next-frame callback fires once, after a frame is drawn.
 */
#include "engine/engine.h"

#include "engine/engine_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QLoggingCategory>
#include <QScreen>

#include <cstdio>
#include <utility>

namespace korvane::engine {

Q_LOGGING_CATEGORY(engineLog, "korvane.engine")

namespace {

QString resolveRoot(const std::string& root) {
    const QString path = QString::fromStdString(root);
    if (QFileInfo(path).isAbsolute())
        return QDir::cleanPath(path);
    // A relative root starts at the executable's folder, not the working directory.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(path));
}

qreal primaryPixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

std::unique_ptr<Engine> Engine::create(int width, int height, const Project& project) {
    std::unique_ptr<Engine> engine(new Engine);
    QString error;
    // Widgets need a QApplication, so its absence is refused before the view is built.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error = QStringLiteral("no widget application");
    } else {
        const QString path = QDir(resolveRoot(project.root)).filePath(QStringLiteral("app.so"));
        engine->module_.load(path, &error);
    }
    // Failure is judged by the error text alone, so AppModule::load must set it whenever it
    // returns false.
    if (!error.isEmpty()) {
        qCWarning(engineLog).noquote() << error;
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return nullptr;
    }

    engine->arguments_ = project.arguments;
    // These pointers refer into arguments_, which must not change from here on.
    for (const std::string& a : engine->arguments_)
        engine->argv_.push_back(a.c_str());

    auto* view = new EngineView;
    const qreal ratio = primaryPixelRatio();
    // The size given is in device pixels: 1280 x 720 at a ratio of 1.5 becomes 853 x 480.
    view->resize(qMax(0, int(width / ratio)), qMax(0, int(height / ratio)));
    engine->view_ = view;

    engine->host_.abi_version = KV_APP_ABI_VERSION;
    engine->host_.view = view;
    engine->host_.argc = int(engine->argv_.size());
    engine->host_.argv = engine->argv_.data();
    engine->host_.services = engine.get();
    engine->host_.find_service = &Engine::findService;

    // The host registers its plug-ins before control returns to the event loop.
    QMetaObject::invokeMethod(engine.get(), &Engine::startApplication, Qt::QueuedConnection);
    return engine;
}

Engine::~Engine() {
    // Order matters: the callback is dropped, the module stops while its services and view still
    // exist, then both go.
    nextFrame_ = nullptr;
    if (app_ && module_.stop)
        module_.stop(app_);
    app_ = nullptr;
    services_.clear();
    delete view_.data();
}

EngineView* Engine::view() const {
    return view_.data();
}

PluginRegistrar* Engine::registrar(const char* pluginName) {
    if (!pluginName)
        return nullptr;
    auto it = registrars_.find(std::string_view(pluginName));
    if (it == registrars_.end()) {
        // Held by pointer, so a registrar's address stays valid as others are added.
        auto registrar = std::make_unique<PluginRegistrar>(PluginRegistrar{this, pluginName});
        it = registrars_.emplace(pluginName, std::move(registrar)).first;
    }
    return it->second.get();
}

void Engine::setNextFrameCallback(KvNextFrameCallback callback, void* userData) {
    nextFrame_ = callback;
    nextFrameUserData_ = userData;
}

void Engine::scheduleFrame() {
    if (framePending_)
        return;
    framePending_ = true;
    QMetaObject::invokeMethod(this, &Engine::drawFrame, Qt::QueuedConnection);
}

void Engine::reloadSystemFonts() {
    if (view_)
        view_->setFont(QApplication::font(view_.data()));
    scheduleFrame();
}

void Engine::startApplication() {
    if (started_)
        return;
    // Set before the call, so a nested call returns at once and a failed start isn't retried.
    started_ = true;
    app_ = module_.start(&host_);
    if (!app_)
        qCWarning(engineLog) << "the application logic did not start";
}

void Engine::drawFrame() {
    // Cleared first, so a request made while drawing queues another frame.
    framePending_ = false;
    startApplication();
    if (!view_)
        return;
    view_->fillWithChildren();
    for (QObject* child : view_->children()) {
        // Applies pending layout changes now, so the frame shows final positions.
        if (auto* w = qobject_cast<QWidget*>(child); w && w->layout())
            w->layout()->activate();
    }
    if (view_->isVisible()) {
        view_->repaint();
    } else {
        // A hidden window gets no paint events: the frame is drawn into an image.
        const qreal ratio = primaryPixelRatio();
        QImage frame(view_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        view_->render(&frame);
    }
    // Emptied before the call, so the callback can register another for the next frame.
    if (KvNextFrameCallback callback = std::exchange(nextFrame_, nullptr))
        callback(std::exchange(nextFrameUserData_, nullptr));
}

void* Engine::findService(void* context, const char* name, const char* typeTag) {
    if (!context || !name || !typeTag)
        return nullptr;
    return static_cast<Engine*>(context)->services_.find(name, typeTag);
}

} // namespace korvane::engine
