#pragma once

// The payment statistics of one academic year, computed by the web service: the record, its
// reading, and the provider over GET "/frais/statistiques".

#include "core/utils/montant.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <vector>

namespace korvane {

// The cash journal has a summary of its own under the same name, computed from local payments.
namespace statistiques {

// Amounts are whole francs CFA; rates are percentages as the service sends them. A number that is
// absent or null reads 0; a fraction is cut from counts and amounts; any other JSON type, such as
// a number sent as text, fails the whole record.

struct StatClasse {
    QString nom;
    qint64 eleves = 0;
    Montant net;
    Montant encaisse;
    Montant reste;
    Montant enRetard;
    double taux = 0;
    friend bool operator==(const StatClasse&, const StatClasse&) = default;
};

struct StatTranche {
    QString libelle;
    Montant net;
    Montant paye;
    Montant enRetard;
    double taux = 0;
    friend bool operator==(const StatTranche&, const StatTranche&) = default;
};

struct StatMode {
    QString mode; // a payment-mode wire code
    Montant montant;
    qint64 nombre = 0;
    double part = 0;
    friend bool operator==(const StatMode&, const StatMode&) = default;
};

struct EleveEnRetard {
    QString eleveId;
    QString nomComplet;
    QString classe;
    Montant reste;
    friend bool operator==(const EleveEnRetard&, const EleveEnRetard&) = default;
};

struct StatStatut {
    qint64 nombre = 0;
    double part = 0;
    friend bool operator==(const StatStatut&, const StatStatut&) = default;
};

struct StatistiquesPaiements {
    QString anneeAcademique;
    Montant brut;
    Montant reductions;
    Montant net;
    Montant encaisse;
    Montant reste;
    double tauxRecouvrement = 0;
    double tauxReduction = 0;
    Montant encaisseMois;
    qint64 nombrePaiements = 0;
    Montant enAttenteValidation;
    qint64 nombreEnAttenteValidation = 0;
    qint64 totalEleves = 0;
    std::map<QString, StatStatut> parStatut; // by account status code ("solde", "en_retard", ...)
    std::vector<StatClasse> parClasse;
    std::vector<StatTranche> parTranche;
    std::vector<StatMode> parMode;
    std::vector<EleveEnRetard> elevesEnRetard;

    // "anneeAcademique", the objects "global", "eleves" and "eleves"."parStatut", and the texts of
    // the list entries are required. Throws json::JsonShapeError naming the key at fault.
    static StatistiquesPaiements fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const StatistiquesPaiements&, const StatistiquesPaiements&) = default;
};

} // namespace statistiques

// Per year label, released once no page watches it; a reload keeps the previous figures as data.
// GET "/frais/statistiques" with "anneeAcademique"; the HTTP client's errors and reading errors
// become the provider's error unchanged.
extern const state::Family<state::FutureProvider<statistiques::StatistiquesPaiements>, QString>
    statistiquesPaiementsProvider;

} // namespace korvane
