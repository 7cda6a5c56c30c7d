#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace korvane {

// The application's logo for the documents that show it, loaded once per process.
class LogoPdf {
public:
    // The logo's bytes, or nothing until a load succeeded.
    static std::optional<QByteArray> octets;

    // Where the logo is read from (the compiled-in asset; tests point elsewhere).
    static QString chemin;

    // Loads the logo unless it is loaded already. A failed read is swallowed: the bytes
    // stay empty and the next call tries again.
    static QCoro::Task<> charger();
};

} // namespace korvane
