// Certificates against the demonstration service: its access rules over the wire, then the real
// page signed in as the head of the school.

#include "demo/demo_app_fixture.h"
#include "features/certificats/presentation/pages/certificats_page.h"
#include "features/certificats/presentation/widgets/certificat_card.h"
#include "features/certificats/presentation/widgets/creer_certificat_dialog.h"
#include "features/certificats/presentation/widgets/verifier_certificat_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/pdf/print_sink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;

namespace {

// Exercises certificates twice: first as requests to a demonstration service under several
// accounts, then through the page, its two dialogs and the print output. The helpers supply a
// pupil id and the body of an issue request; the first test sends them through client() and
// changes account with signIn. Both tests build up state as they go: an issue moves the next
// number and the length of the list, so the steps can't be reordered without changing the expected
// numbers and counts.
class DemoCertificats : public DemoFixture {
protected:
    // A pupil of the school with a class, for an issue.
    QString unEleve() {
        // Five pupils at most are asked for, as just the first of them is used.
        const auto eleves =
            run(client().get("/eleves", {.query = {{"etablissementId", "etab_lespalmiers"}, {"limit", "5"}}})).data;
        // The reply may be a bare array or an object holding the array under "items"; both forms
        // are accepted. at(0) throws on an empty array, so a school without pupils stops the test
        // instead of sending an empty id.
        const Json& liste = eleves.is_array() ? eleves : eleves["items"];
        return QString::fromStdString(liste.at(0)["id"].get<std::string>());
    }
    // The pupil is the sole part that varies, so a refusal for an unknown id can be put down to
    // eleveId.
    Json demande(const QString& eleveId) {
        return {{"type", "scolarite"}, {"eleveId", eleveId.toStdString()}, {"etablissementId", "etab_lespalmiers"}};
    }
};

class DemoPageCertificats : public DemoRoutedFixture {};

} // namespace

TEST_F(DemoCertificats, TheServiceKeepsItsRulesOfAccessAndNumbering) {
    // The verification is public: the QR code is read by anyone.
    const auto inconnu = refusal(client().get("/certificats/verify/CERT-1999-000000"));
    // refusal yields the HTTP status and the JSON body as a pair. The test has not called signIn
    // yet, so this also covers access without choosing an account.
    EXPECT_EQ(inconnu.first, 404);
    EXPECT_EQ(inconnu.second, Json({{"valide", false}, {"message", "Aucun certificat ne porte ce numéro."}}));
    const auto connu = run(client().get("/certificats/verify/CERT-2025-000001")).data;
    EXPECT_EQ(connu["valide"], true);
    EXPECT_FALSE(connu["donneesFigees"].contains("dateNaissance")) << "only the names leave";
    // A revoked certificate is still found: it answers with valide false, where an unknown number
    // gives a 404.
    EXPECT_EQ(run(client().get("/certificats/verify/CERT-2025-000003")).data["valide"], false);

    signIn("directeur@korvane.test");
    const Json liste = run(client().get("/certificats")).data;
    ASSERT_EQ(liste.size(), 3u);
    // The loop checks revoked certificates only when it meets one, so without this count it would
    // also pass on a list that has none.
    int revoques = 0;
    for (const Json& c : liste) {
        EXPECT_EQ(c["etablissementId"], "etab_lespalmiers");
        EXPECT_EQ(c["donneesFigees"]["etablissementNom"], "Complexe scolaire Les Palmiers");
        EXPECT_TRUE(c["donneesFigees"].contains("classe"));
        if (c["statut"] != "emis") {
            ++revoques;
            EXPECT_EQ(c["numero"], "CERT-2025-000003");
            EXPECT_TRUE(c["motifRevocation"].is_string());
        }
    }
    EXPECT_EQ(revoques, 1);

    // Picked while the head is signed in, then reused under the other accounts so that the role is
    // what changes between the attempts.
    const QString eleve = unEleve();
    const auto inconnuEleve = refusal(client().post("/certificats", demande("eleve_inconnu")));
    // The refused issue must not use up a number: the next accepted one is still expected to end
    // in 000001.
    EXPECT_EQ(inconnuEleve.first, 422);
    EXPECT_TRUE(inconnuEleve.second["details"].contains("eleveId"));
    const Json emis = run(client().post("/certificats", demande(eleve))).data;
    // The year comes from the fixture's clock, so the expected number follows it. Two issues for
    // the same pupil both succeed and take 000001, then 000002.
    const QString annee = QString::number(clock.nowUtc().date().year());
    EXPECT_EQ(emis["numero"], ("CERT-" + annee + "-000001").toStdString());
    EXPECT_EQ(run(client().post("/certificats", demande(eleve))).data["numero"], ("CERT-" + annee + "-000002").toStdString());

    // Revocation addresses a certificate by its id, while verification uses its number.
    const std::string id = emis["id"];
    const QString chemin = QStringLiteral("/certificats/%1/revoquer").arg(QString::fromStdString(id));
    // The order matters. A blank reason is refused with 422 and leaves the certificate issued, so
    // the next call can revoke it; a further revocation then conflicts with 409.
    EXPECT_EQ(refusal(client().post(chemin, {{"motif", "  "}})).first, 422);
    EXPECT_EQ(run(client().post(chemin, {{"motif", "Doublon"}})).data["statut"], "revoque");
    EXPECT_EQ(refusal(client().post(chemin, {{"motif", "Encore"}})).first, 409);
    EXPECT_EQ(refusal(client().post("/certificats/cert_inconnu/revoquer", {{"motif", "X"}})).first, 404);

    signIn("censeur@korvane.test");
    // The censeur may issue but not revoke. This issue stays in the list and counts in the total
    // checked below.
    EXPECT_EQ(run(client().post("/certificats", demande(eleve))).data["statut"], "emis");
    EXPECT_EQ(refusal(client().post("/certificats/cert_demo1/revoquer", {{"motif", "X"}})).first, 403);
    signIn("enseignant@korvane.test");
    // Three certificates at the start, two issued by the head and one by the censeur make 6; the
    // revoked one remains listed.
    EXPECT_EQ(run(client().get("/certificats")).data.size(), 6u);
    EXPECT_EQ(refusal(client().post("/certificats", demande(eleve))).first, 403);
    signIn("parent@korvane.test");
    EXPECT_EQ(refusal(client().get("/certificats")).first, 403);
}

