// The fee use cases' rules, as tables of cases; the repository behind them only records calls.

#include "support/frais_data_fixture.h"

#include "features/frais/domain/usecases/frais_use_cases.h"
#include "support/fake_frais_repository.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// One row of the PaymentRules table. The change is applied to the fixture's ready-made payment,
// which passes untouched, so a row only spells out what its case is about. The expected errors are
// compared as a whole vector: their order counts as much as their text.
struct PaiementCase {
    const char* name;
    std::function<void(Paiement&)> change;
    Fields errors; // empty: passes
};

// GoogleTest builds a new fixture for each test, so the recorded calls start empty there; inside a
// test they pile up until they are cleared by hand.
class FraisUseCases : public FraisDataTest {
protected:
    // Records what reaches it and answers with what it was given.
    std::shared_ptr<FakeFraisRepository> recording = std::make_shared<FakeFraisRepository>();
};

// Each case goes through the use case and must end one of two ways: accepted, with exactly one
// call to the repository, or refused with the listed field errors and no call at all.
TEST_F(FraisUseCases, PaymentRules) {
    // Captured by value by the future-date case, which sets the payment 60 seconds after this same
    // clock reading and so does not depend on the machine's time.
    const QDateTime now = clock.nowUtc();
    const std::vector<PaiementCase> cases{
        {"cash with one matching allocation", [](Paiement&) {}, {}},
        {"no allocation",
         [](Paiement& p) { p.allocations.clear(); },
         {{"allocations", "La somme des allocations (0) ne correspond pas au montant total (10000 FCFA)."}}},
        {"total 0 without allocation",
         [](Paiement& p) {
             // With the total also at 0, the empty sum matches it (0 = 0), so the mismatch message
             // of the previous case no longer applies and the missing allocation gets a message of
             // its own.
             p.montantTotal = 0;
             p.allocations.clear();
         },
         {{"montantTotal", "Le montant doit être supérieur à 0 FCFA."},
          {"allocations",
           "Au moins une allocation est requise (à quel frais ce paiement s'applique-t-il ?)."}}},
        {"allocation of 0 on a blank line",
         [](Paiement& p) {
             // The parts still add up to the total (0 + 10000 = 10000), which leaves only the two
             // faults of the first line. The index in the field name counts from 0, and a target
             // made of spaces counts as missing.
             p.montantTotal = 10000;
             p.allocations = {{QStringLiteral("  "), 0}, {QStringLiteral("l1"), 10000}};
         },
         {{"allocations[0]", "Le montant alloué doit être supérieur à 0."},
          {"allocations[0].ligne", "La ligne tarifaire ciblée est obligatoire."}}},
        {"cheque without reference",
         [](Paiement& p) { p.mode = ModePaiement::cheque; },
         {{"referenceTransaction", "La référence de transaction est obligatoire pour Chèque."}}},
        {"airtel with 7 digits",
         [](Paiement& p) {
             // The reference is filled in so that the number is the only fault: 7 digits where 8
             // are required.
             p.mode = ModePaiement::airtelMoney;
             p.referenceTransaction = QStringLiteral("TX1");
             p.numeroTelephoneEmetteur = QStringLiteral("9012345");
         },
         {{"numeroTelephoneEmetteur", "Le téléphone doit comporter exactement 8 chiffres."}}},
        {"airtel with a letter",
         [](Paiement& p) {
             // Eight characters, one of them a letter: a check of the length alone would let this
             // one through.
             p.mode = ModePaiement::airtelMoney;
             p.referenceTransaction = QStringLiteral("TX1");
             p.numeroTelephoneEmetteur = QStringLiteral("9012345a");
         },
         {{"numeroTelephoneEmetteur", "Le téléphone doit comporter exactement 8 chiffres."}}},
        {"airtel with spaces around 8 digits",
         [](Paiement& p) {
             // Ten characters in all, accepted because the outer spaces are not counted against
             // the 8 digits.
             p.mode = ModePaiement::airtelMoney;
             p.referenceTransaction = QStringLiteral("TX1");
             p.numeroTelephoneEmetteur = QStringLiteral(" 90123456 ");
         },
         {}},
        {"airtel without telephone",
         [](Paiement& p) {
             // A missing number has its own message, distinct from the one about the 8 digits, and
             // only that one is expected.
             p.mode = ModePaiement::airtelMoney;
             p.referenceTransaction = QStringLiteral("TX1");
         },
         {{"numeroTelephoneEmetteur", "Le numéro de téléphone émetteur est obligatoire pour Airtel Money."}}},
        {"virement needs a reference only",
         [](Paiement& p) { p.mode = ModePaiement::virement; },
         {{"referenceTransaction", "La référence de transaction est obligatoire pour Virement."}}},
        {"one minute in the future",
         [now](Paiement& p) { p.datePaiement = now.addSecs(60); },
         {{"datePaiement", "La date de paiement ne peut pas être dans le futur."}}},
        {"blank identities",
         [](Paiement& p) {
             // One identity is a space and the other three are empty: both forms count as missing,
             // and each field is reported rather than the first alone.
             p.eleveId = QStringLiteral(" ");
             p.etablissementId.clear();
             p.anneeAcademique.clear();
             p.encaissePar.clear();
         },
         {{"eleveId", "L'élève est obligatoire."},
          {"etablissementId", "L'établissement est obligatoire."},
          {"anneeAcademique", "L'année académique est obligatoire."},
          {"encaissePar", "L'identifiant du caissier est obligatoire."}}},
    };
    for (const PaiementCase& c : cases) {
        // All the cases share the assertions below, so a failure needs the case's name to be
        // traced back to its row.
        SCOPED_TRACE(c.name);
        // A fresh payment for each case, so that one row's change does not leak into the next.
        Paiement p = paiement();
        c.change(p);
        // The repository is shared by the whole table: without this, the call left by an accepted
        // case would break the empty-calls check of the next refused one.
        recording->calls.clear();
        const auto result = run(EncaisserPaiementUseCase(recording).call(p));
        if (c.errors.empty()) {
            EXPECT_TRUE(result.isSuccess());
            EXPECT_EQ(recording->calls, std::vector<QString>{"enregistrerPaiement"});
            continue;
        }
        // An ASSERT rather than an EXPECT, because the failure is dereferenced on the next line.
        ASSERT_TRUE(result.isFailure());
        const auto* validation = result.failure()->as<ValidationFailure>();
        ASSERT_NE(validation, nullptr);
        EXPECT_EQ(validation->message(), "Le paiement contient des erreurs.");
        // A failure carrying no field errors is read as an empty list, which shows up as a plain
        // difference instead of an exception.
        EXPECT_EQ(validation->fieldErrors().value_or(Fields{}), c.errors);
        EXPECT_TRUE(recording->calls.empty());
    }
}

