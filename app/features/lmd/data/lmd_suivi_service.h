#pragma once

#include "core/network/api_client.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

// Reading rules of the follow-up answers. A text key of another kind throws json::JsonShapeError.
namespace lmd_lecture {
// A JSON array, else no element.
const nlohmann::ordered_json& _l(const nlohmann::ordered_json* value);
// A number cut toward zero, a text read as a whole number; anything else, out of range too, 0.
qint64 _i(const nlohmann::ordered_json* value);
// A number, or a text with a full stop; nothing otherwise.
std::optional<double> _r(const nlohmann::ordered_json* value);
// True only for the JSON value true.
bool _b(const nlohmann::ordered_json* value);
} // namespace lmd_lecture

struct EcMaquette {
    QString id;
    QString libelle;
    qint64 coefficient = 0;
    qint64 heures = 0;
    QString type = QStringLiteral("cm");

    static EcMaquette fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const EcMaquette&, const EcMaquette&) = default;
};

struct UeMaquette {
    QString code;
    QString libelle;
    double ects = 0;
    std::vector<EcMaquette> ecs;

    static UeMaquette fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const UeMaquette&, const UeMaquette&) = default;
};

struct SemestreMaquette {
    QString id;
    qint64 numero = 0;
    std::vector<UeMaquette> ues;

    double credits() const;
    static SemestreMaquette fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const SemestreMaquette&, const SemestreMaquette&) = default;
};

struct NiveauMaquette {
    QString id;
    QString niveau;
    std::vector<SemestreMaquette> semestres;

    QString libelle() const { return niveau.toUpper(); }
    static NiveauMaquette fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NiveauMaquette&, const NiveauMaquette&) = default;
};

struct ProgrammeDetail {
    QString id;
    QString code;
    QString libelle;
    QString cycle = QStringLiteral("licence");
    std::optional<QString> specialite;
    std::optional<QString> departement;
    std::optional<QString> signataire;
    QString modeleReleve = QStringLiteral("releve");
    std::optional<QString> entete;
    QString arrondi = QStringLiteral("troncature");
    std::vector<NiveauMaquette> niveaux;

    bool estBulletin() const { return modeleReleve == QLatin1String("bulletin"); }
    static ProgrammeDetail fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ProgrammeDetail&, const ProgrammeDetail&) = default;
};

// The programme's texts and transcript model, every one sent even when empty.
struct ModificationProgramme {
    QString libelle;
    QString specialite;
    QString departement;
    QString signataire;
    QString modeleReleve;
    QString entete;
    QString arrondi;
};

// One enrolment as listed for a programme.
struct InscriptionSuivi {
    QString id;
    QString etudiantNom = QStringLiteral("?");
    QString niveauId;
    std::optional<QString> niveau;
    std::optional<QString> matricule;
    QString anneeAcademique;
    std::optional<double> moyenneAnnuelle;
    qint64 ectsObtenus = 0;
    bool anneeValidee = false;

    static InscriptionSuivi fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const InscriptionSuivi&, const InscriptionSuivi&) = default;
};

// One hit of the student search.
struct EtudiantChoix {
    QString id;
    QString nomComplet;
    std::optional<QString> matricule;

    static EtudiantChoix fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const EtudiantChoix&, const EtudiantChoix&) = default;
};

// One element of a transcript's unit.
struct EcReleve {
    QString libelle;
    qint64 credits = 0;
    qint64 heures = 0;
    std::optional<double> note;

    static EcReleve fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const EcReleve&, const EcReleve&) = default;
};

// One teaching unit of a transcript, with the figures the service computed.
struct UeReleve {
    QString ueId;
    QString code;
    QString libelle;
    double ects = 0;
    double creditsAcquis = 0;
    std::optional<double> moyenneCalculee;
    bool moyenneJury = false;
    std::optional<double> moyenne;
    QString decision;
    std::vector<EcReleve> ecs;

    static UeReleve fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const UeReleve&, const UeReleve&) = default;
};

