// The checks of subjects, periods and grade batches, the list providers and the save notifier,
// over a repository held in memory.

#include "core/auth/session_providers.h"
#include "faux_bulletins.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/async/clock.h"
#include "framework/state/provider_scope.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using namespace korvane::test;

namespace {

using state::ProviderScope;

// Gives the message a failure holds for one form field. A failure that is not a validation one,
// one without field errors and a field that is not listed each give an empty string, so expecting
// a non-empty message also proves that the failure is of the validation kind.
QString champ(const FailurePtr& f, const char* cle) {
    const auto* v = dynamic_cast<const ValidationFailure*>(f.get());
    if (!v || !v->fieldErrors())
        return {};
    return fieldError(*v->fieldErrors(), QString::fromLatin1(cle)).value_or(QString());
}

// Builds a period that passes the checks unless a caller passes a bad order, date pair or
// establishment. An empty id stands for a period not saved yet.
PeriodeEvaluation periodeSaisieUsecases(const char* id, TypePeriode type, int ordre, QDate debut, QDate fin,
                          const char* etab = "etab_A") {
    PeriodeEvaluation p;
    p.id = QString::fromLatin1(id);
    p.type = type;
    p.ordre = ordre;
    // The blanks around the label are deliberate: the saved period is later compared with the
    // label without them, which proves that the use case trims.
    p.libelle = QStringLiteral(" 1ᵉʳ Trimestre ");
    p.dateDebut = json::PreciseDateTime(debut.startOfDay());
    p.dateFin = json::PreciseDateTime(fin.startOfDay());
    p.anneeAcademique = QStringLiteral("2026-2027");
    p.etablissementId = QString::fromLatin1(etab);
    return p;
}

// 2026-10-02T07:00:00Z
const QDateTime maintenant(QDate(2026, 10, 2), QTime(7, 0), Qt::UTC);

// The notes built here share the subject mc1 and the period p1, so two notes for the same student
// in one batch are duplicates.
Note noteSaisieUsecases(const char* eleve, double valeur, bool absent = false) {
    Note n;
    n.eleveId = QString::fromLatin1(eleve);
    n.matiereClasseId = QStringLiteral("mc1");
    n.periodeId = QStringLiteral("p1");
    n.valeur = valeur;
    n.absent = absent;
    // The date is exactly the instant the tests freeze the clock at. It is accepted, which places
    // the limit after the current instant and not on it.
    n.dateAttribution = json::PreciseDateTime(maintenant);
    n.encodeePar = QStringLiteral("u1");
    return n;
}

} // namespace

// Runs subjects through the use case and reads back, from the repository in memory, which call was
// made and what it received.
TEST(MatiereUseCase, ChecksTrimsAndChoosesCreateOrUpdate) {
    auto repo = std::make_shared<FauxBulletins>();
    const CreerOuModifierMatiereUseCase cas(repo);
    // A null champ marks a row that must succeed, and then codeEnregistre and appel are compared.
    // Otherwise champ and message name the expected field error and the last two stay null,
    // because they are not read.
    struct Cas {
        const char* id;
        const char* code;
        const char* libelle;
        const char* etab;
        const char* champ;
        const char* message;
        const char* codeEnregistre;
        const char* appel;
    };
    // The rows sit on the limits. Eight characters pass as a code and nine fail; " math " is saved
    // as MATH; three blanks count as no code; " M " has a single character once trimmed, below the
    // minimum of 2. An empty id leads to creation, "m1" to modification.
    const Cas table[] = {
        {"", " math ", " Mathématiques ", "etab_A", nullptr, nullptr, "MATH", "creerMatiere"},
        {"m1", "abcdefgh", "Maths", "etab_A", nullptr, nullptr, "ABCDEFGH", "modifierMatiere"},
        {"", "abcdefghi", "Maths", "etab_A", "code", "Le code doit contenir au maximum 8 caractères.", nullptr,
         nullptr},
        {"", "   ", "Maths", "etab_A", "code", "Le code est obligatoire.", nullptr, nullptr},
        {"", "FR", " M ", "etab_A", "libelle", "Le libellé doit contenir au moins 2 caractères.", nullptr, nullptr},
        {"", "FR", "", "etab_A", "libelle", "Le libellé est obligatoire.", nullptr, nullptr},
        {"", "FR", "Français", "", "etablissementId", "L'établissement est obligatoire.", nullptr, nullptr},
    };
    for (const Cas& c : table) {
        SCOPED_TRACE(c.code);
        // One repository serves the whole table. Without these two resets a row would see the
        // calls of the rows before it, and at(0) would return the first subject saved instead of
        // its own.
        repo->appels.clear();
        repo->matieresRecues.clear();
        Matiere m{.id = QString::fromLatin1(c.id),
                  .code = QString::fromLatin1(c.code),
                  .libelle = QString::fromUtf8(c.libelle),
                  .etablissementId = QString::fromLatin1(c.etab)};
        const auto r = run(cas.call(m));
        if (c.champ) {
            // A failed ASSERT leaves the whole test, so the later rows do not run. It is needed
            // here because the next lines read the failure.
            ASSERT_TRUE(r.isFailure());
            EXPECT_EQ(r.failure()->message(), QStringLiteral("La matière contient des erreurs."));
            EXPECT_EQ(r.failure()->code(), QStringLiteral("VALIDATION_ERROR"));
            EXPECT_EQ(champ(r.failure(), c.champ), QString::fromUtf8(c.message));
            // A refused subject must not reach the repository under either call name.
            EXPECT_TRUE(repo->appels.isEmpty());
            continue;
        }
        ASSERT_TRUE(r.isSuccess());
        EXPECT_EQ(repo->appels, QStringList{QString::fromLatin1(c.appel)});
        EXPECT_EQ(repo->matieresRecues.at(0).code, QString::fromLatin1(c.codeEnregistre));
        EXPECT_EQ(repo->matieresRecues.at(0).libelle, m.libelle.trimmed());
    }
}

