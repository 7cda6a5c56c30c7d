// Operations pushed by a synchronisation run pass the rights of the endpoints that create or change
// the same records: what an account may not do online, it may not do by queueing it offline.

#include "demo_fixture.h"

#include "demo-service/demo_school.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace korvane;
using namespace korvane::test;

namespace {

// Kept as a std::string because it is stored in and compared with Json values.
const std::string etabDroitsPush = demo::DemoSchool::etablissementId.toStdString();

// In CP A, with a schedule for the year.
const char* const eleveDroitsPush = "eleve_lp_0014";

// One account pushing one operation, and the direct endpoint deciding the same thing.
struct PushRightsRow {
    // The name the push uses for the kind of record. The service's collection has a name of its
    // own, as bourseRemise is kept in boursesRemises, so each row gives both.
    const char* ressource;
    const char* collection;
    const char* operation;
    // Only the part before the @; the test adds the domain. It also goes into the id of a created
    // record, so a kind and an account may share only one creation row.
    const char* email;
    // Read only after a refusal, so a row with a refus needs it and an applied row leaves it null.
    const char* direct; // "METHOD /path", "{id}" standing for the record's id
    const char* refus;  // that endpoint's 403 text; null: the operation is applied
};

// The rows run in this order against one service, so an applied row leaves its record for those
// after it. A new row must not clash with what an earlier one created.
const std::vector<PushRightsRow> pushRightsRows{
    {"paiement", "paiements", "create", "enseignant", "POST /frais/paiements",
     "Accès réservé à la comptabilité de l'établissement."},
    {"paiement", "paiements", "create", "caissier", nullptr, nullptr},
    {"paiement", "paiements", "update", "enseignant", "PATCH /frais/paiements/{id}/valider",
     "Accès réservé à la comptabilité de l'établissement."},
    {"grille", "grilles", "create", "enseignant", "POST /frais/grilles",
     "Accès réservé à la comptabilité de l'établissement."},
    {"grille", "grilles", "create", "caissier", nullptr, nullptr},
    {"eleve", "eleves", "create", "caissier", "POST /eleves",
     "Vous n'avez pas le droit de modifier les élèves."},
    {"eleve", "eleves", "create", "parent", "POST /eleves", "Accès réservé au personnel de l'établissement."},
    {"eleve", "eleves", "create", "directeur", nullptr, nullptr},
    {"parent", "parents", "create", "enseignant", "POST /parents",
     "Vous n'avez pas le droit de modifier les élèves."},
    {"parent", "parents", "create", "directeur", nullptr, nullptr},
    {"classe", "classes", "create", "caissier", "POST /classes",
     "Vous n'avez pas le droit de modifier les classes."},
    {"classe", "classes", "create", "directeur", nullptr, nullptr},
    {"matiere", "matieres", "create", "enseignant", "POST /matieres",
     "Vous n'avez pas le droit de modifier les matières."},
    {"matiere", "matieres", "create", "directeur", nullptr, nullptr},
    {"periode", "periodes", "create", "caissier", "POST /periodes-evaluation",
     "Vous n'avez pas le droit de modifier les périodes."},
    {"periode", "periodes", "create", "directeur", nullptr, nullptr},
    // The refused grades before the applied one: all three grade the same student, subject and term.
    {"note", "notes", "create", "caissier", "POST /notes/lot",
     "Vous n'avez pas le droit de saisir des notes."},
    {"note", "notes", "create", "parent", "POST /notes/lot",
     "Accès réservé au personnel de l'établissement."},
    {"note", "notes", "create", "enseignant", nullptr, nullptr},
    {"etablissement", "etablissements", "create", "directeur", "POST /etablissements",
     "Seul le super administrateur peut créer un établissement."},
    {"etablissement", "etablissements", "update", "directeur", nullptr, nullptr},
    {"etablissement", "etablissements", "update", "enseignant", "PUT /etablissements/{id}",
     "Action réservée au super administrateur et au chef d'établissement."},
    {"bourseRemise", "boursesRemises", "create", "caissier", "POST /frais/bourses-remises",
     "Seuls la direction et la comptabilité accordent des réductions."},
    {"bourseRemise", "boursesRemises", "create", "directeur", nullptr, nullptr},
    {"bourseRemise", "boursesRemises", "update", "caissier", "DELETE /frais/bourses-remises/{id}",
     "Seuls la direction et la comptabilité retirent des réductions."},
    {"matiereClasse", "matieresClasses", "create", "enseignant", "POST /matieres-classes",
     "Vous n'avez pas le droit de modifier les matières."},
    {"matiereClasse", "matieresClasses", "create", "directeur", nullptr, nullptr},
    {"echeancier", "echeanciers", "create", "enseignant", "POST /frais/echeanciers/generer",
     "Accès réservé à la comptabilité de l'établissement."},
};

// Builds sound operations of each kind and pushes them one at a time. The tests then compare the
// answer with the store, read directly through service(), and with what the direct endpoint says.
class DemoSyncRights : public DemoFixture {
protected:
    // Sends a batch of one, so the single result is at index 0. It is sent as whichever account
    // signed in last.
    Json pousserDroits(const Json& op) {
        return run(client().post("/sync/push", {{"operations", Json::array({op})}})).data["results"][0];
    }

