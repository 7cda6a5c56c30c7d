// The made-up students of the demonstration school: fourteen classes of the clock's academic year
// from CI to Terminale and two archived classes of the year before, 486 students with one or two
// parents each, and a few in the other establishments.

#include "demo-service/demo_eleves.h"
#include "demo-service/demo_frais.h"
#include "demo-service/demo_school.h"

#include <QRegularExpression>

#include <array>
#include <tuple>

namespace korvane::demo {

namespace eleves_data {

// Fills the demonstration school with classes, students and parents, all derived by arithmetic
// from a running number and the clock, so the same clock gives the same school. seedEleves numbers
// the students, deals them out to the classes and calls ajouter for each, which stores the parents
// and then the student. The classes are written after their students, once the head counts are
// known. The matricule functions share the prefix that the seeding uses, so the numbers given
// later continue the seeded ones.
struct ClasseDemo {
    const char* id;
    const char* nom;
    const char* niveau; // the service's level code
    // Null for the classes below the lycée, and stored as a JSON null.
    const char* filiere;
    int age; // typical age of its students
};

// The position in this table decides who sits where, since seedEleves deals the students out by
// index. Reordering or adding a class moves seeded students to other classes and changes their
// ages.
constexpr std::array<ClasseDemo, 14> classes{{
    {"cls_lp_ci", "CI A", "primaire_ci", nullptr, 6},
    {"cls_lp_cp", "CP A", "primaire_cp", nullptr, 7},
    {"cls_lp_ce1", "CE1 A", "primaire_ce1", nullptr, 8},
    {"cls_lp_ce2", "CE2 A", "primaire_ce2", nullptr, 9},
    {"cls_lp_cm1", "CM1 A", "primaire_cm1", nullptr, 10},
    {"cls_lp_cm2", "CM2 A", "primaire_cm2", nullptr, 11},
    {"cls_lp_6a", "6e A", "college_6e", nullptr, 12},
    {"cls_lp_5a", "5e A", "college_5e", nullptr, 13},
    {"cls_lp_4a", "4e A", "college_4e", nullptr, 14},
    {"cls_lp_3a", "3e A", "college_3e", nullptr, 15},
    {"cls_lp_2a", "2nde A", "lycee_2nd", "generale", 16},
    {"cls_lp_1a", "1ère A", "lycee_1ere", "litteraire", 17},
    {"cls_lp_tla", "Tle A", "lycee_terminale", "litteraire", 18},
    {"cls_lp_tlc", "Tle C", "lycee_terminale", "scientifique", 18},
}};

// The sizes of the name tables matter: nomEtPrenoms relies on 60 family names and 40 first names
// to avoid repeats. Check its arithmetic before adding or removing a name.
constexpr std::array<const char*, 60> nomsFamille{{
    "Abdou",   "Adamou",  "Alzouma",  "Amadou",  "Bako",    "Boubacar",  "Chaibou", "Dan Baba", "Daouda",
    "Djibo",   "Garba",   "Gado",     "Hama",    "Hamidou", "Harouna",   "Ibrahim", "Idé",      "Illo",
    "Issaka",  "Kanta",   "Kountché", "Laouali", "Mahaman", "Maïga",     "Malam",   "Moumouni", "Moussa",
    "Nouhou",  "Oumarou", "Saidou",   "Salifou", "Sani",    "Seyni",     "Soumana", "Tahirou",  "Tanimoun",
    "Yacouba", "Zakari",  "Zibo",     "Souley",  "Abarchi", "Alou",      "Bawa",    "Dandobi",  "Elhadji",
    "Gambo",   "Habou",   "Issoufou", "Kadri",   "Mamane",  "Mounkaila", "Nomao",   "Ousmane",  "Rabiou",
    "Sabo",    "Tchiana", "Wonkoye",  "Yahaya",  "Zodi",    "Hassane",
}};

constexpr std::array<const char*, 40> prenomsGarcons{{
    "Abdoul Aziz", "Aboubacar", "Adam",     "Alassane", "Aliou",      "Bachir",   "Boureima",  "Djibrilla",
    "Elhadj",      "Hamza",     "Habibou",  "Ismaël",   "Karim",      "Lawali",   "Mahamadou", "Moctar",
    "Nafiou",      "Omar",      "Rachid",   "Salissou", "Souleymane", "Tidjani",  "Yacine",    "Zakaria",
    "Abdoulaye",   "Amadou",    "Chérif",   "Daouda",   "Farouk",     "Hachimou", "Idrissa",   "Kabirou",
    "Mamoudou",    "Nassirou",  "Ousseini", "Rabiou",   "Sani",       "Tahirou",  "Yahaya",    "Zoubeirou",
}};

constexpr std::array<const char*, 40> prenomsFilles{{
    "Aïcha",     "Amina",  "Balkissa",  "Djamila", "Fati",      "Fatouma",   "Hadiza",   "Hawa",
    "Kadidja",   "Laïla",  "Mariama",   "Nafissa", "Oumou",     "Rahinatou", "Ramatou",  "Safiatou",
    "Salamatou", "Sakina", "Souad",     "Zalika",  "Zeinabou",  "Aminatou",  "Hassana",  "Rakia",
    "Adama",     "Bibata", "Delphine",  "Esther",  "Halimatou", "Habsatou",  "Maimouna", "Nana",
    "Ouma",      "Rabi",   "Sahadatou", "Téné",    "Zara",      "Firdaous",  "Hamsatou", "Samira",
}};

constexpr std::array<const char*, 8> professions{{
    "Commerçant",
    "Enseignante",
    "Infirmier",
    "Cultivateur",
    "Couturière",
    "Fonctionnaire",
    "Chauffeur",
    "Comptable",
}};

constexpr std::array<const char*, 6> lieux{{"Niamey", "Zinder", "Maradi", "Tahoua", "Dosso", "Agadez"}};

// The student's name: within each sex, the n-th student takes the n-th pair of an order that
// never comes back to a pair before 2 400 students, so no two students share a name.
std::pair<QString, QString> nomEtPrenoms(int n) {
    // Even numbers are boys and odd ones girls, each sex counted apart: 0 and 1 both have rank 0,
    // 2 and 3 rank 1. Such neighbours share a family name but draw from different first names.
    const int rang = n / 2;
    const bool fille = n % 2 == 1;
    const auto& prenoms = fille ? prenomsFilles : prenomsGarcons;
    // 7 has no common factor with 60, so 60 successive ranks go through all the family names
    // before one returns.
    const int famille = int((rang * 7) % int(nomsFamille.size()));
    // The added rank / 60 shifts the first name at each round of family names. Ranks 0, 60 and 120
    // share family name 0 but get first names 0, 21 and 2. Without the shift, rank 120 would give
    // the same pair as rank 0.
    const int prenom = int((rang / int(nomsFamille.size()) + rang) % int(prenoms.size()));
    return {QString::fromUtf8(nomsFamille[std::size_t(famille)]),
            QString::fromUtf8(prenoms[std::size_t(prenom)])};
}

std::string text(const QString& value) {
    return value.toStdString();
}

// Midnight without a zone, since these are calendar dates; a zone could move a birthday to the day
// before when converted.
QString iso(const QDate& date) {
    return date.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
}

Json parent(const QString& id, const QString& nom, const QString& prenoms, const char* lien, int numero,
            bool principal, const char* profession) {
    // The remainder is taken before the addition, so the seven digits lie between 1000000 and
    // 9999998 and never need padding. For numero 3 they are 1000000 + 23757 = 1023757. Seeded
    // numbers stay below 1 000, where the product does not reach the modulus, so no two seeded
    // parents share a telephone.
    return {{"id", text(id)},
            {"nom", text(nom)},
            {"prenoms", text(prenoms)},
            {"lien", lien},
            {"telephone",
             text(QStringLiteral("9%1").arg(1000000 + numero * 7919 % 8999999, 7, 10, QLatin1Char('0')))},
            {"email", nullptr},
            {"profession", profession},
            {"adresse", "Niamey"},
            {"numeroPiece", nullptr},
            {"estPrincipal", principal}};
}

// One student with its parents, and the parents stored on their own too.
void ajouter(DemoSchool& school, const QDateTime& now, int n, const QString& id, const QString& matricule,
             const QString& etablissementId, const ClasseDemo* classe, const char* statut) {
    // Must use the same parity as nomEtPrenoms, otherwise the recorded sex would no longer agree
    // with the first name.
    const bool fille = n % 2 == 1;
    const auto [nom, prenoms] = nomEtPrenoms(n);
    const int rentree = anneeAcademiqueDe(now).left(4).toInt();
    // Students without a class get an age from 8 to 17, according to the last digit of their
    // number.
    const int age = classe ? classe->age : 8 + n % 10;
    // Days stop at 28 so that the date exists in every month. Student 20 is in the ninth class,
    // typical age 14: in 2026-2027 the birth date is 5 September 2012.
    const QDate naissance(rentree - age, 1 + n % 12, 1 + (n * 3) % 28);

    Json parents = Json::array();
    const QString pere = QStringLiteral("par_%1_p").arg(id);
    // The father is present for every student, bears the student's family name and is the main
    // contact. The numbers n * 2 here and n * 2 + 1 for the mother keep their telephones apart.
    parents.push_back(parent(pere, nom,
                             QString::fromUtf8(prenomsGarcons[(n * 3 + 1) % prenomsGarcons.size()]), "pere",
                             n * 2, true, professions[n % professions.size()]));
    // One student in three, those whose number is a multiple of 3, has only a father, so that both
    // kinds of family occur.
    if (n % 3 != 0) {
        const QString mere = QStringLiteral("par_%1_m").arg(id);
        parents.push_back(parent(mere, QString::fromUtf8(nomsFamille[(n * 11 + 3) % nomsFamille.size()]),
                                 QString::fromUtf8(prenomsFilles[(n * 3 + 2) % prenomsFilles.size()]), "mere",
                                 n * 2 + 1, false, professions[(n + 3) % professions.size()]));
    }
    // The service keeps each parent under the student's establishment.
    for (Json p : parents) {
        // The loop works on copies, so the establishment is added to the parents stored on their
        // own and not to those embedded in the student. It must run before the list is moved into
        // the student's record below.
        p["etablissementId"] = text(etablissementId);
        school.putRecord(QStringLiteral("parents"), std::move(p), now);
    }

    // Written straight to the store and not through enregistrerEleve: the classes do not exist yet
    // at this point, and seedEleves does the counting itself. parentPrincipalId has to name the
    // parent flagged estPrincipal, here the father.
    school.putRecord(QStringLiteral("eleves"),
                     {{"id", text(id)},
                      {"matricule", text(matricule)},
                      {"nom", text(nom)},
                      {"prenoms", text(prenoms)},
                      {"dateNaissance", text(iso(naissance))},
                      {"sexe", fille ? "F" : "M"},
                      {"lieuNaissance", lieux[n % lieux.size()]},
                      {"nationalite", "Nigérienne"},
                      {"etablissementId", text(etablissementId)},
                      {"classeId", classe ? Json(classe->id) : Json(nullptr)},
                      {"statut", statut},
                      {"dateInscription",
                       text(QDate(rentree, 9, 15).toString(Qt::ISODate) + QStringLiteral("T08:00:00.000"))},
                      {"parentPrincipalId", text(pere)},
                      {"parents", std::move(parents)},
                      {"photoUrl", nullptr},
                      {"observations", nullptr}},
                     now);
}

} // namespace eleves_data

void seedEleves(DemoSchool& school, const QDateTime& now) {
    using namespace eleves_data;
    const QString annee = anneeAcademiqueDe(now);
    // 474 students remain for 14 classes once the 12 without a class are set aside: the first
    // twelve classes get 34 each and the last two 33, under the maximum of 45.
    constexpr int total = 486;
    constexpr int sansClasse = 12;
    // Head counts at the same indexes as the classes table.
    std::array<int, classes.size()> effectifs{};
    for (int n = 0; n < total; ++n) {
        const ClasseDemo* classe = nullptr;
        if (n >= sansClasse) {
            // Deals the students out in turn: 12 goes to the first class, 25 to the last, 26 to
            // the first again.
            const std::size_t i = std::size_t(n - sansClasse) % classes.size();
            classe = &classes[i];
            // Counted before the status is chosen, so students who left or were transferred are
            // included in their class's figure.
            ++effectifs[i];
        }
        const char* statut = "inscrit";
        // The remainders scatter the special statuses over the classes: 40, 137, 234, 331 and 428
        // dropped out, and five others were transferred. No number below 486 meets two of the
        // conditions, so the order of the tests would matter only with a larger total.
        if (n % 97 == 40)
            statut = "abandon";
        else if (n % 89 == 50)
            statut = "transfere";
        else if (n % 23 == 7)
            statut = "redoublant";
        // Ids and matricules start from 1, not 0: the first student is eleve_lp_0001 and the last
        // eleve_lp_0486.
        ajouter(school, now, n, QStringLiteral("eleve_lp_%1").arg(n + 1, 4, 10, QLatin1Char('0')),
                prefixeMatricule(now) + QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0')),
                DemoSchool::etablissementId, classe, statut);
    }
    // Comes after the students because effectifs is complete only then.
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const ClasseDemo& c = classes[i];
        school.putRecord(QStringLiteral("classes"),
                         {{"id", c.id},
                          {"nom", c.nom},
                          {"niveau", c.niveau},
                          {"filiere", c.filiere ? Json(c.filiere) : Json(nullptr)},
                          {"anneeAcademique", text(annee)},
                          {"etablissementId", text(DemoSchool::etablissementId)},
                          {"effectifMax", 45},
                          {"effectifActuel", effectifs[i]},
                          {"actif", true}},
                         now);
    }
    // Two classes of the year before, archived: they show only when archived classes are asked for.
    for (const auto& [id, nom, niveau] : {std::tuple{"cls_lp_2425_6a", "6e A", "college_6e"},
                                          std::tuple{"cls_lp_2425_3a", "3e A", "college_3e"}}) {
        // The year follows the clock while the ids are fixed text. The head count is 0 because no
        // seeded student is placed in these classes.
        school.putRecord(QStringLiteral("classes"),
                         {{"id", id},
                          {"nom", nom},
                          {"niveau", niveau},
                          {"filiere", nullptr},
                          {"anneeAcademique", text(anneeAvant(annee))},
                          {"etablissementId", text(DemoSchool::etablissementId)},
                          {"effectifMax", 45},
                          {"effectifActuel", 0},
                          {"actif", false}},
                         now);
    }
    // A few students of the other establishments, which the school's staff never sees.
    const std::array<std::pair<const char*, const char*>, 5> ailleurs{{
        {"etab_lyceedufleuve", "LF-0001"},
        {"etab_lyceedufleuve", "LF-0002"},
        {"etab_lyceedufleuve", "LF-0003"},
        {"etab_collegesahel", "CS-0001"},
        {"etab_collegesahel", "CS-0002"},
    }};
    // The numbering goes on from the school's students, so these five take new name pairs, parent
    // ids and telephones instead of repeating the first ones.
    int n = total;
    for (const auto& [etablissement, matricule] : ailleurs) {
        // Without a class they enter no head count, and their matricules lack the year's prefix,
        // so prochainMatricule passes over them.
        ajouter(school, now, n, QStringLiteral("eleve_ext_%1").arg(n), QString::fromLatin1(matricule),
                QString::fromLatin1(etablissement), nullptr, "inscrit");
        ++n;
    }
}

