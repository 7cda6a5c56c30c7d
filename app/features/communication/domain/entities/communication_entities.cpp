/*
 * Gives the read copy of an announcement and the French labels of announcement types and SMS
 * statuses. The labels come from tables built at the first call and shared by later ones.
 */
#include "features/communication/domain/entities/communication_entities.h"

namespace korvane {

// Leaves the original untouched. A reading date already present is kept, so marking twice does not
// move it; a missing one becomes the local current time.
Annonce Annonce::marqueeLue() const {
    Annonce copie = *this;
    copie.lu = true;
    if (!copie.luLe)
        copie.luLe = QDateTime::currentDateTime();
    return copie;
}

QString libelleTypeAnnonce(const QString& code) {
    static const std::map<QString, QString> libelles{
        {QStringLiteral("information"), QStringLiteral("Information")},
        {QStringLiteral("urgence"), QStringLiteral("Urgence")},
        {QStringLiteral("convocation"), QStringLiteral("Convocation")},
        {QStringLiteral("pedagogique"), QStringLiteral("Pédagogique")},
        {QStringLiteral("administrative"), QStringLiteral("Administrative")},
        {QStringLiteral("evenement"), QStringLiteral("Événement")},
    };
    // find() and not operator[]: the table is const, and an unlisted code is returned as it came.
    const auto it = libelles.find(code);
    return it == libelles.end() ? code : it->second;
}

QString libelleStatutSms(const QString& code) {
    static const std::map<QString, QString> libelles{
        {QStringLiteral("en_attente"), QStringLiteral("En attente")},
        {QStringLiteral("en_cours"), QStringLiteral("En cours d'envoi")},
        {QStringLiteral("envoye"), QStringLiteral("Envoyé")},
        {QStringLiteral("livre"), QStringLiteral("Reçu")},
        {QStringLiteral("echoue"), QStringLiteral("Échec")},
        {QStringLiteral("annule"), QStringLiteral("Annulé")},
    };
    const auto it = libelles.find(code);
    return it == libelles.end() ? code : it->second;
}

} // namespace korvane
