/*
 * Builds a form's field errors as a list searched key by key: poser keeps one entry per key, in
 * the order the keys were first set.
 */
#include "core/utils/form_validation.h"

namespace korvane {

namespace validation {

void poser(FieldErrors& erreurs, const QString& cle, const QString& message) {
    for (auto& [k, m] : erreurs) {
        if (k == cle) {
            m = message;
            return;
        }
    }
    erreurs.emplace_back(cle, message);
}

bool aErreur(const FieldErrors& erreurs, const QString& cle) {
    return fieldError(erreurs, cle).has_value();
}

void limiter(FieldErrors& erreurs, const QString& cle, const QString& texte, qsizetype maximum) {
    // An error already on the key stays, since poser would overwrite it.
    if (texte.size() > maximum && !aErreur(erreurs, cle))
        poser(erreurs, cle, QStringLiteral("%1 caractères maximum").arg(maximum));
}

} // namespace validation

} // namespace korvane
