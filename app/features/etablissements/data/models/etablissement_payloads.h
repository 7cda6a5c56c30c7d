#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace korvane {

// The creation body; the texts arrive trimmed from the creation dialog.
struct CreateEtablissementPayload {
    QString nom{};
    QString code{};
    QString region{};
    QString telephone{};
    QString commune{};
    QString directeur{};

    // "id" ("etab_" and the first 12 characters of a new UUID v4, drawn at each call), "nom",
    // "code", "region", then "telephone", "commune" and "directeur" when non-empty.
    nlohmann::ordered_json toJson() const;
};

// The modification body, from the texts as typed; code, region, department and commune are
// fixed at creation and never sent.
struct ModifierEtablissementPayload {
    QString nom{};
    QString sousTitre{};
    QString adresse{};
    QString telephone{};
    QString email{};
    QString siteWeb{};
    QString numeroEmployeur{};
    QString directeur{};
    QString tutelles{};
    QString devise{};
    QString releveTutelles{};
    QString releveEcole{};
    QString releveSignataire{};

    // The thirteen keys always, in this order, each trimmed; an emptied field other than
    // "nom" is null so that the web service clears it.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
