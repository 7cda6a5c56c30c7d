/*
 * Builds the JSON answers and the entities that the accounting situation's tests share, with
 * figures simple enough to check by hand. Classes are made first, then wrapped into a full answer
 * whose totals are summed from them, and that answer can be parsed into the entity by the same
 * reader the application uses. A separate struct holds the clock still, so that printed dates are
 * known in advance.
 */
#pragma once

// Situations of made-up schools and a fixed day of printing.

#include "features/frais/statistiques/domain/entities/situation_comptable.h"
#include "framework/async/clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <nlohmann/json.hpp>

namespace korvane::test {

// A class of `eleves` students, each due 150 000 and paid 100 000.
inline nlohmann::ordered_json classeJson(const char* nom, int eleves) {
    // Names are numbered from 1 on three digits, ELEVE001 then ELEVE002, so a test can look for
    // one exact line. With 0 students the sums are 0 but the average stays 150 000.
    nlohmann::ordered_json lignes = nlohmann::ordered_json::array();
    for (int i = 0; i < eleves; ++i)
        lignes.push_back(
            {{"nomComplet", QStringLiteral("ELEVE%1 Awa").arg(i + 1, 3, 10, QLatin1Char('0')).toStdString()},
             {"scolarite", 150000},
             {"dejaPaye", 100000},
             {"solde", 50000}});
    return {{"classe", nom},
            {"eleves", std::move(lignes)},
            {"scolarite", 150000 * eleves},
            {"dejaPaye", 100000 * eleves},
            {"solde", 50000 * eleves},
            {"moyenneScolarite", 150000}};
}

// Each group must hold the three summed amounts, since reading an absent key of a constant JSON
// object is undefined. The average is fixed and does not follow the groups.
inline nlohmann::ordered_json situationJson(nlohmann::ordered_json groupes, qint64 tropPercu = 0,
                                            const char* code = "CSP-01") {
    qint64 scolarite = 0, paye = 0, solde = 0;
    // Summed before `groupes` is moved into the answer. Classes of 45, 45 and 40 students give 130
    // x 150 000 = 19 500 000 due.
    for (const auto& g : groupes) {
        scolarite += g["scolarite"].get<qint64>();
        paye += g["dejaPaye"].get<qint64>();
        solde += g["solde"].get<qint64>();
    }
    return {{"etablissement",
             {{"nom", "Complexe scolaire Les Palmiers"},
              {"code", code},
              {"sousTitre", "Enseignement général"},
              {"adresse", "BP 2417 Niamey"},
              {"telephone", "20 73 41 52"},
              {"email", "contact@lespalmiers.test"},
              {"siteWeb", ""}}},
            {"anneeAcademique", "2025-2026"},
            {"totaux",
             {{"scolarite", scolarite},
              {"dejaPaye", paye},
              {"solde", solde},
              {"moyenneScolarite", 150000},
              {"tropPercu", tropPercu}}},
            {"groupes", std::move(groupes)}};
}

inline SituationComptable situation(nlohmann::ordered_json groupes, qint64 tropPercu = 0,
                                    const char* code = "CSP-01") {
    return SituationComptable::fromJson(situationJson(std::move(groupes), tropPercu, code));
}

// Printed on Monday 5 January 2026, 10:00 local time.
struct JourFixe {
    // Declared before `useClock`, which refers to it: members are built in this order and
    // destroyed in reverse, so the clock outlives its use.
    async::FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 0)).toUTC()};
    async::ScopedClock useClock{clock};
};

} // namespace korvane::test
