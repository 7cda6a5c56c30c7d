// The fees data-access object: payments with their allocations, payment search and status,
// fee schedules with their lines, aids.
#include "core/database/daos/frais_dao.h"
#include "dao_fixture.h"

#include <sqlite3.h>

using namespace korvane;
using test::ids;
using test::q;

namespace {

// A day in seconds, the unit in which the test dates are built.
constexpr qint64 kJour = 86400;

// Builds a payment of 25000 by default. The dates of creation and update are not set, so writing
// the same id again must leave the stored ones as they are. Receipt numbers are unique in the
// store: each payment in a test needs its own unless the clash is the point.
PaiementsTableCompanion unPaiement(const char* id, const char* recu, qint64 montant = 25000,
                                   const char* eleve = "el1", const char* annee = "2024-2025",
                                   const char* mode = "especes", const char* statut = "enregistre",
                                   qint64 date = test::DaoTest::kNow) {
    PaiementsTableCompanion p;
    p.id = q(id);
    p.numeroRecu = q(recu);
    p.eleveId = q(eleve);
    p.etablissementId = q("e1");
    p.anneeAcademique = q(annee);
    p.montantTotal = montant;
    p.mode = q(mode);
    p.statut = q(statut);
    p.datePaiement = test::at(date);
    p.encaissePar = q("u1");
    p.creePar = std::optional<QString>(q("u1"));
    p.referenceTransaction = std::optional<QString>();
    p.numeroTelephoneEmetteur = std::optional<QString>();
    p.observations = std::optional<QString>();
    p.dateValidation = std::optional<QDateTime>();
    p.validePar = std::optional<QString>();
    p.dateAnnulation = std::optional<QDateTime>();
    p.motifAnnulation = std::optional<QString>();
    return p;
}

// Numbers the parts from 0 and derives each id from the payment and that number: two parts of p1
// give p1_imp_0 and p1_imp_1. A second set for the same payment therefore reuses the ids of the
// first, as the service's answer does in the first test below.
std::vector<ImputationsPaiementsTableCompanion>
desImputations(const char* paiement, std::vector<std::pair<const char*, qint64>> parts) {
    std::vector<ImputationsPaiementsTableCompanion> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        ImputationsPaiementsTableCompanion c;
        c.id = q(paiement) + q("_imp_") + QString::number(i);
        c.paiementId = q(paiement);
        c.grilleLigneId = q(parts[i].first);
        c.montantImpute = parts[i].second;
        c.ordre = static_cast<qint64>(i);
        out.push_back(c);
    }
    return out;
}

// Builds a schedule for one class and one year, without dates of creation or update, so that a
// second save shows whether the stored ones survive.
GrillesTarifairesTableCompanion uneGrille(const char* id, const char* classe, const char* annee = "2024-2025",
                                          bool actif = true) {
    GrillesTarifairesTableCompanion g;
    g.id = q(id);
    g.classeId = q(classe);
    g.anneeAcademique = q(annee);
    g.etablissementId = q("e1");
    g.actif = actif;
    g.observations = std::optional<QString>();
    return g;
}

// Builds a line with a fixed amount. The caller picks the order, which need not follow the ids,
// and may pass an empty label to get a line that the integrity check refuses.
GrillesLignesTableCompanion uneLigne(const char* id, const char* grille, qint64 ordre,
                                     const char* libelle = "Scolarité") {
    GrillesLignesTableCompanion l;
    l.id = q(id);
    l.grilleId = q(grille);
    l.type = q("scolarite");
    l.libelle = q(libelle);
    l.montant = 15000;
    l.dateEcheance = std::optional<QDateTime>();
    l.obligatoire = true;
    l.ordre = ordre;
    return l;
}

} // namespace

class FraisPaiements : public test::DaoTest {
protected:
    FraisDao dao{db()};
};

