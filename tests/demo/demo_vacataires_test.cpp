// Adjunct teachers against the demonstration service: the real repository and action notifier.

#include "core/core_providers.h"
#include "core/utils/currency_formatter.h"
#include "demo_fixture.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/contrat_card.h"
#include "framework/state/provider_scope.h"

#include <QLabel>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

// Runs the monthly statement of adjunct teachers through its cycle: reopening, entering hours,
// closing, paying and cancelling receipts. The tests work through a provider scope whose API
// client is replaced by the fixture's, so the repository and the notifier talk to the service
// under the signed-in account. An action returns its failure, null on success, and leaves its
// message in the provider's state, where the tests read it next. Order matters within a test:
// hours need an open month, payment a closed one. Dates derive from the fixture's clock.
class DemoVacataires : public DemoFixture {
protected:
    // The scope goes first because its providers hold the API client without owning it. Events are
    // then drained while the base fixture is still alive.
    ~DemoVacataires() override {
        scope.reset();
        drainEvents();
    }

    std::shared_ptr<VacatairesRepository> repository() { return scope->read(vacatairesRepositoryProvider); }
    VacActionNotifier& notifier() { return scope->read(vacActionProvider.notifier()); }
    // Qt shortens the day when the target month lacks it: 31 March minus one month gives the last
    // day of February, still the right month.
    QString moisPrecedent() const { return moisCodeVacation(clock.nowLocal().date().addMonths(-1)); }
    // Any state other than a success gives the placeholder text, so a comparison with an expected
    // message fails readably instead of following a null pointer.
    QString message() {
        const VacActionState etat = scope->read(vacActionProvider);
        const auto* succes = etat.as<VacSuccess>();
        return succes ? succes->message : QStringLiteral("(pas de succès)");
    }
    // A failed read is recorded with its message and replaced by an empty statement, so callers
    // assert on the number of lines before indexing them.
    EtatVacation etat() {
        const auto lu = run(repository()->etatMensuel(moisPrecedent(), std::nullopt));
        EXPECT_TRUE(lu.isSuccess()) << (lu.isFailure() ? lu.failure()->message().toStdString() : "");
        return lu.isSuccess() ? lu.value() : EtatVacation{};
    }

    // The deleter does nothing: the fixture keeps ownership of the client, and this pointer only
    // gives it the type the provider expects.
    std::shared_ptr<ApiClient> shared{api.get(), [](ApiClient*) {}};
    // Must stay declared after the shared pointer, since members are initialised in declaration
    // order and the override takes its value.
    std::unique_ptr<state::ProviderScope> scope = std::make_unique<state::ProviderScope>(
        std::vector<state::Override>{apiClientProvider.overrideWithValue(shared)});
};

} // namespace

