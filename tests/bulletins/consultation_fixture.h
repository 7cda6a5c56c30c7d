/*
 * Fills the store through the local data source and the table companions, so that a page reads its
 * data by the same path as stored rows. seed() is the single entry point: it signs in, goes
 * offline, then writes classes, subjects, assignments, periods, students and grades. Rows are tied
 * together by ids built to a pattern, such as subject m05, assignment c2-m05 and grade
 * n-e31-c2-m05, so changing one pattern means changing the others. The constructor writes nothing,
 * so a test or a derived fixture calls seed() before it opens a page.
 */
#pragma once

// A class of the year in a store in a temporary folder, offline, for the consultation page.
// Tle C (c1): 28 students and ten subjects of coefficient 1; e01 averages 20, e02 (24-001) has
// 14, 10, 8 and 7,99 (10,00), e03 to e27 have 5 each, e28 has nothing. 1ère D (c2): e31 and
// e32 tie at 15, e33 has 10, e34 has only absent grades.

#include "core/database/tables/classes_table.h"
#include "core/database/tables/eleves_tables.h"
#include "features/bulletins/data/datasources/bulletins_local_data_source.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "support/app_scope.h"

namespace korvane::test {

class ConsultationFixture : public AppScopeFixture {
protected:
    // Extra overrides go straight to the base, which lets a derived fixture change how the store
    // is read. The date passed with them, 5 November 2025, falls within the year below and between
    // the dates that periode() sets.
    explicit ConsultationFixture(std::vector<state::Override> extra = {})
        : AppScopeFixture(std::move(extra), QDateTime(QDate(2025, 11, 5), QTime(9, 0), Qt::UTC)) {}

    // Stamped on classes, assignments and periods alike; a row with another year would no longer
    // belong with the rest.
    static inline const QString kAnnee = QStringLiteral("2025-2026");
    // The position gives the id: Anglais is m01, Histoire-Géographie m04, Mathématiques m05 and
    // Allemand m09. Inserting a subject in the middle would shift the ids that the grades below
    // name literally.
    static inline const QStringList kMatieres{"Anglais",   "EPS",           "Français",  "Histoire-Géographie",
                                              "Mathématiques", "Philosophie", "Physique-Chimie", "SVT",
                                              "Allemand",  "Informatique"};

    void seed() {
        signInAs(userJson("u1", "censeur@ecole.ne"));
        connectivity->setOnline(false);
        auto local = std::make_shared<BulletinsLocalDataSourceImpl>(database());

        classe("c1", "Tle C");
        classe("c2", "1ère D");
        std::vector<Matiere> matieres;
        std::vector<MatiereClasse> affectations;
        for (int i = 0; i < kMatieres.size(); ++i) {
            // Padded to two digits, so that i = 0 gives m01 and i = 9 gives m10.
            const QString id = QStringLiteral("m%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            matieres.push_back(Matiere{.id = id, .code = id.toUpper(), .libelle = kMatieres[i],
                                       .etablissementId = QStringLiteral("etab_1")});
            affectations.push_back(MatiereClasse{QStringLiteral("c1-") + id, id, QStringLiteral("c1"), 1, kAnnee});
        }
        // The only assignment of c2, so its students' cards have a single row as long as the store
        // alone feeds them.
        affectations.push_back(MatiereClasse{QStringLiteral("c2-m05"), QStringLiteral("m05"), QStringLiteral("c2"), 1, kAnnee});
        run(local->cacherMatieres(matieres));
        run(local->cacherAffectations(affectations));
        run(local->cacherPeriodes({periode("p1", 1), periode("p2", 2)}));

