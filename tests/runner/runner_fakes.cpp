/*
 * Implements a scripted platform, window system and engine that write their calls as short strings
 * into a shared journal and answer from public fields set by the test. The window system keeps a
 * map of made-up handles and passes messages straight to the window procedure, so a close runs
 * synchronously through procedure, default processing and destruction. Its message loop calls one
 * test-supplied function and then checks whether a quit was posted. The engine holds a single
 * next-frame callback that the test fires by drawing a frame. The recording plug-ins reach their
 * journal through a global pointer, which has to be set before they register.
 */
#include "runner_fakes.h"

#include "plugins/api/plugin_names.h"

#include <algorithm>
#include <utility>

namespace korvane::test {

bool Journal::has(const std::string& call) const {
    return indexOf(call) >= 0;
}

// Compares whole strings, so "register" does not count "register sqlite".
int Journal::count(const std::string& call) const {
    return int(std::count(calls.begin(), calls.end(), call));
}

int Journal::indexOf(const std::string& call) const {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : int(it - calls.begin());
}

// With calls a, b, c, d, between("b", "d") gives b, c. A missing `from` gives an empty list and a
// missing `to` runs to the end. Both are searched from the start of the journal, so the first `to`
// must not come before the first `from`.
std::vector<std::string> Journal::between(const std::string& from, const std::string& to) const {
    const int a = indexOf(from);
    const int b = indexOf(to);
    if (a < 0)
        return {};
    return std::vector<std::string>(calls.begin() + a, b < 0 ? calls.end() : calls.begin() + b);
}

// Position first, then size: left 10, top 10, 1280 wide and 720 high gives "10,10 1280x720". Tests
// compare this text literally.
std::string describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string describe(MessageKind kind) {
    // There is no default label, so a compiler can warn when a new kind is not listed; a value
    // outside the enum falls through to "?".
    switch (kind) {
    case MessageKind::Destroy:
        return "Destroy";
    case MessageKind::DpiChanged:
        return "DpiChanged";
    case MessageKind::Size:
        return "Size";
    case MessageKind::Activate:
        return "Activate";
    case MessageKind::ColorizationChanged:
        return "ColorizationChanged";
    case MessageKind::FontChange:
        return "FontChange";
    case MessageKind::Close:
        return "Close";
    case MessageKind::Other:
        return "Other";
    }
    return "?";
}

// --- platform

bool FakePlatform::attachParentConsole() {
    journal_.add("attachParentConsole");
    return attachResult;
}
bool FakePlatform::debuggerPresent() {
    journal_.add("debuggerPresent");
    return debugger;
}
bool FakePlatform::allocateConsole() {
    journal_.add("allocateConsole");
    return allocateResult;
}
bool FakePlatform::reopenOnConsole(runner::StandardStream stream) {
    const bool output = stream == runner::StandardStream::Output;
    journal_.add(output ? "reopen output" : "reopen error");
    return output ? reopenOutputResult : reopenErrorResult;
}
void FakePlatform::duplicateStandardOutputOnto(int descriptor) {
    journal_.add("dup " + std::to_string(descriptor));
}
void FakePlatform::syncFormattedStreams() {
    journal_.add("syncStreams");
}
void FakePlatform::initializeCom() {
    journal_.add("comInit");
}
void FakePlatform::uninitializeCom() {
    journal_.add("comUninit");
}
std::optional<std::vector<std::string>> FakePlatform::commandLine() {
    journal_.add("commandLine");
    return line;
}
std::optional<std::uint32_t> FakePlatform::readAppsUseLightTheme() {
    journal_.add("readTheme");
    return appsUseLightTheme;
}
void FakePlatform::setDarkTitleBar(WindowHandle, bool dark) {
    journal_.add(dark ? "titleBar dark" : "titleBar light");
}
// An empty function means that watching stops. The entry is written before the move, because a
// moved-from std::function can no longer be relied on to tell the two cases apart.
void FakePlatform::watchTerminationRequests(std::function<void()> requestClose) {
    journal_.add(requestClose ? "watchTermination" : "unwatchTermination");
    terminationRequest = std::move(requestClose);
}

// --- window system

std::string FakeWindowSystem::nameOf(WindowHandle handle) const {
    // An unknown or null handle gives "?" instead of throwing, so a journal entry can still be
    // written for it.
    auto it = windows_.find(handle);
    return it == windows_.end() ? "?" : it->second.name;
}

// An unknown handle throws from at(). A destroyed window, or one without a procedure such as an
// adopted view, takes no messages and answers 0.
MessageResult FakeWindowSystem::deliver(WindowHandle handle, const WindowMessage& message) {
    Window& w = windows_.at(handle);
    if (w.destroyed || !w.procedure)
        return 0;
    return w.procedure->windowProcedure(handle, message);
}

MessageResult FakeWindowSystem::deliver(WindowHandle handle, MessageKind kind) {
    return deliver(handle, WindowMessage{kind, {}, nullptr});
}

void FakeWindowSystem::resizeClient(WindowHandle handle, int width, int height) {
    // Stored before Size is delivered, so a procedure that asks for clientRect() while handling it
    // reads the new size.
    windows_.at(handle).client = Rect{0, 0, width, height};
    deliver(handle, MessageKind::Size);
}

// The adopted window has no procedure: messages to it go nowhere, and destroying it sends no
// Destroy.
WindowHandle FakeWindowSystem::adoptChild(const std::string& name) {
    auto handle = reinterpret_cast<WindowHandle>(nextHandle_++);
    windows_[handle] = Window{name, {}, {}, nullptr, false, false};
    return handle;
}

bool FakeWindowSystem::registerWindowClass(std::string_view className) {
    journal_.add("registerClass " + std::string(className));
    classes_.emplace(className);
    return true;
}

void FakeWindowSystem::unregisterWindowClass(std::string_view className) {
    // Only a registered class leaves an entry, so a repeated call stays invisible in the journal.
    if (auto it = classes_.find(className); it != classes_.end()) {
        journal_.add("unregisterClass " + std::string(className));
        classes_.erase(it);
    }
}

runner::MonitorHandle FakeWindowSystem::monitorNearest(runner::Point point) {
    journal_.add("monitorNearest " + std::to_string(point.x) + "," + std::to_string(point.y));
    // A fixed non-null token that is never dereferenced; the fake engine's monitorDpi() ignores
    // it.
    return reinterpret_cast<runner::MonitorHandle>(0x5C5);
}

WindowHandle FakeWindowSystem::createWindow(std::string_view className, const std::string& title,
                                            const Rect& outer, runner::WindowProcedure* procedure) {
    journal_.add("createWindow " + title + " " + describe(outer));
    // The attempt is already in the journal when creation fails, either on request or because the
    // class was not registered. The main window handle is then left as it was.
    if (!createResult || !classes_.count(className))
        return nullptr;
    auto handle = reinterpret_cast<WindowHandle>(nextHandle_++);
    // No frame: the client area is the outer size.
    windows_[handle] =
        Window{"main", outer, Rect{0, 0, outer.width(), outer.height()}, procedure, false, false};
    mainWindow_ = handle;
    return handle;
}

// Marks the window dead before telling its procedure, so a nested destroyWindow() from the Destroy
// handler returns early instead of recursing. The map entry stays, which keeps the name and state
// readable afterwards.
void FakeWindowSystem::destroyWindow(WindowHandle handle) {
    Window& w = windows_.at(handle);
    journal_.add("destroyWindow " + w.name);
    if (w.destroyed)
        return;
    runner::WindowProcedure* procedure = std::exchange(w.procedure, nullptr);
    w.destroyed = true;
    w.visible = false;
    // Called directly, because deliver() would drop the message now that the window counts as
    // destroyed.
    if (procedure)
        procedure->windowProcedure(handle, WindowMessage{MessageKind::Destroy, {}, nullptr});
}

bool FakeWindowSystem::showWindow(WindowHandle handle) {
    Window& w = windows_.at(handle);
    journal_.add("show " + w.name);
    // Returns whether the window was visible before, so the first show gives false and a second
    // gives true.
    return std::exchange(w.visible, true);
}

Rect FakeWindowSystem::clientRect(WindowHandle handle) {
    journal_.add("clientRect " + nameOf(handle));
    return windows_.at(handle).client;
}

// Updates both rectangles but sends no Size; resizeClient() is the call that delivers one.
void FakeWindowSystem::setWindowRect(WindowHandle handle, const Rect& outer) {
    journal_.add("setWindowRect " + nameOf(handle) + " " + describe(outer));
    Window& w = windows_.at(handle);
    w.outer = outer;
    w.client = Rect{0, 0, outer.width(), outer.height()};
}

void FakeWindowSystem::setParent(WindowHandle child, WindowHandle parent) {
    journal_.add("setParent " + nameOf(child) + " " + nameOf(parent));
}

void FakeWindowSystem::moveWindow(WindowHandle handle, const Rect& rect, bool repaint) {
    journal_.add("move " + nameOf(handle) + " " + describe(rect) + (repaint ? " repaint" : ""));
    // Only the outer rectangle follows the move; clientRect() keeps its former value.
    windows_.at(handle).outer = rect;
}

void FakeWindowSystem::setFocus(WindowHandle handle) {
    journal_.add("focus " + nameOf(handle));
}

MessageResult FakeWindowSystem::defaultProcessing(WindowHandle handle, const WindowMessage& message) {
    journal_.add("default " + describe(message.kind) + " " + nameOf(handle));
    // Default handling of Close destroys the window, which sends Destroy to the procedure before
    // this call returns.
    if (message.kind == MessageKind::Close)
        destroyWindow(handle);
    // Differs from the engine's 42 and from the 0 of a dead window, so a test can tell who
    // answered.
    return 7;
}

// Goes through the window procedure and does not destroy directly, so the engine still gets the
// chance to handle Close itself.
void FakeWindowSystem::requestClose(WindowHandle handle) {
    journal_.add("requestClose " + nameOf(handle));
    deliver(handle, MessageKind::Close);
}

int FakeWindowSystem::runMessageLoop() {
    journal_.add("loop start");
    if (loopBody)
        loopBody();
    // A real loop would wait here for more messages. The fake returns -1 with its own entry, so a
    // missing quit fails a test instead of hanging it. A quit posted before the loop started
    // counts too, as the flag is never reset.
    if (!quitPosted_) {
        journal_.add("loop would block");
        return -1;
    }
    journal_.add("loop end");
    return exitCode_;
}

void FakeWindowSystem::postQuit(int exitCode) {
    journal_.add("postQuit " + std::to_string(exitCode));
    quitPosted_ = true;
    exitCode_ = exitCode;
}

// --- engine

FakeEngine::FakeEngine(Journal& journal, FakeWindowSystem& windows)
    : journal_(journal)
    , makeView_([&windows] { return windows.adoptChild("view"); }) {}

// Stores the functions without calling them: `makeView` waits for createViewController(),
// `releaseView` for releaseViewController().
FakeEngine::FakeEngine(Journal& journal, std::function<WindowHandle()> makeView,
                       std::function<void()> releaseView)
    : journal_(journal)
    , makeView_(std::move(makeView))
    , releaseView_(std::move(releaseView)) {}

void FakeEngine::drawFrame() {
    journal_.add("frame");
    // The slot is emptied before the callback runs, so a callback that asks for another frame
    // keeps its new request. A later draw without a new request only writes "frame".
    if (KvNextFrameCallback callback = std::exchange(callback_, nullptr))
        callback(std::exchange(userData_, nullptr));
}

KvViewController* FakeEngine::createViewController(int width, int height,
                                                   const runner::EngineProject& project) {
    journal_.add("createViewController " + std::to_string(width) + "x" + std::to_string(height));
    // A refused creation leaves project and view untouched and never calls makeView_.
    if (!createResult)
        return nullptr;
    project_ = project;
    view_ = makeView_();
    released_ = false;
    // Opaque tokens stand for controller, engine and view; they only need to be non-null and must
    // not be dereferenced.
    return reinterpret_cast<KvViewController*>(0xC0);
}

void FakeEngine::releaseViewController(KvViewController*) {
    journal_.add("releaseViewController");
    released_ = true;
    // Dropped before the view is released, so a frame drawn from here on cannot call into a window
    // that is going away.
    callback_ = nullptr;
    if (releaseView_)
        releaseView_();
}

KvEngine* FakeEngine::engineOf(KvViewController*) {
    return hasEngine ? reinterpret_cast<KvEngine*>(0xE0) : nullptr;
}

KvView* FakeEngine::viewOf(KvViewController*) {
    return hasView ? reinterpret_cast<KvView*>(0xF0) : nullptr;
}

WindowHandle FakeEngine::nativeWindowOf(KvView*) {
    return view_;
}

KvPluginRegistrar* FakeEngine::registrarFor(KvEngine*, const char* pluginName) {
    journal_.add(std::string("registrar ") + pluginName);
    // The number is worked out before the insertion, so the first name gets 1 and the registrar
    // 0x1001, the next 0x1002. A name seen before keeps its number, since emplace() does not
    // overwrite.
    auto [it, added] = registrars_.emplace(pluginName, int(registrars_.size()) + 1);
    return reinterpret_cast<KvPluginRegistrar*>(std::uintptr_t(0x1000 + it->second));
}

void FakeEngine::setNextFrameCallback(KvEngine*, KvNextFrameCallback callback, void* userData) {
    journal_.add("nextFrameCallback");
    callback_ = callback;
    userData_ = userData;
}

void FakeEngine::forceRedraw(KvViewController*) {
    journal_.add("forceRedraw");
}

// Kinds listed in `handled` end with 42; an empty result tells the caller that the engine did not
// take the message.
std::optional<MessageResult> FakeEngine::offerTopLevelMessage(KvViewController*, WindowHandle,
                                                              const WindowMessage& message) {
    journal_.add("offer " + describe(message.kind));
    if (handled.count(message.kind))
        return 42;
    return std::nullopt;
}

void FakeEngine::reloadSystemFonts(KvEngine*) {
    journal_.add("reloadFonts");
}

unsigned FakeEngine::monitorDpi(runner::MonitorHandle) {
    journal_.add("dpi");
    return dpi;
}

void FakeEngine::resyncOutputStreams() {
    journal_.add("resyncStreams");
}

// --- plug-ins

namespace {

// The registration functions are plain function pointers that receive only a registrar, so the
// journal has to reach them through a global. It is borrowed: reset it to null before the journal
// dies.
Journal* pluginJournal = nullptr;

// The position of a name is the N of its recordRegistration<N>, so this order and the table in
// recordingPlugins() must change together.
const char* const pluginNames[] = {plugins::kConnectivityPlugin,  plugins::kFileSelectorPlugin,
                                   plugins::kSecureStoragePlugin, plugins::kPrintingPlugin,
                                   plugins::kSharingPlugin,       plugins::kSqlitePlugin,
                                   plugins::kUrlLauncherPlugin};

// Each N yields a distinct function with its own address and name. Without a journal set it does
// nothing, so the plug-ins also work in tests that do not look at registration.
template <int N> void recordRegistration(KvPluginRegistrar*) {
    if (pluginJournal)
        pluginJournal->add(std::string("register ") + pluginNames[N]);
}

} // namespace

void setPluginJournal(Journal* journal) {
    pluginJournal = journal;
}

std::vector<runner::NativePlugin> recordingPlugins() {
    return {{pluginNames[0], &recordRegistration<0>}, {pluginNames[1], &recordRegistration<1>},
            {pluginNames[2], &recordRegistration<2>}, {pluginNames[3], &recordRegistration<3>},
            {pluginNames[4], &recordRegistration<4>}, {pluginNames[5], &recordRegistration<5>},
            {pluginNames[6], &recordRegistration<6>}};
}

} // namespace korvane::test