TEST_F(DemoVacataires, TheDirectorReopensEntersClosesAndPaysLastMonth) {
    signIn("comptable@korvane.test");
    // The selected month is held as its first day. From 31 March, one month back gives 28 February
    // in a common year, and adding 1 - 28 = -27 days gives 1 February.
    EXPECT_EQ(scope->read(moisVacationProvider), clock.nowLocal().date().addMonths(-1).addDays(
                                                     1 - clock.nowLocal().date().addMonths(-1).day()));
    const EtatVacation avant = etat();
    EXPECT_EQ(avant.colonnes, (std::array<QString, 3>{"LES PALMIERS", "ANNEXE PLATEAU", "AUTRES"}));
    ASSERT_EQ(avant.lignes.size(), 2u);
    ASSERT_EQ(avant.lignesPayees().size(), 1u);
    ASSERT_EQ(avant.lignesAPayer().size(), 1u);
    EXPECT_TRUE(avant.cloture.has_value());
    const QString mois = QString(moisPrecedent()).remove('-');
    EXPECT_EQ(avant.lignesPayees()[0].paiement->numeroQuittance, "Q-" + mois + "-1");
    // The three deductions must explain the whole gap between gross and net, on the paid line and
    // the unpaid one alike.
    for (const LigneEtatVacation& l : avant.lignes)
        EXPECT_EQ(l.net, l.brut - l.isb - l.avances - l.autresRetenues) << l.contratId.toStdString();

    // The accountant can read the statement but not reopen it, hence the change of account that
    // follows.
    const FailurePtr refus = run(notifier().rouvrirEtat("Erreur d'heures"));
    ASSERT_TRUE(refus);
    EXPECT_TRUE(refus->is<ForbiddenFailure>());

    signIn("directeur@korvane.test");
    // A copy taken before any change; its rate serves below to work out the expected amounts.
    const LigneEtatVacation aPayer = avant.lignesAPayer()[0];
    // A closed month takes no entry.
    SaisieLigneVacation saisie{aPayer.contratId, {4, 0, 0}, {0, 0, 0}, {0, 0, 0}, "", 2, 0, 0, ""};
    const FailurePtr fermee = run(notifier().saisirEtat({saisie}));
    ASSERT_TRUE(fermee);
    EXPECT_EQ(fermee->message(), "État clôturé : rouvrez-le d'abord.");

    EXPECT_FALSE(run(notifier().rouvrirEtat("Erreur d'heures")));
    EXPECT_EQ(message(), "État rouvert : les heures sont de nouveau modifiables.");
    EXPECT_FALSE(run(notifier().saisirEtat({saisie})));
    EXPECT_EQ(message(), "Heures enregistrées.");
    // Paying returns a pair, the failure and the payments made. The month is open at this point,
    // so the failure must be set.
    const auto pasClos = run(notifier().payerEtat(QStringList{aPayer.contratId}, "especes", ""));
    ASSERT_TRUE(pasClos.first);
    EXPECT_EQ(pasClos.first->message(), "Clôturez d'abord l'état.");
    EXPECT_FALSE(run(notifier().cloturerEtat()));
    EXPECT_EQ(message(), "État du mois clôturé.");

    const auto [echec, paiements] = run(notifier().payerEtat(QStringList{aPayer.contratId}, "especes", " "));
    ASSERT_FALSE(echec) << echec->message().toStdString();
    ASSERT_EQ(paiements.size(), 1u);
    // Works in whole francs, multiplying before dividing so that the fraction is cut only once. At
    // a rate of 2510, the gross is 10040, the deduction 20080 / 100 = 200 and the net 9840.
    const qint64 net = 4 * aPayer.tauxContratFcfa - (4 * aPayer.tauxContratFcfa) * 2 / 100;
    EXPECT_EQ(paiements[0].montantNet, net);
    // The number continues the month's sequence, after the receipt ending in 1 that was already
    // there.
    EXPECT_EQ(paiements[0].numeroQuittance, "Q-" + mois + "-2");
    EXPECT_EQ(message(), messagePaiement(paiements));
    EXPECT_TRUE(message().startsWith("Quittance Q-" + mois + "-2 : net "));

    const auto quittance = run(repository()->quittanceDetail(paiements[0].id));
    ASSERT_TRUE(quittance.isSuccess()) << quittance.failure()->message().toStdString();
    EXPECT_EQ(quittance.value().numeroQuittance, paiements[0].numeroQuittance);
    EXPECT_EQ(quittance.value().net, net);
    EXPECT_EQ(quittance.value().nom, "Complexe scolaire Les Palmiers");
    // Sites without hours give no line, so only the first of the three appears.
    EXPECT_EQ(quittance.value().lignes,
              (std::vector<LigneQuittance>{{"LES PALMIERS", 4, aPayer.tauxContratFcfa, 4 * aPayer.tauxContratFcfa}}));
    // The receipt built from the statement line agrees with the one read back.
    const EtatVacation apres = etat();
    ASSERT_EQ(apres.lignesPayees().size(), 2u);
    const QuittanceVacation locale = QuittanceVacation::depuisLigne(apres, apres.lignesPayees()[1]);
    EXPECT_EQ(locale.periode, quittance.value().periode);
    EXPECT_EQ(locale.lignes, quittance.value().lignes);
    EXPECT_EQ(locale.retenues, quittance.value().retenues);

    // Nothing left to pay; the receipt is cancelled once only.
    const auto rien = run(notifier().payerEtat(std::nullopt, "especes", ""));
    EXPECT_FALSE(rien.first);
    EXPECT_EQ(message(), "Rien à payer.");
    EXPECT_FALSE(run(notifier().annulerPaiement(paiements[0].id, "Erreur de mode")));
    EXPECT_EQ(message(), "Quittance " + paiements[0].numeroQuittance + " annulée.");
    const FailurePtr deja = run(notifier().annulerPaiement(paiements[0].id, "Encore"));
    ASSERT_TRUE(deja);
    EXPECT_TRUE(deja->is<ValidationFailure>());
}

