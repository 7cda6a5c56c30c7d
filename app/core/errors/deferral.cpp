/*
 * Words the French sentences that tell a user a saved change has not reached the server. keptHere
 * puts what was saved first and hands on to notReceived, which either says that no answer came or
 * finishes with whenSent's account of when the change leaves. None of the three reads
 * Deferral::waits, so the caller must first check that the change waits at all.
 */
#include "core/errors/deferral.h"

namespace korvane {

namespace {

// The words that agree with what was saved.
struct AgreedWords {
    // Starts with a space because whenSent puts it straight after the subject.
    const char* sent;     // " sera envoyé"
    const char* received; // "l'a pas reçu"
    const char* pronoun;  // "il"
};

AgreedWords agreed(Agreement agreement) {
    switch (agreement) {
    case Agreement::masculine:
        return {" sera envoyé", "l'a pas reçu", "il"};
    case Agreement::feminine:
        return {" sera envoyée", "l'a pas reçue", "elle"};
    case Agreement::masculinePlural:
        return {" seront envoyés", "les a pas reçus", "ils"};
    case Agreement::femininePlural:
        return {" seront envoyées", "les a pas reçues", "elles"};
    }
    // Reached only by a value outside the enumerators, which is then worded as masculine.
    return {" sera envoyé", "l'a pas reçu", "il"};
}

bool isPlural(Agreement agreement) {
    return agreement == Agreement::masculinePlural || agreement == Agreement::femininePlural;
}

} // namespace

QString whenSent(const Deferral& deferral, const QString& subject, Agreement agreement) {
    const bool plural = isPlural(agreement);
    // Tested before behindRefusal, so another account's change wins when both are set. A set but
    // blank name still counts as behind and reads "d'un autre compte".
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
    return subject + QString::fromUtf8(agreed(agreement).sent) + QStringLiteral(" à la prochaine synchronisation.");
}

// `saved` agrees with the thing saved and `agreement` with the subject: feminine and masculine
// with "l'archivage" give "ne l'a pas reçue : l'archivage sera envoyé".
QString notReceived(const Deferral& deferral, Agreement saved, const QString& subject, Agreement agreement) {
    // Behind an earlier change or a refusal, nothing of it left.
    if (deferral.unanswered && !deferral.behind && !deferral.behindRefusal)
        return isPlural(saved) ? QStringLiteral("Le serveur n'a pas répondu : les modifications seront envoyées de "
                                                "nouveau, à moins qu'elles ne lui soient déjà parvenues.")
                               : QStringLiteral("Le serveur n'a pas répondu : la modification sera envoyée de "
                                                "nouveau, à moins qu'elle ne lui soit déjà parvenue.");
    return QStringLiteral("Le serveur ne ") + QString::fromUtf8(agreed(saved).received) + QStringLiteral(" : ") +
           whenSent(deferral, subject, agreement);
}

QString keptHere(const QString& saved, const Deferral& deferral, Agreement agreement) {
    // The pronoun stands for the saved thing itself, so one agreement serves both.
    return saved + QStringLiteral(" sur ce poste. ") +
           notReceived(deferral, agreement, QString::fromUtf8(agreed(agreement).pronoun), agreement);
}

} // namespace korvane
