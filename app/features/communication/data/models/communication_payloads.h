#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace korvane {

// The creation body of an announcement; an empty role list addresses every role.
struct CreateAnnoncePayload {
    QString titre;
    QString contenu;
    QString type;
    QStringList canaux;
    QStringList roles;
    QString etablissementId;

    // Draws a fresh "ann_" id at each call, so a creation sent again is a new announcement.
    nlohmann::ordered_json toJson() const;
};

// The creation body of a manual template.
struct CreateTemplatePayload {
    QString code;
    QString libelle;
    QString contenu;
    QString etablissementId;
    bool isAuto = false;
    QStringList variablesAttendues;

    // Draws a fresh "tpl_" id at each call.
    nlohmann::ordered_json toJson() const;
};

struct EnvoyerSmsPayload {
    QString templateCode;
    QString numero;
    QString etablissementId;
    // In the order of the template's variables.
    std::vector<std::pair<QString, QString>> variables;

    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