TEST_F(FraisPaiements, APaymentAndItsAllocationsAreWrittenAndReplacedTogether) {
    // Two parts, 15000 + 10000, cover the default total of 25000.
    test::run(dao.enregistrerPaiementComplet(unPaiement("p1", "PROV-1"),
                                             desImputations("p1", {{"l1", 15000}, {"l2", 10000}})));
    // Set by hand so that the second save can be seen to keep both dates.
    exec(q("UPDATE paiements SET created_at = 100, updated_at = 200"));

    // Written again with the web service's answer: one allocation now.
    PaiementsTableCompanion answer = unPaiement("p1", "R-2025-0001", 15000);
    // Same payment id, new receipt number and total, and one part instead of two. The save has to
    // remove p1_imp_1 and give p1_imp_0 its new content.
    test::run(dao.enregistrerPaiementComplet(answer, desImputations("p1", {{"l3", 15000}})));
    const auto p = test::run(dao.findPaiementById(q("p1")));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->numeroRecu(), "R-2025-0001");
    EXPECT_EQ(p->montantTotal(), 15000);
    EXPECT_EQ(p->createdAt().toSecsSinceEpoch(), 100);
    EXPECT_EQ(p->updatedAt().toSecsSinceEpoch(), 200);
    const auto imputations = test::run(dao.findImputationsPaiement(q("p1")));
    ASSERT_EQ(imputations.size(), 1u);
    // The id is the one used before, but it now points to l3 instead of l1: the stored part was
    // replaced, not kept beside the new one.
    EXPECT_EQ(imputations[0].id(), "p1_imp_0");
    EXPECT_EQ(imputations[0].grilleLigneId(), "l3");
    EXPECT_FALSE(test::run(dao.findPaiementById(q("nobody"))).has_value());

    // No allocation: the stored ones go.
    test::run(dao.enregistrerPaiementComplet(answer, {}));
    EXPECT_TRUE(test::run(dao.findImputationsPaiement(q("p1"))).empty());
}