    // The record's id travels beside the payload, not in it. A test that sends the same payload to
    // a direct endpoint and needs a given id has to add it to the body.
    static Json operationDroits(const char* localOpId, const std::string& ressource, const char* operation,
                                const QString& entiteId, Json payload) {
        return {{"localOpId", localOpId},        {"ressource", ressource},
                {"operation", operation},        {"entiteId", entiteId.toStdString()},
                {"payload", std::move(payload)}, {"clientUpdatedAt", "2026-12-14T08:00:00.000Z"}};
    }

    // The first record of Les Palmiers in a collection.
    QString enregistrementDroits(const char* collection) {
        // A record without an etablissementId yields null, which never equals the text, so it is
        // passed over.
        for (const demo::DemoRecord& r : service().school().records(QString::fromLatin1(collection)))
            if (r.data.value("etablissementId", Json()) == etabDroitsPush)
                return r.id();
        // An empty id means that nothing matched; the caller asserts on it before pushing.
        return {};
    }

    // A sound record of each kind, from the seeded school.
    Json creationDroits(const std::string& ressource) {
        // Each payload must pass the endpoint's field checks, so that a refusal in the rights test
        // can only come from the account. Values are also chosen not to collide with seeded
        // records, as a duplicate would answer with a conflict.
        const std::string annee = anneeCourante().toStdString();
        // The year's first four characters, used in seeded ids and dates: 2026 gives
        // per_lp_2026_t2 and 2026-10-01.
        const std::string debut = annee.substr(0, 4);
        if (ressource == "paiement")
            return paiementDroits();
        // No lines on purpose: the service adds an id and a grilleId to each line it stores, so a
        // line sent here would not read back equal when the rights test compares the fields.
        if (ressource == "grille")
            return {{"classeId", "cls_lp_tlc"},
                    {"anneeAcademique", annee},
                    {"etablissementId", etabDroitsPush},
                    {"actif", true},
                    {"lignes", Json::array()}};
        if (ressource == "eleve")
            return {{"nom", "Bako"},
                    {"prenoms", "Aïcha"},
                    {"dateNaissance", "2019-03-02"},
                    {"sexe", "F"},
                    {"classeId", "cls_lp_ci"},
                    {"statut", "inscrit"},
                    {"etablissementId", etabDroitsPush}};
        if (ressource == "parent")
            return {{"nom", "Bako"},
                    {"prenoms", "Issa"},
                    {"telephone", "96001122"},
                    {"etablissementId", etabDroitsPush}};
        if (ressource == "classe")
            return {{"nom", "CI B"},     {"niveau", "primaire_ci"},           {"anneeAcademique", annee},
                    {"effectifMax", 50}, {"etablissementId", etabDroitsPush}, {"actif", true}};
        // The code must be free in the school: MATH, for one, is taken and would be answered as a
        // conflict.
        if (ressource == "matiere")
            return {
                {"code", "LAT"}, {"libelle", "Latin"}, {"etablissementId", etabDroitsPush}, {"actif", true}};
        // A semestre, because the year already has a trimestre of ordre 1 and a second period of
        // the same type and ordre is refused as a duplicate.
        if (ressource == "periode")
            return {{"type", "semestre"},
                    {"ordre", 1},
                    {"libelle", "1er Semestre"},
                    {"dateDebut", debut + "-10-01"},
                    {"dateFin", debut + "-12-31"},
                    {"anneeAcademique", annee},
                    {"etablissementId", etabDroitsPush},
                    {"statut", "ouverte"}};
        if (ressource == "note") {
            // A student of 3e A, not yet graded in the second term.
            std::string eleve;
            // Takes the first student of the class who is still enrolled. If there were none,
            // eleve would stay empty and the row that expects the grade to be applied would fail.
            for (const demo::DemoRecord& e : service().school().records(QStringLiteral("eleves")))
                if (e.data.value("classeId", Json()) == "cls_lp_3a" &&
                    e.data.value("statut", Json()) == "inscrit") {
                    eleve = e.id().toStdString();
                    break;
                }
            return {{"eleveId", eleve},
                    {"matiereClasseId", "mc_lp_3a_math_" + debut},
                    {"periodeId", "per_lp_" + debut + "_t2"},
                    {"valeur", 14}};
        }
        // Used only by a row that is refused, so no establishment is created from it.
        if (ressource == "etablissement")
            return {{"nom", "École du Plateau"}, {"code", "EPL"}, {"region", "Niamey"}};
        if (ressource == "echeancier")
            return {{"classeId", "cls_lp_tlc"}};
        // 10 lies within the 0 to 100 the endpoint accepts; the field checks test sends 150 to see
        // it refused.
        if (ressource == "bourseRemise")
            return {{"eleveId", eleveDroitsPush},
                    {"anneeAcademique", annee},
                    {"etablissementId", etabDroitsPush},
                    {"categorie", "remise"},
                    {"type", "fratrie"},
                    {"pourcentage", 10},
                    {"actif", true}};
        // What is left is matiereClasse. A new kind needs its own branch above, or it would
        // silently be given this payload.
        return {{"matiereId", "mat_lp_info"},
                {"classeId", "cls_lp_ci"},
                {"anneeAcademique", annee},
                {"coefficient", 1},
                {"actif", true}};
    }

