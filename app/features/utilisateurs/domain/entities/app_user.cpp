/*
 * Derives the display forms of an account's name; when one part is empty, the other stands alone
 * without a stray space.
 */
#include "features/utilisateurs/domain/entities/app_user.h"

namespace korvane {

QString AppUser::initiales() const {
    QString out;
    if (!prenom.isEmpty())
        out += prenom.at(0);
    if (!nom.isEmpty())
        out += nom.at(0);
    out = out.toUpper();
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QString AppUser::nomComplet() const {
    return (prenom + QLatin1Char(' ') + nom).trimmed();
}

} // namespace korvane
