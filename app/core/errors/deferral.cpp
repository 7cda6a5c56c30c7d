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
    if (deferral.behindRefusal)
        return subject + (plural ? QStringLiteral(" partiront") : QStringLiteral(" partira")) +
               QStringLiteral(" quand le serveur répondra de nouveau : une modification précédente du même "
                              "enregistrement a été refusée, et la version du serveur doit d'abord être relue.");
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

QString keptHere(const QString& saved, const Deferral& deferral, Agreement agreement) {
    QString received;
    QString pronoun;
    switch (agreement) {
    case Agreement::masculine:
        received = QStringLiteral("l'a pas reçu");
        pronoun = QStringLiteral("il");
        break;
    case Agreement::feminine:
        received = QStringLiteral("l'a pas reçue");
        pronoun = QStringLiteral("elle");
        break;
    case Agreement::masculinePlural:
        received = QStringLiteral("les a pas reçus");
        pronoun = QStringLiteral("ils");
        break;
    case Agreement::femininePlural:
        received = QStringLiteral("les a pas reçues");
        pronoun = QStringLiteral("elles");
        break;
    }
    return saved + QStringLiteral(" sur ce poste. Le serveur ne ") + received + QStringLiteral(" : ") +
           whenSent(deferral, pronoun, agreement);
}

} // namespace korvane
