// The student and class use cases: the checks they run before the repository, as tables of
// cases under a fixed clock.

#include "support/classes_fixture.h"

#include "features/classes/domain/usecases/classes_usecases.h"
#include "features/eleves/domain/usecases/eleves_usecases.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Counts what reaches the repositories; every change succeeds.
class Recorder final : public EleveRepository {
public:
    int calls = 0;

    QCoro::Task<Result<std::vector<Eleve>>> rechercher(FiltreEleves) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<Eleve>> obtenirParId(QString) override { co_return fail(UnknownFailure::standard()); }
    QCoro::Task<Result<Recorded<Eleve>>> inscrire(Eleve e) override {
        ++calls;
        co_return Result<Recorded<Eleve>>::success({std::move(e)});
    }
    QCoro::Task<Result<Recorded<Eleve>>> modifier(Eleve e) override {
        ++calls;
        co_return Result<Recorded<Eleve>>::success({std::move(e)});
    }
    QCoro::Task<Result<Recorded<Unit>>> archiver(QString, StatutEleve) override {
        co_return Result<Recorded<Unit>>::success({});
    }
};

class ClasseRecorder final : public ClasseRepository {
public:
    // One counter serves creer, modifier, affecterEleves and desaffecterEleves, so a test that
    // mixes them reads their sum. supprimer and creerClasse leave it alone.
    int calls = 0;

    QCoro::Task<Result<std::vector<Classe>>> rechercher(FiltreClasses) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<Classe>> obtenirParId(QString) override { co_return fail(UnknownFailure::standard()); }
    QCoro::Task<Result<Recorded<Classe>>> creer(Classe c) override {
        ++calls;
        co_return Result<Recorded<Classe>>::success({std::move(c)});
    }
    QCoro::Task<Result<Recorded<Classe>>> modifier(Classe c, bool) override {
        ++calls;
        co_return Result<Recorded<Classe>>::success({std::move(c)});
    }
    QCoro::Task<Result<Recorded<Unit>>> supprimer(QString, bool) override {
        co_return Result<Recorded<Unit>>::success({});
    }
    QCoro::Task<Result<Recorded<Unit>>> affecterEleves(QString, QStringList) override {
        ++calls;
        co_return Result<Recorded<Unit>>::success({});
    }
    QCoro::Task<Result<Recorded<Unit>>> desaffecterEleves(QString, QStringList) override {
        ++calls;
        co_return Result<Recorded<Unit>>::success({});
    }
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesDeClasse(QString) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesSansClasse(QString) override {
        co_return fail(UnknownFailure::standard());
    }
    QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() override {
        co_return fail(UnknownFailure::standard());
    }
    // This second way to create a class fails, unlike creer, so the valid rows of
    // ClassCreationChecks pass only if the use case goes through creer.
    QCoro::Task<Result<Classe>> creerClasse(QString, QString, QString, QString) override {
        co_return fail(UnknownFailure::standard());
    }
};

// 2025-03-10T08:00:00Z, as the students' fixture.
const QDate today(2025, 3, 10);

ParentEleve parent(bool principal, QString telephone = QStringLiteral("96000001")) {
    return ParentEleve{.id = QStringLiteral("p"),
                       .nom = QStringLiteral("Diallo"),
                       .prenoms = QStringLiteral("Fanta"),
                       .telephone = std::move(telephone),
                       .estPrincipal = principal};
}

// The starting point of the student tests. It passes the enrolment checks as it stands, so the
// errors of a case come from its own change. Born on 29 February 2012, the student is 13 under the
// fixed clock, between the bounds of 3 and 80.
Eleve eleveValide() {
    return Eleve{.id = QStringLiteral("e1"),
                 .nom = QStringLiteral("Diallo"),
                 .prenoms = QStringLiteral("Awa"),
                 .dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0)),
                 .lieuNaissance = QStringLiteral("Niamey"),
                 .etablissementId = QStringLiteral("etab_1"),
                 .parents = {parent(true)}};
}

using Erreurs = std::vector<std::pair<QString, QString>>;

// Reduces a result to field and message pairs, compared in order. Success gives an empty list. A
// failure without field errors gives the single pair "!" and its message, which no expected list
// contains, so it shows up in the comparison instead of passing for success.
Erreurs erreursDe(const auto& result) {
    if (!result.isFailure())
        return {};
    // The type of result depends on the template parameter, so the word template is needed for
    // as<ValidationFailure>() to be parsed as a template call.
    const auto* v = result.failure()->template as<ValidationFailure>();
    if (!v || !v->fieldErrors())
        return {{QStringLiteral("!"), result.failure()->message()}};
    EXPECT_EQ(v->message(), QStringLiteral("Le formulaire contient des erreurs."));
    return *v->fieldErrors();
}

