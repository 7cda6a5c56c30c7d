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

QString notReceived(const Deferral& deferral, Agreement saved, const QString& subject, Agreement agreement) {
    const bool plural = saved == Agreement::masculinePlural || saved == Agreement::femininePlural;
    // Behind an earlier change or a refusal, nothing of it left.
    if (deferral.unanswered && !deferral.behind && !deferral.behindRefusal)
        return plural ? QStringLiteral("Le serveur n'a pas répondu : les modifications seront envoyées de nouveau, "
                                       "à moins qu'elles ne lui soient déjà parvenues.")
                      : QStringLiteral("Le serveur n'a pas répondu : la modification sera envoyée de nouveau, "
                                       "à moins qu'elle ne lui soit déjà parvenue.");
    QString received;
    switch (saved) {
    case Agreement::masculine:
        received = QStringLiteral("l'a pas reçu");
        break;
    case Agreement::feminine:
        received = QStringLiteral("l'a pas reçue");
        break;
    case Agreement::masculinePlural:
        received = QStringLiteral("les a pas reçus");
        break;
    case Agreement::femininePlural:
        received = QStringLiteral("les a pas reçues");
        break;
    }
    return QStringLiteral("Le serveur ne ") + received + QStringLiteral(" : ") + whenSent(deferral, subject, agreement);
}

QString keptHere(const QString& saved, const Deferral& deferral, Agreement agreement) {
    QString pronoun;
    switch (agreement) {
    case Agreement::masculine:
        pronoun = QStringLiteral("il");
        break;
    case Agreement::feminine:
        pronoun = QStringLiteral("elle");
        break;
    case Agreement::masculinePlural:
        pronoun = QStringLiteral("ils");
        break;
    case Agreement::femininePlural:
        pronoun = QStringLiteral("elles");
        break;
    }
    return saved + QStringLiteral(" sur ce poste. ") + notReceived(deferral, agreement, pronoun, agreement);
}

} // namespace korvane
