// Starts the application logic without the desktop runner. The platform services the runner's
// plug-ins would publish (the keychain, the connectivity report) are installed here directly.
#include "core/core_providers.h"
#include "framework/ui/translations.h"
#include "main.h"
#include "plugins/connectivity/platform_connectivity_source.h"
#include "plugins/secure_storage/keychain_secure_storage.h"

#include <QApplication>
#include <QFileDialog>

namespace {

// The runner's file-selector plug-in is not loaded here: the system's dialog stands in for it.
class DevFileSelector final : public korvane::services::FileSelector {
public:
    QStringList open(const korvane::services::FileSelection& selection) override {
        QFileDialog dialog(QApplication::activeWindow(), selection.title, selection.startFolder);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(selection.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!selection.nameFilters.isEmpty())
            dialog.setNameFilters(selection.nameFilters);
        korvane::ui::localiseFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }
};

} // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    std::vector<state::Override> platform;
    platform.push_back(secureStorageProvider.overrideWithValue(makePlatformSecureStorage()));
    platform.push_back(
        connectivitySourceProvider.overrideWithValue(std::make_shared<PlatformConnectivitySource>()));
    platform.push_back(fileSelectorProvider.overrideWithValue(std::make_shared<DevFileSelector>()));
    return korvaneMain(argc, argv, std::move(platform));
}