    Json paiementDroits() {
        const std::string annee = anneeCourante().toStdString();
        // Without id or numeroRecu, so that each test can add what its case needs. A test that
        // changes the amount has to change montantTotal and the allocation together, 5000 in both
        // here.
        return {{"eleveId", eleveDroitsPush},
                {"anneeAcademique", annee},
                {"etablissementId", etabDroitsPush},
                {"montantTotal", 5000},
                {"mode", "especes"},
                {"statut", "enregistre"},
                {"encaissePar", "usr_caissier"},
                {"allocations",
                 Json::array({{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.substr(0, 4) + "_can"},
                               {"montant", 5000}}})}};
    }

    // The smallest change for the kinds that have an update row. A payment can only be validated
    // or cancelled, so it is validated. The last return serves bourseRemise, whose direct
    // counterpart is a DELETE: withdrawing a reduction is queued as actif set to false.
    static Json changementDroits(const std::string& ressource) {
        if (ressource == "paiement")
            return {{"statut", "valide"}, {"validePar", "usr_enseignant"}};
        if (ressource == "etablissement")
            return {{"telephone", "20 72 11 11"}};
        return {{"actif", false}};
    }

    // Asks the online list for the student's payments as the account signed in, so it shows what a
    // client would see, where findRecord looks into the store.
    std::vector<std::string> paiementsDroits() {
        std::vector<std::string> ids;
        const auto lus = run(client().get("/frais/paiements", {.query = {{"eleveId", eleveDroitsPush}}}));
        for (const Json& p : lus.data)
            ids.push_back(p["id"].get<std::string>());
        return ids;
    }
};