// The transcript of one enrolment for one semester, as the service composed it.
struct ReleveNotes {
    QString nom;
    std::optional<QString> devise;
    std::optional<QString> ville;
    std::vector<QString> tutelles;
    QString libelle;
    std::optional<QString> specialite;
    std::optional<QString> departement;
    std::optional<QString> signataire;
    QString modeleReleve = QStringLiteral("releve");
    std::vector<QString> entete;
    QString nomComplet;
    std::optional<QString> matricule;
    std::optional<QDate> dateNaissance;
    std::optional<QString> lieuNaissance;
    QString anneeAcademique;
    std::optional<QString> classe;
    qint64 semestre = 0;
    std::vector<UeReleve> ues;
    double total = 0;
    double credits = 0;
    double creditsValides = 0;
    std::optional<double> moyenneCalculee;
    bool moyenneCorrigee = false;
    std::optional<QString> observationJury;
    std::optional<double> moyenne;
    std::optional<QString> decision;
    std::optional<QString> observation;
    std::optional<qint64> rappelNumero;
    std::optional<double> rappelMoyenne;
    bool aAnnuelle = false;
    std::optional<double> moyenneAnnuelle;
    std::optional<QString> decisionAnnuelle;
    bool aCycle = false;
    std::optional<double> moyenneCycle;
    std::optional<QString> decisionCycle;

    bool estBulletin() const { return modeleReleve == QLatin1String("bulletin"); }
    // Throws json::JsonShapeError when the answer breaks a reading rule.
    static ReleveNotes fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ReleveNotes&, const ReleveNotes&) = default;
};

// One stored grade of one element for one session.
struct NoteSaisie {
    QString ecId;
    QString session = QStringLiteral("session_1");
    std::optional<double> note;
    bool absent = false;

    static NoteSaisie fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const NoteSaisie&, const NoteSaisie&) = default;
};

// Entries in the order they are sent.
using NotesParEc = std::vector<std::pair<QString, std::optional<double>>>;

// Credits as printed everywhere in the feature: "30", "22,5", "7,25".
QString fmtCredits(double value);

// Student id → latest track ("L2 · INFO · 2024-2025") from the answer of every enrolment.
// Throws on an element that is not an object or a year that is not a text.
QHash<QString, QString> parcoursDepuisInscriptions(const nlohmann::ordered_json& body);

// Online-only reads and changes of a programme, its structure and its enrolments. Every operation
// lets the transport error and reading errors escape; callers show messageApi(error).
class LmdSuiviService {
public:
    explicit LmdSuiviService(std::shared_ptr<ApiClient> api);

    QCoro::Task<ProgrammeDetail> programme(QString id);
    // Creates, one request at a time, the levels and semesters the programme lacks.
    QCoro::Task<> creerStructure(ProgrammeDetail programme);
    // `ues`: the units' JSON, in order.
    QCoro::Task<> definirMaquette(QString semestreId, nlohmann::ordered_json ues);
    QCoro::Task<> modifierProgramme(QString id, ModificationProgramme modification);

    QCoro::Task<std::vector<InscriptionSuivi>> inscriptions(QString programmeId);
    QCoro::Task<> inscrire(QString programmeId, QString etudiantId, QString niveauId, QString anneeAcademique);
    QCoro::Task<std::vector<EtudiantChoix>> rechercherEtudiants(QString texte);
    // Every enrolment of the establishment, as sent.
    QCoro::Task<nlohmann::ordered_json> toutesInscriptions();
    // One semester's transcript of an enrolment; an empty or non-object answer is an error.
    QCoro::Task<ReleveNotes> releve(QString inscriptionId, QString semestreId);

    // Both sessions' grades of an enrolment, as received.
    QCoro::Task<std::vector<NoteSaisie>> notes(QString inscriptionId);
    // One element per entry of `notes`, in order; an absent element is sent without a grade.
    QCoro::Task<> enregistrerNotes(QString inscriptionId, QString session, NotesParEc notes,
                                   QSet<QString> absents);
    // Nothing for a figure keeps the computed one.
    QCoro::Task<> corrigerMoyenneSemestre(QString inscriptionId, QString semestreId,
                                          std::optional<double> moyenne, std::optional<QString> observation,
                                          NotesParEc moyennesUe);

    // The client the follow-up requests go through, for the loaders beside the service.
    std::shared_ptr<ApiClient> api() const { return api_; }

    // The text shown for any error of the service or of reading its answers.
    static QString messageApi(const std::exception_ptr& error);

private:
    std::shared_ptr<ApiClient> api_;
};

extern const state::Provider<std::shared_ptr<LmdSuiviService>> lmdSuiviProvider;
// Released when no page watches it.
extern const state::Family<state::FutureProvider<ProgrammeDetail>, QString> programmeDetailProvider;
// The enrolments of one programme; a reload keeps the previous list on screen.
extern const state::Family<state::FutureProvider<std::vector<InscriptionSuivi>>, QString>
    inscriptionsProgrammeProvider;

} // namespace korvane
