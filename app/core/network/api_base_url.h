#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The web service's base address, checked. Plain http:// is accepted only for loopback hosts
// (127.0.0.0/8, ::1, localhost); a refused address keeps the reason and no address, so that no
// request leaves for a host nobody chose.
struct ApiBaseUrl {
    QString url;     // with its final "/"; empty when refused
    QString refusal; // French reason; empty when accepted

    bool accepted() const { return refusal.isEmpty(); }

    static ApiBaseUrl check(const QString& text);
    // The environment variable KORVANE_API_BASE_URL when set and not empty, else the build's
    // default.
    static ApiBaseUrl fromSettings(const std::optional<QString>& environment, const QString& buildDefault);
    static ApiBaseUrl fromEnvironment();
};

} // namespace korvane
