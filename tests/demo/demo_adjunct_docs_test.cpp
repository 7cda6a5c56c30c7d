// Adjunct-teacher documents laid out from what the demonstration service answers.

#include "core/core_providers.h"
#include "demo_fixture.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/pdf/quittance_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "framework/state/provider_scope.h"
#include "support/pdf_reader.h"

#include <QFile>
#include <QLocale>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Reads last month's statement and the receipt of its paid line through the repository, lays each
// out as a PDF and reads the text back from the bytes. The statement comes first because it gives
// the payment's id, by which the receipt is then fetched. Expected texts such as the month and the
// sum in words are derived from the clock and from the same answer, so they follow the service's
// data.
class DemoAdjunctDocs : public DemoFixture {
protected:
    ~DemoAdjunctDocs() override {
        // Ended here rather than with the other members, so that events still pending can run
        // while the client is alive.
        scope.reset();
        drainEvents();
    }

    std::shared_ptr<VacatairesRepository> repository() { return scope->read(vacatairesRepositoryProvider); }
    QDate moisPrecedent() const { return clock.nowLocal().date().addMonths(-1); }

    // KORVANE_CAPTURE=<folder> keeps the files, to be looked at as pages.
    static QByteArray garder(const QByteArray& octets, const QString& nom) {
        // Without the variable nothing is written, and a file that cannot be opened is passed
        // over. The bytes come back unchanged in each case, so the call can stand inside the
        // reader's argument.
        if (const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE"); !dossier.isEmpty()) {
            QFile f(dossier + QLatin1Char('/') + nom);
            if (f.open(QIODevice::WriteOnly))
                f.write(octets);
        }
        return octets;
    }

    // Lends the client that `api` owns; hence the deleter that does nothing.
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    std::unique_ptr<state::ProviderScope> scope = std::make_unique<state::ProviderScope>(
        std::vector<state::Override>{apiClientProvider.overrideWithValue(shared)});
};

} // namespace

TEST_F(DemoAdjunctDocs, LastMonthsStatementAndThePaidLinesReceipt) {
    signIn("comptable@korvane.test");
    const auto lu = run(repository()->etatMensuel(moisCodeVacation(moisPrecedent()), std::nullopt));
    ASSERT_TRUE(lu.isSuccess()) << lu.failure()->message().toStdString();
    // A reference into `lu`, which must therefore outlive the uses of `etat` below.
    const EtatVacation& etat = lu.value();
    ASSERT_EQ(etat.lignesImprimees().size(), 2u);

    const pdf::LaidOutDocument doc = EtatVacationPdfGenerator().generer(etat);
    const PdfReader releve(garder(doc.toPdf(), QStringLiteral("demo_etat.pdf")));
    ASSERT_EQ(releve.pageCount(), 1);
    const QString t = releve.text(0).simplified();
    // The name may wrap in the band's left part: its lines are read in the order they were laid out.
    EXPECT_TRUE(doc.pages[0].text().simplified().contains(QStringLiteral("« ") + etat.nom.toUpper() + QStringLiteral(" »")));
    EXPECT_TRUE(t.contains(QStringLiteral("ÉTAT DE PAIEMENT DES VACATIONS")));
    EXPECT_TRUE(t.contains(QStringLiteral("État clôturé le"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("2 vacataires")));
    // The net amounts of the lines are added up first, and the total is then put into words.
    const QString somme = sommeEnLettres(etat.total([](const LigneEtatVacation& l) { return l.net; }));
    bool dansLaBoite = false;
    // One text item has to equal the whole sum: a sum wrapped over two items would fail here,
    // though the page's joined text would still contain it.
    for (const pdf::TextItem& item : doc.pages[0].textItems())
        dansLaBoite = dansLaBoite || item.text.trimmed() == somme;
    EXPECT_TRUE(dansLaBoite) << somme.toStdString();

    ASSERT_EQ(etat.lignesPayees().size(), 1u);
    const auto quittance = run(repository()->quittanceDetail(etat.lignesPayees()[0].paiement->id));
    ASSERT_TRUE(quittance.isSuccess()) << quittance.failure()->message().toStdString();
    const PdfReader recu(
        garder(QuittanceVacationPdfGenerator().generer({quittance.value()}).toPdf(), QStringLiteral("demo_quittance.pdf")));
    ASSERT_EQ(recu.pageCount(), 1);
    const QString q = recu.text(0).simplified();
    // The locale is named so that the month does not depend on the machine's language: a date in
    // February 2026 gives "FÉVRIER 2026".
    const QString mois = QLocale(QLocale::French, QLocale::France).toString(moisPrecedent(), QStringLiteral("MMMM yyyy")).toUpper();
    // Twice on a single page: the original and the copy share the sheet.
    EXPECT_EQ(q.count(QStringLiteral("QUITTANCE DE PAIEMENT DE VACATIONS")), 2) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("MOIS DE ") + mois)) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("ORIGINAL")));
    EXPECT_TRUE(q.contains(QStringLiteral("COPIE")));
}
