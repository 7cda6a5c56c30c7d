// The fees value types: enumeration tables, schedules, payments, the payment filter, file keys.
#include "frais_fixtures.h"

#include "features/frais/domain/entities/dossier_eleve_key.h"
#include "features/frais/domain/entities/filtre_paiements.h"
#include "features/frais/domain/entities/type_bourse.h"
#include "features/frais/domain/entities/type_remise.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <unordered_set>

using namespace korvane;
using namespace korvane::test;

namespace {

// Codes are matched character by character: another case, a stray space or an empty text finds
// nothing. The code is also distinct from the member name, so "en_retard" is found and "enRetard"
// is not.
TEST(FraisEnumerations, FromCodeIsExact) {
    EXPECT_EQ(ModePaiement::fromCode(u("especes")), ModePaiement::especes);
    for (const char* code : {"Especes", " especes", "especes ", "ESPECES", ""})
        EXPECT_FALSE(ModePaiement::fromCode(u(code)).has_value()) << code;
    // A lookup can be given an optional text directly; an empty optional gives no member instead
    // of failing.
    EXPECT_FALSE(TypeFrais::fromCode(std::optional<QString>()).has_value());
    EXPECT_EQ(TypeFrais::fromCode(std::optional(u("cantine"))), TypeFrais::cantine);
    EXPECT_FALSE(TypeFrais::fromCode(u("Scolarite")).has_value());
    EXPECT_EQ(StatutDossierFinancier::fromCode(u("en_retard")), StatutDossierFinancier::enRetard);
    EXPECT_FALSE(StatutDossierFinancier::fromCode(u("enRetard")).has_value());
}

// Two more codes are accepted on reading and lead to current modes. "mobile_money" is the name of
// a category shared by three modes, so it must not be found as a code.
TEST(FraisEnumerations, ModePaiementReadsTheEarlierCodesAndGroupsByCategory) {
    EXPECT_EQ(ModePaiement::fromCode(u("orange_money")), ModePaiement::nitaTransfert);
    EXPECT_EQ(ModePaiement::fromCode(u("moov_money")), ModePaiement::amanata);
    EXPECT_FALSE(ModePaiement::fromCode(u("mobile_money")).has_value());
    EXPECT_EQ(ModePaiement::fromCode(u("nita_transfert")), ModePaiement::nitaTransfert);
    const std::vector<std::pair<ModePaiement, const char*>> categories{
        {ModePaiement::especes, "especes"},      {ModePaiement::nitaTransfert, "mobile_money"},
        {ModePaiement::amanata, "mobile_money"}, {ModePaiement::airtelMoney, "mobile_money"},
        {ModePaiement::cheque, "banque"},        {ModePaiement::virement, "banque"}};
    for (const auto& [mode, categorie] : categories)
        EXPECT_EQ(mode.categorie(), u(categorie)) << mode.toString().toStdString();
}

TEST(FraisEnumerations, EveryModeHasAnIconTheApplicationShips) {
    QStringList icones;
    for (ModePaiement mode : ModePaiement::values()) {
        icones << mode.icone();
        // The ":/" path looks in the Qt resources, so this passes only when the icon resources are
        // linked into the test program.
        EXPECT_TRUE(QFile::exists(u(":/assets/icons/") + mode.icone() + u(".svg")))
            << mode.icone().toStdString();
    }
    // Joining the names checks their number, their order and their values in one comparison, and a
    // failure prints the whole list.
    EXPECT_EQ(icones.join(u(",")), u("payments,smartphone,smartphone,smartphone,receipt,account_balance"));
}

TEST(FraisEnumerations, TablesInDeclarationOrder) {
    QStringList codes;
    for (TypeFrais t : TypeFrais::values())
        codes << t.code();
    // The order is part of the contract checked here: moving a member changes this text even if no
    // code changes.
    EXPECT_EQ(codes.join(u(",")),
              u("inscription,reinscription,scolarite,examen,tenue,fournitures,assurance,cantine,"
                "transport,autre"));
    // The members are plain values, so they are wrapped in their class before a method can be
    // called on them.
    EXPECT_EQ(TypeFrais(TypeFrais::scolarite).libelle(), u("Scolarité"));
    EXPECT_EQ(TypeFrais(TypeFrais::examen).description(), u("Frais d'examen (CEPD/BEPC/Bac)"));
    EXPECT_EQ(ModePaiement(ModePaiement::airtelMoney).code(), u("airtel_money"));
    EXPECT_EQ(ModePaiement(ModePaiement::cheque).libelle(), u("Chèque"));
    EXPECT_EQ(StatutPaiement(StatutPaiement::rembourse).description(), u("Remboursé à l'élève"));
    EXPECT_EQ(TypeRemise(TypeRemise::promotion).description(), u(""));
    EXPECT_EQ(TypeRemise(TypeRemise::promotion).libelle(), u("Promotion / réinscription anticipée"));
    EXPECT_EQ(TypeBourse(TypeBourse::fille).description(), u("Programme « Toutes à l'école »"));
    EXPECT_EQ(StatutDossierFinancier(StatutDossierFinancier::aJour).code(), u("a_jour"));
    // Indexes start at 0, so exonere is the fourth status.
    EXPECT_EQ(StatutDossierFinancier(StatutDossierFinancier::exonere).index(), 3);
    EXPECT_EQ(ModePaiement::count(), 6u);
    // Three insertions with one repeat leave two elements, which shows that hashing and equality
    // agree for these types.
    QSet<TypeFrais> kinds{TypeFrais::cantine, TypeFrais::cantine, TypeFrais::examen};
    EXPECT_EQ(kinds.size(), 2);
    EXPECT_EQ(TypeBourse::count(), 7u);
    EXPECT_EQ(TypeRemise::count(), 6u);
}

TEST(FraisEnumerations, OrphelinMemberAndTextForms) {
    // The member is spelled orpheliyn while its code is "orphelin". Reading and writing go by the
    // code, and only the text form shows the member name, so the two spellings cannot be swapped.
    EXPECT_EQ(TypeBourse::fromCode(u("orphelin")), TypeBourse::orpheliyn);
    EXPECT_FALSE(TypeBourse::fromCode(u("orpheliyn")).has_value());
    EXPECT_EQ(TypeBourse(TypeBourse::orpheliyn).code(), u("orphelin"));
    EXPECT_EQ(TypeBourse(TypeBourse::orpheliyn).toString(), u("TypeBourse.orpheliyn"));
    EXPECT_EQ(TypeFrais(TypeFrais::scolarite).toString(), u("TypeFrais.scolarite"));
    EXPECT_EQ(StatutPaiement(StatutPaiement::annule).toString(), u("StatutPaiement.annule"));
    EXPECT_EQ(ModePaiement(ModePaiement::nitaTransfert).toString(), u("ModePaiement.nitaTransfert"));
    EXPECT_EQ(TypeRemise(TypeRemise::fratrie).toString(), u("TypeRemise.fratrie"));
    EXPECT_EQ(StatutDossierFinancier(StatutDossierFinancier::enRetard).toString(),
              u("StatutDossierFinancier.enRetard"));
}

TEST(FiltrePaiements, CopyWithClearingFlagsAndDates) {
    // All four criteria are filled, so each copy below also shows which of them were left alone.
    const FiltrePaiements avant{ModePaiement::especes, StatutPaiement::valide, le(2024, 9, 1),
                                le(2024, 9, 30)};

    // When a new mode and the clearing flag are given together, the flag wins and the mode ends up
    // empty.
    const FiltrePaiements sansMode = avant.copyWith({.mode = ModePaiement::cheque, .effacerMode = true});
    EXPECT_FALSE(sansMode.mode.has_value());
    EXPECT_EQ(sansMode.statut, StatutPaiement::valide);

    // The flags exist because leaving a field out means "keep it", so an empty value alone could
    // not ask for clearing.
    const FiltrePaiements sansStatut = avant.copyWith({.effacerStatut = true});
    EXPECT_FALSE(sansStatut.statut.has_value());
    EXPECT_EQ(sansStatut.mode, ModePaiement::especes);

    const FiltrePaiements cheque = avant.copyWith({.mode = ModePaiement::cheque});
    EXPECT_EQ(cheque.mode, ModePaiement::cheque);
    EXPECT_EQ(cheque.dateDebut, le(2024, 9, 1));
    EXPECT_EQ(cheque.dateFin, le(2024, 9, 30));

    // The two dates are independent: a new start leaves the end as it was, even though 1 October
    // now comes after 30 September.
    const FiltrePaiements nouvellesDates = avant.copyWith({.dateDebut = le(2024, 10, 1)});
    EXPECT_EQ(nouvellesDates.dateDebut, le(2024, 10, 1));
    EXPECT_EQ(nouvellesDates.dateFin, le(2024, 9, 30));

    // The addresses are compared, not the contents: the default filter is one shared object, not a
    // new one for each call.
    EXPECT_EQ(&FiltrePaiements::parDefaut(), &FiltrePaiements::parDefaut());
    EXPECT_EQ(FiltrePaiements::parDefaut(), FiltrePaiements{});
    EXPECT_FALSE(FiltrePaiements::parDefaut().dateDebut.has_value());
}

TEST(GrilleTarifaire, CompulsoryTotalAndIdentity) {
    EXPECT_EQ(grilleDe({{"a", 10000, {}, false}, {"b", 5000, {}, false}}).montantTotalObligatoire(), 0);
    // Only compulsory lines count: 10000 + 2500 = 12500, without the optional 5000. With no such
    // line, or no line at all, the total is 0.
    EXPECT_EQ(grilleDe({{"a", 10000}, {"b", 5000, {}, false}, {"c", 2500}}).montantTotalObligatoire(), 12500);
    EXPECT_EQ(grilleDe({}).montantTotalObligatoire(), 0);

    const GrilleTarifaire une = grilleDe({{"a", 10000}}, "g1");
    // The class, the lines and the amounts differ and only the id is shared, yet the two are equal
    // and must then hash alike. Equality therefore says nothing about the contents.
    GrilleTarifaire autre = grilleDe({{"x", 1}, {"y", 2}}, "g1");
    autre.classeId = QStringLiteral("c9");
    EXPECT_EQ(une, autre);
    EXPECT_EQ(qHash(une), qHash(autre));
    EXPECT_NE(une, grilleDe({{"a", 10000}}, "g2"));
    // Checked at compile time: comparing a schedule with a payment must not even build, although
    // both are identified by an id.
    static_assert(!std::equality_comparable_with<GrilleTarifaire, Paiement>);
}

TEST(Paiement, CoherenceCopyAndIdentity) {
    // A payment is consistent when its allocations add up exactly to its total: 6000 + 4000 =
    // 10000 passes, 6000 alone does not.
    EXPECT_TRUE(paiementDe("p", 10000, StatutPaiement::enregistre, {alloc("a", 6000), alloc("b", 4000)})
                    .allocationCoherente());
    EXPECT_FALSE(paiementDe("p", 10000, StatutPaiement::enregistre).allocationCoherente());
    EXPECT_FALSE(
        paiementDe("p", 10000, StatutPaiement::enregistre, {alloc("a", 6000)}).allocationCoherente());
    // With no allocations the sum is 0, which matches a total of 0, so an empty list is not
    // refused as such.
    EXPECT_TRUE(paiementDe("p", 0, StatutPaiement::enregistre).allocationCoherente());

    Paiement p = paiementDe("", 10000, StatutPaiement::valide, {alloc("a", 10000)});
    p.referenceTransaction = QStringLiteral("REF");
    // The first argument replaces the id and the second the receipt number; everything else is
    // carried over, including the optional reference.
    const Paiement copie = p.copyWith(QStringLiteral("pmt_1"), QStringLiteral("PROV-1"));
    EXPECT_EQ(copie.id, u("pmt_1"));
    EXPECT_EQ(copie.numeroRecu, u("PROV-1"));
    EXPECT_EQ(copie.referenceTransaction, u("REF"));
    EXPECT_EQ(copie.allocations, p.allocations);
    EXPECT_EQ(copie.statut, StatutPaiement::valide);
    // An argument that is empty or left out keeps the current value, so either one can be replaced
    // alone.
    EXPECT_EQ(p.copyWith(std::nullopt, QStringLiteral("R9")).id, p.id);
    EXPECT_EQ(p.copyWith(QStringLiteral("x")).numeroRecu, p.numeroRecu);

    // The amount, status and receipt number differ from the copy, but the id is the same, so a set
    // keeps just one of them.
    Paiement memeId = paiementDe("pmt_1", 1, StatutPaiement::annule);
    EXPECT_EQ(copie, memeId);
    std::unordered_set<Paiement> ensemble{copie, memeId};
    EXPECT_EQ(ensemble.size(), 1u);
    EXPECT_NE(copie, paiementDe("pmt_2", 10000, StatutPaiement::valide));
}

TEST(DossierEleveKey, EqualAndHashedOnBothFields) {
    const DossierEleveKey k{u("el1"), u("2024-2025")};
    EXPECT_EQ(k, (DossierEleveKey{u("el1"), u("2024-2025")}));
    EXPECT_NE(k, (DossierEleveKey{u("el1"), u("2025-2026")}));
    EXPECT_NE(k, (DossierEleveKey{u("el2"), u("2024-2025")}));
    EXPECT_EQ(qHash(k), qHash(DossierEleveKey{u("el1"), u("2024-2025")}));
    // Swapping the two texts must change the hash. A plain symmetric mix of both fields, such as
    // an exclusive or, would give the same result for both keys.
    EXPECT_NE(qHash(DossierEleveKey{u("a"), u("b")}), qHash(DossierEleveKey{u("b"), u("a")}));
    // The repeated key collapses and the other year stays apart, so three insertions leave two
    // keys.
    std::unordered_set<DossierEleveKey> ensemble{k, DossierEleveKey{u("el1"), u("2024-2025")},
                                                 DossierEleveKey{u("el1"), u("2025-2026")}};
    EXPECT_EQ(ensemble.size(), 2u);
}

} // namespace
