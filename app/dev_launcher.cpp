// Starts the application logic without the desktop runner. The platform services the runner's
// plug-ins would publish (the keychain, the connectivity report) are installed here directly.
#include "core/core_providers.h"
#include "main.h"
#include "plugins/connectivity/platform_connectivity_source.h"
#include "plugins/secure_storage/keychain_secure_storage.h"

int main(int argc, char** argv) {
    using namespace korvane;
    std::vector<state::Override> platform;
    platform.push_back(secureStorageProvider.overrideWithValue(makePlatformSecureStorage()));
    platform.push_back(connectivitySourceProvider.overrideWithValue(std::make_shared<PlatformConnectivitySource>()));
    return korvaneMain(argc, argv, std::move(platform));
}