// Follows the same pattern as the subject test: each row either names the field at fault or the
// repository call expected.
TEST(PeriodeUseCase, ChecksEachFieldAndChoosesCreateOrUpdate) {
    auto repo = std::make_shared<FauxBulletins>();
    const CreerOuModifierPeriodeUseCase cas(repo);
    const QDate d1(2026, 9, 14), d2(2026, 12, 18);
    struct Cas {
        const char* quoi;
        PeriodeEvaluation periode;
        const char* champ;
        const char* message;
        const char* appel;
    };
    // The first two rows take the highest order allowed, 3 for a trimestre and 2 for a semestre.
    // An order of 3 is thus right for one type and wrong for the other. The row with d1 twice
    // shows that the start must come strictly before the end: equal dates are refused with the
    // same message as reversed ones.
    const Cas table[] = {
        {"nouvelle", periodeSaisieUsecases("", TypePeriode::trimestre, 3, d1, d2), nullptr, nullptr, "creerPeriode"},
        {"modifiée", periodeSaisieUsecases("p1", TypePeriode::semestre, 2, d1, d2), nullptr, nullptr, "modifierPeriode"},
        {"sans établissement", periodeSaisieUsecases("", TypePeriode::trimestre, 1, d1, d2, ""), "etablissementId",
         "Établissement requis.", nullptr},
        {"un seul jour", periodeSaisieUsecases("", TypePeriode::trimestre, 1, d1, d1), "dates",
         "La date de début doit précéder la date de fin.", nullptr},
        {"fin avant début", periodeSaisieUsecases("", TypePeriode::trimestre, 1, d2, d1), "dates",
         "La date de début doit précéder la date de fin.", nullptr},
        {"semestre 3", periodeSaisieUsecases("", TypePeriode::semestre, 3, d1, d2), "ordre",
         "L'ordre doit être entre 1 et 2 pour un semestre.", nullptr},
        {"trimestre 0", periodeSaisieUsecases("", TypePeriode::trimestre, 0, d1, d2), "ordre",
         "L'ordre doit être entre 1 et 3 pour un trimestre.", nullptr},
    };
    for (const Cas& c : table) {
        SCOPED_TRACE(c.quoi);
        // As for the subjects, the shared repository is emptied so that at(0) is the period of
        // this row.
        repo->appels.clear();
        repo->periodesRecues.clear();
        const auto r = run(cas.call(c.periode));
        if (c.champ) {
            ASSERT_TRUE(r.isFailure());
            EXPECT_EQ(r.failure()->message(), QStringLiteral("Période invalide."));
            EXPECT_EQ(champ(r.failure(), c.champ), QString::fromUtf8(c.message));
            EXPECT_TRUE(repo->appels.isEmpty());
            continue;
        }
        ASSERT_TRUE(r.isSuccess());
        EXPECT_EQ(repo->appels, QStringList{QString::fromLatin1(c.appel)});
        EXPECT_EQ(repo->periodesRecues.at(0).libelle, QStringLiteral("1ᵉʳ Trimestre"));
    }
    // Two fields are wrong at once, and both messages are expected in the same failure: the checks
    // gather their errors instead of stopping at the first. The label holds blanks only, so it
    // must be trimmed before it is tested for emptiness.
    PeriodeEvaluation vide = periodeSaisieUsecases("", TypePeriode::trimestre, 1, d1, d2);
    vide.libelle = QStringLiteral("  ");
    vide.anneeAcademique.clear();
    const auto r = run(cas.call(vide));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(champ(r.failure(), "libelle"), QStringLiteral("Le libellé est obligatoire."));
    EXPECT_EQ(champ(r.failure(), "anneeAcademique"), QStringLiteral("Année académique requise."));
}