// A card's "Déjà versé" gives the amount and the hours of the same receipts, those not cancelled:
// the statement's hours over its three work sites, which may differ from the sessions entered.
TEST_F(DemoVacataires, TheHoursPaidAreThoseOfTheReceiptsTheAmountCounts) {
    signIn("directeur@korvane.test");
    // Compares each contract's card with its receipts, then returns the hours part of the label by
    // contract reference, empty when the card has no such label.
    const auto verses = [&] {
        std::map<QString, QString> out;
        const auto contrats = run(repository()->listerContrats());
        EXPECT_TRUE(contrats.isSuccess());
        if (!contrats.isSuccess())
            return out;
        for (const ContratVacation& c : contrats.value()) {
            const auto quittances = run(repository()->quittancesContrat(c.id));
            EXPECT_TRUE(quittances.isSuccess());
            qint64 net = 0;
            double heures = 0;
            // A receipt with another status, such as a cancelled one, counts neither in the amount
            // nor in the hours, which keeps the two sums about the same receipts.
            for (const PaiementVacation& q : quittances.value())
                if (q.statut == QStringLiteral("paye")) {
                    net += q.montantNet;
                    heures += q.totalHeures;
                }
            // The card is built from the listed contract alone, so its label is checked against
            // totals worked out separately from the receipts.
            const ContratCard carte(c);
            const QLabel* verse = carte.texte("verse");
            EXPECT_EQ(verse != nullptr, net > 0) << c.reference.toStdString();
            if (verse)
                EXPECT_EQ(verse->text(), QStringLiteral("Déjà versé : ") + CurrencyFormatter::format(net) +
                                             QStringLiteral(" (") + formatHeures(heures) + QStringLiteral(")"))
                    << c.reference.toStdString();
            // Keeps what follows the opening parenthesis, so the closing one stays in the result:
            // "16 h)".
            out[c.reference] = verse ? verse->text().section(QLatin1Char('('), 1) : QString();
        }
        return out;
    };
    // Two months of 6 h at the first site and 2 h at the second, over 6 h of sessions a month.
    EXPECT_EQ(verses()["CTR-2025-001"], "16 h)");

    const auto quittances = run(repository()->quittancesContrat("ctr_seed_001"));
    ASSERT_TRUE(quittances.isSuccess() && !quittances.value().empty());
    EXPECT_FALSE(run(notifier().annulerPaiement(quittances.value()[0].id, "Erreur de mode")));
    // The cancelled receipt takes its 6 + 2 hours with it: 16 - 8 = 8.
    EXPECT_EQ(verses()["CTR-2025-001"], "8 h)");
}

TEST_F(DemoVacataires, ContractsSessionsAndRefusals) {
    signIn("comptable@korvane.test");
    const auto contrats = run(repository()->listerContrats());
    ASSERT_TRUE(contrats.isSuccess());
    QStringList references;
    for (const ContratVacation& c : contrats.value())
        references << c.reference + ":" + c.statut;
    EXPECT_EQ(references, (QStringList{"CTR-2025-001:actif", "CTR-2025-002:actif", "CTR-2025-003:suspendu"}));
    const auto enseignants = run(repository()->listerEnseignants());
    ASSERT_TRUE(enseignants.isSuccess());
    QStringList noms;
    for (const EnseignantLeger& e : enseignants.value())
        noms << e.nomComplet();
    EXPECT_TRUE(noms.contains("Aminata Kountché")) << noms.join(", ").toStdString();

    const QString c1 = contrats.value()[0].id;
    const auto seances = run(repository()->listerSeances(c1));
    ASSERT_TRUE(seances.isSuccess());
    QString payee, saisie;
    // The conditional yields one of the two variables itself, which then receives the id. The last
    // session of each sort wins, and both sorts must be present for the deletions below.
    for (const SeanceVacation& s : seances.value())
        (s.estPayee() ? payee : saisie) = s.id;
    ASSERT_FALSE(payee.isEmpty());
    ASSERT_FALSE(saisie.isEmpty());
    // A session already paid cannot be deleted. The repository is called directly here to look at
    // the kind of failure; the notifier's call just after also gives the success message.
    const auto refusee = run(repository()->supprimerSeance(payee));
    ASSERT_TRUE(refusee.isFailure());
    EXPECT_TRUE(refusee.failure()->is<ValidationFailure>());
    EXPECT_FALSE(run(notifier().supprimerSeance(c1, saisie)));
    EXPECT_EQ(message(), "Séance supprimée.");
    EXPECT_TRUE(run(repository()->supprimerSeance("inconnue")).failure()->is<NotFoundFailure>());
    EXPECT_FALSE(run(notifier().saisirSeances(c1, "", {{clock.nowLocal().date().toString(Qt::ISODate), 2, "cours_extra"}})));
    EXPECT_EQ(message(), "1 séance(s) enregistrée(s).");

    // Closing a month without entry, and any read by a teacher, are refused.
    const auto vide = run(repository()->cloturerEtat(moisCodeVacation(clock.nowLocal().date().addMonths(3)), std::nullopt));
    ASSERT_TRUE(vide.isFailure());
    EXPECT_TRUE(vide.failure()->is<ValidationFailure>());
    signIn("enseignant@korvane.test");
    EXPECT_TRUE(run(repository()->listerContrats()).failure()->is<ForbiddenFailure>());
}