// Covers the overload that takes the raw fields. The fake answers with what it received, so the
// value returned here is the payment as the use case built it.
TEST_F(FraisUseCases, TheCashDeskFieldsAreAssembledIntoARecordedPaymentThenChecked) {
    EncaissementParams params;
    params.eleveId = QStringLiteral("e1");
    params.etablissementId = QStringLiteral("etab1");
    params.anneeAcademique = QStringLiteral("2024-2025");
    params.caissierId = QStringLiteral("u1");
    params.saisie.montant = 10000;
    params.saisie.mode = ModePaiement::airtelMoney;
    params.saisie.allocations = {{QStringLiteral("l1"), 10000}};
    params.saisie.reference = QStringLiteral("MP42");
    params.saisie.telephone = QStringLiteral("90123456");

    const auto result = run(EncaisserPaiementUseCase(recording).call(params));
    ASSERT_TRUE(result.isSuccess());
    const Paiement& p = result.value().value;
    EXPECT_EQ(p.statut, StatutPaiement::enregistre);
    // The parameters carry no date: it is taken from the clock.
    EXPECT_EQ(p.datePaiement, clock.nowUtc());
    // The one cashier id fills both the collector and the creator.
    EXPECT_EQ(p.encaissePar, "u1");
    EXPECT_EQ(p.creePar, "u1");
    EXPECT_EQ(p.montantTotal, 10000);
    EXPECT_EQ(p.referenceTransaction, "MP42");
    EXPECT_EQ(p.numeroTelephoneEmetteur, "90123456");
    // An empty field is no value at all, so the receipt and the JSON agree there is none.
    EXPECT_EQ(p.observations, std::nullopt);
    // The use case gives the payment no id of its own.
    EXPECT_TRUE(p.id.isEmpty());

    // What the form let through is still checked before anything is recorded.
    recording->calls.clear();
    // The mode is still airtelMoney from above, so taking the number away is enough to make the
    // payment invalid.
    params.saisie.telephone.clear();
    const auto refuse = run(EncaisserPaiementUseCase(recording).call(params));
    ASSERT_TRUE(refuse.isFailure());
    EXPECT_EQ(refuse.failure()->as<ValidationFailure>()->fieldErrors().value_or(Fields{}),
              (Fields{{"numeroTelephoneEmetteur",
                       "Le numéro de téléphone émetteur est obligatoire pour Airtel Money."}}));
    EXPECT_TRUE(recording->calls.empty());
}

