// The report card and the class ranking from rows already read, and their value types.

#include "core/utils/decimal_formatter.h"
#include "features/bulletins/domain/entities/bulletin.h"
#include "features/bulletins/domain/entities/bulletins_keys.h"
#include "features/bulletins/domain/services/calcul_bulletin.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

// Exercises the report card, the mention scale, the automatic comments and the class ranking
// purely in memory, with no store or clock. Small helpers build grades and assignments that are
// tied together by the assignment id, and those go into CalculBulletin::construire or
// CalculClassement::classer. The results are then flattened into string lists, so that one
// comparison checks both content and order. Averages are judged as printed with two decimals, a
// rule that the mentions, the comments and the ranks share. No test depends on another, as each
// builds its own input.
Note note(const QString& eleveId, const QString& affectationId, double valeur, bool absent = false) {
    Note n;
    // Two grades of one student in one assignment get the same id, such as "e1-fr".
    n.id = eleveId + QLatin1Char('-') + affectationId;
    n.eleveId = eleveId;
    n.matiereClasseId = affectationId;
    n.periodeId = QStringLiteral("p1");
    n.valeur = valeur;
    n.absent = absent;
    return n;
}
Note absente(const QString& eleveId, const QString& affectationId) {
    // The value 0 would pull an average down if an absence were counted by mistake, so the
    // expected averages also prove that it is left out.
    return note(eleveId, affectationId, 0, true);
}

MatiereClasse affectation(const QString& id, qint64 coefficient) {
    // The "m-" prefix must match the subject id built in ligne(), since both describe the same
    // subject.
    return MatiereClasse{id, QStringLiteral("m-") + id, QStringLiteral("c1"), coefficient,
                         QStringLiteral("2025-2026")};
}

AffectationBulletin ligne(const QString& id, const QString& libelle, qint64 coefficient) {
    // The last braces leave the class statistics at their defaults; a test that needs them sets
    // them itself.
    return AffectationBulletin{
        affectation(id, coefficient), Matiere{QStringLiteral("m-") + id, id, libelle}, {}};
}

// Highest coefficient first, as the store answers them.
std::vector<AffectationBulletin> affectationsFixture() {
    // This order differs from the order by label that the card is expected to give, so a card that
    // merely kept its input order would fail.
    return {ligne("maths", "Maths", 4), ligne("fr", "Français", 3), ligne("ang", "Anglais", 2),
            ligne("svt", "SVT", 2), ligne("eps", "Éducation physique", 1)};
}

QStringList libelles(const Bulletin& b) {
    QStringList out;
    for (const auto& l : b.lignes)
        out << l.matiere.libelle;
    return out;
}

QStringList appreciations(const Bulletin& b) {
    QStringList out;
    for (const auto& l : b.lignes)
        out << l.appreciationAuto();
    return out;
}

QStringList classement(const std::vector<RangEleve>& rangs) {
    // Gives entries such as "C 1/3": the student, the rank, then the number of students ranked.
    QStringList out;
    for (const auto& r : rangs)
        out << r.eleveId + QLatin1Char(' ') + r.rangAffichage();
    return out;
}

} // namespace

TEST(CalculBulletin, FixtureCardGivesLinesTotalsPrintedAverageAndComments) {
    // SVT gets no grade at all while Anglais gets an absence: two cases that both stay out of the
    // average but print different comments.
    const std::vector<Note> notes{note("e1", "maths", 12.5), note("e1", "fr", 9), absente("e1", "ang"),
                                  note("e1", "eps", 16)};
    const Bulletin b =
        CalculBulletin::construire({"Awa DIALLO", "M1", "c1", "Tle C"}, affectationsFixture(), notes, 28);

    // Sorted by label and not by id, as "eps" would otherwise come second. The accented É falls
    // after S, so this is not French dictionary order.
    EXPECT_EQ(libelles(b), (QStringList{"Anglais", "Français", "Maths", "SVT", "Éducation physique"}));
    // 12.5 × 4 + 9 × 3 + 16 × 1 = 93, over coefficients 4 + 3 + 1 = 8, hence 11.625. Anglais (2)
    // and SVT (2) add neither points nor coefficients.
    EXPECT_DOUBLE_EQ(b.totalPoints(), 93.0);
    EXPECT_EQ(b.totalCoefficients(), 8);
    EXPECT_DOUBLE_EQ(b.moyenneGenerale(), 11.625);
    // 11.625 lies exactly halfway between two printable values, and the half goes up.
    EXPECT_EQ(DecimalFormatter::twoDecimals(b.moyenneGenerale()), QStringLiteral("11,63"));
    EXPECT_EQ(b.mention(), Mention::passable);
    EXPECT_EQ(appreciations(b), (QStringList{"Absent", "Doit fournir plus d'efforts", "Bons résultats", "—",
                                             "Excellent travail"}));
    EXPECT_EQ(b.effectif, 28);
    EXPECT_EQ(b.classeLibelle, QStringLiteral("Tle C"));
}

