#include "features/frais/domain/entities/aid_terms.h"

#include <algorithm>

namespace korvane::aid {

namespace {

// Fee kinds as bits, so an eligibility test is one AND.
unsigned typeMask(const std::vector<TypeFrais>& types) {
    unsigned masque = 0;
    for (TypeFrais type : types)
        masque |= 1u << type.index();
    return masque;
}

bool isEligible(const LigneTarifaire& ligne, unsigned masque) {
    return masque == 0 ? ligne.obligatoire : (masque & (1u << ligne.type.index())) != 0;
}

__int128 eligibleBase(const GrilleTarifaire& grille, unsigned masque) {
    __int128 total = 0;
    for (const LigneTarifaire& ligne : grille.lignes) {
        if (isEligible(ligne, masque))
            total += ligne.montant;
    }
    return total;
}

Montant effectiveOnBase(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
                        __int128 base) {
    if (!pourcentage)
        return montant.value_or(Montant{});
    return Montant::rounded(static_cast<double>(base) * *pourcentage / 100.0).value_or(Montant{});
}

} // namespace

Montant effectiveAmount(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
                        const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille) {
    if (!pourcentage)
        return montant.value_or(Montant{});
    return effectiveOnBase(montant, pourcentage, eligibleBase(grille, typeMask(limitesAuxTypes)));
}

void addShares(const std::optional<Montant>& montant, const std::optional<double>& pourcentage,
               const std::vector<TypeFrais>& limitesAuxTypes, const GrilleTarifaire& grille,
               std::vector<qint64>& parts) {
    const unsigned masque = typeMask(limitesAuxTypes);
    const __int128 base = eligibleBase(grille, masque);
    if (base <= 0)
        return;
    const Montant effectif = effectiveOnBase(montant, pourcentage, base);

    struct Remainder {
        __int128 reste;
        std::size_t ligne;
    };
    std::vector<Remainder> restes;
    restes.reserve(grille.lignes.size());
    __int128 distribue = 0;
    for (std::size_t i = 0; i < grille.lignes.size(); ++i) {
        const LigneTarifaire& ligne = grille.lignes[i];
        if (!isEligible(ligne, masque))
            continue;
        const __int128 exact = static_cast<__int128>(ligne.montant.francs()) * effectif.francs();
        __int128 quotient = exact / base;
        __int128 reste = exact % base;
        if (reste < 0) {
            reste += base;
            quotient -= 1;
        }
        parts[i] = Montant::saturated(parts[i] + quotient);
        distribue += quotient;
        restes.push_back({reste, i});
    }
    // The floors fall short of the effective amount by fewer francs than there are lines.
    const __int128 manque = effectif.francs() - distribue;
    if (manque <= 0)
        return;
    const auto leftover = static_cast<std::size_t>(std::min<__int128>(manque, restes.size()));
    // Largest remainders first, the earlier line first among equals.
    std::partial_sort(restes.begin(), restes.begin() + static_cast<std::ptrdiff_t>(leftover), restes.end(),
                      [](const Remainder& a, const Remainder& b) {
                          return a.reste != b.reste ? a.reste > b.reste : a.ligne < b.ligne;
                      });
    for (std::size_t k = 0; k < leftover; ++k)
        parts[restes[k].ligne] = Montant::saturated(__int128(parts[restes[k].ligne]) + 1);
}

} // namespace korvane::aid
