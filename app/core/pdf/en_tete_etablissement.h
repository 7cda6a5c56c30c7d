#pragma once

#include "framework/pdf/element.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// The issuing establishment as printed at the head of documents.
struct EnTeteEtablissement {
    QString nom{};
    std::optional<QString> code{};
    std::optional<QString> sousTitre{};
    std::optional<QString> adresse{};
    std::optional<QString> telephone{};
    std::optional<QString> email{};
    std::optional<QString> siteWeb{};

    // Reads the seven keys of a JSON object; an absent or null value is nothing (the empty
    // text for "nom"). Throws json::JsonShapeError for a value that is not text.
    static EnTeteEtablissement fromJson(const nlohmann::ordered_json& map);

    // The signed-in user's own establishment, once fetched. Written only by the
    // establishment header provider; read on the UI thread.
    static std::optional<EnTeteEtablissement> courant;

    // The header to print for a document whose data names the establishment `nom`: the
    // current header when the name is empty, generic or the current one's, otherwise a header
    // holding only `nom`.
    static EnTeteEtablissement pour(const QString& nom);

    // Address, telephone, e-mail and web site on one line, or nothing when none is filled.
    std::optional<QString> ligneContacts() const;

    bool operator==(const EnTeteEtablissement&) const = default;
};

struct LignesEnTeteOptions {
    pdf::TextAlign align = pdf::TextAlign::Left;
    bool contacts = true;
    double tailleSousTitre = 8.5;
};

// The lines printed under the establishment's name: the subtitle, then the contact line.
std::vector<pdf::ElementPtr> lignesEnTete(const EnTeteEtablissement& enTete,
                                          LignesEnTeteOptions options = {});

} // namespace korvane