        std::vector<Note> notes;
        // The three special names test sorting by character code: a plain capital, an accented
        // capital and a lower-case initial. The other students keep their number in the name, so
        // e07 is Nom07.
        for (int i = 1; i <= 28; ++i) {
            const QString id = QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0'));
            QString nom = QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0'));
            if (i == 2)
                nom = QStringLiteral("Abdou");
            else if (i == 5)
                nom = QStringLiteral("Ébo");
            else if (i == 6)
                nom = QStringLiteral("abba");
            // e02 has a number of its own; the others get 24-1 followed by their two digits, so
            // e05 is 24-105.
            eleve(id, i == 2 ? QStringLiteral("24-001") : QStringLiteral("24-1%1").arg(i, 2, 10, QLatin1Char('0')),
                  nom, QStringLiteral("c1"));
            // e02 is left out because its four grades are added after the loop, and e28 gets none,
            // which leaves it on the roll but out of the ranking.
            if (i == 1)
                notes.push_back(note(id, "c1-m01", 20));
            else if (i <= 27 && i != 2)
                notes.push_back(note(id, "c1-m01", 5));
        }
        const std::pair<const char*, double> e02[] = {{"c1-m01", 14}, {"c1-m02", 10}, {"c1-m03", 8}, {"c1-m04", 7.99}};
        for (auto [affectation, valeur] : e02)
            notes.push_back(note(QStringLiteral("e02"), affectation, valeur));
        for (const char* id : {"e31", "e32", "e33", "e34"})
            eleve(QString::fromLatin1(id), QStringLiteral("24-") + QString::fromLatin1(id), QStringLiteral("Kane"),
                  QStringLiteral("c2"));
        notes.push_back(note(QStringLiteral("e31"), "c2-m05", 15));
        notes.push_back(note(QStringLiteral("e32"), "c2-m05", 15));
        notes.push_back(note(QStringLiteral("e33"), "c2-m05", 10));
        // The value is 0 but the grade is marked absent, which is what sets this student apart
        // from one who really scored zero.
        notes.push_back(note(QStringLiteral("e34"), "c2-m05", 0, true));
        run(local->cacherNotes(notes));
    }

private:
    // The name is decoded as UTF-8 because "1ère D" has an accent. Both classes get the same level
    // whatever their name says, and the order of the class picker depends on it.
    void classe(const char* id, const char* nom) {
        ClassesTableCompanion c;
        c.id = QString::fromUtf8(id);
        c.nom = QString::fromUtf8(nom);
        c.niveau = QStringLiteral("terminale");
        c.filiere = std::optional<QString>();
        c.anneeAcademique = kAnnee;
        c.etablissementId = QStringLiteral("etab_1");
        c.effectifMax = 40;
        c.effectifActuel = 0;
        c.actif = true;
        run(database()->upsert(c));
    }
    // Everything but the id, number, family name and class is the same for each student, so lists
    // can only tell them apart by those.
    void eleve(const QString& id, const QString& matricule, const QString& nom, const QString& classe) {
        ElevesTableCompanion c;
        c.id = id;
        c.matricule = matricule;
        c.nom = nom;
        c.prenoms = QStringLiteral("Awa");
        c.dateNaissance = QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC);
        c.sexe = QStringLiteral("F");
        c.lieuNaissance = QStringLiteral("Niamey");
        c.nationalite = QStringLiteral("Nigérienne");
        c.etablissementId = QStringLiteral("etab_1");
        c.classeId = classe;
        c.statut = QStringLiteral("inscrit");
        c.dateInscription = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
        c.parentPrincipalId = std::optional<QString>();
        c.photoUrl = std::optional<QString>();
        c.observations = std::optional<QString>();
        c.derniereSynchronisation = QDateTime(QDate(2025, 9, 1), QTime(0, 0), Qt::UTC);
        run(database()->upsert(c));
    }
    // p1 and p2 share the same dates and differ by id, order and label, so nothing here can tell
    // them apart by date.
    static PeriodeEvaluation periode(const char* id, int ordre) {
        return PeriodeEvaluation{.id = QString::fromLatin1(id),
                                 .type = TypePeriode::trimestre,
                                 .ordre = ordre,
                                 .libelle = ordre == 1 ? QStringLiteral("1ᵉʳ Trimestre") : QStringLiteral("2ᵉ Trimestre"),
                                 .dateDebut = json::PreciseDateTime{QDateTime(QDate(2025, 10, 1), QTime(0, 0), Qt::UTC)},
                                 .dateFin = json::PreciseDateTime{QDateTime(QDate(2025, 12, 20), QTime(0, 0), Qt::UTC)},
                                 .anneeAcademique = kAnnee,
                                 .etablissementId = QStringLiteral("etab_1")};
    }
    // The id comes from the student and the assignment, so a second grade for the same pair would
    // have the same id. The period is fixed to p1, which leaves p2 without grades.
    static Note note(const QString& eleve, const char* affectation, double valeur, bool absent = false) {
        return Note{.id = QStringLiteral("n-") + eleve + QLatin1Char('-') + QString::fromLatin1(affectation),
                    .eleveId = eleve,
                    .matiereClasseId = QString::fromLatin1(affectation),
                    .periodeId = QStringLiteral("p1"),
                    .valeur = valeur,
                    .dateAttribution = json::PreciseDateTime{QDateTime(QDate(2025, 10, 20), QTime(9, 0), Qt::UTC)},
                    .encodeePar = QStringLiteral("u1"),
                    .absent = absent};
    }
};

} // namespace korvane::test