TEST(CalculBulletin, MissingSubjectDropsItsLineAndLaterGradeReplacesEarlier) {
    auto affectations = affectationsFixture();
    affectations[0].matiere.reset(); // Maths missing locally
    affectations[1].statistiques = {11.0, 6.0, 15.5};
    // The 20 in Maths must vanish with its line, and the second Français grade must win over the
    // first by its place in the list.
    const std::vector<Note> notes{note("e1", "maths", 20), note("e1", "fr", 4), note("e1", "fr", 14)};
    const Bulletin b = CalculBulletin::construire({}, affectations, notes, 3);

    EXPECT_FALSE(libelles(b).contains(QStringLiteral("Maths")));
    // Only 14 × 3 / 3 is left. Keeping the earlier 4 as well would give 9, and keeping Maths would
    // give (80 + 42) / 7, about 17.43.
    EXPECT_DOUBLE_EQ(b.moyenneGenerale(), 14.0);
    const auto fr = std::find_if(b.lignes.begin(), b.lignes.end(), [](const auto& l) {
        return l.matiere.libelle == QStringLiteral("Français");
    });
    ASSERT_NE(fr, b.lignes.end());
    // Shows the order of the three statistics set above: average, lowest, highest.
    EXPECT_EQ(fr->moyenneClasse, 11.0);
    EXPECT_EQ(fr->minClasse, 6.0);
    EXPECT_EQ(fr->maxClasse, 15.5);
}

TEST(CalculBulletin, NoGradeOrOnlyAbsentGivesZeroAndInsuffisant) {
    // Both inputs leave a coefficient total of 0, where the average must be a plain 0 and not the
    // result of a division by zero.
    for (const auto& notes : {std::vector<Note>{}, std::vector<Note>{absente("e1", "maths")}}) {
        const Bulletin b = CalculBulletin::construire({}, affectationsFixture(), notes, 1);
        // Subjects without a grade keep their line on the card.
        EXPECT_EQ(b.lignes.size(), 5u);
        EXPECT_EQ(b.totalPoints(), 0.0);
        EXPECT_EQ(b.totalCoefficients(), 0);
        EXPECT_EQ(b.moyenneGenerale(), 0.0);
        EXPECT_EQ(b.mention(), Mention::insuffisant);
    }
}

TEST(Mention, ByAverageAsPrinted) {
    // The rows sit on a threshold or just below it. 9.996 prints as 10,00 and so earns passable,
    // whereas 9.99 prints unchanged and stays insuffisant.
    const struct {
        double moyenne;
        Mention attendue;
        const char* imprimee;
    } cas[] = {
        {18, Mention::excellence, "18,00"},   {17.99, Mention::tresBien, "17,99"},
        {16, Mention::tresBien, "16,00"},     {14, Mention::bien, "14,00"},
        {12, Mention::assezBien, "12,00"},    {10, Mention::passable, "10,00"},
        {9.99, Mention::insuffisant, "9,99"}, {9.996, Mention::passable, "10,00"},
        {15.999, Mention::tresBien, "16,00"}, {0, Mention::insuffisant, "0,00"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Mention::pourMoyenne(c.moyenne), c.attendue) << c.moyenne;
        EXPECT_EQ(DecimalFormatter::twoDecimals(c.moyenne), QString::fromUtf8(c.imprimee)) << c.moyenne;
    }
}

TEST(Mention, ValuesLabelsThresholdsAndTextForm) {
    QStringList libelles;
    QList<double> seuils;
    // The values run from the highest threshold down, and the last threshold is 0, so an average
    // of 0 still has a mention.
    for (const Mention m : Mention::values()) {
        libelles << m.libelle();
        seuils << m.seuil();
    }
    EXPECT_EQ(libelles,
              (QStringList{"Excellence", "Très Bien", "Bien", "Assez Bien", "Passable", "Insuffisant"}));
    EXPECT_EQ(seuils, (QList<double>{18, 16, 14, 12, 10, 0}));
    EXPECT_EQ(Mention(Mention::bien).toString(), QStringLiteral("Mention.bien"));
    // The index counts from 0 in the order of values(): excellence 0, tresBien 1, bien 2.
    EXPECT_EQ(Mention(Mention::bien).index(), 2);
}

TEST(LigneBulletin, AppreciationByGradeAsPrinted) {
    // No grade and an absence are told apart before any value is looked at. 15.999 prints as 16,00
    // and takes the top comment, while 7.99 stays under the step at 8.
    const struct {
        std::optional<Note> note;
        const char* texte;
    } cas[] = {
        {std::nullopt, "—"},
        {absente("e", "a"), "Absent"},
        {note("e", "a", 16), "Excellent travail"},
        {note("e", "a", 15.999), "Excellent travail"},
        {note("e", "a", 14), "Très bons résultats"},
        {note("e", "a", 12), "Bons résultats"},
        {note("e", "a", 10), "Résultats satisfaisants"},
        {note("e", "a", 8), "Doit fournir plus d'efforts"},
        {note("e", "a", 7.99), "Résultats insuffisants"},
    };
    for (const auto& c : cas) {
        LigneBulletin l;
        l.note = c.note;
        EXPECT_EQ(l.appreciationAuto(), QString::fromUtf8(c.texte));
    }
}

