#include "entry/hosted_application.h"

#include "entry/placeholder_root.h"

namespace korvane::entry {

HostedApplication::HostedApplication(const KvAppHost& host)
    : services_(lookUpHostServices(host)) {
    for (int i = 0; i < host.argc && host.argv; ++i)
        arguments_ << QString::fromUtf8(host.argv[i]);
    auto* view = static_cast<QWidget*>(host.view);
    root_ = new PlaceholderRoot(view);
    root_->setGeometry(view->rect());
    root_->show();
}

HostedApplication::~HostedApplication() {
    delete root_.data();
}

} // namespace korvane::entry