// useClock is built from clock, so clock must stay declared first: members are built in this order
// and destroyed in reverse. The recorders are shared pointers because each call builds a new use
// case on them and the test reads the counter afterwards.
class UseCases : public ::testing::Test {
protected:
    async::FixedClock clock{QDateTime(today, QTime(8, 0), Qt::UTC)};
    async::ScopedClock useClock{clock};
    std::shared_ptr<Recorder> repo = std::make_shared<Recorder>();
    std::shared_ptr<ClasseRecorder> classes = std::make_shared<ClasseRecorder>();
};

TEST_F(UseCases, EnrolmentChecksRunInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(Eleve&)> change;
        Erreurs expected;
    };
    // Returns a change that sets the birth date to local midnight of the given day. The inner
    // lambda holds its own copy of the day, since it runs later, from the table, when the outer
    // parameter is gone.
    const auto born = [](QDate d) { return [d](Eleve& e) { e.dateNaissance = QDateTime(d, QTime(0, 0)); }; };
    // Dates are worked out from 2025-03-10. Eighty years back is 1945-03-10, which is accepted,
    // and 81 years back is 1944-03-10, which is refused. Tomorrow gives only the message about the
    // future, not the one about the minimum age as well.
    const std::vector<Case> cases{
        {"valid", [](Eleve&) {}, {}},
        {"born today", born(today), {{"dateNaissance", "L'élève doit avoir au moins 3 ans."}}},
        {"born tomorrow",
         born(today.addDays(1)),
         {{"dateNaissance", "La date de naissance ne peut pas être dans le futur."}}},
        {"aged 80", born(today.addYears(-80)), {}},
        {"aged 81",
         born(today.addYears(-81)),
         {{"dateNaissance", "Date de naissance invalide (âge > 80 ans)."}}},
        {"two main parents, no birth place",
         [](Eleve& e) {
             // Two faults in one form: both are reported, the birth place before the parents, and
             // two spaces count as an empty place.
             e.parents = {parent(true), parent(true)};
             e.lieuNaissance = QStringLiteral("  ");
         },
         {{"lieuNaissance", "Le lieu de naissance est obligatoire."},
          {"parents", "Un seul parent principal autorisé."}}},
        {"no parent",
         [](Eleve& e) { e.parents.clear(); },
         {{"parents", "Au moins un parent ou tuteur doit être renseigné."}}},
        {"no main parent",
         [](Eleve& e) { e.parents = {parent(false)}; },
         {{"parents", "Désignez un parent principal."}}},
        {"no establishment",
         [](Eleve& e) { e.etablissementId = QStringLiteral(" "); },
         {{"etablissementId", "Établissement non renseigné."}}},
        {"store limits",
         [](Eleve& e) {
             // The last name and the telephone are one character over their limits of 100 and 20,
             // while first names of 200 characters are accepted. The telephone's error key carries
             // the parent's index in the list, parents[0].
             e.nom = QString(101, QLatin1Char('x'));
             e.prenoms = QString(200, QLatin1Char('y'));
             e.parents = {parent(true, QString(21, QLatin1Char('9')))};
         },
         {{"nom", "100 caractères maximum"}, {"parents[0].telephone", "20 caractères maximum"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all the cases, so the count restarts here; otherwise the
        // second accepted case would find 2 calls.
        repo->calls = 0;
        Eleve e = eleveValide();
        c.change(e);
        const auto result = run(InscrireEleveUseCase(repo).call(e));
        EXPECT_EQ(erreursDe(result), c.expected);
        EXPECT_EQ(repo->calls, c.expected.empty() ? 1 : 0);
    }
}

TEST_F(UseCases, AStudentChangeIsRefusedOnlyForWhatTheStoreCannotHold) {
    Eleve e = eleveValide();
    // Enrolment refuses both an empty birth place and a student without parents, yet a change with
    // both goes through.
    e.lieuNaissance.clear();
    e.parents.clear();
    EXPECT_FALSE(run(ModifierEleveUseCase(repo).call(e)).isFailure());
    e.nom = QString(101, QLatin1Char('x'));
    e.lieuNaissance = QString(201, QLatin1Char('x'));
    EXPECT_EQ(erreursDe(run(ModifierEleveUseCase(repo).call(e))),
              (Erreurs{{"nom", "100 caractères maximum"}, {"lieuNaissance", "200 caractères maximum"}}));
    // The total of both calls: 1 from the accepted change, nothing from the refused one.
    EXPECT_EQ(repo->calls, 1);
}

TEST_F(UseCases, ClassCreationChecks) {
    struct Case {
        const char* name;
        std::function<void(Classe&)> change;
        Erreurs expected;
    };
    const auto annee = [](const char* a) {
        return [a](Classe& c) { c.anneeAcademique = QString::fromLatin1(a); };
    };
    const auto capacite = [](qint64 n) { return [n](Classe& c) { c.effectifMax = n; }; };
    // Shared by the three malformed years. 2025-2027 has the digits and the dash of the example,
    // but its years are two apart, so the shape by itself is not enough.
    const Erreurs format{{"anneeAcademique", "Format attendu : 2025-2026"}};
    const std::vector<Case> cases{
        {"valid", [](Classe&) {}, {}},
        {"capacity 0", capacite(0), {{"effectifMax", "L'effectif maximum doit être supérieur à 0."}}},
        {"capacity 200", capacite(200), {}},
        {"capacity 201",
         capacite(201),
         {{"effectifMax", "L'effectif maximum est trop élevé (limite : 200 élèves)."}}},
        {"2025-2027", annee("2025-2027"), format},
        {"2025/2026", annee("2025/2026"), format},
        {"25-26", annee("25-26"), format},
        {"blank year",
         annee("   "),
         {{"anneeAcademique", "L'année académique est obligatoire (ex. 2025-2026)."}}},
        {"51 characters",
         [](Classe& c) { c.nom = QString(51, QLatin1Char('x')); },
         {{"nom", "50 caractères maximum"}}},
        {"blank everything",
         [](Classe& c) {
             // All three empty fields are reported together, in the order name, year,
             // establishment. The empty year gets the message that it is required, not the one
             // about its format.
             c.nom.clear();
             c.anneeAcademique.clear();
             c.etablissementId.clear();
         },
         {{"nom", "Le nom de la classe est obligatoire."},
          {"anneeAcademique", "L'année académique est obligatoire (ex. 2025-2026)."},
          {"etablissementId", "Établissement non renseigné."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        classes->calls = 0;
        Classe k = classe("c1");
        c.change(k);
        EXPECT_EQ(erreursDe(run(CreerClasseUseCase(classes).call(k))), c.expected);
        EXPECT_EQ(classes->calls, c.expected.empty() ? 1 : 0);
    }
}

TEST_F(UseCases, AClassChangeIsRefusedOnlyForWhatTheStoreCannotHold) {
    Classe k = classe("c1");
    // A capacity of 0 is refused at creation but passes in a change. The year's format and the
    // name's length are still checked for a change, as the second call shows.
    k.effectifMax = 0;
    EXPECT_FALSE(run(ModifierClasseUseCase(classes).call({k})).isFailure());
    k.anneeAcademique = QStringLiteral("25-26");
    k.nom = QString(51, QLatin1Char('x'));
    EXPECT_EQ(erreursDe(run(ModifierClasseUseCase(classes).call({k}))),
              (Erreurs{{"nom", "50 caractères maximum"}, {"anneeAcademique", "Format attendu : 2025-2026"}}));
    EXPECT_EQ(classes->calls, 1);
}

TEST_F(UseCases, AssignmentChecksNeverReachTheRepository) {
    struct Case {
        QString classeId;
        QStringList eleveIds;
        bool affecter;
        const char* expected;
    };
    // The class id is checked before the list of students: the last row has neither, and the
    // message about the class is expected. An id made of spaces counts as missing.
    const std::vector<Case> cases{
        {QStringLiteral("c1"), {}, true, "Sélectionnez au moins un élève à affecter."},
        {QStringLiteral("c1"), {}, false, "Sélectionnez au moins un élève à retirer."},
        {QStringLiteral("  "), {QStringLiteral("e1")}, true, "Identifiant de classe manquant."},
        {QString(), {}, false, "Identifiant de classe manquant."},
    };
    for (const Case& c : cases) {
        const Result<Recorded<Unit>> result =
            c.affecter ? run(AffecterElevesClasseUseCase(classes).call({c.classeId, c.eleveIds}))
                       : run(DesaffecterElevesClasseUseCase(classes).call({c.classeId, c.eleveIds}));
        ASSERT_TRUE(result.isFailure());
        EXPECT_TRUE(result.failure()->is<ValidationFailure>());
        EXPECT_EQ(result.failure()->message(), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(classes->calls, 0);
    // A complete request shows that the recorder does count assignments, so the 0 just above means
    // that the refused requests stopped before it.
    EXPECT_FALSE(
        run(AffecterElevesClasseUseCase(classes).call({QStringLiteral("c1"), {QStringLiteral("e1")}}))
            .isFailure());
    EXPECT_EQ(classes->calls, 1);
}

} // namespace
