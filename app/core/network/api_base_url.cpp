/*
 * Settles which base address the web service is reached at. fromEnvironment reads the variable,
 * fromSettings chooses between it and the build's default, and check accepts or refuses the
 * choice. The outcome holds either a normalised address or a reason, never both.
 */
#include "core/network/api_base_url.h"

#include "framework/http/this_computer.h"

#include <QHostAddress>
#include <QUrl>

#ifndef KORVANE_DEFAULT_API_BASE_URL
#define KORVANE_DEFAULT_API_BASE_URL ""
#endif

namespace korvane {

namespace {

bool isLoopbackHost(const QString& host) {
    return http::hostOnThisComputer(host);
}

ApiBaseUrl refused(const QString& text, const QString& why) {
    // Drops any user name and password from the address, as the refusal is shown and logged.
    const QString shown = QUrl(text).toString(QUrl::RemoveUserInfo);
    return {QString(), QStringLiteral("Adresse du service web refusée (%1) : %2").arg(shown, why)};
}

} // namespace

ApiBaseUrl ApiBaseUrl::check(const QString& text) {
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // The host is tested apart because QUrl also finds a relative reference such as "api/v1"
    // valid.
    if (trimmed.isEmpty() || !url.isValid() || url.host().isEmpty())
        return refused(trimmed, QStringLiteral("ce n'est pas une adresse valide."));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host()))
            return refused(trimmed, QStringLiteral("http:// n'est accepté que pour une adresse locale ; "
                                                   "utilisez https://."));
    } else if (scheme != QLatin1String("https")) {
        return refused(trimmed, QStringLiteral("seuls https:// et, en local, http:// sont acceptés."));
    }
    if (url.hasQuery() || url.hasFragment())
        return refused(trimmed, QStringLiteral("l'adresse ne doit porter ni requête ni fragment."));
    QString normalised = url.toString(QUrl::FullyEncoded);
    // A path "/api" becomes "/api/", while one already ending in "/" is left alone.
    if (!normalised.endsWith(QLatin1Char('/')))
        normalised += QLatin1Char('/');
    return {normalised, QString()};
}

ApiBaseUrl ApiBaseUrl::fromSettings(const std::optional<QString>& environment, const QString& buildDefault) {
    // A blank variable counts as unset, but a refused one gives its refusal and does not fall back
    // to the default.
    if (environment && !environment->trimmed().isEmpty())
        return check(*environment);
    return check(buildDefault);
}

ApiBaseUrl ApiBaseUrl::fromEnvironment() {
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet("KORVANE_API_BASE_URL"))
        environment = qEnvironmentVariable("KORVANE_API_BASE_URL");
    return fromSettings(environment, QStringLiteral(KORVANE_DEFAULT_API_BASE_URL));
}

} // namespace korvane
