/*
 * Supplies the bodies of the recording services and the two routes by which they are offered. On
 * the first, the host carries its PublishedServices object as context, and the look-up compares
 * name and interface tag with a small table. On the second, registration functions receive only a
 * registrar, so they reach the object through a file-wide pointer that plugins() sets and the
 * destructor clears. Both routes hand out pointers to members of that object, which are valid no
 * longer than it is.
 */
#include "published_services.h"

#include "engine/korvane_engine.h"
#include "plugins/api/plugin_names.h"

#include <string_view>

namespace korvane::test {

void RecordingSecureStorage::release() {
    // Cleared first, so that a reader which reads again as soon as it resumes does not wait once
    // more.
    held = false;
    // A gate resumes its reader inside open(): the gates live until every reader went on.
    auto waiting = std::move(waiting_);
    // Runs over the moved list: a resumed reader may add a gate to the member without disturbing
    // this loop.
    for (auto& gate : waiting)
        gate->open(true);
}

QCoro::Task<std::optional<QString>> RecordingSecureStorage::read(QString key) {
    // Recorded before any wait, so a test can see that a held read has arrived.
    reads.push_back(key);
    if (held) {
        waiting_.push_back(std::make_unique<Gate<bool>>());
        // Each gate has its own allocation, so its address holds when the vector grows or is moved
        // by release().
        co_await *waiting_.back();
    }
    // Looked up after the wait: a value set while the read was held is the one returned.
    const auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional(it->second);
}

QCoro::Task<> RecordingSecureStorage::write(QString key, QString value) {
    values[key] = value;
    co_return;
}

QCoro::Task<> RecordingSecureStorage::remove(QString key) {
    removals.push_back(key);
    values.erase(key);
    co_return;
}

QCoro::Task<ConnectivityKinds> RecordingConnectivity::current() {
    ++asked;
    ConnectivityKinds now = kinds;
    co_return now;
}

QCoro::Task<> RecordingPrintSink::print(pdf::LaidOutDocument, QString jobName) {
    printed.push_back(jobName);
    co_return;
}

QCoro::Task<> RecordingPrintSink::share(QByteArray, QString fileName) {
    shared.push_back(fileName);
    co_return;
}

namespace {

// The object whose plugins() was called last; null makes the registrations publish nothing.
PublishedServices* publishing = nullptr;

void* findService(void* context, const char* name, const char* typeTag) {
    auto* services = static_cast<PublishedServices*>(context);
    // Noted before the comparison, so look-ups that find nothing are listed too.
    services->lookups.emplace_back(name, typeTag);
    // Each service is cast to its interface before becoming a void*, because the receiver casts
    // back to that interface and the derived object's address need not be the same.
    const struct {
        const char* name;
        const char* typeTag;
        void* service;
    } published[] = {
        {plugins::kSecureStoragePlugin, engine::serviceType<SecureStorage>,
         static_cast<SecureStorage*>(&services->secureStorage)},
        {plugins::kConnectivityPlugin, engine::serviceType<ConnectivitySource>,
         static_cast<ConnectivitySource*>(&services->connectivity)},
        {plugins::kPrintingPlugin, engine::serviceType<pdf::PrintSink>,
         static_cast<pdf::PrintSink*>(&services->printSink)},
    };
    for (const auto& p : published) {
        // Compares the characters, not the pointers, so equal texts from another module match. The
        // right name with another interface's tag gives null.
        if (std::string_view(name) == p.name && std::string_view(typeTag) == p.typeTag)
            return p.service;
    }
    return nullptr;
}

// Published without a release: the test owns the service.
template <class Service> void publish(KvPluginRegistrar* registrar, Service* service) {
    kv_plugin_registrar_publish_service(registrar, engine::serviceType<Service>, service, nullptr);
}

void registerConnectivity(KvPluginRegistrar* registrar) {
    if (publishing)
        publish<ConnectivitySource>(registrar, &publishing->connectivity);
}
void registerSecureStorage(KvPluginRegistrar* registrar) {
    if (publishing)
        publish<SecureStorage>(registrar, &publishing->secureStorage);
}
void registerPrinting(KvPluginRegistrar* registrar) {
    if (publishing)
        publish<pdf::PrintSink>(registrar, &publishing->printSink);
}
void registerNothing(KvPluginRegistrar*) {}

} // namespace

PublishedServices::~PublishedServices() {
    // An older object going away must not unhook a newer one that has taken its place.
    if (publishing == this)
        publishing = nullptr;
}

KvAppHost PublishedServices::host(QWidget* view, int argc, const char* const* argv) {
    KvAppHost host{};
    host.abi_version = KV_APP_ABI_VERSION;
    host.view = view;
    host.argc = argc;
    host.argv = argv;
    host.services = this;
    host.find_service = &findService;
    return host;
}

std::vector<runner::NativePlugin> PublishedServices::plugins() {
    // Set here because the functions returned below run later, when the plug-ins are registered.
    publishing = this;
    return {{plugins::kConnectivityPlugin, &registerConnectivity},
            {plugins::kFileSelectorPlugin, &registerNothing},
            {plugins::kSecureStoragePlugin, &registerSecureStorage},
            {plugins::kPrintingPlugin, &registerPrinting},
            {plugins::kSharingPlugin, &registerNothing},
            {plugins::kSqlitePlugin, &registerNothing},
            {plugins::kUrlLauncherPlugin, &registerNothing}};
}

} // namespace korvane::test