TEST(CalculClassement, RanksCountedStudentsOfThePeriodsAssignments) {
    // "autre" is an assignment of another year: not in the set, so B's 20 does not count.
    const std::vector<MatiereClasse> affectations{affectation("m", 2), affectation("f", 1)};
    // C averages 16, A (14.5 × 2 + 14.5 × 1) / 3 = 14.5 and B 12. D has only absences, so D gets
    // no rank and is not in the "/3" either.
    const std::vector<Note> notes{note("A", "m", 14.5), note("B", "m", 12), note("B", "autre", 20),
                                  note("C", "m", 16),   absente("D", "m"),  absente("D", "f"),
                                  note("A", "f", 14.5), note("C", "f", 16)};
    EXPECT_EQ(classement(CalculClassement::classer(affectations, notes)),
              (QStringList{"C 1/3", "A 2/3", "B 3/3"}));
}

TEST(CalculClassement, EqualPrintedAveragesShareARankAndTheNextSkips) {
    const std::vector<MatiereClasse> affectations{affectation("m", 1)};
    // 14.496 and 14.504 both print as 14,50, so B and A share rank 1 and Z, with two students
    // ahead, is third. B comes first although its raw value is lower.
    const std::vector<Note> notes{note("Z", "m", 12), note("B", "m", 14.496), note("A", "m", 14.504)};
    const auto rangs = CalculClassement::classer(affectations, notes);
    // Equal printed averages keep the order of their first counted grade.
    EXPECT_EQ(classement(rangs), (QStringList{"B 1/3", "A 1/3", "Z 3/3"}));
}

TEST(CalculClassement, TieOrderFollowsFirstCountedGradeNotFirstAbsence) {
    const std::vector<MatiereClasse> affectations{affectation("m", 1), affectation("f", 1)};
    // B appears first in the list, but only through an absence. A's 12 is the first counted grade,
    // so A leads the tie at 12.
    const std::vector<Note> notes{absente("B", "m"), note("A", "m", 12), note("B", "f", 12)};
    EXPECT_EQ(classement(CalculClassement::classer(affectations, notes)), (QStringList{"A 1/2", "B 1/2"}));
}

TEST(CalculClassement, RankingAndCardAgreeOverTheSameAssignments) {
    // X's 20 is in an assignment whose subject is missing locally: neither the card nor the
    // ranking counts it.
    std::vector<AffectationBulletin> surCarte{ligne("orph", "Orpheline", 1), ligne("m", "Maths", 1)};
    surCarte[0].matiere.reset();
    std::vector<MatiereClasse> comptees;
    // Keeps the assignments that still have a subject, the same condition under which the card
    // keeps a line.
    for (const auto& a : surCarte)
        if (a.matiere)
            comptees.push_back(a.affectation);
    const std::vector<Note> notes{note("X", "orph", 20), note("X", "m", 10), note("Y", "m", 12)};

    // Counting the 20 would lift X to (20 + 10) / 2 = 15 and put X ahead of Y.
    EXPECT_EQ(classement(CalculClassement::classer(comptees, notes)), (QStringList{"Y 1/2", "X 2/2"}));
    // Only X's two grades are passed; notes[2] belongs to Y.
    const Bulletin carteX = CalculBulletin::construire({}, surCarte, {notes[0], notes[1]}, 2);
    EXPECT_EQ(DecimalFormatter::twoDecimals(carteX.moyenneGenerale()), QStringLiteral("10,00"));
}

TEST(CalculClassement, NoAssignmentOrNoGradeGivesEmptyRanking) {
    // A grade whose assignment is not in the given set ranks nobody.
    EXPECT_TRUE(CalculClassement::classer({}, {note("A", "m", 12)}).empty());
    EXPECT_TRUE(CalculClassement::classer({affectation("m", 1)}, std::vector<Note>{}).empty());
}

TEST(BulletinsKeys, EqualKeysHashAlike) {
    const BulletinKey a{"e1", "p1"}, b{"e1", "p1"}, c{"e1", "p2"};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Equal keys must hash alike to work in hashed containers. Hashes of different keys are not
    // compared, since a collision is allowed.
    EXPECT_EQ(std::hash<BulletinKey>{}(a), std::hash<BulletinKey>{}(b));
    const ClassementKey x{"c1", "p1"}, y{"c1", "p1"}, z{"c2", "p1"};
    EXPECT_EQ(x, y);
    EXPECT_NE(x, z);
    EXPECT_EQ(std::hash<ClassementKey>{}(x), std::hash<ClassementKey>{}(y));
}
