// Operations pushed by a synchronisation run are made by the endpoints that make the same change
// online, with their rules: what those endpoints refuse is refused in their words, and what they
// do besides storing the record (head counts, the journal's stamps, a schedule's lines) is done.

#include "demo_fixture.h"

#include "demo-service/demo_school.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;
using namespace korvane::test;

namespace {

const std::string etabPoussee = demo::DemoSchool::etablissementId.toStdString();

class DemoSyncPush : public DemoFixture {
protected:
    Json pousserChangement(const char* ressource, const char* operation, const std::string& entiteId,
                           Json payload) {
        const Json op{{"localOpId", "queue_" + std::to_string(++numero_)},
                      {"ressource", ressource},
                      {"operation", operation},
                      {"entiteId", entiteId},
                      {"payload", std::move(payload)},
                      {"clientUpdatedAt", "2026-12-14T08:00:00.000Z"}};
        const Json result =
            run(client().post("/sync/push", {{"operations", Json::array({op})}})).data["results"][0];
        Json sansId = result;
        sansId.erase("localOpId");
        return sansId;
    }

    const Json& tenu(const char* collection, const std::string& id) {
        const demo::DemoRecord* record =
            service().school().findRecord(QString::fromLatin1(collection), QString::fromStdString(id));
        static const Json absent;
        return record ? record->data : absent;
    }

    // A student of `classeId` still enrolled there.
    std::string eleveDe(const char* classeId) {
        for (const demo::DemoRecord& e : service().school().records(QStringLiteral("eleves")))
            if (e.data.value("classeId", Json()) == classeId)
                return e.id().toStdString();
        return {};
    }

    static Json succes() { return {{"status", "success"}}; }
    static Json refus(const char* texte) { return {{"status", "error"}, {"error", texte}}; }

private:
    int numero_ = 0;
};

// The head changes a student's status and class offline; each reaches the service as the student
// list and the class page ask it online: the head counts of both classes follow the move.
TEST_F(DemoSyncPush, AStudentsStatusAndClassGoThroughTheirEndpoints) {
    signIn("directeur@korvane.test");
    const std::string eleve = eleveDe("cls_lp_cp");
    ASSERT_FALSE(eleve.empty());
    const qint64 cpAvant = tenu("classes", "cls_lp_cp")["effectifActuel"];
    const qint64 ciAvant = tenu("classes", "cls_lp_ci")["effectifActuel"];

    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"statut", "parti"}}),
              refus("Données invalides. (statut : Statut inconnu.)"));
    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"statut", "transfere"}}),
              succes());
    EXPECT_EQ(tenu("eleves", eleve)["statut"], "transfere");

    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"classeId", "cls_lp_ci"}}),
              succes());
    EXPECT_EQ(tenu("eleves", eleve)["classeId"], "cls_lp_ci");
    EXPECT_EQ(tenu("classes", "cls_lp_cp")["effectifActuel"], cpAvant - 1);
    EXPECT_EQ(tenu("classes", "cls_lp_ci")["effectifActuel"], ciAvant + 1);
    // A class the service does not know: the class page's refusal, and the student stays.
    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"classeId", "cls_inconnue"}}),
              refus("Classe introuvable."));
    EXPECT_EQ(tenu("eleves", eleve)["classeId"], "cls_lp_ci");

    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"classeId", nullptr}}), succes());
    EXPECT_TRUE(tenu("eleves", eleve)["classeId"].is_null());
    EXPECT_EQ(tenu("classes", "cls_lp_ci")["effectifActuel"], ciAvant);
    // Sent again (its answer lost): the student is already out of any class.
    EXPECT_EQ(pousserChangement("eleve", "update", eleve, {{"id", eleve}, {"classeId", nullptr}}), succes());
}

