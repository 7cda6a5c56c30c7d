/*
 * Supplies the fee tests with schedules, payments and allocations built from a few varying values
 * plus fixed identifiers. grilleDe turns LineInput rows into schedule lines, while alloc results
 * are passed to paiementDe as a payment's allocations. Dates come out in local time, so tests that
 * need UTC must build them themselves.
 */
#pragma once

// Small builders for fee schedules, aids and payments.

#include "features/frais/domain/entities/dossier_financier.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>
#include <vector>

namespace korvane::test {

// Texts written in the source with their accents.
inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

inline QDateTime le(int annee, int mois, int jour, int heure = 0, int minute = 0) {
    return QDateTime(QDate(annee, mois, jour), QTime(heure, minute), Qt::LocalTime);
}

// The defaults let a test write {"a", 50000} for a compulsory tuition line with no due date.
struct LineInput {
    const char* id;
    qint64 montant;
    std::optional<QDate> echeance = std::nullopt;
    bool obligatoire = true;
    qint64 ordre = 0;
    TypeFrais type = TypeFrais::scolarite;
};

inline GrilleTarifaire grilleDe(const std::vector<LineInput>& inputs, const char* id = "g1") {
    GrilleTarifaire grille;
    grille.id = QString::fromUtf8(id);
    grille.classeId = QStringLiteral("c1");
    grille.anneeAcademique = QStringLiteral("2024-2025");
    grille.etablissementId = QStringLiteral("e1");
    for (const LineInput& s : inputs) {
        std::optional<QDateTime> echeance;
        if (s.echeance)
            echeance = QDateTime(*s.echeance, QTime(0, 0), Qt::LocalTime);
        // The order comes from the row and not from its position, so rows left at the default all
        // carry 0.
        grille.lignes.push_back(LigneTarifaire{QString::fromUtf8(s.id), s.type, QStringLiteral("Ligne"),
                                               s.montant, echeance, s.obligatoire, s.ordre});
    }
    return grille;
}

// The amount is not checked against the allocations, which lets tests build inconsistent payments.
// The receipt number follows the id: "p1" gives "R-p1".
inline Paiement paiementDe(const char* id, qint64 montant, StatutPaiement statut,
                           const std::vector<AllocationPaiement>& allocations = {}) {
    Paiement p;
    p.id = QString::fromUtf8(id);
    p.numeroRecu = QStringLiteral("R-") + p.id;
    p.eleveId = QStringLiteral("el1");
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.etablissementId = QStringLiteral("e1");
    p.montantTotal = montant;
    p.statut = statut;
    p.datePaiement = le(2024, 9, 1, 10);
    p.encaissePar = QStringLiteral("u1");
    p.allocations = allocations;
    return p;
}

inline AllocationPaiement alloc(const char* ligne, qint64 montant) {
    return AllocationPaiement{QString::fromUtf8(ligne), montant};
}

} // namespace korvane::test
