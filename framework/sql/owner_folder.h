#pragma once

#include <QFileDevice>
#include <QString>

namespace korvane::sql {

// A store holds names, contacts, payments and grades: only its owner reads what lies beside it.
inline constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes `path` (and the folders above it) when missing, `path` itself 0700; an existing folder is
// left as it is. False when it cannot be made.
bool makeOwnersFolder(const QString& path);

} // namespace korvane::sql
