// The service ends the session under the program: it restarts (its keys and refresh tokens gone),
// while the program is open or between two runs. The user's next action brings the sign-in page
// with why and the account's e-mail filled in; the account's waiting changes stay for its next
// sign-in, and a run that met the end says so, not a network error.

#include "demo_app_fixture.h"

#include "core/auth/session_end.h"
#include "core/auth/token_storage.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/routing/app_routes.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "demo-service/demo_school.h"
#include "core/utils/montant.h"
#include "framework/json/json_reading.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"

using namespace korvane;
using namespace korvane::test;

namespace {

constexpr const char* caissier = "caissier@korvane.test";

class DemoSessionEnd : public DemoAppFixture {
protected:
    ~DemoSessionEnd() override {
        run_.reset();
        drainEvents();
    }

    // The service's process ends and starts again on the same port: the same school, new keys,
    // no refresh token it gave before.
    void redemarrerLeService() {
        const quint16 port = service.port();
        service.stop();
        // Counted as the first one's requests were.
        relance = std::make_unique<demo::DemoService>(demo::DemoServiceOptions{
            .onRequest = [this](const QString& method, const QString& path, int status, const QString& account) {
                answered.push_back({method, path, status, account});
            }});
        ASSERT_EQ(relance->listen(port), port);
    }

    // A payment the cash desk queued offline for the signed-in account.
    void paiementEnAttente() {
        const QString annee = DateUtils::anneeAcademiqueCourante();
        const nlohmann::ordered_json paiement{
            {"id", "pmt_fin_session"},
            {"numeroRecu", "PROV-1790000000000011"},
            {"eleveId", "eleve_lp_0014"},
            {"anneeAcademique", annee.toStdString()},
            {"etablissementId", "etab_lespalmiers"},
            {"montantTotal", 15000},
            {"mode", "especes"},
            {"statut", "enregistre"},
            {"encaissePar", "usr_caissier"},
            {"allocations", nlohmann::ordered_json::array(
                                {{{"ligneTarifaireId", "grl_cls_lp_cp_" + annee.left(4).toStdString() + "_can"},
                                  {"montant", 15000}}})}};
        run(run_->scope().read(syncQueueDaoProvider)->enqueue({.entityId = QStringLiteral("pmt_fin_session"),
                                                              .entityType = QStringLiteral("paiement"),
                                                              .operation = QStringLiteral("create"),
                                                              .payload = QString::fromStdString(paiement.dump())}));
    }
    std::size_t enAttente() const {
        SyncQueueDao queue(*run_->scope().read(databaseProvider));
        return run(queue.findPending()).size();
    }

    LoginPage* connexion() const { return qobject_cast<LoginPage*>(app()->routerView()->currentPage()); }
    DashboardPage* tableau() const { return qobject_cast<DashboardPage*>(app()->routerView()->currentPage()); }
    QString bandeau() const {
        const ui::SnackBar* s = ui::currentSnackBar(app());
        return s ? s->text() : QString();
    }
    // The sign-in page with why and whose, as the user finds it; then `kept`, the line of what the
    // account keeps on this computer, when given.
    void attendreLaConnexion(const QString& kept = {}) const {
        ASSERT_TRUE(spinUntil([&] { return connexion() != nullptr; }, 15000))
            << app()->router()->location().toStdString();
        EXPECT_EQ(app()->router()->location(), AppRoutes::login);
        const QString dit = kept.isEmpty() ? SessionEnd::reason() : SessionEnd::reason() + QLatin1Char('\n') + kept;
        EXPECT_TRUE(spinUntil([&] { return kept.isEmpty() ? bandeau() == dit : bandeau().startsWith(dit); }, 3000))
            << bandeau().toStdString();
        const ui::SnackBar* bar = ui::currentSnackBar(app());
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->kind(), ui::SnackBarKind::Warning);
        EXPECT_EQ(connexion()->emailField()->text(), QString::fromLatin1(caissier));
        EXPECT_FALSE(secure->value(TokenStorage::refreshTokenKey));
    }
    // KORVANE_CAPTURE: a folder where the window is saved.
    void saisir(const char* nom) const {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE");
        if (dossier.isEmpty())
            return;
        drainEvents();
        app()->grab().save(dossier + QLatin1Char('/') + QString::fromLatin1(nom));
    }