// The first order takes ᵉʳ and the second ᵉ, for either type. The maxima are the same bounds that
// the order messages quote in the period test.
TEST(PeriodeUseCase, AutomaticLabels) {
    EXPECT_EQ(libelleAutomatique(TypePeriode::trimestre, 1), QStringLiteral("1ᵉʳ Trimestre"));
    EXPECT_EQ(libelleAutomatique(TypePeriode::trimestre, 2), QStringLiteral("2ᵉ Trimestre"));
    EXPECT_EQ(libelleAutomatique(TypePeriode::semestre, 1), QStringLiteral("1ᵉʳ Semestre"));
    EXPECT_EQ(ordreMaximum(TypePeriode::trimestre), 3);
    EXPECT_EQ(ordreMaximum(TypePeriode::semestre), 2);
}

// The form functions take the stored record, if there is one, and the current user's
// establishment. Both records edited here belong to etab_B while etab_A is passed in, so a mix-up
// would move them to another establishment.
TEST(FormulairesBulletins, AnEditedRecordKeepsItsEstablishmentAndYearANewOneTakesTheUsers) {
    const Matiere autre{.id = "m_b", .code = "HG", .libelle = "Histoire", .etablissementId = "etab_B"};
    // Observations made of blanks only must come out as no value, not as an empty text.
    const FormulaireMatiere champs{.code = " hg ", .libelle = " Histoire-Géo ", .observations = "  ", .actif = false};
    const Matiere editee = matiereDuFormulaire(autre, champs, "etab_A");
    EXPECT_EQ(editee.id, QStringLiteral("m_b"));
    EXPECT_EQ(editee.etablissementId, QStringLiteral("etab_B"));
    EXPECT_EQ(editee.libelle, QStringLiteral("Histoire-Géo"));
    EXPECT_FALSE(editee.observations.has_value());
    EXPECT_FALSE(editee.actif);
    // With no stored record the id stays empty, which is what makes the use case create instead of
    // modify.
    const Matiere nouvelle = matiereDuFormulaire(std::nullopt, champs, "etab_A");
    EXPECT_TRUE(nouvelle.id.isEmpty());
    EXPECT_EQ(nouvelle.etablissementId, QStringLiteral("etab_A"));

    // The stored period differs from the arguments given below in both establishment and year, so
    // the expectations can tell which source was used.
    PeriodeEvaluation ancienne = periodeSaisieUsecases("p_b", TypePeriode::trimestre, 2, {2025, 9, 1}, {2025, 12, 1}, "etab_B");
    ancienne.anneeAcademique = QStringLiteral("2025-2026");
    const FormulairePeriode p{.type = TypePeriode::trimestre,
                              .ordre = 2,
                              .libelle = "2ᵉ Trimestre",
                              .debut = {2025, 9, 1},
                              .fin = {2025, 12, 1},
                              .statut = StatutPeriode::verrouillee};
    const PeriodeEvaluation gardee = periodeDuFormulaire(ancienne, p, "etab_A", "2026-2027");
    EXPECT_EQ(gardee.id, QStringLiteral("p_b"));
    EXPECT_EQ(gardee.etablissementId, QStringLiteral("etab_B"));
    EXPECT_EQ(gardee.anneeAcademique, QStringLiteral("2025-2026"));
    EXPECT_EQ(gardee.statut, StatutPeriode::verrouillee);
    // The same form without a stored record now takes the establishment and the year from the
    // arguments.
    const PeriodeEvaluation neuve = periodeDuFormulaire(std::nullopt, p, "etab_A", "2026-2027");
    EXPECT_EQ(neuve.etablissementId, QStringLiteral("etab_A"));
    EXPECT_EQ(neuve.anneeAcademique, QStringLiteral("2026-2027"));
    EXPECT_EQ(neuve.dateDebut.when.date(), QDate(2025, 9, 1));
}

