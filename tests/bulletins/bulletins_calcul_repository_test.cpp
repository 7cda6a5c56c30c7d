// Report cards and class rankings through the grades repository over a store in a temporary
// folder: the fixture class, the failures in their order, and a store that fails.

#include "core/utils/decimal_formatter.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "support/app_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

const QString kAnnee = QStringLiteral("2025-2026");

// The id joins student, assignment and period, as in "n-e1-mc-maths-p1", so notes that differ in
// any of the three do not overwrite each other in the store.
Note noteDeBulletinsCalcul(const QString& eleve, const QString& affectation, double valeur, bool absent = false,
            const QString& periode = QStringLiteral("p1")) {
    return Note{
        .id = QStringLiteral("n-") + eleve + QLatin1Char('-') + affectation + QLatin1Char('-') + periode,
        .eleveId = eleve,
        .matiereClasseId = affectation,
        .periodeId = periode,
        .valeur = valeur,
        .dateAttribution = json::PreciseDateTime{QDateTime(QDate(2025, 11, 20), QTime(9, 0), Qt::UTC)},
        .encodeePar = QStringLiteral("u1"),
        .absent = absent};
}

// The dates are the same whatever the year, so p-old, p1 and p-next differ only by id and
// anneeAcademique. Assignments must be matched to a period by its year, not by its dates.
PeriodeEvaluation periodeDe(const QString& id, const QString& annee, qint64 ordre) {
    return PeriodeEvaluation{.id = id,
                             .type = TypePeriode::trimestre,
                             .ordre = ordre,
                             .libelle = QStringLiteral("Trimestre"),
                             .dateDebut = json::PreciseDateTime{QDateTime(QDate(2025, 10, 1), QTime(0, 0))},
                             .dateFin = json::PreciseDateTime{QDateTime(QDate(2025, 12, 20), QTime(0, 0))},
                             .anneeAcademique = annee,
                             .etablissementId = QStringLiteral("etab_1")};
}

ElevesTableCompanion eleveDeBulletinsCalcul(const QString& id, const QString& classe, const QString& statut) {
    ElevesTableCompanion c;
    c.id = id;
    c.matricule = QStringLiteral("M-") + id;
    c.nom = QStringLiteral("Diallo");
    c.prenoms = QStringLiteral("Awa ") + id;
    c.dateNaissance = QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC);
    c.sexe = QStringLiteral("F");
    c.lieuNaissance = QStringLiteral("Niamey");
    c.nationalite = QStringLiteral("Nigérienne");
    c.etablissementId = QStringLiteral("etab_1");
    // An empty class becomes a null, not an empty string: this is how the student "sans" comes to
    // have no class.
    c.classeId = classe.isEmpty() ? std::optional<QString>() : std::optional<QString>(classe);
    c.statut = statut;
    c.dateInscription = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
    c.parentPrincipalId = std::optional<QString>();
    c.photoUrl = std::optional<QString>();
    c.observations = std::optional<QString>();
    c.derniereSynchronisation = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
    return c;
}

// Turns a ranking into short texts such as "e1 2/3", so that order, rank and class size are
// compared in one go.
QStringList rangsLus(const std::vector<RangEleve>& rangs) {
    QStringList out;
    for (const auto& r : rangs)
        out << r.eleveId + QLatin1Char(' ') + r.rangAffichage();
    return out;
}

} // namespace