QString prefixeMatricule(const QDateTime& now) {
    // Takes the third and fourth characters of the year: "2026-2027" gives "26".
    return anneeAcademiqueDe(now).mid(2, 2) + QLatin1Char('-');
}

QString prochainMatricule(DemoSchool& school, const QDateTime& now) {
    const QString prefixe = prefixeMatricule(now);
    // Anchored at both ends, so matricules of other years or forms are left out. Four digits is a
    // minimum, which lets the numbering continue past 9999.
    const QRegularExpression numero(QLatin1Char('^') + prefixe + QStringLiteral("(\\d{4,})$"));
    int plusGrand = 0;
    for (const DemoRecord& record : school.records(QStringLiteral("eleves"))) {
        const auto match = numero.match(textOf(record.data, "matricule").value_or(QString()));
        // Compared as numbers, because as text "10000" would come before "9999".
        if (match.hasMatch())
            plusGrand = std::max(plusGrand, match.captured(1).toInt());
    }
    // One more than the greatest number in use, so gaps are not filled again and the count of
    // students plays no part. After the seeding, 486 gives "26-0487"; in a year without any
    // matricule the first is 0001. The number is not reserved: until a student is stored with it,
    // another call returns the same one.
    return prefixe + QStringLiteral("%1").arg(plusGrand + 1, 4, 10, QLatin1Char('0'));
}

} // namespace korvane::demo
