#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace korvane {

// The body of an exam's creation; the planning form puts one class and one room.
struct CreateExamenPayload {
    QString libelle;
    QString type;
    QStringList classesIds;
    QString matiereId;
    QString periodeId;
    QString dateExamen;
    QString heureDebut;
    QString heureFin;
    QStringList sallesIds;
    QString anneeAcademique;
    QString etablissementId;

    // Draws a fresh "exam_" id at each call, so a creation sent again is a new exam.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
