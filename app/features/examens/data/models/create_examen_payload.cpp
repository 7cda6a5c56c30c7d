#include "features/examens/data/models/create_examen_payload.h"

#include "core/utils/record_id.h"

namespace korvane {

namespace {

std::string utf8(const QString& texte) {
    return texte.toStdString();
}

nlohmann::ordered_json liste(const QStringList& textes) {
    auto tableau = nlohmann::ordered_json::array();
    for (const QString& t : textes)
        tableau.push_back(utf8(t));
    return tableau;
}

} // namespace

nlohmann::ordered_json CreateExamenPayload::toJson() const {
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    corps["id"] = utf8(RecordId::nouveau(QStringLiteral("exam_")));
    corps["libelle"] = utf8(libelle);
    corps["type"] = utf8(type);
    corps["classesIds"] = liste(classesIds);
    corps["matiereId"] = utf8(matiereId);
    corps["periodeId"] = utf8(periodeId);
    corps["dateExamen"] = utf8(dateExamen);
    corps["heureDebut"] = utf8(heureDebut);
    corps["heureFin"] = utf8(heureFin);
    corps["sallesIds"] = liste(sallesIds);
    corps["anneeAcademique"] = utf8(anneeAcademique);
    corps["etablissementId"] = utf8(etablissementId);
    return corps;
}

} // namespace korvane