// Each row in turn against one service, each under its own ids.
TEST_F(DemoSyncRights, APushedOperationIsDecidedAsTheDirectEndpointDecides) {
    // Numbers the operations queue_1, queue_2 and so on. Each row needs its own, because a
    // localOpId already seen gets its first answer back and the row would not be decided at all.
    int n = 0;
    for (const PushRightsRow& row : pushRightsRows) {
        const std::string ressource = row.ressource;
        SCOPED_TRACE(ressource + " " + row.operation + " " + row.email);
        const bool creation = std::string(row.operation) == "create";
        const QString collection = QString::fromLatin1(row.collection);
        // A creation gets an id of its own, such as sync_paiement_enseignant. An update needs a
        // record that exists: the school itself for etablissement, otherwise the first record of
        // Les Palmiers in the collection.
        const QString entiteId = creation ? QStringLiteral("sync_%1_%2").arg(row.ressource, row.email)
                                 : ressource == "etablissement" ? demo::DemoSchool::etablissementId
                                                                : enregistrementDroits(row.collection);
        ASSERT_FALSE(entiteId.isEmpty());
        const Json payload = creation ? creationDroits(ressource) : changementDroits(ressource);
        const demo::DemoRecord* avant = service().school().findRecord(collection, entiteId);
        // Copied before the push, as the pointer leads into the store and would show the data
        // after the change. Null stands for no record.
        const Json donneesAvant = avant ? avant->data : Json();
        // Each row signs in again, so the push and the direct request below are both made by the
        // row's account.
        signIn((std::string(row.email) + "@korvane.test").c_str());

        const std::string localOpId = "queue_" + std::to_string(++n);
        const Json resultat =
            pousserDroits(operationDroits(localOpId.c_str(), ressource, row.operation, entiteId, payload));
        // Looked up again: a creation may just have added the record, and the earlier pointer was
        // null or may no longer hold.
        const demo::DemoRecord* apres = service().school().findRecord(collection, entiteId);
        if (!row.refus) {
            EXPECT_EQ(resultat["status"], "success") << resultat.dump();
            ASSERT_TRUE(apres);
            // Only the fields sent are compared, since the service may add others of its own, such
            // as a payment's receipt number.
            for (const auto& [cle, valeur] : payload.items())
                EXPECT_EQ(apres->data.value(cle, Json()), valeur) << cle;
            continue;
        }
        // The whole answer is compared, so an extra key beside the refusal would fail too.
        EXPECT_EQ(resultat, (Json{{"localOpId", localOpId}, {"status", "error"}, {"error", row.refus}}));
        // For a refused creation both sides are null, which means no record was made; for a
        // refused update the record must be exactly as before.
        EXPECT_EQ(apres ? apres->data : Json(), donneesAvant);

        // The direct endpoint refuses the same account with the same words.
        const QString direct = QString::fromUtf8(row.direct);
        // Splits at the first space: "PATCH /frais/paiements/{id}/valider" gives PATCH, and the
        // path in which {id} is replaced below.
        const QString methode = direct.section(QLatin1Char(' '), 0, 0);
        const QString chemin = direct.section(QLatin1Char(' '), 1).replace(QStringLiteral("{id}"), entiteId);
        const auto [statut, corps] = refusal(client().request(methode, chemin, {.body = payload}));
        EXPECT_EQ(statut, 403);
        EXPECT_EQ(corps.value("message", Json()), row.refus);
    }
}

