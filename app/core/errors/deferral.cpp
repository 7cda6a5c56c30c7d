#include "core/errors/deferral.h"

namespace korvane {

QString whenSent(const Deferral& deferral, const QString& subject, Agreement agreement) {
    const bool plural = agreement == Agreement::masculinePlural || agreement == Agreement::femininePlural;
    if (deferral.behind) {
        const QString account = deferral.behind->trimmed().isEmpty()
                                    ? QStringLiteral("d'un autre compte")
                                    : QStringLiteral("de ") + deferral.behind->trimmed();
        return subject + (plural ? QStringLiteral(" partiront") : QStringLiteral(" partira")) +
               QStringLiteral(" après l'envoi d'une modification ") + account +
               QStringLiteral(" faite sur ce poste, à sa prochaine connexion.");
    }
    QString sent;
    switch (agreement) {
    case Agreement::masculine:
        sent = QStringLiteral(" sera envoyé");
        break;
    case Agreement::feminine:
        sent = QStringLiteral(" sera envoyée");
        break;
    case Agreement::masculinePlural:
        sent = QStringLiteral(" seront envoyés");
        break;
    case Agreement::femininePlural:
        sent = QStringLiteral(" seront envoyées");
        break;
    }
    return subject + sent + QStringLiteral(" à la prochaine synchronisation.");
}

} // namespace korvane