// The date check depends on the current time, so the clock is frozen. The clock object is declared
// before the scope that uses it, and is therefore destroyed after it.
TEST(LotDeNotes, ChecksTheBatchInOrderBeforeTheRepository) {
    async::FixedClock horloge(maintenant);
    async::ScopedClock avecHorloge(horloge);
    auto repo = std::make_shared<FauxBulletins>();
    const EnregistrerNotesEnLotUseCase cas(repo);

    // One second past the frozen instant is the smallest step used to fall into the future.
    Note future = noteSaisieUsecases("e2", 12);
    future.dateAttribution = json::PreciseDateTime(maintenant.addSecs(1));
    Note anonyme = noteSaisieUsecases("e2", 12);
    anonyme.encodeePar.clear();
    struct Cas {
        const char* quoi;
        std::vector<Note> lot;
        const char* message;
        const char* champ;
        const char* messageChamp;
    };
    // Rows without a field concern the batch as a whole: an empty one, or a student who appears
    // twice. The others name the first bad note by its place counted from 1, so 25 in second
    // position gives "[Ligne 2]". NaN has a row of its own because it compares false with both 0
    // and 20 and would slip through plain bound tests.
    const Cas table[] = {
        {"vide", {}, "Aucune note à enregistrer.", nullptr, nullptr},
        {"doublon", {noteSaisieUsecases("e1", 12), noteSaisieUsecases("e2", 10), noteSaisieUsecases("e1", 14)},
         "Doublon détecté : élève e1 a deux notes sur la même matière/période.", nullptr, nullptr},
        {"25 en deuxième", {noteSaisieUsecases("e1", 12), noteSaisieUsecases("e2", 25)}, "[Ligne 2] Note invalide.", "valeur",
         "La note ne peut excéder 20."},
        {"négative", {noteSaisieUsecases("e1", -0.5)}, "[Ligne 1] Note invalide.", "valeur", "La note ne peut être négative."},
        {"pas un nombre", {noteSaisieUsecases("e1", std::nan(""))}, "[Ligne 1] Note invalide.", "valeur", "Note invalide."},
        {"datée après maintenant", {noteSaisieUsecases("e1", 12), future}, "[Ligne 2] Note invalide.", "dateAttribution",
         "La date d'attribution ne peut être dans le futur."},
        {"sans encodeur", {anonyme}, "[Ligne 1] Note invalide.", "encodeePar", "Encodeur non identifié."},
    };
    for (const Cas& c : table) {
        SCOPED_TRACE(c.quoi);
        const auto r = run(cas.call(c.lot));
        ASSERT_TRUE(r.isFailure());
        EXPECT_EQ(r.failure()->message(), QString::fromUtf8(c.message));
        if (c.champ) {
            EXPECT_EQ(champ(r.failure(), c.champ), QString::fromUtf8(c.messageChamp));
        }
    }
    // Checked once after the loop: had a refused batch reached the repository, it would still be
    // here.
    EXPECT_TRUE(repo->lots.empty());

    // 0, 20 and an absent grade whatever its value pass.
    const auto r = run(cas.call({noteSaisieUsecases("e1", 0), noteSaisieUsecases("e2", 20), noteSaisieUsecases("e3", 99, true)}));
    // The absent student's 99 is over the limit of 20 that stopped the 25 above, so the value
    // check must look at the absence first.
    ASSERT_TRUE(r.isSuccess());
    ASSERT_EQ(repo->lots.size(), 1u);
    // The three notes arrive together in a single repository call.
    EXPECT_EQ(repo->lots[0].size(), 3u);
}

// GoogleTest builds a new fixture for each test, so the repository's counters and replaced answers
// do not carry over.
class ProvidersSaisie : public ::testing::Test {
protected:
    // No establishment and an empty one are different inputs here, which is why the argument is
    // optional.
    static std::optional<User> utilisateur(std::optional<QString> etab) {
        User u;
        u.id = QStringLiteral("u1");
        u.etablissementId = std::move(etab);
        return u;
    }

    std::shared_ptr<FauxBulletins> repo = std::make_shared<FauxBulletins>();
};

