#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// The data the web service froze at issue, read by key; any JSON value may sit there.
using DonneesFigees = nlohmann::ordered_json;

// "prenomsEleve nomEleve", trimmed; a key that is absent or not text counts as empty.
QString nomEleveDe(const DonneesFigees& donnees);

// The label of a certificate type, or the code itself outside the six known types.
QString libelleTypeCertificat(const QString& code);
// The six type codes, in the order the issue dialog offers them.
const std::vector<QString>& typesCertificat();

struct Certificat {
    QString id;
    QString numero;
    QString type;
    QString statut = QStringLiteral("emis");
    std::optional<QString> eleveId;
    std::optional<QString> etablissementId;
    DonneesFigees donneesFigees = DonneesFigees::object();
    std::optional<QString> dateEmission;
    std::optional<QString> dateRevocation;
    std::optional<QString> motifRevocation;

    bool estValide() const { return statut == QLatin1String("emis"); }
    QString nomEleve() const { return nomEleveDe(donneesFigees); }
};

struct VerificationCertificat {
    bool valide = false;
    std::optional<QString> numero;
    std::optional<QString> type;
    std::optional<QString> statut;
    std::optional<QString> dateEmission;
    DonneesFigees donneesFigees = DonneesFigees::object();
    std::optional<QString> motifRevocation;
    std::optional<QString> message;

    QString nomEleve() const { return nomEleveDe(donneesFigees); }
};

// In the feature's namespace: other modules hold light records of the same names.
namespace certificats {

struct EleveLeger {
    QString id;
    QString nom;
    QString prenoms;
    std::optional<QString> matricule;

    QString nomComplet() const { return (prenoms + QLatin1Char(' ') + nom).trimmed(); }
};

struct EtablissementLeger {
    QString id;
    QString nom;
};

} // namespace certificats

} // namespace korvane