// Class c1 of 2025-2026, offline so that students are read from the store: e1 is the fixture's
// student; e2 and e3 give the class figures; e4 has left the class's head count.
class BulletinsCalculRepositoryTest : public AppScopeFixture {
protected:
    void SetUp() override {
        signInAs(userJson("u1", "censeur@ecole.ne"));
        // Comes before the repository is used, so no test reads from a server and the results
        // depend only on the rows stored below.
        connectivity->setOnline(false);
        repository = read(bulletinsRepositoryProvider);
        // Writes to the same database the repository reads, which lets the tests fill the store
        // without going through the repository.
        local = std::make_shared<BulletinsLocalDataSourceImpl>(database());

        auto matiere = [](const char* id, const char* libelle) {
            // The code is the id in capitals, cut to eight characters: "maths" gives "MATHS".
            return Matiere{.id = QString::fromUtf8(id),
                           .code = QString::fromUtf8(id).toUpper().left(8),
                           .libelle = QString::fromUtf8(libelle),
                           .etablissementId = QStringLiteral("etab_1")};
        };
        auto affectation = [](const char* id, const char* matiere, qint64 coef, const QString& annee) {
            return MatiereClasse{QString::fromUtf8(id), QString::fromUtf8(matiere), QStringLiteral("c1"),
                                 coef, annee};
        };
        ASSERT_TRUE(run(local->cacherMatieres({matiere("maths", "Maths"), matiere("fr", "Français"),
                                               matiere("ang", "Anglais"), matiere("svt", "SVT"),
                                               matiere("eps", "Éducation physique")}))
                        .empty());
        ASSERT_TRUE(run(local->cacherPeriodes({periodeDe("p1", kAnnee, 1), periodeDe("p-old", "2024-2025", 1),
                                               periodeDe("p-next", "2026-2027", 1)}))
                        .empty());
        // Five assignments belong on the 2025-2026 card. mc-orph names a subject that is not
        // stored, and mc-old is maths again but for 2024-2025; both are there to be left out, and
        // their coefficients of 6 and 5 are high enough to show if they are not.
        ASSERT_TRUE(run(local->cacherAffectations({
                            affectation("mc-maths", "maths", 4, kAnnee),
                            affectation("mc-fr", "fr", 3, kAnnee),
                            affectation("mc-ang", "ang", 2, kAnnee),
                            affectation("mc-svt", "svt", 2, kAnnee),
                            affectation("mc-eps", "eps", 1, kAnnee),
                            affectation("mc-orph", "absente-localement", 6, kAnnee),
                            affectation("mc-old", "maths", 5, QStringLiteral("2024-2025")),
                        }))
                        .empty());
        // For e1 the points are 12.5 × 4 + 9 × 3 + 16 × 1 = 93 over 8, with Anglais absent and SVT
        // without a note. For e2 only the 10.5 in maths should count, and for e3 only the 13 in
        // Anglais. The one note of e4 is an absence, so SVT has no class figures.
        ASSERT_TRUE(run(local->cacherNotes({
                            noteDeBulletinsCalcul("e1", "mc-maths", 12.5),
                            noteDeBulletinsCalcul("e1", "mc-fr", 9),
                            noteDeBulletinsCalcul("e1", "mc-ang", 0, true),
                            noteDeBulletinsCalcul("e1", "mc-eps", 16),
                            noteDeBulletinsCalcul("e2", "mc-maths", 10.5),
                            noteDeBulletinsCalcul("e2", "mc-ang", 0, true),
                            noteDeBulletinsCalcul("e2", "mc-old", 20),
                            noteDeBulletinsCalcul("e2", "mc-orph", 20),
                            noteDeBulletinsCalcul("e3", "mc-ang", 13),
                            noteDeBulletinsCalcul("e4", "mc-svt", 0, true),
                        }))
                        .empty());
        // Class c1 has four students, but e4 is "transfere", so the head count is 3. "sans" is
        // enrolled without a class, for the failure that this causes.
        for (const auto& [id, classe, statut] : {std::tuple{"e1", "c1", "inscrit"},
                                                 {"e2", "c1", "redoublant"},
                                                 {"e3", "c1", "inscrit"},
                                                 {"e4", "c1", "transfere"},
                                                 {"sans", "", "inscrit"}})
            run(database()->upsert(
                eleveDeBulletinsCalcul(QString::fromUtf8(id), QString::fromUtf8(classe), QString::fromUtf8(statut))));
    }

    std::shared_ptr<BulletinsRepository> repository;
    std::shared_ptr<BulletinsLocalDataSourceImpl> local;
};

TEST_F(BulletinsCalculRepositoryTest, FixtureStudentsCardReadsTheStoreInTheCardsOrder) {
    const auto resultat = run(repository->genererBulletin("e1", "p1"));
    ASSERT_TRUE(resultat.isSuccess()) << resultat.failure()->message().toStdString();
    const Bulletin& b = resultat.value();

    QStringList libelles, appreciations, figures;
    for (const auto& l : b.lignes) {
        libelles << l.matiere.libelle;
        appreciations << l.appreciationAuto();
        // Average, lowest and highest in one text, or "-" when the class has no grade. The lowest
        // and highest are read only if the average is set.
        figures << (l.moyenneClasse ? DecimalFormatter::twoDecimals(*l.moyenneClasse) + QLatin1Char(' ') +
                                          DecimalFormatter::twoDecimals(*l.minClasse) + QLatin1Char(' ') +
                                          DecimalFormatter::twoDecimals(*l.maxClasse)
                                    : QStringLiteral("-"));
    }
    // The subjects were stored in another order, so the card sorts them. "Éducation physique"
    // comes after "SVT": the accented capital sorts behind the plain letters, not next to E as in
    // a French dictionary.
    EXPECT_EQ(libelles, (QStringList{"Anglais", "Français", "Maths", "SVT", "Éducation physique"}));
    EXPECT_EQ(appreciations, (QStringList{"Absent", "Doit fournir plus d'efforts", "Bons résultats", "—",
                                          "Excellent travail"}));
    // Absent grades are left out of the class figures: Anglais counts only e3's 13.
    EXPECT_EQ(figures, (QStringList{"13,00 13,00 13,00", "9,00 9,00 9,00", "11,50 10,50 12,50", "-",
                                    "16,00 16,00 16,00"}));
    // Anglais and SVT each have a coefficient of 2 that is not counted, so the sum is 4 + 3 + 1 =
    // 8 and not 12. 93 / 8 is 11.625, shown as 11,63.
    EXPECT_DOUBLE_EQ(b.totalPoints(), 93.0);
    EXPECT_EQ(b.totalCoefficients(), 8);
    EXPECT_EQ(DecimalFormatter::twoDecimals(b.moyenneGenerale()), QStringLiteral("11,63"));
    EXPECT_EQ(b.mention(), Mention::passable);
    EXPECT_EQ(b.effectif, 3); // inscrit and redoublant only
    // The stored surname "Diallo" is put in capitals and placed after the first names.
    EXPECT_EQ(b.nomComplet, QStringLiteral("Awa e1 DIALLO"));
    EXPECT_EQ(b.matricule, QStringLiteral("M-e1"));
    EXPECT_EQ(b.classeLibelle, QStringLiteral("c1")); // the class cannot be read offline
    EXPECT_EQ(b.periode.id, QStringLiteral("p1"));
}

