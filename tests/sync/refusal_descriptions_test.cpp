// How a refused change is named to its author when the store holds nothing of its record: from
// what the change carries (its payload, then its before), never by its id.

#include "sync_fixture.h"

#include "core/sync/refusal_descriptions.h"
#include "core/utils/montant.h"
#include "features/bulletins/data/repositories/bulletins_refusal_descriptions.h"
#include "features/classes/data/repositories/classe_refusal_descriptions.h"
#include "features/eleves/data/repositories/eleve_refusal_descriptions.h"
#include "features/frais/data/repositories/frais_refusal_descriptions.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Checks the wording that describeRefusals gives to a list of refused changes, against an
// otherwise untouched SyncFixture database. The constructor registers one describing function per
// record type, which has to happen before the test body asks for any wording. The test then turns
// a table of cases into refusals, describes them in a single call and compares the answers by
// position.
class RefusalNaming : public SyncFixture {
protected:
    RefusalNaming() {
        RefusalDescriptions::add(QStringLiteral("paiement"), decrirePaiementRefuse);
        RefusalDescriptions::add(QStringLiteral("grille"), decrireGrilleRefusee);
        RefusalDescriptions::add(QStringLiteral("eleve"), decrireEleveRefuse);
        RefusalDescriptions::add(QStringLiteral("parent"), decrireParentRefuse);
        RefusalDescriptions::add(QStringLiteral("classe"), decrireClasseRefusee);
        RefusalDescriptions::add(QStringLiteral("note"), decrireNoteRefusee);
        RefusalDescriptions::add(QStringLiteral("matiere"), decrireMatiereRefusee);
        RefusalDescriptions::add(QStringLiteral("periode"), decrirePeriodeRefusee);
    }
};

// Shared by every refusal below as its entityId, so a single search of each wording shows whether
// the id leaked into it.
const QString kInterne = QStringLiteral("pmt_interne_42");

} // namespace

TEST_F(RefusalNaming, ARecordTheStoreDoesNotHoldIsNamedFromTheChangeNeverByItsId) {
    struct Case {
        const char* type;
        const char* payload;
        // A null pointer leaves heldBefore at its default, which is not the same as setting it to
        // an empty string.
        const char* before; // nullptr: none
        QString named;
    };
    // The payload decides the action and the before supplies the missing details: statut "valide"
    // over a before holding PROV-7 and 15000 gives "Validation du paiement PROV-7 — " and the
    // amount, while "annule" with no before gives only "Annulation du paiement". For a pupil, a
    // classeId with a value reads as an assignment and a null one as a removal. The last type,
    // bulletin, is not registered by the fixture and expects the general wording.
    const Case cases[] = {
        {"paiement", R"({"statut":"valide"})",
         R"({"numeroRecu":"PROV-7","eleveId":"absent","montantTotal":15000,"statut":"en_attente"})",
         QStringLiteral("Validation du paiement PROV-7 — ") + Montant(15000).text()},
        {"paiement", R"({"statut":"annule"})", nullptr, QStringLiteral("Annulation du paiement")},
        {"eleve", R"({"statut":"exclu"})", R"({"nom":"Diallo","prenoms":"Awa","matricule":"26-0001"})",
         QStringLiteral("Statut de l'élève Awa DIALLO (matricule 26-0001)")},
        {"eleve", R"({"id":"x","classeId":"cls_absente"})", nullptr, QStringLiteral("Affectation d'un élève")},
        {"eleve", R"({"id":"x","classeId":null})", R"({"id":"x","classeId":"cls_absente"})",
         QStringLiteral("Retrait de classe d'un élève")},
        {"classe", R"({"id":"x","actif":false,"forcer":false})", R"({"id":"x","actif":true})",
         QStringLiteral("Archivage de la classe")},
        {"classe", R"({"id":"x","effectifMax":40})", R"({"id":"x","nom":"CM2 B","effectifMax":35})",
         QStringLiteral("Classe CM2 B")},
        {"grille", R"({"lignes":[]})", R"({"anneeAcademique":"2026-2027","classeId":"cls_absente"})",
         QStringLiteral("Grille tarifaire 2026-2027")},
        {"parent", R"({"telephone":"96001122"})", R"({"nom":"Moussa","prenoms":"Ali"})",
         QStringLiteral("Parent Ali MOUSSA")},
        {"note", R"({"valeur":12})", nullptr, QStringLiteral("Note")},
        {"matiere", R"({"coefficient":2})", R"({"libelle":"Physique","code":"PC"})",
         QStringLiteral("Matière Physique (PC)")},
        {"periode", R"({"ordre":2})", nullptr, QStringLiteral("Période")},
        {"bulletin", R"({})", nullptr, QStringLiteral("Modification faite sur ce poste")},
    };
    std::vector<SyncQueueDao::Refusal> refusals;
    for (const Case& c : cases) {
        SyncQueueDao::Refusal r;
        // Taken before the push, so the ids run from 1 in table order.
        r.id = qint64(refusals.size()) + 1;
        r.entityType = QString::fromLatin1(c.type);
        r.entityId = kInterne;
        r.operation = QStringLiteral("update");
        r.payload = QString::fromUtf8(c.payload);
        if (c.before)
            r.heldBefore = QString::fromUtf8(c.before);
        refusals.push_back(std::move(r));
    }
    const std::vector<RefusalShown> shown = run(describeRefusals(database, refusals));
    // Stops the test on a mismatch, since the loop uses one index for both shown and cases.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The type and payload are printed because the index alone would not tell which case
        // failed.
        EXPECT_EQ(shown[i].record, cases[i].named) << cases[i].type << ' ' << cases[i].payload;
        EXPECT_FALSE(shown[i].record.contains(kInterne)) << shown[i].record.toStdString();
    }
}
