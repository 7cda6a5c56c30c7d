/*
 * Builds the display forms of a user's name: prenom "Ana" and nom "Diaz" give "Ana DIAZ" and "AD".
 */
#include "features/auth/domain/entities/user.h"

namespace korvane {

QString User::nomComplet() const {
    return prenom + QLatin1Char(' ') + nom.toUpper();
}

QString User::initiales() const {
    QString letters;
    // front() requires a non-empty string, hence both tests; without a prenom, "Diaz" alone gives
    // "D".
    if (!prenom.isEmpty())
        letters += prenom.front();
    if (!nom.isEmpty())
        letters += nom.front();
    return letters.toUpper();
}

} // namespace korvane
