// A receipt printed by the real client for the demo cashier: signed in offscreen against the
// demonstration service, the establishment header loaded by the dashboard, then the receipt
// dialog's print read back from a memory sink.

#include "demo_app_fixture.h"

#include "app.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/connectivity_source.h"
#include "core/pdf/en_tete_etablissement.h"
#include "demo-service/demo_service.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/frais/recu/presentation/pdf/recu_paiement_pdf_generator.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/stream.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "main.h"
#include "support/async_test.h"
#include "support/pdf_reader.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Puts a page's text on one line: non-breaking spaces become plain ones, and each run of
// whitespace, line breaks included, shrinks to one space. Words printed in separate cells or lines
// can then be matched as one phrase, such as "Le caissier Le payeur".
QString aplati(const PdfReader& pdf, int page) {
    QString t = pdf.text(page);
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return t.simplified();
}

} // namespace

TEST(DemoRecu, TheCashiersReceiptCarriesTheDemoEstablishmentAndTheCashiersName) {
    demo::DemoService service;
    // Port 0 asks the system for a free port, so the service must be listening before its address
    // is read into the config.
    ASSERT_NE(service.listen(0), 0);
    QNetworkAccessManager network;
    QTemporaryDir dossier;
    ApiClientConfig config;
    config.baseUrl = ApiBaseUrl::check(service.baseUrl());
    config.network = &network;
    // The header is static state that outlives the app: its value is kept for the end of the test,
    // then cleared so that the wait after sign-in can only be met by a header loaded here.
    const auto enTeteAvant = EnTeteEtablissement::courant;
    EnTeteEtablissement::courant.reset();

    // The config holds a bare pointer to the network manager. The service, the manager and the
    // folder are declared before the app so that they outlive it, even when a failed assertion
    // returns early.
    auto run =
        startKorvane({secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>()),
                      documentsFolderProvider.overrideWithValue([d = dossier.path()] { return d; }),
                      connectivitySourceProvider.overrideWithValue(std::make_shared<DemoConnectedSource>()),
                      apiClientConfigProvider.overrideWithValue(config)});
    run->root()->resize(1280, 720);
    run->root()->show();

    KorvaneApp* app = run->root();
    // The cast gives null until the current page is the login page, so the wait also proves the
    // page's type for the cast below.
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<LoginPage*>(app->routerView()->currentPage()); }));
    auto* login = qobject_cast<LoginPage*>(app->routerView()->currentPage());
    login->emailField()->edit()->setText(QStringLiteral("caissier@korvane.test"));
    login->passwordField()->edit()->setText(QStringLiteral("demo2026"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return app->router()->location() == QLatin1String("/dashboard"); }, 15000));
    // Reaching the dashboard's address does not mean its header has loaded, and the receipt is
    // expected to carry that header.
    ASSERT_TRUE(spinUntil([] { return EnTeteEtablissement::courant.has_value(); }, 15000));

    const auto user = run->scope().read(currentUserProvider);
    ASSERT_TRUE(user);

    // A made-up payment for a made-up student: the receipt calls no endpoint.
    Eleve eleve;
    eleve.id = QStringLiteral("eleve_demo");
    eleve.matricule = QStringLiteral("CSP-2026-0107");
    eleve.nom = QStringLiteral("Mahamadou");
    eleve.prenoms = QStringLiteral("Zeinabou");
    Paiement paiement;
    paiement.id = QStringLiteral("pmt_demo");
    paiement.numeroRecu = QStringLiteral("PROV-1790000000000001");
    paiement.anneeAcademique = QStringLiteral("2026-2027");
    paiement.montantTotal = 35000;
    paiement.mode = ModePaiement::nitaTransfert;
    paiement.referenceTransaction = QStringLiteral("NT-88412");
    paiement.numeroTelephoneEmetteur = QStringLiteral("96 11 22 33");
    // Local time, so the receipt reads 05/10/2026 à 08:40 in whatever time zone the test runs.
    paiement.datePaiement = QDateTime(QDate(2026, 10, 5), QTime(8, 40), Qt::LocalTime);
    // The shares add up to the total: 15000 + 20000 = 35000, printed in words as "Trente-cinq
    // mille".
    paiement.allocations = {{QStringLiteral("ln_inscription"), 15000}, {QStringLiteral("ln_t1"), 20000}};

    auto sink = std::make_shared<pdf::MemoryPrintSink>();
    // In place before the click, so that the print reaches the sink the test reads.
    pdf::ScopedPrintSink installe(sink);
    auto dialog = std::make_unique<RecuPaiementDialog>(paiement, eleve, *user, app);
    dialog->show();
    dialog->boutonImprimer()->click();
    // Printing may end after the click returns: the wait needs exactly one job, which makes
    // printed[0] valid, and a dialog no longer busy.
    ASSERT_TRUE(spinUntil([&] { return sink->printed.size() == 1 && !dialog->occupe(); }));
    EXPECT_EQ(sink->printed[0].jobName, "recu-PROV-1790000000000001");

    const PdfReader pdf(sink->printed[0].pdf);
    ASSERT_EQ(pdf.pageCount(), 1);
    const QString texte = aplati(pdf, 0);
    // Each phrase follows the order of the page's text. The surname, given as "Mahamadou", is
    // expected in capitals after the first name.
    for (const QString& attendu : {
             QStringLiteral("Complexe scolaire Les Palmiers"),
             QStringLiteral("ÉTABLISSEMENT PRIVÉ D'ENSEIGNEMENT GÉNÉRAL"),
             QStringLiteral(
                 "BP 2417, quartier Plateau - Tél : 20 73 41 52 - E-mail : contact@lespalmiers.test - "
                 "Site web : www.lespalmiers.test"),
             QStringLiteral("CAISSIER PROV-1790000000000001 05/10/2026 à 08:40 Oumarou Idrissa"),
             QStringLiteral("Le caissier Le payeur Oumarou Idrissa"),
             QStringLiteral("Zeinabou MAHAMADOU"),
             QStringLiteral("Trente-cinq mille francs CFA."),
         })
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n in: " << texte.toStdString();

    // The dialog was built on the app's root, so it goes before the app does.
    dialog.reset();
    run.reset();
    drainEvents();
    // Put back last, once the app is gone and its pending events have run.
    EnTeteEtablissement::courant = enTeteAvant;
}
