// Recording stand-ins for the three services the application logic takes from the plug-ins, and
// two ways to hand them over: a host of its own (find_service) or seven plug-ins for the real
// engine, three of which publish them.
#pragma once

#include "engine/app_abi.h"
#include "plugins/api/connectivity_source.h"
#include "plugins/api/print_sink.h"
#include "plugins/api/secure_storage.h"
#include "runner/native_plugins.h"
#include "support/gate.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace korvane::test {

// Texts as the test sets them. Every call is recorded; while `held`, reads wait for release()
// (a reader still waiting when the storage goes never resumes).
class RecordingSecureStorage final : public SecureStorage {
public:
    std::map<QString, QString> values;
    std::vector<QString> reads;
    std::vector<QString> removals;
    bool held = false;
    // What it says of the run: its entries live in memory, a read was refused.
    bool inMemory = false;
    bool readRefused = false;

    void release();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    bool keptForThisRunOnly() const override { return inMemory; }
    bool refusedARead() const override { return readRefused; }

private:
    std::vector<std::unique_ptr<Gate<bool>>> waiting_;
};

// The interfaces the test says are up; it counts the questions and never reports a change.
class RecordingConnectivity final : public ConnectivitySource {
public:
    ConnectivityKinds kinds{ConnectivityKind::ethernet};
    int asked = 0;

    QCoro::Task<ConnectivityKinds> current() override;
    state::Stream<ConnectivityKinds> changes() override { return {}; }
};

// Keeps the names of the documents and files it is given.
class RecordingPrintSink final : public pdf::PrintSink {
public:
    std::vector<QString> printed;
    std::vector<QString> shared;

    QCoro::Task<> print(pdf::LaidOutDocument document, QString jobName) override;
    QCoro::Task<> share(QByteArray bytes, QString fileName) override;
};

struct PublishedServices {
    PublishedServices() = default;
    ~PublishedServices();
    PublishedServices(const PublishedServices&) = delete;
    PublishedServices& operator=(const PublishedServices&) = delete;

    RecordingSecureStorage secureStorage;
    RecordingConnectivity connectivity;
    RecordingPrintSink printSink;
    // Every look-up made through host(): plug-in name and interface tag.
    std::vector<std::pair<std::string, std::string>> lookups;

    // A host whose services are these, in `view`.
    KvAppHost host(QWidget* view, int argc = 0, const char* const* argv = nullptr);
    // The seven plug-ins in their order; connectivity, secure storage and printing publish these
    // services (still owned by this object), the others publish nothing.
    std::vector<runner::NativePlugin> plugins();
};

} // namespace korvane::test
