#pragma once

#include <QString>

#include <optional>

namespace korvane {

// One LMD programme as the list shows it; the web service computes its counts.
struct ProgrammeLmd {
    QString id;
    QString code;
    QString libelle;
    QString cycle = QStringLiteral("licence");
    qint64 dureeAnnees = 0;
    std::optional<QString> domaine;
    qint64 nbNiveaux = 0;
    qint64 nbUes = 0;
    qint64 totalEcts = 0;
    qint64 nbInscrits = 0;

    friend bool operator==(const ProgrammeLmd&, const ProgrammeLmd&) = default;
};

} // namespace korvane
