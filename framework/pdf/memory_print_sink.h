#pragma once

#include "framework/pdf/print_sink.h"

#include <optional>
#include <vector>

namespace korvane::pdf {

// A sink that keeps everything it is given: each printed document is written to PDF bytes
// as the dialog would have received it.
class MemoryPrintSink final : public PrintSink {
public:
    struct PrintJob {
        QString jobName{};
        LaidOutDocument document{};
        QByteArray pdf{};
    };
    struct SharedFile {
        QString fileName{};
        QByteArray bytes{};
    };

    QCoro::Task<> print(LaidOutDocument document, QString jobName) override;
    QCoro::Task<> share(QByteArray bytes, QString fileName) override;

    // The next call fails with this message (then the sink works again).
    void failNext(QString message) { failure_ = std::move(message); }

    std::vector<PrintJob> printed{};
    std::vector<SharedFile> shared{};

private:
    std::optional<QString> failure_;
};

} // namespace korvane::pdf
