// Saves made just after the service fell silent, through the whole program behind a relay: each
// says at once that it is under way, then, past its few seconds, that the service is slow to
// answer, until the service's return ends it and its page tells how: a student's status from the
// list, the student's form, a payment taken at the cash desk, validated and cancelled in the
// journal.

#include "demo_app_fixture.h"

#include "app.h"
#include "core/routing/app_routes.h"
#include "core/sync/saves_under_way.h"
#include "core/widgets/eleve_card.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/widgets/choix_dialog.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/journal/presentation/widgets/annulation_paiement_dialog.h"
#include "features/frais/journal/presentation/widgets/paiement_tile.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "service-relay/service_relay.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <functional>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

// In CP A of Les Palmiers, with a schedule for the year.
const QString kEleve = QStringLiteral("eleve_lp_0014");

class DemoSaveNotice : public DemoAppFixture {
protected:
    DemoSaveNotice() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
        // No probe: what a test sees is its own saves' doing.
        config.probeInterval = std::chrono::minutes(10);
    }
    ~DemoSaveNotice() override {
        relais.setMode(RelayMode::Pass);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        run_.reset();
        drainEvents();
    }

    template <typename P> P* affichee() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }
    template <typename P> P* ouvrir(const QString& location, const std::function<bool(P*)>& pret) {
        app()->router()->go(location);
        P* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = affichee<P>()) && pret(page); }, 20000))
            << location.toStdString();
        return page;
    }
    // The snack bar over the window the user is in, as shown: its text, and whether it turns a wheel.
    const ui::SnackBar* barre() const {
        QWidget* fenetre = QApplication::activeModalWidget();
        return ui::currentSnackBar(fenetre ? fenetre : app());
    }
    QString annonce() const { return barre() ? barre()->text() : QString(); }
    bool enCours(const QString& texte) const {
        return barre() && barre()->isBusy() && barre()->text() == texte;
    }

    // `faire()` saves once the service has just fallen silent: the save says so at once, its wheel
    // turning, then that the service is slow; the service back, it ends, and `fini()` tells how its
    // page said it.
    void enregistrerEnSilence(const std::function<void()>& faire, const std::function<bool()>& fini,
                              const char* capture = nullptr) {
        relais.setMode(RelayMode::BlackHole);
        faire();
        ASSERT_TRUE(spinUntil([&] { return savesUnderWay().count() > 0; }, 10000));
        EXPECT_TRUE(enCours(KorvaneApp::saveUnderWayNotice)) << annonce().toStdString();
        ASSERT_TRUE(spinUntil([&] { return enCours(KorvaneApp::saveSlowNotice); }, 10000))
            << annonce().toStdString();
        EXPECT_GT(relais.held(), 0) << "its request waits for the service";
        saisir(capture);
        relais.setMode(RelayMode::Pass);
        ASSERT_TRUE(spinUntil([&] { return savesUnderWay().count() == 0; }, 20000));
        EXPECT_TRUE(spinUntil(fini, 20000)) << annonce().toStdString();
        EXPECT_FALSE(barre() && barre()->isBusy()) << annonce().toStdString();
    }
    // KORVANE_CAPTURE: a folder where the window is saved at each step.
    void saisir(const char* nom) {
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURE");
        if (nom && !dossier.isEmpty()) {
            drainEvents();
            app()->window()->grab().save(dossier + QLatin1Char('/') + QString::fromLatin1(nom));
        }
    }
    static ChoixDialog* choix() {
        ChoixDialog* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<ChoixDialog*>(w); c && c->isVisible())
                    return (d = c) != nullptr;
            return false;
        }));
        return d;
    }

    relay::ServiceRelay relais{QUrl(service.baseUrl())};
};

} // namespace

// The head of establishment changes a student's status from the list, then the place of birth in
// the student's form, each just after the service fell silent.
TEST_F(DemoSaveNotice, AStudentsStatusAndFormSayTheirSaveUntilItEnds) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    ElevesListPage* liste = ouvrir<ElevesListPage>(
        AppRoutes::inscriptions, [](ElevesListPage* p) { return p->etatCorps() == "liste"; });
    ASSERT_TRUE(liste);
    // Two enrolled students the list read from the service: one changes status, the other's form
    // is saved, neither behind the other's change.
    std::vector<int> rangs;
    for (int r = 0; r < liste->modele()->rowCount() && rangs.size() < 2; ++r)
        if (liste->modele()->eleve(r).statut == StatutEleve::inscrit)
            rangs.push_back(r);
    ASSERT_EQ(rangs.size(), 2u);
    const QString autre = liste->modele()->eleve(rangs[1]).id;

    ASSERT_NO_FATAL_FAILURE(enregistrerEnSilence(
        [&] {
            liste->actionCarte(rangs[0], QStringLiteral("archive"));
            QTest::mouseClick(choix()->options()[StatutEleve(StatutEleve::transfere).index()],
                              Qt::LeftButton);
        },
        [&] { return annonce().startsWith(QStringLiteral("Statut modifié")); }, "statut_lent.png"));

    EleveFormPage* formulaire =
        ouvrir<EleveFormPage>(AppRoutes::inscriptionsModifier(autre),
                              [](EleveFormPage* p) { return p->etatCorps() == "formulaire"; });
    ASSERT_TRUE(formulaire);
    ASSERT_NO_FATAL_FAILURE(enregistrerEnSilence(
        [&] {
            formulaire->champ(QStringLiteral("lieuNaissance"))->edit()->setText(QStringLiteral("Agadez"));
            QTest::mouseClick(formulaire->boutonSoumettre(), Qt::LeftButton);
        },
        [&] { return annonce().startsWith(QStringLiteral("Modifications enregistrées")); },
        "formulaire_lent.png"));
}

