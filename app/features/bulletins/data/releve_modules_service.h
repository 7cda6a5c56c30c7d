#pragma once

// Module transcripts of vocational classes: the answer records, the online-only service over
// "/releves-modules" and "/classes", its providers and the user text of its errors. Nothing is
// kept locally; every operation lets the HTTP client's error and reading errors through.

#include "core/errors/failures.h"
#include "framework/state/provider.h"

#include <QDate>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class ApiClient;

struct ModuleMaquette {
    QString matiereClasseId;
    QString libelle;
    double coefficient = 1;
    bool sansBilan = false;
    bool aDesNotes = false;

    static ModuleMaquette fromJson(const nlohmann::ordered_json& json);
};

struct ModuleNote {
    QString matiereClasseId;
    std::optional<double> note;
    std::optional<QString> observation;

    static ModuleNote fromJson(const nlohmann::ordered_json& json);
};

struct EleveReleve {
    QString eleveId;
    QString nomComplet;
    std::optional<QString> matricule;
    std::optional<QDate> dateNaissance;
    std::optional<QString> lieuNaissance;
    std::vector<ModuleNote> modules;
    bool complet = false;
    std::optional<bool> stageValide;
    std::optional<QString> observationSaisie;
    std::optional<QString> observationGenerale;
    std::optional<double> totalNotes;
    std::optional<double> totalCoefficients;
    std::optional<double> moyenne;

    int notesSaisies() const;
    // The grade of a template module, or nullptr when the student has none for it.
    const ModuleNote* noteDe(const QString& matiereClasseId) const;

    static EleveReleve fromJson(const nlohmann::ordered_json& json);
};

struct RelevesModules {
    QString modele = QStringLiteral("releve");
    QString filiere;
    std::optional<QString> systeme;
    std::vector<QString> coordonnees;
    std::vector<QString> tutelles;
    QString ecole;
    std::optional<QString> devise;
    QString signataire = QStringLiteral("DE LA DIRECTRICE DES ETUDES");
    std::optional<QString> ville;
    QString classe;
    QString anneeAcademique;
    std::optional<QString> classeSuivante;
    std::vector<ModuleMaquette> modules;
    std::vector<EleveReleve> eleves;

    bool estBulletin() const { return modele == QLatin1String("bulletin"); }

    static RelevesModules fromJson(const nlohmann::ordered_json& json);
};

struct ModeleReleve {
    QString modele = QStringLiteral("releve");
    std::optional<QString> filiere;
    std::optional<QString> tutelles;
    std::optional<QString> ecole;
    std::optional<QString> systeme;
    std::optional<QString> coordonnees;
    std::optional<QString> signataire;

    static ModeleReleve fromJson(const nlohmann::ordered_json& json);
};

struct ClasseReleve {
    QString id;
    QString nom;
    QString anneeAcademique;

    static ClasseReleve fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ClasseReleve&, const ClasseReleve&) = default;
};

class ReleveModulesService {
public:
    explicit ReleveModulesService(std::shared_ptr<ApiClient> api);

    QCoro::Task<RelevesModules> releves(QString classeId, QString anneeAcademique);
    // Latest year first, then by name.
    QCoro::Task<std::vector<ClasseReleve>> classes();
    QCoro::Task<std::vector<ModuleMaquette>> maquette(QString classeId, QString anneeAcademique);
    QCoro::Task<void> definirMaquette(QString classeId, QString anneeAcademique,
                                      std::vector<ModuleMaquette> modules);
    QCoro::Task<ModeleReleve> modele(QString classeId);
    QCoro::Task<void> definirModele(QString classeId, ModeleReleve modele);

    struct SaisieEleve {
        QString anneeAcademique;
        QString classeId;
        QString eleveId;
        // Every module of the template, nothing for an empty grade.
        std::vector<std::pair<QString, std::optional<double>>> notes;
        QString observationGenerale;
        std::optional<bool> stageValide;
    };
    QCoro::Task<EleveReleve> saisirEleve(SaisieEleve saisie);

    // The bodies, keys in the web service's order.
    static nlohmann::ordered_json corpsMaquette(const QString& classeId, const QString& anneeAcademique,
                                                const std::vector<ModuleMaquette>& modules);
    static nlohmann::ordered_json corpsModele(const QString& classeId, const ModeleReleve& modele);
    static nlohmann::ordered_json corpsEleve(const SaisieEleve& saisie);

private:
    std::shared_ptr<ApiClient> api_;
};

// The user text of anything the service or the reading of its answers raised.
QString messageReleve(const std::exception_ptr& error);
// The service's refusal (403) of this account, in its words (messageReleve); null for any other
// error.
FailurePtr refusReleve(const std::exception_ptr& error);

extern const state::Provider<std::shared_ptr<ReleveModulesService>> releveModulesProvider;
// Released once no page watches it; the page invalidates it to retry.
extern const state::FutureProvider<std::vector<ClasseReleve>> classesReleveProvider;

} // namespace korvane
