#pragma once

#include "core/database/tables/users_tables.h"

#include <QString>

namespace korvane {

// The establishment row that cached students and classes point at, named "(en cours)" until the
// establishments feature knows better.
EtablissementsTableCompanion etablissementProvisoire(const QString& etablissementId);

} // namespace korvane
