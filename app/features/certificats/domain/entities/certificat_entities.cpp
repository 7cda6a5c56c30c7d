/*
 * Reads a student's name out of the frozen JSON and holds the six certificate types, as codes and
 * as labels; reading the name treats malformed data as empty instead of failing.
 */
#include "features/certificats/domain/entities/certificat_entities.h"

namespace korvane {

namespace {

// The `is_string` test has to come before `get<std::string>`, which throws on a number or a null.
QString texteOuVide(const DonneesFigees& donnees, const char* key) {
    if (!donnees.is_object())
        return {};
    const auto it = donnees.find(key);
    if (it == donnees.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString nomEleveDe(const DonneesFigees& donnees) {
    // Trimming drops the separator when one half is missing: no first names and "Ali" as the name
    // give " Ali", then "Ali".
    return (texteOuVide(donnees, "prenomsEleve") + QLatin1Char(' ') + texteOuVide(donnees, "nomEleve")).trimmed();
}

const std::vector<QString>& typesCertificat() {
    // Static, so the returned reference stays valid after the call. A code added here also needs
    // its label in `libelleTypeCertificat`, or the bare code is shown.
    static const std::vector<QString> codes{QStringLiteral("scolarite"),     QStringLiteral("inscription"),
                                            QStringLiteral("reussite"),      QStringLiteral("frequentation"),
                                            QStringLiteral("bonne_conduite"), QStringLiteral("radiation")};
    return codes;
}

QString libelleTypeCertificat(const QString& code) {
    static const std::vector<std::pair<QString, QString>> libelles{
        {QStringLiteral("scolarite"), QStringLiteral("Certificat de scolarité")},
        {QStringLiteral("inscription"), QStringLiteral("Certificat d'inscription")},
        {QStringLiteral("reussite"), QStringLiteral("Certificat de réussite")},
        {QStringLiteral("frequentation"), QStringLiteral("Certificat de fréquentation")},
        {QStringLiteral("bonne_conduite"), QStringLiteral("Certificat de bonne conduite")},
        {QStringLiteral("radiation"), QStringLiteral("Certificat de radiation")},
    };
    for (const auto& [c, libelle] : libelles)
        if (c == code)
            return libelle;
    return code;
}

} // namespace korvane
