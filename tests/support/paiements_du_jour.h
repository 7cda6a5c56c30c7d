#pragma once

// Payments of one day, as the cash report, the journal and the hub list them.

#include "features/frais/domain/entities/paiement.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace korvane::test {

// A payment of 1 March 2025 at `heure`:`minute`, local time.
inline Paiement paiementDuJour(const QString& id, qint64 montant, ModePaiement mode, StatutPaiement statut,
                               const QString& eleveId = QStringLiteral("eleve_1"), int heure = 9,
                               int minute = 0) {
    Paiement p;
    p.id = id;
    p.numeroRecu = QStringLiteral("REC-") + id;
    p.eleveId = eleveId;
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.etablissementId = QStringLiteral("etab_1");
    p.montantTotal = montant;
    p.mode = mode;
    p.statut = statut;
    p.datePaiement = QDateTime(QDate(2025, 3, 1), QTime(heure, minute), Qt::LocalTime);
    p.encaissePar = QStringLiteral("usr_caissier");
    return p;
}

} // namespace korvane::test
