#pragma once

// The field checks the record use cases share, over the failures' field errors.

#include "core/errors/failures.h"

#include <QString>

namespace korvane {

namespace validation {
inline const QString formulaireInvalide = QStringLiteral("Le formulaire contient des erreurs.");
// Sets the message of `cle`, in place when the key is already there.
void poser(FieldErrors& erreurs, const QString& cle, const QString& message);
bool aErreur(const FieldErrors& erreurs, const QString& cle);
// "<n> caractères maximum" when the text is longer than the store allows (UTF-16 code units, as
// the store's integrity check counts).
void limiter(FieldErrors& erreurs, const QString& cle, const QString& texte, qsizetype maximum);
} // namespace validation

} // namespace korvane
