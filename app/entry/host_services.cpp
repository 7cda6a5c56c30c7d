#include "entry/host_services.h"

#include "core/core_providers.h"
#include "plugins/api/plugin_names.h"

#include <stdexcept>

namespace korvane::entry {

namespace {

QCoro::Task<ConnectivityKinds> nothingUp() {
    ConnectivityKinds kinds{ConnectivityKind::none};
    co_return kinds;
}

SecureStorageUnavailable storageGone() {
    return SecureStorageUnavailable(QStringLiteral("Stockage sécurisé indisponible : l'application se ferme"));
}

// The co_return after the throw is never reached, but it makes this function a coroutine: the
// exception is kept in the task and surfaces where the task is awaited. Without it the throw would
// leave the call itself.
QCoro::Task<std::optional<QString>> nothingRead() {
    throw storageGone();
    co_return std::nullopt;
}

QCoro::Task<> nothingWritten() {
    throw storageGone();
    co_return;
}

QCoro::Task<> printingGone() {
    throw std::runtime_error("Impression indisponible : l'application se ferme");
    co_return;
}

// Each stand-in calls its service only while the loan is open. Calls are forwarded, not awaited
// here, so a stand-in holds no task of its own.
class LentConnectivity final : public ConnectivitySource {
public:
    // The service is held by reference and not owned. The loan is shared, so the flag can still be
    // read after the HostServices that created it is gone.
    LentConnectivity(ConnectivitySource& service, std::shared_ptr<const ServiceLoan> loan)
        : service_(service)
        , loan_(std::move(loan)) {}
    // The flag is read once, when the call is made. A task already started on the service keeps
    // running there after the loan closes, which is why HostedApplication finishes the run before
    // it calls giveBack().
    QCoro::Task<ConnectivityKinds> current() override { return loan_->open ? service_.current() : nothingUp(); }
    state::Stream<ConnectivityKinds> changes() override {
        return loan_->open ? service_.changes() : state::Stream<ConnectivityKinds>{};
    }
    bool reachedWithoutInterface(const QString& serviceUrl) const override {
        return loan_->open && service_.reachedWithoutInterface(serviceUrl);
    }

private:
    ConnectivitySource& service_;
    std::shared_ptr<const ServiceLoan> loan_;
};

class LentSecureStorage final : public SecureStorage {
public:
    LentSecureStorage(SecureStorage& service, std::shared_ptr<const ServiceLoan> loan)
        : service_(service)
        , loan_(std::move(loan)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override {
        return loan_->open ? service_.read(std::move(key)) : nothingRead();
    }
    QCoro::Task<> write(QString key, QString value) override {
        return loan_->open ? service_.write(std::move(key), std::move(value)) : nothingWritten();
    }
    QCoro::Task<> remove(QString key) override {
        return loan_->open ? service_.remove(std::move(key)) : nothingWritten();
    }
    // The && stops at a closed loan, so the service is not reached and both questions answer
    // false.
    bool keptForThisRunOnly() const override { return loan_->open && service_.keptForThisRunOnly(); }
    bool refusedARead() const override { return loan_->open && service_.refusedARead(); }

private:
    SecureStorage& service_;
    std::shared_ptr<const ServiceLoan> loan_;
};

class LentPrintSink final : public pdf::PrintSink {
public:
    LentPrintSink(pdf::PrintSink& service, std::shared_ptr<const ServiceLoan> loan)
        : service_(service)
        , loan_(std::move(loan)) {}
    QCoro::Task<> print(pdf::LaidOutDocument document, QString jobName) override {
        return loan_->open ? service_.print(std::move(document), std::move(jobName)) : printingGone();
    }
    QCoro::Task<> share(QByteArray bytes, QString fileName) override {
        return loan_->open ? service_.share(std::move(bytes), std::move(fileName)) : printingGone();
    }

private:
    pdf::PrintSink& service_;
    std::shared_ptr<const ServiceLoan> loan_;
};

class LentFileSelector final : public services::FileSelector {
public:
    LentFileSelector(services::FileSelector& service, std::shared_ptr<const ServiceLoan> loan)
        : service_(service)
        , loan_(std::move(loan)) {}
    QStringList open(const services::FileSelection& selection) override {
        return loan_->open ? service_.open(selection) : QStringList{};
    }

private:
    services::FileSelector& service_;
    std::shared_ptr<const ServiceLoan> loan_;
};

template <class Service, class StandIn>
std::shared_ptr<Service> borrow(const KvAppHost& host, const char* pluginName,
                                const std::shared_ptr<ServiceLoan>& loan) {
    Service* service = engine::findService<Service>(host, pluginName);
    if (!service)
        return nullptr;
    return std::make_shared<StandIn>(*service, loan);
}

} // namespace

HostServices lookUpHostServices(const KvAppHost& host) {
    HostServices services;
    const auto& loan = services.loan;
    services.connectivity = borrow<ConnectivitySource, LentConnectivity>(host, plugins::kConnectivityPlugin, loan);
    services.secureStorage = borrow<SecureStorage, LentSecureStorage>(host, plugins::kSecureStoragePlugin, loan);
    services.printSink = borrow<pdf::PrintSink, LentPrintSink>(host, plugins::kPrintingPlugin, loan);
    services.fileSelector =
        borrow<services::FileSelector, LentFileSelector>(host, plugins::kFileSelectorPlugin, loan);
    return services;
}

std::vector<state::Override> serviceOverrides(const HostServices& services) {
    std::vector<state::Override> overrides;
    if (services.secureStorage)
        overrides.push_back(secureStorageProvider.overrideWithValue(services.secureStorage));
    if (services.connectivity)
        overrides.push_back(connectivitySourceProvider.overrideWithValue(services.connectivity));
    if (services.fileSelector)
        overrides.push_back(fileSelectorProvider.overrideWithValue(services.fileSelector));
    return overrides;
}

} // namespace korvane::entry