TEST_F(FraisPaiements, ADuplicateReceiptNumberFailsTheWholeSave) {
    test::run(
        dao.enregistrerPaiementComplet(unPaiement("p1", "PROV-1"), desImputations("p1", {{"l1", 25000}})));
    // The parts need not add up to the payment: this one has a total of 25000 with 5000 allocated
    // and is accepted.
    test::run(
        dao.enregistrerPaiementComplet(unPaiement("p2", "PROV-2"), desImputations("p2", {{"l1", 5000}})));
    // The dumps hold both payments with their parts, so they show at the end whether a failed save
    // changed or removed anything.
    const auto paiements = dump("paiements");
    const auto imputations = dump("imputations_paiements");

    // p2 again under p1's receipt number: its payment row, the deletion of its allocations and
    // the new ones are all undone.
    try {
        // p2 exists, so this is an update that runs into the receipt number of p1. The new amount
        // and the two new parts differ from what is stored, so any of them left behind would show
        // in the dumps.
        test::run(dao.enregistrerPaiementComplet(unPaiement("p2", "PROV-1", 9000),
                                                 desImputations("p2", {{"l7", 4000}, {"l8", 5000}})));
        FAIL() << "a receipt number held by another payment was accepted";
    } catch (const sql::SqlException& e) {
        EXPECT_EQ(e.kind(), sql::SqlException::Kind::Sqlite);
        EXPECT_EQ(e.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    // A payment new to the store fails the same way.
    EXPECT_THROW(test::run(dao.enregistrerPaiementComplet(unPaiement("p3", "PROV-2"),
                                                          desImputations("p3", {{"l1", 1}}))),
                 sql::SqlException);
    EXPECT_EQ(dump("paiements"), paiements);
    EXPECT_EQ(dump("imputations_paiements"), imputations);

    // An invalid allocation is refused before any statement.
    auto invalide = desImputations("p1", {{"l1", 1}});
    // Takes the value out of the companion altogether, which is not the same as setting it to
    // null. The payment beside it carries a free receipt number, so the refusal comes from the
    // allocation, and it must stop the payment too.
    invalide[0].grilleLigneId = sql::absent;
    const qint64 before = db().statementCount();
    EXPECT_THROW(test::run(dao.enregistrerPaiementComplet(unPaiement("p1", "PROV-9"), invalide)),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
}

TEST_F(FraisPaiements, SearchAsATableOfCases) {
    // The four payments lie one day apart: pa two days before the clock, pb one day before, pc
    // exactly at it and pd one day after.
    const qint64 t0 = kNow - 2 * kJour;
    // The id also serves as receipt number, which keeps the numbers unique. No allocation is
    // needed, as the search returns payments.
    auto save = [&](const char* id, const char* eleve, const char* annee, const char* mode,
                    const char* statut, qint64 date) {
        test::run(
            dao.enregistrerPaiementComplet(unPaiement(id, id, 1000, eleve, annee, mode, statut, date), {}));
    };
    save("pa", "el1", "2024-2025", "especes", "enregistre", t0);
    save("pb", "el1", "2024-2025", "cheque", "valide", t0 + kJour);
    save("pc", "el2", "2024-2025", "especes", "annule", t0 + 2 * kJour);
    save("pd", "el1", "2025-2026", "amanata", "valide", t0 + 3 * kJour);
    const QStringList tous{"pd", "pc", "pb", "pa"};

    struct Case {
        const char* name;
        PaiementFilterCriteria criteres;
        QStringList expected;
    };
    // Values inside one list are alternatives, while different criteria must all hold. Both date
    // bounds count: from t0 + 1 day to t0 + 2 days gives pb and pc, and a start one second later
    // loses pb. An end bound with 999 ms added still means the second it falls in. An empty list
    // acts like no list.
    const std::vector<Case> cases{
        {"nothing given, newest first", {}, tous},
        {"empty lists filter nothing", {.modes = QStringList{}, .statuts = QStringList{}}, tous},
        {"one mode", {.modes = QStringList{"especes"}}, {"pc", "pa"}},
        {"two modes", {.modes = QStringList{"especes", "cheque"}}, {"pc", "pb", "pa"}},
        {"one status", {.statuts = QStringList{"valide"}}, {"pd", "pb"}},
        {"bounds are inclusive",
         {.dateDebut = test::at(t0 + kJour), .dateFin = test::at(t0 + 2 * kJour)},
         {"pc", "pb"}},
        {"one second past the start",
         {.dateDebut = test::at(t0 + kJour + 1), .dateFin = test::at(t0 + 2 * kJour)},
         {"pc"}},
        {"the end bound counts to the second",
         {.dateFin = QDateTime::fromMSecsSinceEpoch((t0 + kJour) * 1000 + 999)},
         {"pb", "pa"}},
        {"student and year", {.eleveId = q("el1"), .anneeAcademique = q("2024-2025")}, {"pb", "pa"}},
        {"every criterion",
         {.eleveId = q("el1"),
          .anneeAcademique = q("2024-2025"),
          .modes = QStringList{"cheque"},
          .statuts = QStringList{"valide", "annule"},
          .dateDebut = test::at(t0),
          .dateFin = test::at(t0 + 3 * kJour)},
         {"pb"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(test::run(dao.rechercherPaiements(c.criteres))), c.expected) << c.name;
    // The shortcut for one student and one year must agree with the same search by criteria,
    // newest first: pd is el1's too but belongs to the next year.
    EXPECT_EQ(ids(test::run(dao.findPaiementsEleve(q("el1"), q("2024-2025")))), (QStringList{"pb", "pa"}));
}

TEST_F(FraisPaiements, AStatusChangeWritesOnlyTheColumnsItIsGiven) {
    test::run(dao.enregistrerPaiementComplet(unPaiement("p1", "PROV-1"), {}));
    // Joins the six columns into one text to compare in a single check. IFNULL is needed because
    // joining a null with || makes the whole result null. The query has no condition, so it relies
    // on p1 being the only payment.
    auto etat = [&] {
        return scalar(
            "SELECT statut || '|' || IFNULL(date_validation, 'NULL') || '|' || IFNULL(valide_par, 'NULL') "
            "|| '|' || IFNULL(date_annulation, 'NULL') || '|' || IFNULL(motif_annulation, 'NULL') || '|' "
            "|| updated_at FROM paiements");
    };
    const std::string now = std::to_string(kNow);

    // Only the validation date and its author are passed, so the two cancellation columns must
    // stay null while updated_at takes the clock's time.
    EXPECT_EQ(test::run(dao.mettreAJourStatutPaiement(q("p1"), q("valide"), test::at(kNow), q("u2"))), 1);
    EXPECT_EQ(etat(), "valide|" + now + "|u2|NULL|NULL|" + now);

    // A minute later the new stamps differ from the old, so the check below can tell kept values
    // from rewritten ones.
    clock_.advanceMs(1000 * 60);
    const std::string later = std::to_string(kNow + 60);
    // An empty optional means "leave this column", not "set it to null". The validation arguments
    // are empty here and the stored date and u2 remain. As a result this call cannot clear a
    // column.
    EXPECT_EQ(test::run(dao.mettreAJourStatutPaiement(q("p1"), q("annule"), std::nullopt, std::nullopt,
                                                      test::at(kNow + 60), q("Erreur de saisie"))),
              1);
    // The validation survives the cancellation.
    EXPECT_EQ(etat(), "annule|" + now + "|u2|" + later + "|Erreur de saisie|" + later);

    // A status of 21 characters is refused before any SQL; one of 20 passes.
    const qint64 before = db().statementCount();
    EXPECT_THROW(test::run(dao.mettreAJourStatutPaiement(q("p1"), QString(21, QLatin1Char('x')))),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
    EXPECT_EQ(etat(), "annule|" + now + "|u2|" + later + "|Erreur de saisie|" + later);
    // Only the length is checked here: twenty times "x" is no status used elsewhere, and it is
    // stored all the same.
    EXPECT_EQ(test::run(dao.mettreAJourStatutPaiement(q("p1"), QString(20, QLatin1Char('x')))), 1);

    // An unknown payment is reported by a count of 0, not by an exception.
    EXPECT_EQ(test::run(dao.mettreAJourStatutPaiement(q("nobody"), q("valide"))), 0);
}

TEST_F(FraisPaiements, AidsOfOneCategoryActiveOnlyNewestFirst) {
    // Each row after b2 differs from b1 in one respect that matters: b3 is inactive, b4 is of
    // another category, b5 of another year and b6 of another student. Of the two that remain, b2
    // was created at 200 and b1 at 100, so b2 comes first.
    exec(q("INSERT INTO bourses_remises (id, categorie, type, eleve_id, etablissement_id, annee_academique, "
           "actif, created_at) VALUES "
           "('b1', 'bourse', 'etat', 'el1', 'e1', '2024-2025', 1, 100), "
           "('b2', 'bourse', 'merite', 'el1', 'e1', '2024-2025', 1, 200), "
           "('b3', 'bourse', 'etat', 'el1', 'e1', '2024-2025', 0, 300), "
           "('b4', 'remise', 'fratrie', 'el1', 'e1', '2024-2025', 1, 400), "
           "('b5', 'bourse', 'etat', 'el1', 'e1', '2025-2026', 1, 500), "
           "('b6', 'bourse', 'etat', 'el2', 'e1', '2024-2025', 1, 600)"));
    EXPECT_EQ(ids(test::run(dao.findBoursesRemises(q("el1"), q("2024-2025"), q("bourse")))),
              (QStringList{"b2", "b1"}));
    EXPECT_EQ(ids(test::run(dao.findBoursesRemises(q("el1"), q("2024-2025"), q("remise")))),
              QStringList{"b4"});
}

class FraisGrilles : public test::DaoTest {
protected:
    FraisDao dao{db()};
};

TEST_F(FraisGrilles, ListsShowActiveSchedulesAndLinesByOrder) {
    // The lines are given with orders 2, 0 and 1, so neither their ids nor the sequence of writing
    // yields the expected l2, l3, l1.
    test::run(dao.enregistrerGrille(
        uneGrille("g1", "c2"), {uneLigne("l1", "g1", 2), uneLigne("l2", "g1", 0), uneLigne("l3", "g1", 1)}));
    test::run(dao.enregistrerGrille(uneGrille("g2", "c1"), {}));
    test::run(dao.enregistrerGrille(uneGrille("g3", "c0", "2024-2025", false), {}));
    test::run(dao.enregistrerGrille(uneGrille("g4", "c0", "2025-2026"), {}));

    // Without a year the list spans all years. g3 is inactive and stays out in both forms. The
    // others do not come in the order of saving: g4, g2 and g1 belong to classes c0, c1 and c2.
    EXPECT_EQ(ids(test::run(dao.listerGrilles())), (QStringList{"g4", "g2", "g1"}));
    EXPECT_EQ(ids(test::run(dao.listerGrilles(q("2024-2025")))), (QStringList{"g2", "g1"}));
    EXPECT_TRUE(test::run(dao.listerGrilles(q("2023-2024"))).empty());
    EXPECT_EQ(ids(test::run(dao.findLignesGrille(q("g1")))), (QStringList{"l2", "l3", "l1"}));

    // Saved again: the whole set of lines is replaced, the schedule keeps its dates.
    exec(q("UPDATE grilles_tarifaires SET created_at = 100, updated_at = 200"));
    // One line takes the place of three. l9 is a new id, so l1, l2 and l3 disappear only if the
    // save deletes the stored lines first.
    test::run(dao.enregistrerGrille(uneGrille("g1", "c2"), {uneLigne("l9", "g1", 0)}));
    EXPECT_EQ(ids(test::run(dao.findLignesGrille(q("g1")))), QStringList{"l9"});
    EXPECT_EQ(scalar("SELECT created_at || ':' || updated_at FROM grilles_tarifaires WHERE id = 'g1'"),
              "100:200");
    // An empty set is a valid replacement: it removes every line of the schedule instead of being
    // skipped.
    test::run(dao.remplacerLignes(q("g1"), {}));
    EXPECT_TRUE(test::run(dao.findLignesGrille(q("g1"))).empty());
}

TEST_F(FraisGrilles, ALineIdOfAnotherScheduleLeavesTheScheduleAndItsLinesAsTheyWere) {
    test::run(
        dao.enregistrerGrille(uneGrille("g1", "c1"), {uneLigne("l1", "g1", 0), uneLigne("l2", "g1", 1)}));
    // m1 belongs to g2. Saving it under g1 has to fail, as accepting it would quietly take the
    // line away from the other schedule.
    test::run(dao.enregistrerGrille(uneGrille("g2", "c2"), {uneLigne("m1", "g2", 0)}));
    const auto grilles = dump("grilles_tarifaires");
    const auto lignes = dump("grilles_lignes");

    // Class, year, flag and remarks all differ from the stored g1, so the dump shows a difference
    // if even one of them outlives the failed save.
    GrillesTarifairesTableCompanion changed = uneGrille("g1", "c9", "2025-2026", false);
    changed.observations = std::optional<QString>(q("revue"));
    // l1 is one of g1's own lines and comes first, so the clash on m1 arrives when part of the new
    // set may already be written. The schedule, the deleted lines and l1 must all return to their
    // former state.
    EXPECT_THROW(
        test::run(dao.enregistrerGrille(changed, {uneLigne("l1", "g1", 0), uneLigne("m1", "g1", 1)})),
        sql::SqlException);
    EXPECT_EQ(dump("grilles_tarifaires"), grilles);
    EXPECT_EQ(dump("grilles_lignes"), lignes);

    // Called inside a caller's job, outside any transaction of the caller's, the save is still
    // all or nothing.
    EXPECT_THROW(test::run(db().run([&](sql::Connection& c) {
                     dao.enregistrerGrille(c, changed, {uneLigne("m1", "g1", 0)});
                 })),
                 sql::SqlException);
    EXPECT_EQ(dump("grilles_tarifaires"), grilles);
    EXPECT_EQ(dump("grilles_lignes"), lignes);

    // remplacerLignes on its own keeps the former lines when it fails.
    EXPECT_THROW(test::run(dao.remplacerLignes(q("g1"), {uneLigne("m1", "g1", 0)})), sql::SqlException);
    EXPECT_EQ(dump("grilles_lignes"), lignes);

    // A line refused by the integrity check stops the save before any statement.
    const qint64 before = db().statementCount();
    // The line has an empty label. Its schedule also carries changes, and the unchanged counter
    // shows that not even the schedule row was sent before the lines were checked.
    EXPECT_THROW(test::run(dao.enregistrerGrille(changed, {uneLigne("l3", "g1", 0, "")})),
                 sql::InvalidDataException);
    EXPECT_EQ(db().statementCount(), before);
}