// A class archived offline is archived as the class list archives it; a schedule is stored as the
// schedule editor's endpoints store it, its lines numbered.
TEST_F(DemoSyncPush, AClassArchivingAndASchedulesLinesGoThroughTheirEndpoints) {
    signIn("directeur@korvane.test");
    EXPECT_EQ(pousserChangement("classe", "update", "cls_lp_4a",
                                {{"id", "cls_lp_4a"}, {"actif", false}, {"forcer", true}}),
              succes());
    const Json archivee = tenu("classes", "cls_lp_4a");
    EXPECT_EQ(archivee["actif"], false);
    EXPECT_FALSE(archivee.contains("forcer"));

    const std::string annee = anneeCourante().toStdString();
    const std::string grille = "grl_cls_lp_tlc_" + annee.substr(0, 4);
    const Json ligne{{"type", "scolarite"}, {"libelle", "Scolarité"}, {"montant", 150000}, {"ordre", 1}};
    Json corps{{"id", grille},
               {"classeId", "cls_lp_tlc"},
               {"anneeAcademique", annee},
               {"etablissementId", etabPoussee},
               {"actif", true},
               {"lignes", Json::array({ligne})}};
    EXPECT_EQ(pousserChangement("grille", "create", grille, corps), succes());
    EXPECT_EQ(tenu("grilles", grille)["lignes"][0]["id"], grille + "_l0");
    EXPECT_EQ(tenu("grilles", grille)["lignes"][0]["grilleId"], grille);

    corps["lignes"][0]["montant"] = 160000;
    corps.erase("etablissementId");
    EXPECT_EQ(pousserChangement("grille", "update", grille, corps),
              refus("Données invalides. (etablissementId : Ce champ est requis.)"));
    corps["etablissementId"] = etabPoussee;
    EXPECT_EQ(pousserChangement("grille", "update", grille, corps), succes());
    EXPECT_EQ(tenu("grilles", grille)["lignes"][0]["montant"], 160000);
}

// A payment changes only through the journal: its rules and its stamps apply to a queued change.
TEST_F(DemoSyncPush, APaymentsQueuedChangesGoThroughTheJournal) {
    signIn("comptable@korvane.test");
    const std::string annee = anneeCourante().toStdString();
    const Json paiement{
        {"id", "pmt_journal"},
        {"numeroRecu", "PROV-1790000000000009"},
        {"eleveId", "eleve_lp_0014"},
        {"anneeAcademique", annee},
        {"etablissementId", etabPoussee},
        {"montantTotal", 5000},
        {"mode", "especes"},
        {"statut", "enregistre"},
        {"encaissePar", "usr_caissier"},
        {"allocations", Json::array({{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.substr(0, 4) + "_can"},
                                      {"montant", 5000}}})}};
    EXPECT_EQ(pousserChangement("paiement", "create", "pmt_journal", paiement)["status"], "success");

    EXPECT_EQ(pousserChangement("paiement", "update", "pmt_journal",
                                {{"id", "pmt_journal"}, {"montantTotal", 6000}}),
              refus("Un paiement ne peut être que validé ou annulé."));
    const Json annulation{{"id", "pmt_journal"},
                          {"statut", "annule"},
                          {"dateAnnulation", "2026-12-14T09:00:00.000"},
                          {"motifAnnulation", "Erreur"},
                          {"annulePar", "usr_comptable"}};
    EXPECT_EQ(pousserChangement("paiement", "update", "pmt_journal", annulation),
              refus("Données invalides. (motif : Le motif d'annulation doit faire au moins 10 caractères.)"));
    EXPECT_EQ(tenu("paiements", "pmt_journal")["statut"], "enregistre");

    Json motive = annulation;
    motive["motifAnnulation"] = "Erreur de saisie du montant";
    EXPECT_EQ(pousserChangement("paiement", "update", "pmt_journal", motive), succes());
    const Json annule = tenu("paiements", "pmt_journal");
    EXPECT_EQ(annule["statut"], "annule");
    EXPECT_EQ(annule["motifAnnulation"], "Erreur de saisie du montant");
    EXPECT_EQ(annule["annulePar"], "usr_comptable");
    // The journal stamps its own time.
    EXPECT_EQ(annule["dateAnnulation"], clock.nowUtc().toString(Qt::ISODateWithMs).toStdString());
    EXPECT_EQ(annule["numeroRecu"].get<std::string>().substr(0, 4), "REC-");

    // The same cancellation again (its answer lost) is the payment as it is; a validation is not.
    EXPECT_EQ(pousserChangement("paiement", "update", "pmt_journal", motive), succes());
    EXPECT_EQ(
        pousserChangement("paiement", "update", "pmt_journal",
                          {{"id", "pmt_journal"}, {"statut", "valide"}, {"validePar", "usr_comptable"}}),
        refus("Ce paiement est déjà annulé."));
    EXPECT_EQ(tenu("paiements", "pmt_journal"), annule);
}

} // namespace
