/*
 * Checks form fields, answering nullopt for an accepted value and a French message otherwise. The
 * email and telephone patterns are anchored, so the whole text must match, and each is built once,
 * on first use. compose chains such checks into one that has the same signature and can itself be
 * composed.
 */
#include "core/utils/validators.h"

#include <QRegularExpression>

namespace korvane {

namespace {

const QRegularExpression& emailPattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    return pattern;
}

const QRegularExpression& telephonePattern() {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}")));
    return pattern;
}

// Any Unicode white space, so digits typed in pairs with no-break spaces still count.
const QRegularExpression& whiteSpace() {
    static const QRegularExpression pattern(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

std::optional<QString> Validators::requis(const std::optional<QString>& value, const QString& label) {
    if (value && !value->trimmed().isEmpty())
        return std::nullopt;
    return label + QStringLiteral(" est requis");
}

std::optional<QString> Validators::email(const std::optional<QString>& value) {
    if (!value || value->isEmpty())
        return std::nullopt;
    // Trimming serves the match alone: an address with outer spaces is accepted, and the caller's
    // value still has them.
    if (emailPattern().match(value->trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Adresse email invalide");
}

std::optional<QString> Validators::telephone(const std::optional<QString>& value) {
    if (!value || value->trimmed().isEmpty())
        return QStringLiteral("Le numéro de téléphone est requis");
    QString digits = *value;
    // "70 12 34 56" becomes "70123456" and passes; a country code in front leaves too many
    // characters and is refused.
    digits.remove(whiteSpace());
    if (telephonePattern().match(digits).hasMatch())
        return std::nullopt;
    return QStringLiteral("Numéro invalide (8 chiffres attendus)");
}

Validator Validators::compose(std::vector<Validator> validators) {
    // The closure owns the list, so it can outlive the caller's vector; an empty list accepts
    // every value.
    return
        [validators = std::move(validators)](const std::optional<QString>& value) -> std::optional<QString> {
            for (const auto& validator : validators)
                if (auto message = validator(value))
                    return message;
            return std::nullopt;
        };
}

} // namespace korvane
