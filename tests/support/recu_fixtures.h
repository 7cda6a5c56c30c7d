#pragma once

// The cashier, the student and the payments of the receipt tests, and the receipt read back.

#include "core/auth/user.h"
#include "core/pdf/en_tete_etablissement.h"
#include "core/school_register/eleve.h"
#include "features/frais/domain/entities/paiement.h"
#include "support/pdf_reader.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>
#include <vector>

namespace korvane::test {

inline User caissier() {
    User user;
    user.id = QStringLiteral("usr_caissier");
    user.nom = QStringLiteral("Idrissa");
    user.prenom = QStringLiteral("Oumarou");
    user.role = UserRole::caissier;
    user.etablissementId = QStringLiteral("etab_demo");
    return user;
}

inline Eleve eleveRecu() {
    Eleve eleve;
    eleve.id = QStringLiteral("eleve_1");
    eleve.matricule = QStringLiteral("MAT-2024-0042");
    eleve.nom = QStringLiteral("Issoufou");
    eleve.prenoms = QStringLiteral("Aïcha Mariam");
    return eleve;
}

// A cash payment of `montant` spread over `lignes` allocations of equal share (the last one takes
// the remainder), receipt number `numero`.
inline Paiement paiementRecu(qint64 montant, int lignes = 1,
                             QString numero = QStringLiteral("REC-2024-000123")) {
    Paiement p;
    p.id = QStringLiteral("pmt_1");
    p.numeroRecu = std::move(numero);
    p.eleveId = QStringLiteral("eleve_1");
    p.anneeAcademique = QStringLiteral("2024-2025");
    p.etablissementId = QStringLiteral("etab_demo");
    p.montantTotal = montant;
    p.datePaiement = QDateTime(QDate(2024, 10, 7), QTime(9, 5), Qt::LocalTime);
    p.encaissePar = QStringLiteral("usr_caissier");
    const qint64 part = lignes > 0 ? montant / lignes : 0;
    for (int i = 0; i < lignes; ++i)
        p.allocations.push_back({QStringLiteral("ln%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                                 i + 1 == lignes ? montant - part * i : part});
    return p;
}

// The page's text as one line: runs of spaces, line feeds and the non-breaking spaces of
// amounts all become one plain space.
inline QString texteAplati(const PdfReader& pdf, int page) {
    QString t = pdf.text(page);
    t.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    return t.simplified();
}

// Sets the loaded establishment header for the life of the guard, then puts the former one back.
class EnTeteCharge {
public:
    explicit EnTeteCharge(std::optional<EnTeteEtablissement> enTete)
        : avant_(std::exchange(EnTeteEtablissement::courant, std::move(enTete))) {}
    ~EnTeteCharge() { EnTeteEtablissement::courant = avant_; }
    EnTeteCharge(const EnTeteCharge&) = delete;
    EnTeteCharge& operator=(const EnTeteCharge&) = delete;

private:
    std::optional<EnTeteEtablissement> avant_;
};

} // namespace korvane::test