TEST_F(BulletinsCalculRepositoryTest, RankingCountsTheCardsAssignmentsOnly) {
    // e2's 20s are in another year's assignment and in one whose subject is missing locally.
    const auto rangs = run(repository->classementClasse("c1", "p1"));
    ASSERT_TRUE(rangs.isSuccess());
    // The averages are 13 for e3, 11.625 for e1 and 10.5 for e2. If both 20s counted, e2 would
    // have (42 + 100 + 120) / 15, about 17.47, and come first. e4 is not ranked and not in the
    // total of 3.
    EXPECT_EQ(rangsLus(rangs.value()), (QStringList{"e3 1/3", "e1 2/3", "e2 3/3"}));
    // The card and the ranking must agree on which assignments count: here 10.5 × 4 / 4 = 10,50,
    // with the absence in Anglais left out as well.
    const auto carteE2 = run(repository->genererBulletin("e2", "p1"));
    ASSERT_TRUE(carteE2.isSuccess());
    EXPECT_EQ(DecimalFormatter::twoDecimals(carteE2.value().moyenneGenerale()), QStringLiteral("10,50"));
}

TEST_F(BulletinsCalculRepositoryTest, AYearWithoutAssignmentGivesAnEmptyCardAndRanking) {
    // p-next exists but no assignment has its year. That is a success with nothing in it, not a
    // failure, and the head count is 0 even though c1 has three enrolled students.
    const auto carte = run(repository->genererBulletin("e1", "p-next"));
    ASSERT_TRUE(carte.isSuccess());
    EXPECT_TRUE(carte.value().lignes.empty());
    EXPECT_EQ(carte.value().effectif, 0);
    const auto rangs = run(repository->classementClasse("c1", "p-next"));
    ASSERT_TRUE(rangs.isSuccess());
    EXPECT_TRUE(rangs.value().empty());
}

TEST_F(BulletinsCalculRepositoryTest, FailuresComeInTheirOrder) {
    // Each case fixes the code and the message. "sans" with "p-absente" has two faults, no class
    // and no such period, and must report the period; with a valid period the same student then
    // gives the class message.
    const struct {
        const char* eleve;
        const char* periode;
        const char* type;
        const char* message;
    } cas[] = {
        {"inconnu", "p1", "NOT_FOUND", "Élève introuvable."},
        {"sans", "p-absente", "NOT_FOUND", "Période introuvable."},
        {"sans", "p1", "VALIDATION_ERROR",
         "Cet élève n'est affecté à aucune classe — impossible de générer un bulletin."},
    };
    for (const auto& c : cas) {
        const auto r =
            run(repository->genererBulletin(QString::fromUtf8(c.eleve), QString::fromUtf8(c.periode)));
        ASSERT_TRUE(r.isFailure()) << c.eleve;
        EXPECT_EQ(r.failure()->code(), QString::fromUtf8(c.type));
        EXPECT_EQ(r.failure()->message(), QString::fromUtf8(c.message));
    }
    // The ranking takes a class and not a student, so a missing period is the failure to expect,
    // with the same message as for a card.
    const auto rangs = run(repository->classementClasse("c1", "p-absente"));
    ASSERT_TRUE(rangs.isFailure());
    EXPECT_EQ(rangs.failure()->message(), QStringLiteral("Période introuvable."));
}

TEST_F(BulletinsCalculRepositoryTest, AFailingGradesStoreGivesCacheFailureAndNoException) {
    // Removes the notes table while the others stay, so student, period and assignments can still
    // be read and the failure comes from reading the grades.
    run(database()->execute(QStringLiteral("DROP TABLE notes")));
    const auto carte = run(repository->genererBulletin("e1", "p1"));
    const auto rangs = run(repository->classementClasse("c1", "p1"));
    // Both operations must turn the database error into the same failure. An exception escaping
    // either task would have ended the test at the calls above.
    for (const FailurePtr& f : {carte.failureOrNull(), rangs.failureOrNull()}) {
        // A success gives a null here, so the check must stop the test before the pointer is used.
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->is<CacheFailure>());
        EXPECT_EQ(f->message(), QStringLiteral("Erreur d'accès à la base de données locale."));
    }
}