TEST_F(ProvidersSaisie, SubjectsOfTheUsersEstablishmentOnlyAndEveryOneWithoutEstablishment) {
    repo->matieres = {Matiere{.id = "m1", .code = "MATH", .etablissementId = "etab_A"},
                      Matiere{.id = "m2", .code = "HG", .etablissementId = "etab_B"},
                      Matiere{.id = "m3", .code = "FR", .etablissementId = "etab_A"}};
    struct Cas {
        std::optional<QString> etab;
        QStringList ids;
    };
    // The third case passes an empty string, which must behave like no establishment: the three
    // subjects are listed.
    for (const Cas& c : {Cas{QStringLiteral("etab_A"), {"m1", "m3"}}, Cas{std::nullopt, {"m1", "m2", "m3"}},
                         Cas{QString(), {"m1", "m2", "m3"}}}) {
        SCOPED_TRACE(c.etab.value_or("(aucun)").toStdString());
        // A new scope for each user keeps a list loaded for the previous one from being read
        // again.
        ProviderScope portee{{bulletinsRepositoryProvider.overrideWithValue(repo),
                              currentUserProvider.overrideWithValue(utilisateur(c.etab))}};
        // Reading the provider starts the load. Both conditions are needed, since a value could be
        // present while a newer one is still loading.
        EXPECT_TRUE(spinUntil([&] {
            return portee.read(matieresListeProvider).hasValue() && !portee.read(matieresListeProvider).isLoading();
        }));
        // There are two layers: the provider's state holds a value, and that value is itself a
        // Result that may be a failure.
        const auto lu = portee.read(matieresListeProvider).value();
        ASSERT_TRUE(lu.isSuccess());
        QStringList ids;
        for (const Matiere& m : lu.value())
            ids << m.id;
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(ProvidersSaisie, ASaveInvalidatesGradesReportCardsAndRankingsAndEndsInSuccessOrError) {
    async::FixedClock horloge(maintenant);
    async::ScopedClock avecHorloge(horloge);
    ProviderScope scope{{bulletinsRepositoryProvider.overrideWithValue(repo),
                         currentUserProvider.overrideWithValue(utilisateur(QStringLiteral("etab_A")))}};
    // Waits for a provider to settle and returns its value. It uses EXPECT because a fatal ASSERT
    // returns nothing, which a lambda with a result cannot do.
    auto lireDans = [&scope](const auto& provider) {
        EXPECT_TRUE(spinUntil([&] { return scope.read(provider).hasValue() && !scope.read(provider).isLoading(); }));
        return scope.read(provider).value();
    };
    // These first reads fill the providers and bring both counters to 1, the base for seeing a
    // reload after the save.
    lireDans(notesParAffectationProvider(NotesAffectationKey{"mc1", "p1"}));
    lireDans(bulletinProvider(BulletinKey{"e1", "p1"}));
    ASSERT_EQ(repo->lecturesNotes, 1);
    ASSERT_EQ(repo->bulletins, 1);

    auto& notifier = scope.read(saisieNotesNotifierProvider.notifier());
    run(notifier.enregistrer({noteSaisieUsecases("e1", 12), noteSaisieUsecases("e2", 14)}));
    // The success state carries 2, for the two notes of the batch.
    EXPECT_EQ(scope.read(saisieNotesNotifierProvider), SaisieNotesState(SaisieNotesSuccess{2}));
    // The keys are the same as before. Were the save not to invalidate these providers, the held
    // values would answer and the counters would stay at 1.
    lireDans(notesParAffectationProvider(NotesAffectationKey{"mc1", "p1"}));
    lireDans(bulletinProvider(BulletinKey{"e1", "p1"}));
    EXPECT_EQ(repo->lecturesNotes, 2);
    EXPECT_EQ(repo->bulletins, 2);

    // Back to idle, so that the error expected next cannot be a state left by the successful save.
    notifier.reset();
    EXPECT_EQ(scope.read(saisieNotesNotifierProvider), SaisieNotesState(SaisieNotesIdle{}));

    // First kind of failure: the repository returns one, and its message becomes the text of the
    // error state.
    repo->reponseLot = [](const std::vector<Note>&) -> Result<LotNotesEnregistre> {
        return fail(NetworkFailure::make());
    };
    run(notifier.enregistrer({noteSaisieUsecases("e1", 12)}));
    EXPECT_EQ(scope.read(saisieNotesNotifierProvider),
              SaisieNotesState(SaisieNotesError{QStringLiteral("Problème de connexion. Vérifiez votre réseau.")}));

    // Second kind: the repository throws. The notifier must turn the exception into an error state
    // as well, instead of letting it escape from run.
    repo->reponseLot = [](const std::vector<Note>&) -> Result<LotNotesEnregistre> {
        throw std::runtime_error("disque plein");
    };
    run(notifier.enregistrer({noteSaisieUsecases("e1", 12)}));
    const SaisieNotesState apres = scope.read(saisieNotesNotifierProvider);
    // Must come before std::get, which throws when the variant holds another state.
    ASSERT_TRUE(std::holds_alternative<SaisieNotesError>(apres));
    EXPECT_TRUE(std::get<SaisieNotesError>(apres).message.contains(QStringLiteral("disque plein")));
}