// The teacher's payment queued offline is refused and reaches no list. A repeat of it gets the
// first answer, whoever sends it: the cashier's rights do not apply it. The cashier's own operation
// is applied.
TEST_F(DemoSyncRights, ARepeatedOperationGetsItsFirstResultWhoeverSendsIt) {
    // One operation object for all the sends, so the localOpId and the content are the same each
    // time and only the account changes.
    const Json op =
        operationDroits("queue_7", "paiement", "create", QStringLiteral("pmt_sync_1"), paiementDroits());
    const Json refus{{"localOpId", "queue_7"},
                     {"status", "error"},
                     {"error", "Accès réservé à la comptabilité de l'établissement."}};
    signIn("enseignant@korvane.test");
    EXPECT_EQ(pousserDroits(op), refus);
    // Sent twice by the teacher first, so the repeat is seen under one account before the account
    // changes.
    EXPECT_EQ(pousserDroits(op), refus);

    signIn("caissier@korvane.test");
    // The cashier may create payments, as queue_8 shows below, so this refusal can only be the
    // answer kept for queue_7.
    EXPECT_EQ(pousserDroits(op), refus);
    auto ids = paiementsDroits();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "pmt_sync_1"), ids.end());

    // The same payment under a new localOpId and a new record id: the earlier refusal belongs to
    // that operation, not to its content or to the cashier.
    const Json propre =
        operationDroits("queue_8", "paiement", "create", QStringLiteral("pmt_sync_2"), paiementDroits());
    const Json applique = pousserDroits(propre);
    EXPECT_EQ(applique["status"], "success") << applique.dump();
    EXPECT_TRUE(applique.value("numeroRecu", std::string()).starts_with("REC-")) << applique.dump();
    // Sent again, under another account too, it is not applied twice.
    signIn("comptable@korvane.test");
    // The comparison covers the receipt number as well: a second application would have drawn
    // another one.
    EXPECT_EQ(pousserDroits(propre), applique);
    ids = paiementsDroits();
    // Exactly one: the payment is listed, and the repeat did not add it again.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "pmt_sync_2"), 1);
}

// A change of a record the service does not hold is refused and makes no record. A creation the
// service already holds (its answer was lost, its queued copy arrives later) is applied once when
// it carries the record held (a payment as created, whatever the journal did since): the record
// stays as it is, and a payment's receipt numbers are given back. A creation under a known id with
// another content is a conflict and changes nothing.
TEST_F(DemoSyncRights, AChangeOfAnUnknownRecordIsRefusedAndARepeatedCreationLeavesTheRecordAsItIs) {
    signIn("comptable@korvane.test");
    // A valid change under an account allowed to make it, so the refusal can only be about the
    // missing record.
    const Json changement = operationDroits("queue_1", "paiement", "update", QStringLiteral("pmt_absent"),
                                            changementDroits("paiement"));
    EXPECT_EQ(pousserDroits(changement),
              (Json{{"localOpId", "queue_1"},
                    {"status", "error"},
                    {"error", "L'enregistrement paiement pmt_absent est introuvable."}}));
    EXPECT_FALSE(service().school().findRecord(QStringLiteral("paiements"), QStringLiteral("pmt_absent")));

    Json paiement = paiementDroits();
    // The direct endpoint takes the id from the body. Fixing it here lets the copy pushed below
    // name the same record.
    paiement["id"] = "pmt_direct";
    const auto cree = run(client().post("/frais/paiements", paiement));
    const std::string numero = cree.data.value("numeroRecu", std::string());
    ASSERT_TRUE(numero.starts_with("REC-")) << cree.data.dump();

    // The copy as queued before any answer came: the same fields with a provisional number. That
    // number differs from the REC- one held, and the copy must still count as the same payment.
    Json copie = paiementDroits();
    copie["numeroRecu"] = "PROV-1765700000000000";
    EXPECT_EQ(
        pousserDroits(operationDroits("queue_2", "paiement", "create", QStringLiteral("pmt_direct"), copie)),
        (Json{{"localOpId", "queue_2"},
              {"status", "success"},
              {"numeroRecu", numero},
              {"numeroProvisoire", "PROV-1765700000000000"}}));
    // Moves the record on from the state it was created in, which sets up the repeated creation
    // under queue_4.
    EXPECT_EQ(pousserDroits(operationDroits("queue_3", "paiement", "update", QStringLiteral("pmt_direct"),
                                            changementDroits("paiement")))["status"],
              "success");
    const demo::DemoRecord* tenu =
        service().school().findRecord(QStringLiteral("paiements"), QStringLiteral("pmt_direct"));
    ASSERT_TRUE(tenu);
    // A copy, not a reference: the record is compared with it after the two creations that follow,
    // and a reference would change along with the record.
    const Json valide = tenu->data;
    EXPECT_EQ(valide.value("statut", std::string()), "valide");
    EXPECT_EQ(valide.value("numeroRecu", std::string()), numero);

    // The creation again once the journal validated the payment (here, or on another computer
    // while its answer was lost) is still the payment created; another amount is not.
    EXPECT_EQ(
        pousserDroits(operationDroits("queue_4", "paiement", "create", QStringLiteral("pmt_direct"), copie)),
        (Json{{"localOpId", "queue_4"},
              {"status", "success"},
              {"numeroRecu", numero},
              {"numeroProvisoire", "PROV-1765700000000000"}}));
    // Both amounts go to 7000, so the payment still adds up and the conflict comes from its
    // differing from the record held, not from a total that disagrees with its allocations.
    Json autre = copie;
    autre["montantTotal"] = 7000;
    autre["allocations"][0]["montant"] = 7000;
    EXPECT_EQ(
        pousserDroits(operationDroits("queue_5", "paiement", "create", QStringLiteral("pmt_direct"), autre)),
        (Json{{"localOpId", "queue_5"},
              {"status", "conflict"},
              {"error", "L'enregistrement paiement pmt_direct existe déjà avec un autre contenu."}}));
    EXPECT_EQ(service().school().findRecord(QStringLiteral("paiements"), QStringLiteral("pmt_direct"))->data,
              valide);
    const auto ids = paiementsDroits();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "pmt_direct"), 1);
}

