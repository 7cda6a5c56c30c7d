#include "core/auth/user.h"

namespace korvane {

QString User::nomComplet() const {
    return prenom + QLatin1Char(' ') + nom.toUpper();
}

namespace {

// The first letter of a name; a name is outside text and may hold any character.
QString firstLetter(const QString& name) {
    for (const QChar c : name)
        if (c.isLetter())
            return QString(c);
    return {};
}

} // namespace

QString User::initiales() const {
    return (firstLetter(prenom) + firstLetter(nom)).toUpper();
}

} // namespace korvane
