/*
 * Turns the typed requests for a contract, a session and a statement line into JSON objects. Every
 * text goes through one UTF-8 conversion, and optional values are left out of the object instead
 * of being written as null or empty. A contract and a session get their record id at this point,
 * so the id does not depend on an answer from the service.
 */
#include "features/vacataires/data/models/vacataires_payloads.h"

#include "core/utils/record_id.h"

namespace korvane::vacataires {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8Vacation(const QString& texte) {
    return texte.toStdString();
}

// Writes the key only when something is left after trimming, and writes the trimmed text: "  Maths
// " is stored as "Maths", while "   " adds no key at all.
void siRempli(Json& corps, const char* key, const QString& texte) {
    const QString net = texte.trimmed();
    if (!net.isEmpty())
        corps[key] = utf8Vacation(net);
}

} // namespace

Json CreateContratPayload::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8Vacation(RecordId::nouveau(QStringLiteral("ctr_")));
    corps["enseignantId"] = utf8Vacation(enseignantId);
    corps["etablissementId"] = utf8Vacation(etablissementId);
    corps["anneeAcademique"] = utf8Vacation(anneeAcademique);
    corps["tauxHoraireFcfa"] = tauxHoraireFcfa;
    corps["dateDebut"] = utf8Vacation(dateDebut);
    // An empty optional adds no key, whereas a value of 0 is written as 0, so "not given" and
    // "zero" stay distinct.
    if (heuresHebdoPrevu)
        corps["heuresHebdoPrevu"] = *heuresHebdoPrevu;
    if (heuresMaxContrat)
        corps["heuresMaxContrat"] = *heuresMaxContrat;
    siRempli(corps, "discipline", discipline);
    return corps;
}

Json SeanceItem::toJson() const {
    Json corps = Json::object();
    corps["id"] = utf8Vacation(RecordId::nouveau(QStringLiteral("sea_")));
    corps["date"] = utf8Vacation(date);
    corps["heures"] = heures;
    corps["type"] = utf8Vacation(type);
    return corps;
}

Json toJson(const SaisieLigneVacation& s) {
    Json corps = Json::object();
    corps["contratId"] = utf8Vacation(s.contratId);
    // Zeros are written too, so an element's position still names its column.
    corps["heures"] = Json::array({s.heures[0], s.heures[1], s.heures[2]});
    corps["taux"] = Json::array({s.taux[0], s.taux[1], s.taux[2]});
    corps["montants"] = Json::array({s.montants[0], s.montants[1], s.montants[2]});
    siRempli(corps, "discipline", s.discipline);
    corps["tauxIsbPourcent"] = s.tauxIsbPourcent;
    corps["avancesFcfa"] = s.avancesFcfa;
    corps["autresRetenuesFcfa"] = s.autresRetenuesFcfa;
    siRempli(corps, "autresRetenuesLibelle", s.autresRetenuesLibelle);
    return corps;
}

} // namespace korvane::vacataires
