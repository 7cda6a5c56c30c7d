/*
 * Chooses which sink receives documents: the scoped one, then the default, then one that throws on
 * use. The first two live in function-local statics, created on first use.
 */
#include "framework/pdf/print_sink.h"

#include <stdexcept>

namespace korvane::pdf {

namespace {
std::shared_ptr<PrintSink>& installed() {
    static std::shared_ptr<PrintSink> sink;
    return sink;
}

std::shared_ptr<PrintSink>& fallback() {
    static std::shared_ptr<PrintSink> sink;
    return sink;
}

class MissingPrintSink final : public PrintSink {
public:
    QCoro::Task<> print(LaidOutDocument, QString) override { throw missing(); }
    QCoro::Task<> share(QByteArray, QString) override { throw missing(); }

private:
    static std::runtime_error missing() {
        return std::runtime_error("Aucune sortie d'impression n'est installée.");
    }
};
} // namespace

// The reference does not own the sink, so it must not be kept past a change of sink.
PrintSink& printSink() {
    if (auto& sink = installed())
        return *sink;
    if (auto& sink = fallback())
        return *sink;
    static MissingPrintSink missing;
    return missing;
}

void setDefaultPrintSink(std::shared_ptr<PrintSink> sink) {
    fallback() = std::move(sink);
}

ScopedPrintSink::ScopedPrintSink(std::shared_ptr<PrintSink> sink)
    : previous_(std::move(installed())) {
    installed() = std::move(sink);
}

// Nested scopes must end in reverse order, or an earlier sink would be put back over a newer one.
ScopedPrintSink::~ScopedPrintSink() {
    installed() = std::move(previous_);
}

} // namespace korvane::pdf
