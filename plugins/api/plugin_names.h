// Names of the native plug-ins; each publishes its one service under its own name.
#pragma once

namespace korvane::plugins {

inline constexpr const char* kConnectivityPlugin = "connectivity";
inline constexpr const char* kFileSelectorPlugin = "file_selector";
inline constexpr const char* kSecureStoragePlugin = "secure_storage";
inline constexpr const char* kPrintingPlugin = "printing";
inline constexpr const char* kSharingPlugin = "sharing";
inline constexpr const char* kSqlitePlugin = "sqlite";
inline constexpr const char* kUrlLauncherPlugin = "url_launcher";

} // namespace korvane::plugins