TEST_F(DemoPageCertificats, TheHeadIssuesVerifiesAndPrintsThroughThePage) {
    auto sink = std::make_shared<pdf::MemoryPrintSink>();
    // Set up before the page opens and kept until the test ends, so the printed document lands in
    // memory where it can be read.
    pdf::ScopedPrintSink installe(sink);
    ouvrir("directeur@korvane.test", QStringLiteral("/certificats"));
    auto* p = page<CertificatsPage>();
    ASSERT_TRUE(p);
    // Waiting for the three starting cards gives a firm base for the fourth one expected after the
    // issue.
    ASSERT_TRUE(spinUntil([&] { return p->cartes().size() == 3u; }, 15000));

    QTest::mouseClick(p->boutonEmettre(), Qt::LeftButton);
    CreerCertificatDialog* d = nullptr;
    // The lambda stores the pointer at each poll, so d is set once the wait succeeds. The null
    // test comes first because the dialog may not exist yet.
    ASSERT_TRUE(spinUntil([&] { return (d = p->findChild<CreerCertificatDialog*>()) && d->isVisible(); }));
    ASSERT_TRUE(spinUntil([&] { return d->choixEtablissement()->count() > 0; }, 15000));
    const int ecole = d->choixEtablissement()->findText("Complexe scolaire Les Palmiers");
    ASSERT_GE(ecole, 0);
    d->choixEtablissement()->setCurrentIndex(ecole);
    // In Qt, setCurrentIndex does not emit activated, which is kept for a choice made by the user,
    // so the test emits it by hand.
    emit d->choixEtablissement()->activated(ecole);
    // The pupil selector may still be null just after the school is chosen, hence the pointer test
    // before its count.
    ASSERT_TRUE(spinUntil([&] { return d->selecteurEleve() && d->selecteurEleve()->choix()->count() > 0; }, 15000));
    d->selecteurEleve()->choix()->setCurrentIndex(0);
    emit d->selecteurEleve()->choix()->activated(0);
    QTest::mouseClick(d->boutonEmettre(), Qt::LeftButton);
    // The first number of the year is expected again, so this test relies on a service that has
    // not kept the issues of the test above.
    const QString numero = QStringLiteral("CERT-%1-000001").arg(clock.nowUtc().date().year());
    ASSERT_TRUE(spinUntil([&] { return snackBar() == "Certificat émis : " + numero; }, 15000)) << snackBar().toStdString();
    ASSERT_TRUE(spinUntil([&] { return p->cartes().size() == 4u; }, 15000));

    QTest::mouseClick(p->boutonVerifier(), Qt::LeftButton);
    VerifierCertificatDialog* v = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (v = p->findChild<VerifierCertificatDialog*>()) && v->isVisible(); }));
    v->numero()->setText(numero);
    QTest::mouseClick(v->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return v->etat() == "resultat"; }, 15000));
    EXPECT_EQ(v->resultat()->lignes().at(0), "Certificat valide");
    v->numero()->setText("CERT-1999-000000");
    QTest::mouseClick(v->boutonVerifier(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return v->etat() == "resultat"; }, 15000));
    EXPECT_EQ(v->resultat()->lignes(), (QStringList{"Non valide", "Aucun certificat ne porte ce numéro."}));
    QTest::mouseClick(v->boutonFermer(), Qt::LeftButton);

    // The card is found by its number, which avoids relying on where the list places a new
    // certificate.
    CertificatCard* nouvelle = nullptr;
    for (CertificatCard* carte : p->cartes())
        if (carte->certificat().numero == numero)
            nouvelle = carte;
    ASSERT_TRUE(nouvelle);
    QTest::mouseClick(nouvelle->boutonPdf(), Qt::LeftButton);
    // The click does not wait for the document, so the test polls the sink before it reads the job
    // name and the text.
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1u; }, 15000));
    EXPECT_EQ(sink->printed[0].jobName, "Certificat_" + numero);
    EXPECT_TRUE(sink->printed[0].document.pages.at(0).text().contains("CERTIFICAT DE SCOLARITÉ"));
}