// Past the rights, a pushed change gets the answer its direct endpoint gives: its checks of the
// fields and its refusal of duplicates, in its words with the first field it names (a record that
// exists already as a conflict), and nothing changes.
TEST_F(DemoSyncRights, APushedChangeIsCheckedAsItsDirectEndpointChecksIt) {
    const std::string annee = anneeCourante().toStdString();
    const std::string etab = etabDroitsPush;
    // A row without a direct endpoint leaves statutDirect at 0, which is then not read. Where
    // there is one, a 409 goes with the status "conflict" and a 422 with "error".
    struct Row {
        const char* ressource;
        const char* collection;
        const char* operation;
        const char* entiteId;
        Json payload;
        const char* direct; // the endpoint asked the same creation, or none
        int statutDirect;
        const char* statut;
        const char* erreur;
    };
    // A pushed error is the endpoint's message followed by the first field at fault in brackets:
    // "Données invalides." becomes "Données invalides. (telephone : Ce champ est requis.)". The
    // establishment row expects the message alone. Each payload has one fault, so that which field
    // comes first is not in doubt.
    const std::vector<Row> rows{
        {"parent", "parents", "update", "par_sans_tel", {{"nom", "Bako"}, {"prenoms", "Issa"}, {"telephone", " "}},
         "POST /parents", 422, "error", "Données invalides. (telephone : Ce champ est requis.)"},
        {"matiere", "matieres", "create", "mat_double",
         {{"code", "MATH"}, {"libelle", "Maths bis"}, {"etablissementId", etab}, {"actif", true}}, "POST /matieres",
         409, "conflict",
         "Une matière avec ce code existe déjà dans l'établissement. (code : Code déjà utilisé dans cet "
         "établissement.)"},
        {"matiere", "matieres", "update", "mat_lp_math", {{"libelle", "M"}}, nullptr, 0, "error",
         "Données invalides. (libelle : Le libellé doit compter de 2 à 100 caractères.)"},
        {"periode", "periodes", "create", "per_double",
         {{"type", "trimestre"},
          {"ordre", 1},
          {"libelle", "1er Trimestre bis"},
          {"dateDebut", annee.substr(0, 4) + "-10-01"},
          {"dateFin", annee.substr(0, 4) + "-12-20"},
          {"anneeAcademique", annee},
          {"etablissementId", etab}},
         "POST /periodes-evaluation", 409, "conflict",
         "Cette période existe déjà pour l'année. (ordre : Une période de ce type et de cet ordre existe déjà "
         "cette année.)"},
        {"matiereClasse", "matieresClasses", "create", "mc_inconnue",
         {{"matiereId", "mat_inconnue"}, {"classeId", "cls_lp_ci"}, {"anneeAcademique", annee}, {"coefficient", 1}},
         "POST /matieres-classes", 422, "error", "Données invalides. (matiereId : Matière inconnue.)"},
        {"matiereClasse", "matieresClasses", "create", "mc_double",
         {{"matiereId", "mat_lp_math"}, {"classeId", "cls_lp_3a"}, {"anneeAcademique", annee}, {"coefficient", 2}},
         "POST /matieres-classes", 409, "conflict",
         "Cette affectation existe déjà pour la classe et l'année. (matiereId : Matière déjà affectée à cette "
         "classe.)"},
        {"bourseRemise", "boursesRemises", "create", "br_trop",
         {{"eleveId", eleveDroitsPush},
          {"anneeAcademique", annee},
          {"categorie", "bourse"},
          {"type", "merite"},
          {"pourcentage", 150}},
         "POST /frais/bourses-remises", 422, "error",
         "Données invalides. (pourcentage : Le pourcentage doit être compris entre 0 et 100.)"},
        {"etablissement", "etablissements", "update", "etab_lespalmiers", {{"nom", ""}}, nullptr, 0, "error",
         "Données invalides."},
        {"echeancier", "echeanciers", "create", "grl_sans_classe", Json::object(), "POST /frais/echeanciers/generer",
         422, "error", "Données invalides. (classeId : Ce champ est requis.)"},
    };
    // One account for all the rows, and one with the rights they need, so each answer comes from
    // the checks on the content.
    signIn("directeur@korvane.test");
    int n = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.ressource) + " " + row.entiteId);
        const QString collection = QString::fromLatin1(row.collection);
        const QString id = QString::fromLatin1(row.entiteId);
        const demo::DemoRecord* avant = service().school().findRecord(collection, id);
        const Json donneesAvant = avant ? avant->data : Json();
        // The lookup by id would miss a record stored under some other id; the size of the
        // collection does not.
        const std::size_t combien = service().school().records(collection).size();
        const std::string localOpId = "queue_" + std::to_string(++n);
        EXPECT_EQ(pousserDroits(operationDroits(localOpId.c_str(), row.ressource, row.operation, id, row.payload)),
                  (Json{{"localOpId", localOpId}, {"status", row.statut}, {"error", row.erreur}}));
        const demo::DemoRecord* apres = service().school().findRecord(collection, id);
        EXPECT_EQ(apres ? apres->data : Json(), donneesAvant);
        EXPECT_EQ(service().school().records(collection).size(), combien);
        if (!row.direct)
            continue;
        Json corps = row.payload;
        // The push names the record beside the payload, while the direct creation wants the id in
        // the body. Generating an echeancier is asked without one.
        if (std::string(row.ressource) != "echeancier")
            corps["id"] = row.entiteId;
        const QString direct = QString::fromUtf8(row.direct);
        const auto [statut, reponse] = refusal(client().request(direct.section(QLatin1Char(' '), 0, 0),
                                                                direct.section(QLatin1Char(' '), 1), {.body = corps}));
        EXPECT_EQ(statut, row.statutDirect);
        // Only the start is compared, because the direct answer's message does not include the
        // field that the pushed error adds in brackets.
        EXPECT_TRUE(QString::fromUtf8(row.erreur).startsWith(QString::fromStdString(reponse.value("message", std::string()))))
            << reponse.dump();
    }
}

