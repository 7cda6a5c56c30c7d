/*
 * Plain value records for exams, their supervision and the pupils called to them, with two tables
 * that pair a code with its French label. Type and status travel as raw text codes: estPublie,
 * estAnnule and estOuverte compare them exactly, and libelleDe looks one up for display. Optional
 * fields keep an absent value apart from an empty text or a zero.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace korvane {

struct Surveillance {
    QString id;
    QString enseignantId;
    std::optional<QString> salleId;
    bool estPrincipal = false;
    bool present = false;
};

struct Examen {
    QString id;
    QString libelle;
    QString type;
    // A record left unfilled counts as planned, so neither estPublie nor estAnnule holds for it.
    QString statut = QStringLiteral("planifie");
    QStringList classesIds;
    std::optional<QString> matiereId;
    std::optional<QString> periodeId;
    std::optional<QString> dateExamen;
    std::optional<QString> heureDebut;
    std::optional<QString> heureFin;
    QStringList sallesIds;
    std::optional<double> coefficient;
    std::optional<double> noteMax;
    bool notesSaisies = false;
    // Held apart from statut: estPublie reads the status alone and ignores this flag.
    bool notesPubliees = false;
    std::optional<QString> consignes;
    std::optional<QString> etablissementId;
    std::optional<QString> anneeAcademique;
    qint64 nbConvocations = 0;
    std::vector<Surveillance> surveillances;

    bool estPublie() const { return statut == QLatin1String("publie"); }
    bool estAnnule() const { return statut == QLatin1String("annule"); }
};

struct ConvocationExamen {
    QString id;
    QString nomComplet;
    std::optional<QString> matricule;
    std::optional<QString> classe;
    // Absent: the pupil has no seat.
    std::optional<QString> salle;
    // Optional on its own account: the sheet shows a dash without it, whatever salle holds.
    std::optional<qint64> numeroPlace;
    QString statut = QStringLiteral("convoque");
};

// The planning form's look-ups; other features hold records of the same names in other shapes,
// hence the feature's own namespace.
namespace examens {

struct EtablissementLeger {
    QString id;
    QString nom;
};

struct ClasseLegere {
    QString id;
    QString nom;
    std::optional<QString> etablissementId;
    std::optional<QString> anneeAcademique;
};

struct MatiereLegere {
    QString id;
    QString libelle;
    std::optional<QString> etablissementId;
};

struct PeriodeLegere {
    QString id;
    QString libelle;
    std::optional<QString> etablissementId;
    std::optional<QString> anneeAcademique;
    std::optional<QString> statut;

    // An absent status counts as open, because an empty optional differs from both codes; so does
    // a code other than these two.
    bool estOuverte() const {
        return statut != QStringLiteral("verrouillee") && statut != QStringLiteral("cloturee");
    }
};

struct SalleLegere {
    QString id;
    QString libelle;
    std::optional<QString> etablissementId;
    std::optional<qint64> capacite;
};

} // namespace examens

// generees decides the wording of messageConvocations: at 0 it reports total as already done and
// leaves sansPlace out.
struct ConvocationRun {
    qint64 generees = 0;
    qint64 sansPlace = 0;
    qint64 total = 0;
};

// libelleDe decodes code as Latin-1 and libelle as UTF-8, so codes must stay plain ASCII while
// labels may carry accents.
struct CodeLibelle {
    const char* code;
    const char* libelle;
};

// In the order the planning form offers them.
inline constexpr std::array<CodeLibelle, 6> typesExamen{{
    {"controle_continu", "Contrôle continu"},
    {"devoir_surveille", "Devoir surveillé"},
    {"composition", "Composition"},
    {"examen_blanc", "Examen blanc"},
    {"examen_officiel", "Examen officiel"},
    {"rattrapage", "Rattrapage"},
}};

// "planifie" is also the default of Examen::statut, and "annule" the code that the cancellation
// sends.
inline constexpr std::array<CodeLibelle, 5> statutsExamen{{
    {"planifie", "Planifié"},
    {"en_cours", "En cours"},
    {"termine", "Terminé"},
    {"publie", "Publié"},
    {"annule", "Annulé"},
}};

// The label of `code` in `table`; an unknown code shows as itself.
template <std::size_t N>
QString libelleDe(const std::array<CodeLibelle, N>& table, const QString& code) {
    // The first match wins: "en_cours" in statutsExamen stops at the second entry and gives "En
    // cours".
    for (const CodeLibelle& entree : table) {
        if (code == QLatin1String(entree.code))
            return QString::fromUtf8(entree.libelle);
    }
    return code;
}

} // namespace korvane
