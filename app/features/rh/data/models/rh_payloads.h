#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// A staff member as the employee form sends it.
struct EmployePayload {
    QString nom{};
    QString prenoms{};
    QString fonction{};
    QString dateEmbauche{}; // yyyy-MM-dd
    QString etablissementId{};
    std::optional<QString> sexe{};
    QString cnss{};
    QString telephone{};
    QString adresse{};
    QString rib{};
    QString categorie{};
    QString service{};
    std::optional<QString> situationMatrimoniale{};
    qint64 nombreEnfants = 0;
    double tauxAbattementFamille = 0;
    bool declareCnss = true;

    // The fifteen keys of the staff member, always all present; the six free texts trimmed,
    // null when blank. The body of a change.
    nlohmann::ordered_json champs() const;
    // The creation body: a fresh "id" ("emp_…"), champs(), then "etablissementId".
    nlohmann::ordered_json toJson() const;
};

struct CreateContratEmploiPayload {
    QString employeId{};
    QString type{};
    QString dateDebut{}; // yyyy-MM-dd
    qint64 salaireBaseFcfa = 0;
    QString etablissementId{};
    std::vector<std::pair<QString, qint64>> indemnitesFixes{};

    // A fresh "id" ("cte_…"), the five keys, then "indemnitesFixes" when there are some.
    nlohmann::ordered_json toJson() const;
};

// The month's inputs of one payslip.
struct SaisieMois {
    double joursTravailles = 30;
    std::vector<std::pair<QString, qint64>> gainsAdditionnels{};
    qint64 avantagesNatureFcfa = 0;
    qint64 avancesFcfa = 0;
    qint64 autresRetenuesFcfa = 0;

    // "joursTravailles" always; the positive gains when any was entered (an empty list when
    // none is positive); the three amounts when positive.
    nlohmann::ordered_json toJson() const;
    // The same keys appended to `body`.
    void ajouterA(nlohmann::ordered_json& body) const;
};

struct GenererFichePayload {
    QString employeId{};
    QString moisPaie{}; // yyyy-MM
    QString etablissementId{};
    SaisieMois saisie{};

    // A fresh "id" ("fp_…"), "employeId", "moisPaie", "etablissementId", then the month's inputs.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
