// Hands a laid-out document to the system's print dialog (the printing plug-in). The
// application's PDF services print through it.
#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>

class QPainter;

namespace korvane::services {

struct PrintJob {
    QString name;
    QPageLayout pageLayout;
    int pageCount = 0;
    // Paints page `index` (from 0) on a painter open on the printer: (0, 0) is the top-left corner of
    // the paintable area, in the device's pixels (painter.device() gives its resolution).
    std::function<void(QPainter& painter, int index)> paintPage;
};

class PrintSink {
public:
    static constexpr const char* kServiceType = "korvane.services.PrintSink/1";

    virtual ~PrintSink() = default;

    // Opens the print preview dialog on the job; true when the user printed it.
    virtual bool present(const PrintJob& job) = 0;
};

} // namespace korvane::services
