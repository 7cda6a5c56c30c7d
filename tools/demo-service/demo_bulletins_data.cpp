// The made-up grades of the demonstration school: ten subjects, three terms a year, the subject
// assignments of the fourteen classes with their coefficients, and first-term grades for two
// classes.

#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_school.h"

#include <array>
#include <vector>

namespace korvane::demo {

namespace bulletins_data {

// Fills the school's store with subjects, terms, subject assignments and first-term grades. The
// order matters: subjects come first, then the terms and assignments of two years, and last the
// grades, which read the assignments back from the store. Classes and students are only read here,
// so they must be seeded beforehand. Nothing is random: values and absences come from loop
// counters, so the same store and clock give the same records.
struct MatiereDemo {
    const char* code;
    const char* libelle;
};

constexpr std::array<MatiereDemo, 10> matieres{{
    {"MATH", "Mathématiques"},
    {"FR", "Français"},
    {"ANG", "Anglais"},
    {"HG", "Histoire-Géographie"},
    {"SVT", "Sciences de la vie et de la Terre"},
    {"PC", "Physique-Chimie"},
    {"PHILO", "Philosophie"},
    {"EPS", "Éducation physique et sportive"},
    {"ECM", "Éducation civique et morale"},
    {"INFO", "Informatique"},
}};

// Coefficients by kind of class, highest first.
using Programme = std::vector<std::pair<const char*, int>>;

// Chooses the subjects and coefficients from the class's niveau, and from its filiere when no
// level matches. Each code listed here must also stand in matieres, because an assignment builds
// its subject's id from the code without looking the subject up.
const Programme& programmeDe(const Json& classe) {
    static const Programme primaire{{"FR", 4}, {"MATH", 4}, {"HG", 2}, {"SVT", 2}, {"ECM", 1}, {"EPS", 1}};
    static const Programme college{{"MATH", 4}, {"FR", 4}, {"PC", 2},  {"SVT", 2},
                                   {"ANG", 2},  {"HG", 2}, {"ECM", 1}, {"EPS", 1}};
    static const Programme seconde{{"MATH", 4}, {"FR", 4}, {"PC", 3},   {"SVT", 2},
                                   {"ANG", 2},  {"HG", 2}, {"INFO", 1}, {"EPS", 1}};
    static const Programme litteraire{{"FR", 5},   {"PHILO", 4}, {"ANG", 3}, {"HG", 3},
                                      {"MATH", 2}, {"SVT", 1},   {"EPS", 1}};
    static const Programme scientifique{{"MATH", 5}, {"PC", 5}, {"SVT", 4}, {"FR", 3},  {"PHILO", 2},
                                        {"ANG", 2},  {"HG", 2}, {"EPS", 1}, {"INFO", 1}};
    const QString niveau = textOf(classe, "niveau").value_or(QString());
    const QString filiere = textOf(classe, "filiere").value_or(QString());
    if (niveau.startsWith(QLatin1String("primaire")) || niveau == QLatin1String("prescolaire"))
        return primaire;
    if (niveau.startsWith(QLatin1String("college")))
        return college;
    if (niveau == QLatin1String("lycee_2nd"))
        return seconde;
    // Whatever level is left lands here, and a missing or unknown filiere counts as literary.
    return filiere == QLatin1String("scientifique") ? scientifique : litteraire;
}

QString matiereId(const char* code) {
    // "MATH" gives "mat_lp_math". Subjects and assignments both take the id from here, which keeps
    // the references matching.
    return QStringLiteral("mat_lp_") + QString::fromLatin1(code).toLower();
}

// A day's date without zone: the school's own clock.
std::string jour(int annee, int mois, int j, int heure = 0) {
    return utf8(QDateTime(QDate(annee, mois, j), QTime(heure, 0))
                    .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

// When a first-term grade was typed: early December, and never after the clock's day.
std::string dateNote(const QDateTime& now, int debut, int rang) {
    QDateTime quand(QDate(debut, 12, 1 + rang % 8), QTime(10, 0));
    // Despite its name this is one to eight days back, depending on rang. With the clock on 3
    // December and rang 2, the planned 3 December at 10:00 is later than 30 November, so the grade
    // is dated 30 November at 10:00. On 20 December the planned day would stand.
    const QDateTime hier = now.toLocalTime().addDays(-1 - rang % 8);
    if (quand > hier)
        quand = QDateTime(hier.date(), QTime(10, 0));
    return utf8(quand.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

} // namespace bulletins_data

void seedBulletins(DemoSchool& school, const QDateTime& now) {
    using namespace bulletins_data;
    const QString etablissement = DemoSchool::etablissementId;
    for (const MatiereDemo& m : matieres)
        school.putRecord(collectionMatieres,
                         {{"id", utf8(matiereId(m.code))},
                          {"code", m.code},
                          {"libelle", m.libelle},
                          {"etablissementId", utf8(etablissement)},
                          {"actif", true},
                          {"observations", nullptr}},
                         now);

    const QString courante = anneeAcademiqueDe(now);
    // "2025-2026" gives 2025, the number from which the years, dates and ids below are built.
    const int debutCourant = courante.left(4).toInt();
    // Only the current year's classes are kept, and the loop below uses them for both years: last
    // year's assignments point to the same class ids.
    std::vector<Json> classes;
    for (const DemoRecord& c : school.records(QStringLiteral("classes")))
        if (textOf(c.data, "anneeAcademique") == courante &&
            textOf(c.data, "etablissementId") == etablissement)
            classes.push_back(c.data);

    for (const int debut : {debutCourant - 1, debutCourant}) {
        const std::string annee = utf8(QStringLiteral("%1-%2").arg(debut).arg(debut + 1));
        struct Trimestre {
            const char* libelle;
            std::string du, au;
            const char* statut;
        };
        const Trimestre trimestres[] = {
            {"1ᵉʳ Trimestre", jour(debut, 10, 1), jour(debut, 12, 20), "cloturee"},
            {"2ᵉ Trimestre", jour(debut + 1, 1, 5), jour(debut + 1, 3, 31), "ouverte"},
            {"3ᵉ Trimestre", jour(debut + 1, 4, 13), jour(debut + 1, 6, 30), "ouverte"},
        };
        // Serves as the term's rank and as the end of its id, as in per_lp_2025_t1. The grades
        // below rebuild that id for the first term, so the closed term must stay first in the
        // array.
        int ordre = 1;
        for (const Trimestre& t : trimestres) {
            school.putRecord(collectionPeriodes,
                             {{"id", utf8(QStringLiteral("per_lp_%1_t%2").arg(debut).arg(ordre))},
                              {"type", "trimestre"},
                              {"ordre", ordre},
                              {"libelle", t.libelle},
                              {"dateDebut", t.du},
                              {"dateFin", t.au},
                              {"anneeAcademique", annee},
                              {"etablissementId", utf8(etablissement)},
                              {"statut", t.statut}},
                             now);
            ++ordre;
        }
        for (const Json& classe : classes) {
            const QString classeId = textOf(classe, "id").value_or(QString());
            const bool lycee =
                textOf(classe, "niveau").value_or(QString()).startsWith(QLatin1String("lycee"));
            for (const auto& [code, coefficient] : programmeDe(classe)) {
                const QString c = QString::fromLatin1(code);
                // Mathematics and physics have a teacher only in the lycee classes, French has one
                // everywhere, and the other subjects stay null.
                Json enseignant = nullptr;
                if (lycee && (c == QLatin1String("MATH") || c == QLatin1String("PC")))
                    enseignant = "usr_enseignant";
                else if (c == QLatin1String("FR"))
                    enseignant = "usr_enseignante2";
                // mid(4) drops "cls_", so cls_lp_tlc with MATH in 2025 becomes
                // mc_lp_tlc_math_2025. The year has to be in the id because both passes go over
                // the same classes.
                school.putRecord(
                    collectionAffectations,
                    {{"id", utf8(QStringLiteral("mc_%1_%2_%3").arg(classeId.mid(4), c.toLower()).arg(debut))},
                     {"matiereId", utf8(matiereId(code))},
                     {"classeId", utf8(classeId)},
                     {"coefficient", coefficient},
                     {"anneeAcademique", annee},
                     {"enseignantId", enseignant},
                     {"actif", true}},
                    now);
            }
        }
    }

    // First-term grades of Tle C and 3e A, each a multiple of a quarter point from 5 to 19.
    const std::string periode = utf8(QStringLiteral("per_lp_%1_t1").arg(debutCourant));
    // Runs on across both classes so that grade ids never repeat, while e and s, the student's and
    // the subject's rank, start again at 0.
    int n = 0;
    for (const char* classeId : {"cls_lp_tlc", "cls_lp_3a"}) {
        std::vector<Json> affectations;
        for (const DemoRecord& a : school.records(collectionAffectations))
            if (textOf(a.data, "classeId") == QLatin1String(classeId) &&
                textOf(a.data, "anneeAcademique") == courante)
                affectations.push_back(a.data);
        int e = 0;
        for (const DemoRecord& eleve : school.records(QStringLiteral("eleves"))) {
            const QString statut = textOf(eleve.data, "statut").value_or(QString());
            // Only enrolled and repeating students are graded. The others are skipped before e
            // moves on, so they leave no gap in the ranks.
            if (textOf(eleve.data, "classeId") != QLatin1String(classeId) ||
                (statut != QLatin1String("inscrit") && statut != QLatin1String("redoublant")))
                continue;
            int s = 0;
            for (const Json& a : affectations) {
                // Student 9 in subject 1 gives 45 + 3 = 48, and 48 % 41 is 7: absent, stored with
                // the value 0. Student 1 in subject 2 gives 7 + 26 + 2 = 35, so 5 + 35 * 0.25 =
                // 13.75. The remainder is at most 56, which caps the value at 19.
                const bool absent = (e * 5 + s * 3) % 41 == 7;
                const double valeur = absent ? 0.0 : 5.0 + ((e * 7 + s * 13 + e * s) % 57) * 0.25;
                // A grade is signed by the assignment's teacher, or by usr_censeur where the
                // assignment has none.
                school.putRecord(
                    collectionNotes,
                    {{"id", utf8(QStringLiteral("note_lp_%1").arg(++n, 5, 10, QLatin1Char('0')))},
                     {"eleveId", utf8(eleve.id())},
                     {"matiereClasseId", a["id"]},
                     {"periodeId", periode},
                     {"valeur", valeur},
                     {"dateAttribution", dateNote(now, debutCourant, s)},
                     {"encodeePar", a["enseignantId"].is_null() ? Json("usr_censeur") : a["enseignantId"]},
                     {"observation", nullptr},
                     {"absent", absent}},
                    now);
                ++s;
            }
            ++e;
        }
    }
}

} // namespace korvane::demo
