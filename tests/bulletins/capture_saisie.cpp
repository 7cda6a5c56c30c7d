// Saves the grade entry of a 12-student class (two stored grades, one of them absent) and the
// periods page with one period of each state, 1280 × 720, as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/bulletins/capture_saisie
// writes saisie_notes.png and periodes.png into KORVANE_CAPTURES (else the current folder). Not a
// test: ctest does not run it.

#include "core/database/tables/eleves_tables.h"
#include "core/theme/app_theme.h"
#include "faux_bulletins.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "support/app_scope.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

using namespace korvane;
using namespace korvane::test;

namespace {

// Stands in for the class list provider. The id "c1" is the key the students, the subject
// assignment and choisirClasse() below all refer to, so it must change in all of them together.
QCoro::Task<Result<std::vector<Classe>>> uneClasse(state::Ref&) {
    Classe c;
    c.id = QStringLiteral("c1");
    c.nom = QStringLiteral("Tle C");
    c.niveau = NiveauScolaire::terminale;
    c.anneeAcademique = QStringLiteral("2024-2025");
    co_return Result<std::vector<Classe>>::success({c});
}

class Capture : public AppScopeFixture {
protected:
    // The lambda captures this and reads faux when the provider is evaluated, not here: faux is a
    // member of this class and is initialised only after the base constructor has run. The pages
    // then share the very object the tests fill.
    Capture()
        : AppScopeFixture({bulletinsRepositoryProvider.overrideWith(
                               [this](state::Ref&) -> std::shared_ptr<BulletinsRepository> { return faux; }),
                           classesListeProvider.overrideWith(&uneClasse)}) {}
    void SetUp() override {
        AppTheme::light().applyTo(*qApp);
        signInAs(userJson("u1", "censeur@ecole.ne"));
        connectivity->setOnline(false);
    }
    static void enregistrer(QWidget* w, const char* nom) {
        drainEvents();
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
        ASSERT_TRUE(w->grab().save(QDir(dossier).filePath(QString::fromLatin1(nom))));
    }
    // Both bounds are midnight UTC, so dateFin marks the start of the last day, not its end. The
    // label is derived from ordre, while the id is passed separately and has to be kept in step by
    // the caller.
    static PeriodeEvaluation periode(const char* id, int ordre, StatutPeriode statut, QDate debut, QDate fin) {
        PeriodeEvaluation p;
        p.id = QString::fromLatin1(id);
        p.ordre = ordre;
        p.libelle = libelleAutomatique(TypePeriode::trimestre, ordre);
        p.dateDebut = json::PreciseDateTime(QDateTime(debut, QTime(0, 0), Qt::UTC));
        p.dateFin = json::PreciseDateTime(QDateTime(fin, QTime(0, 0), Qt::UTC));
        p.anneeAcademique = QStringLiteral("2024-2025");
        p.etablissementId = QStringLiteral("etab_1");
        p.statut = statut;
        return p;
    }

