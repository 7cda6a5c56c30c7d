#pragma once

#include "engine/app_abi.h"
#include "engine/app_module.h"
#include "engine/korvane_engine.h"
#include "engine/service_registry.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::engine {

class EngineView;
class Engine;

struct Project {
    std::string root;
    std::vector<std::string> arguments;
};

struct PluginRegistrar {
    Engine* engine = nullptr;
    std::string pluginName;
};

// One running application logic: its module, its view, the plug-ins' services and the frames.
// The application's entry point runs from the event loop, after the host has registered its
// plug-ins, and before the first frame.
class Engine : public QObject {
    Q_OBJECT
public:
    // Null (after the fixed failure line on standard error) when the application logic cannot be
    // loaded.
    static std::unique_ptr<Engine> create(int width, int height, const Project& project);
    ~Engine() override;

    EngineView* view() const;
    PluginRegistrar* registrar(const char* pluginName);
    ServiceRegistry& services() { return services_; }

    void setNextFrameCallback(KvNextFrameCallback callback, void* userData);
    void scheduleFrame();
    void reloadSystemFonts();

private:
    Engine() = default;
    void startApplication();
    void drawFrame();
    static void* findService(void* context, const char* name, const char* typeTag);

    AppModule module_;
    ServiceRegistry services_;
    std::map<std::string, std::unique_ptr<PluginRegistrar>, std::less<>> registrars_;
    QPointer<EngineView> view_;
    std::vector<std::string> arguments_;
    std::vector<const char*> argv_;
    KvAppHost host_{};
    void* app_ = nullptr;
    bool started_ = false;
    bool framePending_ = false;
    KvNextFrameCallback nextFrame_ = nullptr;
    void* nextFrameUserData_ = nullptr;
};

} // namespace korvane::engine