// A new contract has a line only in the months it covers, and never in a closed month: last
// month was closed with two lines, and keeps them until it is reopened.
TEST_F(DemoVacataires, ANewContractJoinsTheOpenMonthsItCoversAndNoClosedOne) {
    signIn("directeur@korvane.test");
    const QDate jour = clock.nowLocal().date();
    // Starting from the first of the month keeps the month arithmetic exact, since every month has
    // a day 1.
    const QDate ceMois(jour.year(), jour.month(), 1);
    // Gives the contract ids in the statement's own order, so comparing two lists detects a line
    // added, removed or moved.
    const auto lignes = [&](const QDate& mois) {
        const auto lu = run(repository()->etatMensuel(moisCodeVacation(mois), std::nullopt));
        EXPECT_TRUE(lu.isSuccess()) << (lu.isFailure() ? lu.failure()->message().toStdString() : "");
        QStringList contrats;
        if (lu.isSuccess())
            for (const LigneEtatVacation& l : lu.value().lignes)
                contrats << l.contratId;
        return contrats;
    };
    const QStringList clos = lignes(ceMois.addMonths(-1));
    ASSERT_EQ(clos, (QStringList{"ctr_seed_001", "ctr_seed_002"}));

    struct Cas {
        const char* nom;
        QDate debut;
        bool ceMois, moisProchain, rouvert; // a line this month, next month, last month once reopened
    };
    // The start dates all differ, which lets the lookup below recognise a contract by its date.
    // Starting on the 15th still counts for the whole month's statement.
    const Cas cas[] = {
        {"from the 15th of this month", ceMois.addDays(14), true, true, false},
        {"from the first of last month", ceMois.addMonths(-1), true, true, true},
        {"from next month", ceMois.addMonths(1), false, true, false},
    };
    // The contract created near the end of the test reuses the second case's start date, so it has
    // to come after the last use of this lookup.
    const auto idDe = [&](const Cas& c) {
        const auto contrats = run(repository()->listerContrats());
        for (const ContratVacation& contrat : contrats.value())
            if (contrat.dateDebut == c.debut.toString(Qt::ISODate))
                return contrat.id;
        return QString();
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const FailurePtr echec = run(notifier().creerContrat(
            {"usr_enseignante2", "", anneeCourante(), 2500, c.debut.toString(Qt::ISODate), {}, {}, "Anatomie"}));
        ASSERT_FALSE(echec) << echec->message().toStdString();
        // This holds even for the second case, whose dates do cover last month: being closed
        // outweighs being covered.
        EXPECT_EQ(lignes(ceMois.addMonths(-1)), clos) << "a closed month never changes";
    }
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString id = idDe(c);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(lignes(ceMois).contains(id), c.ceMois);
        EXPECT_EQ(lignes(ceMois.addMonths(1)).contains(id), c.moisProchain);
    }

    // Reopening brings in the line that closing held back, for the contract begun on the first of
    // last month; the two later starts stay out.
    EXPECT_FALSE(run(notifier().rouvrirEtat("Contrat oublié")));
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(lignes(ceMois.addMonths(-1)).contains(idDe(c)), c.rouvert);
    }
    // Closed again, it keeps the lines of that day.
    const QStringList rouvert = lignes(ceMois.addMonths(-1));
    EXPECT_FALSE(run(notifier().cloturerEtat()));
    EXPECT_FALSE(run(notifier().creerContrat(
        {"usr_enseignante2", "", anneeCourante(), 2500, ceMois.addMonths(-1).toString(Qt::ISODate), {}, {}, "Chimie"})));
    EXPECT_EQ(lignes(ceMois.addMonths(-1)), rouvert);

    // A start date that is not in ISO form is refused as a validation failure.
    const auto date = run(repository()->creerContrat(
        {"usr_enseignante2", "", anneeCourante(), 2500, "15/12/2026", {}, {}, "Anatomie"}));
    ASSERT_TRUE(date.isFailure());
    EXPECT_TRUE(date.failure()->is<ValidationFailure>());
}