// A creation sent again after its answer was lost is the creation that made the record held, even
// once the record changed since; another record under that id is a conflict.
TEST_F(DemoSyncRights, ACreationSentAgainIsTheOneThatMadeTheRecordWhateverChangedItSince) {
    const std::string annee = anneeCourante().toStdString();
    // A null changement stands for a request without a body, as for the DELETE; an object holds
    // the fields to change.
    struct Row {
        const char* ressource;
        const char* collection;
        const char* change; // "METHOD /path" changing the record directly; "{id}" its id
        Json changement;
    };
    // Kinds whose records can be altered by a direct request after they are created. Payments have
    // their own test above, as their answer also carries receipt numbers.
    const std::vector<Row> rows{
        {"classe", "classes", "PUT /classes/{id}", {{"nom", "CI B bis"}}},
        {"matiere", "matieres", "PUT /matieres/{id}", {{"libelle", "Latin ancien"}}},
        {"periode", "periodes", "PUT /periodes-evaluation/{id}", {{"libelle", "Premier semestre"}}},
        {"grille", "grilles", "PUT /frais/grilles/{id}", {{"actif", false}}},
        {"bourseRemise", "boursesRemises", "DELETE /frais/bourses-remises/{id}", nullptr},
    };
    signIn("directeur@korvane.test");
    int n = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ressource);
        const std::string ressource = row.ressource;
        const QString id = QStringLiteral("repete_%1").arg(row.ressource);
        // Kept unchanged and sent twice: the repeat has to be recognised from this content
        // although the record no longer matches it.
        const Json creation = creationDroits(ressource);
        std::string localOpId = "queue_" + std::to_string(++n);
        // An ASSERT, because the record is dereferenced without a check below.
        ASSERT_EQ(pousserDroits(operationDroits(localOpId.c_str(), ressource, "create", id, creation))["status"],
                  "success");
        const QString collection = QString::fromLatin1(row.collection);
        // Changed since, directly (here or on another computer).
        const QString change = QString::fromUtf8(row.change);
        // The PUT gets the whole record with the change laid over it: for classe, nom goes from
        // "CI B" to "CI B bis" and the other fields are sent back as they are held.
        Json corps = service().school().findRecord(collection, id)->data;
        if (row.changement.is_object())
            corps.update(row.changement);
        run(client().request(change.section(QLatin1Char(' '), 0, 0),
                             change.section(QLatin1Char(' '), 1).replace(QStringLiteral("{id}"), id),
                             {.body = row.changement.is_object() ? corps : Json()}));
        // The record must still be there after the DELETE as well: withdrawing a bourseRemise
        // changes it but does not take it out of the collection.
        const Json change_ = service().school().findRecord(collection, id)->data;
        ASSERT_NE(change_, creation);

        // A new localOpId, so the answer cannot be the one kept for the first operation: the
        // service has to compare the creation itself with the one that made the record.
        localOpId = "queue_" + std::to_string(++n);
        EXPECT_EQ(pousserDroits(operationDroits(localOpId.c_str(), ressource, "create", id, creation)),
                  (Json{{"localOpId", localOpId}, {"status", "success"}}));
        // The repeat succeeds without being applied again, which would have undone the direct
        // change: a classe would be back to "CI B".
        EXPECT_EQ(service().school().findRecord(collection, id)->data, change_);

        // One field more than the original creation is enough to make it another record, even
        // though the fields they share are equal.
        Json autre = creation;
        autre["observations"] = "Une autre";
        localOpId = "queue_" + std::to_string(++n);
        EXPECT_EQ(pousserDroits(operationDroits(localOpId.c_str(), ressource, "create", id, autre))["status"],
                  "conflict");
        // The conflict leaves the changed record in place: neither the added field nor the
        // original values are written.
        EXPECT_EQ(service().school().findRecord(collection, id)->data, change_);
    }
}

} // namespace
