/*
 * Test support for the payment statistics page: a ready-made service answer, and a fixture that
 * signs in, pushes the page's route and feeds it scripted answers. ouvrirStatistiques comes first,
 * since it returns the page that recharger and texteDe work on. Each answer is scripted before the
 * navigation or reload that asks for it; the helpers then spin the event loop until the page or
 * its provider has stopped loading.
 */
#pragma once

#include "core/routing/app_routes.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "support/app_fixture.h"

#include <QLabel>

namespace korvane::test {

// A full answer of the statistics service for 2025-2026: 1 000 000 due, 125 000 still to collect.
inline Json statistiquesJson() {
    // The sections add up to the same totals: by class, 600 000 + 400 000 due and 500 000 + 375
    // 000 collected; by instalment, 300 000 + 575 000 paid; by mode, 500 000 + 375 000. Change one
    // figure and its counterparts must follow.
    return Json::parse(R"({
      "anneeAcademique": "2025-2026",
      "global": {"brut": 1100000, "reductions": 100000, "net": 1000000, "encaisse": 875000,
                 "reste": 125000, "tauxRecouvrement": 87.5, "tauxReduction": 9.09,
                 "encaisseMois": 215000, "nombrePaiements": 3, "enAttenteValidation": 40000,
                 "nombreEnAttenteValidation": 1},
      "eleves": {"total": 12,
                 "parStatut": {"solde": {"nombre": 6, "part": 50}, "a_jour": {"nombre": 4, "part": 33.3},
                               "en_retard": {"nombre": 2, "part": 16.7}}},
      "parClasse": [
        {"nom": "6e A", "eleves": 3, "net": 600000, "encaisse": 500000, "reste": 100000,
         "enRetard": 1, "taux": 83.3},
        {"nom": "CM2", "eleves": 1, "net": 400000, "encaisse": 375000, "reste": 25000,
         "enRetard": 0, "taux": 93.75}
      ],
      "parTranche": [
        {"libelle": "Inscription", "net": 300000, "paye": 300000, "enRetard": 0, "taux": 100},
        {"libelle": "Tranche 1", "net": 700000, "paye": 575000, "enRetard": 2, "taux": 82.1}
      ],
      "parMode": [
        {"mode": "especes", "montant": 500000, "nombre": 2, "part": 57.1},
        {"mode": "airtel_money", "montant": 375000, "nombre": 1, "part": 42.9}
      ],
      "elevesEnRetard": [
        {"eleveId": "e7", "nomComplet": "Awa DIALLO", "classe": "6e A", "reste": 75000},
        {"eleveId": "e9", "nomComplet": "Ali SOW", "classe": "6e A", "reste": 25000}
      ]
    })");
}

class StatistiquesFixture : public AppFixture {
protected:
    StatistiquesFixture() { server.on("GET", "/dashboard/snapshot", Reply::json(Json::object())); }

    // Signs in, opens the page over the dashboard and waits for its first answer.
    StatistiquesPaiementsPage* ouvrirStatistiques(const Json& reponse = statistiquesJson()) {
        server.on("GET", "/frais/statistiques", Reply::json(reponse));
        ouvrir();
        router()->push(AppRoutes::fraisStatistiques);
        auto* p = qobject_cast<StatistiquesPaiementsPage*>(app->routerView()->currentPage());
        // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a pointer
        // cannot do. The caller may therefore get null.
        EXPECT_TRUE(p);
        if (p) {
            EXPECT_TRUE(spinUntil([&] { return p->etatContenu() != "chargement"; }));
        }
        return p;
    }
    // Answers `reponse` from now on and reloads the page.
    void recharger(StatistiquesPaiementsPage* p, const Json& reponse) {
        server.on("GET", "/frais/statistiques", Reply::json(reponse));
        // Counted before the reload, so that earlier requests cannot satisfy the wait.
        const int avant = server.count("GET", "/frais/statistiques");
        p->actualiser();
        ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/statistiques") > avant; }));
        // A recorded request does not mean its answer was handled, hence this second wait on the
        // provider.
        ASSERT_TRUE(spinUntil([&] {
            drainEvents();
            return !read(statistiquesPaiementsProvider(p->annee())).isLoading();
        }));
        drainEvents();
    }

    // A null root gives null, so lookups can be nested without a check between them.
    template <typename W = QWidget> static W* dans(QWidget* racine, const char* nom) {
        return racine ? racine->findChild<W*>(QString::fromLatin1(nom)) : nullptr;
    }
    // The text of the label `nom` inside the widget `conteneur` of the page's data.
    static QString texteDe(StatistiquesPaiementsPage* p, const char* conteneur, const char* nom) {
        auto* l = dans<QLabel>(dans(p->donnees(), conteneur), nom);
        return l ? l->text() : QStringLiteral("<absent>");
    }
};

} // namespace korvane::test
