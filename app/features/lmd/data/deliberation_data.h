#pragma once

#include "features/lmd/data/lmd_suivi_service.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace korvane {

// One teaching-unit column of semester minutes.
struct UeColonne {
    QString code;
    double ects = 0;

    static UeColonne fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const UeColonne&, const UeColonne&) = default;
};

// A student's result in one unit; `statut` "non_validee" or "validee_compensation" marks it.
struct ResultatUe {
    QString code;
    std::optional<double> moyenne;
    QString statut;

    static ResultatUe fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ResultatUe&, const ResultatUe&) = default;
};

// A student's result in one semester of annual minutes.
struct ResultatSemestrePv {
    qint64 numero = 0;
    std::optional<double> moyenne;
    double creditsValides = 0;

    static ResultatSemestrePv fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ResultatSemestrePv&, const ResultatSemestrePv&) = default;
};

// One student line of the minutes.
struct LignePv {
    QString nomComplet;
    std::optional<QString> matricule;
    std::optional<double> moyenne;
    std::optional<double> total;
    double creditsValides = 0;
    double credits = 0;
    QString decision;
    std::optional<qint64> rang;
    std::optional<QString> mention;
    std::vector<ResultatUe> ues;
    std::vector<ResultatSemestrePv> semestres;

    static LignePv fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const LignePv&, const LignePv&) = default;
};

// The deliberation minutes of one level and year, as the service computed them: semester
// minutes when `semestre` is present, annual minutes otherwise.
struct ProcesVerbal {
    QString nom;
    std::optional<QString> devise;
    std::optional<QString> ville;
    std::vector<QString> tutelles;
    QString libelle;
    std::optional<QString> specialite;
    std::optional<QString> departement;
    QString niveau;
    QString anneeAcademique;
    std::optional<qint64> semestre;
    std::vector<qint64> semestres;
    std::vector<UeColonne> ues;
    std::vector<LignePv> lignes;
    qint64 inscrits = 0;
    qint64 deliberes = 0;
    qint64 reussis = 0;
    qint64 echecs = 0;
    qint64 incomplets = 0;
    std::optional<double> tauxReussite;
    std::optional<double> moyenneMax;
    std::optional<double> moyenneMin;
    std::optional<double> moyenneGenerale;

    bool estSemestriel() const { return semestre.has_value(); }
    // Throws json::JsonShapeError when the answer breaks a reading rule.
    static ProcesVerbal fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ProcesVerbal&, const ProcesVerbal&) = default;
};

// GET "/lmd/deliberation"; "semestreId" is sent only for semester minutes. Transport and reading
// errors reach the caller, which shows LmdSuiviService::messageApi.
QCoro::Task<ProcesVerbal> chargerProcesVerbal(std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                              QString niveauId, QString anneeAcademique,
                                              std::optional<QString> semestreId);

} // namespace korvane
