/*
 * Decides what a caller of the demo service may read or change, and checks the text its requests
 * carry. The refusal functions return nothing when the call may go on, or else the reply to send
 * back. They dereference the caller directly, so it must be set before any of them runs.
 */
#include "demo-service/demo_access.h"

#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>

namespace korvane::demo {

bool hasRole(const DemoUser& user, std::initializer_list<const char*> roles) {
    for (const char* r : roles)
        if (user.role == QLatin1String(r))
            return true;
    return false;
}

bool estParent(const DemoUser& user) {
    return hasRole(user, {"parent"});
}

bool mayWrite(const DemoUser& user) {
    return hasRole(user, {"super_admin", "directeur_etablissement", "censeur"});
}

// An absent and an empty establishment both mean no restriction. For other users, a record without
// an establishment compares unequal and stays hidden.
bool voit(const DemoUser& user, const Json& record) {
    if (!user.etablissementId || user.etablissementId->isEmpty())
        return true;
    return textOf(record, "etablissementId") == *user.etablissementId;
}

std::optional<DemoReply> refusLecture(const DemoCall& call) {
    if (estParent(*call.caller))
        return DemoReply::forbidden(QStringLiteral("Accès réservé au personnel de l'établissement."));
    return std::nullopt;
}

// The read check comes first, so a parent gets the staff-only text and not `message`.
std::optional<DemoReply> refusEcriture(const DemoCall& call, const QString& message) {
    if (auto refus = refusLecture(call))
        return refus;
    if (!mayWrite(*call.caller))
        return DemoReply::forbidden(message);
    return std::nullopt;
}

DemoReply invalide(Json details) {
    return DemoReply::error(422, "VALIDATION_ERROR", QStringLiteral("Données invalides."),
                            std::move(details));
}

// An empty object means nothing is missing; text made of spaces counts as missing.
Json champsManquants(const Json& body, std::initializer_list<const char*> keys) {
    Json details = Json::object();
    for (const char* key : keys) {
        const auto value = textOf(body, key);
        if (!value || value->trimmed().isEmpty())
            details[key] = "Ce champ est requis.";
    }
    return details;
}

std::optional<QString> nonBlank(const Json& body, const char* key) {
    auto text = textOf(body, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Canonical decomposition splits "ï" into "i" and a combining mark, and the loop drops the mark.
// Both sides of a comparison need this folding.
QString plie(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    }
    return plain.toLower();
}

bool anneeValide(const QString& annee) {
    static const QRegularExpression format(QStringLiteral("^([0-9]{4})-([0-9]{4})$"));
    const auto m = format.match(annee);
    // "2025-2026" passes because 2026 = 2025 + 1; "2025-2027" does not.
    return m.hasMatch() && m.captured(2).toInt() == m.captured(1).toInt() + 1;
}

// Fills either id or refus, never both. Naming one's own establishment is accepted for any role. A
// caller without one who names an id is refused, since an empty optional differs from a set one.
EtablissementDesChiffres etablissementDesChiffres(const DemoCall& call) {
    // Each establishment reads its own figures; only the super administrator names another one.
    const auto demande = call.request.queryValue(QStringLiteral("etablissementId"));
    if (demande && call.caller->role != QLatin1String("super_admin") &&
        demande != call.caller->etablissementId)
        return {.refus = DemoReply::forbidden(
                    QStringLiteral("Ces chiffres appartiennent à un autre établissement."))};
    const std::optional<QString> id = demande ? demande : call.caller->etablissementId;
    if (!id)
        return {.refus = invalide({{"etablissementId", "Aucun établissement n'est associé à ce compte."}})};
    return {.id = id};
}

} // namespace korvane::demo
