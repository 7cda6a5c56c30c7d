/*
 * Serialises an exam creation into an ordered JSON object, converting each Qt string to UTF-8 and
 * keeping the keys in the order they are inserted.
 */
#include "features/examens/data/models/create_examen_payload.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

std::string utf8Examen(const QString& texte) {
    return texte.toStdString();
}

// Starting from an explicit array makes an empty list come out as [] rather than null.
nlohmann::ordered_json listeCreateExamen(const QStringList& textes) {
    auto tableau = nlohmann::ordered_json::array();
    for (const QString& t : textes)
        tableau.push_back(utf8Examen(t));
    return tableau;
}

} // namespace

nlohmann::ordered_json CreateExamenPayload::toJson() const {
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    // The id is drawn here, not stored in the payload, so the caller learns it from the service's
    // answer.
    corps["id"] = utf8Examen(RecordId::nouveau(QStringLiteral("exam_")));
    corps["libelle"] = utf8Examen(libelle);
    corps["type"] = utf8Examen(type);
    corps["classesIds"] = listeCreateExamen(classesIds);
    // An empty text is sent as "", not left out.
    corps["matiereId"] = utf8Examen(matiereId);
    corps["periodeId"] = utf8Examen(periodeId);
    corps["dateExamen"] = utf8Examen(dateExamen);
    corps["heureDebut"] = utf8Examen(heureDebut);
    corps["heureFin"] = utf8Examen(heureFin);
    corps["sallesIds"] = listeCreateExamen(sallesIds);
    corps["anneeAcademique"] = utf8Examen(anneeAcademique);
    corps["etablissementId"] = utf8Examen(etablissementId);
    return corps;
}

} // namespace korvane