    std::unique_ptr<demo::DemoService> relance;
};

// The line of the payment paiementEnAttente() queues, as far as the sign-in page names it.
const QString paiementGarde =
    QStringLiteral("1 modification de ce compte est gardée sur ce poste : Paiement PROV-1790000000000011 — ");

} // namespace

// On the dashboard, the service restarted: the user's F5 meets the refused refresh and the sign-in
// page comes, saying why, the e-mail filled in. The waiting payment stays on this computer and
// goes once the same account has signed in again.
TEST_F(DemoSessionEnd, TheServiceRefusingTheRefreshOnAPageBringsTheSignInWithTheReason) {
    demarrer(QString::fromLatin1(caissier));
    reseau->up = false;
    paiementEnAttente();
    ASSERT_EQ(enAttente(), 1u);

    ASSERT_NO_FATAL_FAILURE(redemarrerLeService());
    reseau->up = true;
    QTest::keyClick(app()->window(), Qt::Key_F5);
    ASSERT_NO_FATAL_FAILURE(attendreLaConnexion(paiementGarde));
    saisir("fin_session_connexion.png");
    EXPECT_EQ(enAttente(), 1u);
    EXPECT_FALSE(relance->school().findRecord(QStringLiteral("paiements"), "pmt_fin_session"));

    connexion()->passwordField()->edit()->setText(QStringLiteral("demo2026"));
    QTest::mouseClick(connexion()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000));
    EXPECT_TRUE(spinUntil(
        [&] { return relance->school().findRecord(QStringLiteral("paiements"), "pmt_fin_session") != nullptr; },
        20000));
    EXPECT_TRUE(spinUntil([&] { return enAttente() == 0; }, 20000));
}

// The program started again over a session the restarted service no longer knows: the sign-in
// page says why, the e-mail filled in.
TEST_F(DemoSessionEnd, ARestartOverASessionTheServiceRefusesOpensTheSignInWithTheReason) {
    demarrer(QString::fromLatin1(caissier));
    run_.reset();
    ASSERT_NO_FATAL_FAILURE(redemarrerLeService());
    lancer();
    ASSERT_NO_FATAL_FAILURE(attendreLaConnexion());
}

// The sync button's run is the first to meet the end: the run says the session ended, in its
// words, on the payment still waiting for the account, and the sign-in page comes.
TEST_F(DemoSessionEnd, ARunWhoseSessionEndsReportsItNotANetworkError) {
    demarrer(QString::fromLatin1(caissier));
    reseau->up = false;
    paiementEnAttente();
    ASSERT_TRUE(spinUntil([&] { return !run_->scope().read(syncEngineProvider)->isBusy(); }, 15000));

    ASSERT_NO_FATAL_FAILURE(redemarrerLeService());
    reseau->up = true;
    QTest::mouseClick(tableau()->boutonSync(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(attendreLaConnexion(paiementGarde));
    const auto raison = [&] {
        SyncQueueDao queue(*run_->scope().read(databaseProvider));
        const auto rows = run(queue.findPending());
        return rows.size() == 1 ? rows[0].lastError().value_or(QString()) : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return !raison().isEmpty(); }, 15000));
    const QStringList finDeSession{SessionEnd::reason(), AuthInterceptor::sessionOverText()};
    EXPECT_TRUE(finDeSession.contains(raison())) << raison().toStdString();
    EXPECT_EQ(enAttente(), 1u);
}

