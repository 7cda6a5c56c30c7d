#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

// A parent inside the student record of the web service. `lien` is the kinship's name.
struct ParentDto {
    QString id;
    QString nom;
    QString prenoms;
    QString lien;
    QString telephone;
    std::optional<QString> email;
    std::optional<QString> profession;
    std::optional<QString> adresse;
    std::optional<QString> numeroPiece;
    bool estPrincipal = false;

    // A missing text or a value of another type throws json::JsonShapeError.
    static ParentDto fromJson(const nlohmann::ordered_json& json);
    // The 10 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
};

// The student record of the web service, which is also the payload of the student's queue
// entries. `sexe` is the code ("M"/"F"), `statut` the status name.
struct EleveDto {
    QString id;
    QString matricule;
    QString nom;
    QString prenoms;
    QDateTime dateNaissance;
    QString sexe;
    QString lieuNaissance;
    QString nationalite;
    QString etablissementId;
    std::optional<QString> classeId;
    QString statut;
    QDateTime dateInscription;
    std::optional<QString> parentPrincipalId;
    std::vector<ParentDto> parents;
    std::optional<QString> photoUrl;
    std::optional<QString> observations;

    // Defaults: "lieuNaissance" "", "nationalite" "Nigérienne", "statut" "inscrit",
    // "dateInscription" now, "parents" none. A null "matricule" is refused like a missing one.
    static EleveDto fromJson(const nlohmann::ordered_json& json);
    // The 16 keys in order, null for absent values.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
