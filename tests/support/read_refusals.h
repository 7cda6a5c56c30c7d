#pragma once

// The stand-in service deciding, as a web service does, who reads which family of the school's
// records: a GET of a family's paths sent with the token of an account refused that family answers
// 403 with the service's text; every other request goes on to the older rules.
//
//   refuseReads(server, {{"usr_enseignant", RecordFamily::frais, "Accès réservé à la comptabilité."}});

#include "support/stand_in_server.h"

#include "core/auth/record_access.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane::test {

struct RefusedRead {
    const char* subject;
    RecordFamily family;
    const char* message;
};

// The family a path of the service belongs to, if any.
inline std::optional<RecordFamily> familyOfPath(const QString& path) {
    const auto under = [&path](const char* prefix) {
        const QString p = QString::fromLatin1(prefix);
        return path == p || path.startsWith(p + QLatin1Char('/'));
    };
    if (under("/eleves") || under("/parents"))
        return RecordFamily::eleves;
    if (under("/classes"))
        return RecordFamily::classes;
    if (under("/frais"))
        return RecordFamily::frais;
    if (under("/matieres") || under("/periodes-evaluation") || under("/matieres-classes") || under("/notes"))
        return RecordFamily::notes;
    return std::nullopt;
}

// The subject ("sub") of the request's bearer token.
inline std::optional<QString> tokenSubject(const RecordedRequest& request) {
    const auto authorization = request.header(QStringLiteral("Authorization"));
    if (!authorization || !authorization->startsWith(QLatin1String("Bearer ")))
        return std::nullopt;
    const QStringList parts = authorization->mid(7).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray claims = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding |
                                                                              QByteArray::OmitTrailingEquals);
    const auto json = nlohmann::ordered_json::parse(claims.toStdString(), nullptr, false);
    if (!json.is_object() || !json.contains("sub") || !json["sub"].is_string())
        return std::nullopt;
    return QString::fromStdString(json["sub"].get<std::string>());
}

inline void refuseReads(StandInServer& server, std::vector<RefusedRead> refused) {
    server.handle([refused = std::move(refused)](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != QLatin1String("GET"))
            return std::nullopt;
        const auto family = familyOfPath(r.path);
        const auto subject = tokenSubject(r);
        if (!family || !subject)
            return std::nullopt;
        for (const RefusedRead& refus : refused) {
            if (*subject == QLatin1String(refus.subject) && *family == refus.family)
                return Reply::json(403, {{"success", false}, {"message", refus.message}});
        }
        return std::nullopt;
    });
}

} // namespace korvane::test