    // GoogleTest builds a new fixture for each test, so the periods and grades set in one do not
    // show up in the other.
    std::shared_ptr<FauxBulletins> faux = std::make_shared<FauxBulletins>();
};

TEST_F(Capture, SaisieDouzeEleves) {
    // Columns are first name, surname and sex. Rows are sorted by surname, and row i becomes
    // student e(i + 1): e2 is Mariama Boubacar and e5 is Fati Garba, the two who receive grades
    // below.
    const char* const eleves[][3] = {
        {"Ibrahim", "Abdou", "M"},   {"Mariama", "Boubacar", "F"}, {"Aïchatou", "Cissé", "F"},
        {"Oumarou", "Daouda", "M"},  {"Fati", "Garba", "F"},       {"Hamidou", "Issoufou", "M"},
        {"Zeinabou", "Kané", "F"},   {"Moussa", "Maïga", "M"},     {"Ramatou", "Moussa", "F"},
        {"Souleymane", "Oumarou", "M"}, {"Hadiza", "Sani", "F"},   {"Abdoul-Razak", "Yacouba", "M"}};
    // The bound repeats the number of rows in the table above; adding or removing a student means
    // changing it, and the row count awaited before the capture too.
    for (int i = 0; i < 12; ++i) {
        ElevesTableCompanion c;
        c.id = QStringLiteral("e%1").arg(i + 1);
        // Padded with zeros to four digits: i = 0 gives LP-2024-0101 and i = 11 gives
        // LP-2024-0112.
        c.matricule = QStringLiteral("LP-2024-%1").arg(i + 101, 4, 10, QLatin1Char('0'));
        // The names hold accented letters, as in Aïchatou, so they are decoded as UTF-8; Latin-1
        // would garble them.
        c.prenoms = QString::fromUtf8(eleves[i][0]);
        c.nom = QString::fromUtf8(eleves[i][1]);
        c.sexe = QString::fromLatin1(eleves[i][2]);
        c.dateNaissance = QDateTime(QDate(2007, 1, 1), QTime(0, 0), Qt::UTC);
        c.lieuNaissance = QStringLiteral("Niamey");
        c.nationalite = QStringLiteral("Nigérienne");
        c.etablissementId = QStringLiteral("etab_1");
        c.classeId = QStringLiteral("c1");
        c.statut = QStringLiteral("inscrit");
        c.dateInscription = QDateTime(QDate(2024, 9, 1), QTime(0, 0), Qt::UTC);
        c.parentPrincipalId = std::optional<QString>();
        c.photoUrl = std::optional<QString>();
        c.observations = std::optional<QString>();
        c.derniereSynchronisation = QDateTime(QDate(2024, 9, 1), QTime(0, 0), Qt::UTC);
        run(database()->upsert(c));
    }
    faux->matieres = {Matiere{.id = "m1", .code = "MATH", .libelle = "Mathématiques", .etablissementId = "etab_1"}};
    // mc1 links subject m1 to class c1. The grades refer to this link, not to the subject, so its
    // id has to match matiereClasseId below.
    faux->affectations = {MatiereClasse{.id = "mc1", .matiereId = "m1", .classeId = "c1", .coefficient = 5}};
    faux->periodes = {periode("p2", 2, StatutPeriode::ouverte, {2025, 1, 6}, {2025, 3, 28})};
    Note stockee;
    stockee.id = QStringLiteral("n1");
    stockee.eleveId = QStringLiteral("e2");
    stockee.matiereClasseId = QStringLiteral("mc1");
    stockee.periodeId = QStringLiteral("p2");
    stockee.valeur = 14.5;
    stockee.encodeePar = QStringLiteral("u1");
    // Copied to keep the same assignment, period and author. The id, student and value must then
    // be replaced, or the absent student would carry the 14.5 of e2.
    Note absente = stockee;
    absente.id = QStringLiteral("n2");
    absente.eleveId = QStringLiteral("e5");
    absente.valeur = 0;
    absente.absent = true;
    // The other ten students have no grade, so the image shows graded, absent and ungraded rows
    // together.
    faux->notes = {stockee, absente};

    SaisieNotesPage page(*scope);
    page.resize(1280, 720);
    page.show();
    page.choisirClasse(QStringLiteral("c1"));
    // The subject selector can still be null just after the class is chosen, so the pointer is
    // tested before its count.
    ASSERT_TRUE(spinUntil([&] { return page.choixMatiere() && page.choixMatiere()->count() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return page.choixPeriode()->count() == 1; }));
    page.choisirAffectation(QStringLiteral("mc1"));
    page.choisirPeriode(QStringLiteral("p2"));
    // Both conditions are needed: the loading flag alone does not prove that the twelve rows are
    // there.
    ASSERT_TRUE(spinUntil([&] { return !page.chargement() && page.lignes().size() == 12; }));
    enregistrer(&page, "saisie_notes.png");
}

TEST_F(Capture, PeriodesTroisEtats) {
    // One period in each state, with dates that follow on without overlapping. This page needs no
    // students or grades, so only the periods are filled.
    faux->periodes = {periode("p1", 1, StatutPeriode::cloturee, {2024, 10, 1}, {2024, 12, 20}),
                      periode("p2", 2, StatutPeriode::ouverte, {2025, 1, 6}, {2025, 3, 28}),
                      periode("p3", 3, StatutPeriode::verrouillee, {2025, 4, 7}, {2025, 6, 27})};
    PeriodesPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.tuiles().size() == 3; }));
    enregistrer(&page, "periodes.png");
}

} // namespace