// The accountant takes two payments while the service answers, then, each just after it fell
// silent, validates the first and cancels the second in the journal, and takes a third at the cash
// desk.
TEST_F(DemoSaveNotice, PaymentsTakenValidatedAndCancelledSayTheirSaveUntilItEnds) {
    demarrer(QStringLiteral("comptable@korvane.test"));
    const QString caisse = AppRoutes::fraisEncaissement + QStringLiteral("?eleve=") + kEleve;
    const auto pretAEncaisser = [](EncaissementPage* p) {
        return p->paiement() && p->paiement()->etat() == "dossier";
    };
    // The cash desk opened on the student while the service answers.
    const auto ouvrirCaisse = [&] { return ouvrir<EncaissementPage>(caisse, pretAEncaisser); };
    // 5 000 taken at the cash desk shown.
    const auto encaisser = [&] {
        auto* page = affichee<EncaissementPage>();
        page->paiement()->formulaire()->champMontant()->edit()->setText(QStringLiteral("5000"));
        QTest::mouseClick(page->paiement()->formulaire()->boutonEncaisser(), Qt::LeftButton);
    };
    const auto recu = [&]() -> RecuPaiementDialog* {
        auto* page = affichee<EncaissementPage>();
        auto* dialogue = page ? page->findChild<RecuPaiementDialog*>() : nullptr;
        return dialogue && dialogue->isVisible() ? dialogue : nullptr;
    };
    std::vector<QString> numeros;
    for (int i = 0; i < 2; ++i) {
        EncaissementPage* page = ouvrirCaisse();
        ASSERT_TRUE(page);
        const QString paye = page->paiement()->carte()->montant("blocPaye");
        encaisser();
        ASSERT_TRUE(spinUntil([&] { return recu() != nullptr; }, 20000)) << annonce().toStdString();
        numeros.push_back(recu()->numero()->text());
        QTest::mouseClick(recu()->boutonFermer(), Qt::LeftButton);
        // The student's file read again counts it.
        ASSERT_TRUE(spinUntil(
            [&] {
                return page->paiement()->carte() && page->paiement()->carte()->montant("blocPaye") != paye;
            },
            20000));
    }

    JournalCaissePage* journal = nullptr;
    // The journal's row of the payment numbered `numero`.
    const auto rangDe = [&](const QString& numero) {
        for (int r = 0; journal && r < journal->modele()->rowCount(); ++r)
            if (journal->modele()->paiement(r).numeroRecu == numero)
                return r;
        return -1;
    };
    journal = ouvrir<JournalCaissePage>(AppRoutes::fraisJournal, [&](JournalCaissePage* p) {
        return (journal = p) && rangDe(numeros[1]) >= 0;
    });
    ASSERT_TRUE(journal);
    ASSERT_NO_FATAL_FAILURE(enregistrerEnSilence(
        [&] { journal->executerAction(rangDe(numeros[0]), QStringLiteral("valider")); },
        [&] { return annonce().startsWith(QStringLiteral("Paiement validé")); }, "validation_lente.png"));
    ASSERT_NO_FATAL_FAILURE(enregistrerEnSilence(
        [&] {
            journal->executerAction(rangDe(numeros[1]), QStringLiteral("annuler"));
            auto* dialogue = journal->findChild<AnnulationPaiementDialog*>();
            ASSERT_NE(dialogue, nullptr);
            dialogue->champMotif()->setPlainText(QStringLiteral("Erreur de saisie du montant"));
            dialogue->boutonConfirmer()->click();
        },
        [&] { return annonce().startsWith(QStringLiteral("Paiement annulé")); }, "annulation_lente.png"));

    ASSERT_TRUE(ouvrirCaisse());
    ASSERT_NO_FATAL_FAILURE(enregistrerEnSilence(
        encaisser, [&] { return recu() != nullptr; }, "encaissement_lent.png"));
}