TEST_F(FraisUseCases, ScheduleRules) {
    GrilleTarifaire g = grille("", "c1", 0);
    auto ligne = [](TypeFrais type, const char* libelle, qint64 montant) {
        return LigneTarifaire{.type = type, .libelle = QString::fromUtf8(libelle), .montant = montant};
    };
    // The second line repeats the first once spaces and case are ignored, within the same type.
    // The third has the same label under another type and is no duplicate. The fourth has a blank
    // label and an amount of 0, which gives two errors.
    g.lignes = {ligne(TypeFrais::scolarite, "Tranche 1", 1000),
                ligne(TypeFrais::scolarite, "  tranche 1 ", 1000),
                ligne(TypeFrais::inscription, "Tranche 1", 1000), ligne(TypeFrais::autre, " ", 0)};
    // The duplicate message quotes the label as typed, spaces included, and is reported on the
    // later of the two lines.
    const Fields attendues{{"lignes[1]", "Doublon : «   tranche 1  » (Scolarité) existe déjà."},
                           {"lignes[3].libelle", "Le libellé est obligatoire."},
                           {"lignes[3].montant", "Le montant doit être > 0."}};
    const auto result = run(CreerOuModifierGrilleUseCase(recording).call(g));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.failure()->message(), "La grille tarifaire contient des erreurs.");
    EXPECT_EQ(result.failure()->as<ValidationFailure>()->fieldErrors().value_or(Fields{}), attendues);

    GrilleTarifaire vide{};
    // The check can be called on its own, without a repository, and reports all the missing parts
    // together.
    EXPECT_EQ(CreerOuModifierGrilleUseCase::valider(vide),
              (Fields{{"classeId", "La classe est obligatoire."},
                      {"anneeAcademique", "L'année académique est obligatoire."},
                      {"etablissementId", "L'établissement est obligatoire."},
                      {"lignes", "Au moins une ligne tarifaire est requise."}}));
}

// An empty id leads to a creation and a filled one to a modification.
TEST_F(FraisUseCases, AScheduleWithAnIdIsModifiedWithoutOneCreated) {
    ASSERT_TRUE(run(CreerOuModifierGrilleUseCase(recording).call(grille("", "c1"))).isSuccess());
    ASSERT_TRUE(run(CreerOuModifierGrilleUseCase(recording).call(grille("g1", "c1"))).isSuccess());
    run(ListerGrillesUseCase(recording).call(
        {.anneeAcademique = QStringLiteral("2025-2026"), .actif = false}));
    run(ObtenirDossierEleveUseCase(recording).call(
        {.eleveId = QStringLiteral("e1"), .anneeAcademique = QStringLiteral("2025-2026")}));
    // The whole log is compared, so an extra call or a different order fails too.
    EXPECT_EQ(recording->calls,
              (std::vector<QString>{"creerGrille", "modifierGrille g1", "listerGrilles 2025-2026 actif",
                                    "obtenirDossierEleve e1 2025-2026"}));
}

} // namespace
