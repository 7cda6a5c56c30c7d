#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// The SMS account of one establishment, as "/sms/compte" answers it.
struct CompteSms {
    // None when the answer has none (or null): the card then sends no write.
    std::optional<QString> etablissementId;
    QString mode = QStringLiteral("passerelle");
    qint64 solde = 0;
    std::optional<QString> expediteur;
    // None: no provider is plugged into the web service.
    std::optional<QString> fournisseur;
    qint64 consommesMois = 0;
    qint64 recusMois = 0;
    std::vector<nlohmann::ordered_json> mouvements;
    bool whatsappDisponible = false;
    bool whatsappActif = false;
    qint64 whatsappEnvoyesMois = 0;
    qint64 whatsappLusMois = 0;
    qint64 parentsAccord = 0;
    qint64 parentsTotal = 0;

    // Integers cut toward zero and range-checked (1e300 fails the read, json::JsonShapeError);
    // flags true only for JSON true; the sender from "expediteur", else "expediteurParDefaut".
    static CompteSms fromJson(const nlohmann::ordered_json& json);
};

} // namespace korvane