// At the cash desk, the service restarted: "Encaisser & imprimer reçu" meets the refused session.
// The sign-in page says why, then that the payment is kept on this computer, named as the refusal
// list names it, and that it goes after signing in; from the refused refresh until the sign-in no
// request leaves (the desk's reads after the save included) and the spent refresh token goes
// once. Signed in again, the payment reaches the service once and the run says it is done.
TEST_F(DemoSessionEnd, APaymentCutShortByTheSessionsEndIsNamedOnTheSignInPageAndNothingElseLeaves) {
    demarrer(QString::fromLatin1(caissier));
    app()->router()->go(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=eleve_lp_0014"));
    EncaissementPage* caisse = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            caisse = qobject_cast<EncaissementPage*>(app()->routerView()->currentPage());
            return caisse && caisse->paiement() && caisse->paiement()->etat() == "dossier";
        },
        20000));
    ASSERT_NO_FATAL_FAILURE(redemarrerLeService());
    const std::size_t avant = answered.size();
    caisse->paiement()->formulaire()->champMontant()->edit()->setText(QStringLiteral("10000"));
    QTest::mouseClick(caisse->paiement()->formulaire()->boutonEncaisser(), Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return connexion() != nullptr; }, 15000));
    ASSERT_TRUE(spinUntil([&] { return bandeau().startsWith(SessionEnd::reason()); }, 3000)) << bandeau().toStdString();
    const auto rows = [&] {
        SyncQueueDao queue(*run_->scope().read(databaseProvider));
        return run(queue.findPending());
    };
    ASSERT_EQ(rows().size(), 1u);
    const auto paiement = nlohmann::ordered_json::parse(rows()[0].payload().value_or(QString()).toStdString());
    const QString recu = QString::fromStdString(paiement.value("numeroRecu", std::string()));
    const QString paiementId = rows()[0].entityId();
    ASSERT_TRUE(recu.startsWith(QStringLiteral("PROV-"))) << recu.toStdString();
    const demo::DemoRecord* eleve = relance->school().findRecord(QStringLiteral("eleves"), "eleve_lp_0014");
    ASSERT_TRUE(eleve);
    const QString nom = json::lenientText(eleve->data, "prenoms").value_or(QString()) + QLatin1Char(' ') +
                        json::lenientText(eleve->data, "nom").value_or(QString()).toUpper();
    EXPECT_EQ(bandeau(), SessionEnd::reason() + QStringLiteral("\n1 modification de ce compte est gardée sur ce poste : Paiement ") +
                             recu + QStringLiteral(" — ") + nom +
                             QStringLiteral(" — ") + Montant(10000).text() +
                             QStringLiteral(". Elle sera envoyée après votre connexion."));
    EXPECT_EQ(ui::currentSnackBar(app())->kind(), ui::SnackBarKind::Warning);
    saisir("fin_session_paiement.png");
    drainEvents();

    // What reached the service since the restart: the save's 401 and the refused refresh, nothing after.
    std::vector<std::string> depuis;
    for (std::size_t i = avant; i < answered.size(); ++i)
        depuis.push_back((answered[i].method + QLatin1Char(' ') + answered[i].path.section(QLatin1Char('/'), -2) +
                          QLatin1Char(' ') + QString::number(answered[i].status))
                             .toStdString());
    const std::vector<std::string> attendu{"POST frais/paiements 401", "POST auth/refresh 401"};
    EXPECT_EQ(depuis, attendu);

    connexion()->passwordField()->edit()->setText(QStringLiteral("demo2026"));
    QTest::mouseClick(connexion()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return tableau() != nullptr; }, 15000));
    EXPECT_TRUE(spinUntil([&] { return rows().empty(); }, 20000));
    EXPECT_TRUE(spinUntil(
        [&] { return tableau() && tableau()->boutonSync()->accessibleName() == SyncButton::infoBulle(SyncStatus::idle); },
        20000))
        << (tableau() ? tableau()->boutonSync()->toolTip().toStdString() : std::string());
    int recus = 0;
    for (const auto& a : answered)
        recus += a.path.endsWith(QStringLiteral("/auth/refresh")) ? 1 : 0;
    EXPECT_EQ(recus, 1) << "the spent refresh token, once";
    std::size_t paiements = 0;
    for (const auto& p : relance->school().records(QStringLiteral("paiements")))
        paiements += p.id() == paiementId ? 1 : 0;
    EXPECT_EQ(paiements, 1u);
}
