// The cash desk page, offscreen, against the stand-in web service and a temporary store.
#include "caisse_fixture.h"

#include "core/core_providers.h"
#include "core/widgets/page_parts.h"
#include "features/eleves/data/datasources/eleve_local_data_source.h"
#include "features/frais/data/repositories/frais_repository_impl.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "support/fake_frais_repository.h"
#include "support/session_reader.h"

#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::caisse_ui;

namespace {

const QString kInvite = QStringLiteral("Saisissez au moins 2 caractères pour démarrer la recherche");

// Measured against the clock of 1 March 2025, the first three lines are overdue, "Tranche 3" is
// still to come and the two optional ones have no date. The total is 25000 + 3 × 40000 + 15000 +
// 12000 = 172000.
std::vector<LigneCaisse> sixLignes() {
    return {
        {"l1", "Inscription", 25000, QDate(2024, 9, 15)}, {"l2", "Tranche 1", 40000, QDate(2024, 10, 15)},
        {"l3", "Tranche 2", 40000, QDate(2025, 1, 15)},   {"l4", "Tranche 3", 40000, QDate(2025, 4, 15)},
        {"l5", "Cantine", 15000, std::nullopt, false},    {"l6", "Transport", 12000, std::nullopt, false}};
}

using PageCaisse = CaisseFixture;

TEST_F(PageCaisse, TheSearchStartsAtTwoTrimmedCharactersAndShowsTheTextAsTyped) {
    Json trouves = Json::array(
        {eleveJson("e1", "25-0101", "Abdou", "Awa"), eleveJson("e2", "25-0102", "Garba", "Abiba")});
    // Answers with students for exactly "ab", so a query sent with its spaces would come back
    // empty and the wait for results would fail.
    server.handle([&](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "GET" || r.path != "/eleves")
            return std::nullopt;
        return Reply::json(r.queryItems.queryItemValue("q") == "ab" ? trouves : Json::array());
    });
    page = ouvrirCaisse();
    RechercheElevePane* pane = page->recherche();
    // A widget can hold the focus only in an active window, hence the activation before the wait.
    app->activateWindow();
    EXPECT_TRUE(spinUntil([&] { return pane->champ()->hasFocus(); })) << "the field takes the focus";
    // Two spaces are two characters as typed but none once trimmed, so they must leave the
    // invitation in place just like a single letter.
    for (const char* t : {"a", "  "}) {
        pane->champ()->setText(QString::fromUtf8(t));
        drainEvents();
        EXPECT_EQ(pane->etat(), "invite") << t;
        EXPECT_EQ(pane->message(), kInvite);
    }
    pane->champ()->setText(QStringLiteral(" ab "));
    ASSERT_TRUE(spinUntil([&] { return pane->etat() == "resultats"; })) << pane->etat().toStdString();
    // One request in all: neither "a" nor the two spaces reached the service.
    ASSERT_EQ(server.requestsTo("GET", "/eleves").size(), 1u);
    EXPECT_EQ(server.requestsTo("GET", "/eleves")[0].queryItems.queryItemValue("q"), "ab");
    ASSERT_EQ(pane->resultats().size(), 2u);
    // The second student is Garba Abiba; "G" shows that the initial comes from the family name.
    EXPECT_EQ(pane->liste()->model()->index(1, 0).data(kRoleInitiale).toString(), "G");

    pane->champ()->setText(QStringLiteral(" zz"));
    ASSERT_TRUE(spinUntil([&] { return pane->etat() == "vide"; })) << pane->etat().toStdString();
    // The doubled space after the opening quote is intended: one belongs to the sentence, the
    // other is the space typed before "zz".
    EXPECT_EQ(pane->message(), QStringLiteral("Aucun élève trouvé pour «  zz »"));
    // Keyed by the trimmed text; the earlier search is released once nothing shows it.
    drainEvents();
    EXPECT_TRUE(scope->contains(elevesRechercheProvider(QStringLiteral("zz"))));
    EXPECT_FALSE(scope->contains(elevesRechercheProvider(QStringLiteral("ab"))));

    // Choosing one opens the payment pane; "Changer" empties the search.
    pane->champ()->setText(QStringLiteral("ab"));
    ASSERT_TRUE(spinUntil([&] { return pane->etat() == "resultats"; }));
    // The rows of a list view are not widgets, so the click goes to the viewport, at the centre of
    // the rectangle that the view reports for the second row.
    const QRect rang = pane->liste()->visualRect(pane->liste()->model()->index(1, 0));
    QTest::mouseClick(pane->liste()->viewport(), Qt::LeftButton, {}, rang.center());
    ASSERT_TRUE(page->paiement());
    EXPECT_EQ(page->paiement()->avatar(), "G");
    EXPECT_EQ(page->eleve()->id, "e2");
    EXPECT_EQ(page->texteRecherche(), "");
    // The search pane outlives the choice of a student, which is why the same pointer can be
    // checked again after this click.
    QTest::mouseClick(page->paiement()->boutonChanger(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(page->paiement());
    EXPECT_EQ(pane->champ()->text(), "");
    EXPECT_EQ(pane->etat(), "invite");
    EXPECT_TRUE(pane->isVisible());
}

namespace {

// The cash desk as the session installs it: the store's students are shown only once the service
// has granted them to the signed-in account.
class PageCaisseSession : public CaisseFixture {
protected:
    // Passes the session's reader to the base constructor, so that it replaces the default before
    // the application opens.
    PageCaisseSession()
        : CaisseFixture(sessionReader()) {}
};

} // namespace

// A student the account may not read is not "not found", though the store holds it.
TEST_F(PageCaisseSession, AStudentSearchTheAccountMayNotMakeSaysWhy) {
    // Writes the student straight into the local store. No answer of the service has granted it to
    // this account, which is the situation under test. The connection is cut afterwards so that
    // the search can rely on the store alone.
    run(EleveLocalDataSourceImpl(database()).cacherEleve(eleveDto("e9", "26-0101", "Garba")));
    connectivity->setOnline(false);
    page = ouvrirCaisse();
    RechercheElevePane* pane = page->recherche();
    // The full number of the stored student, so an empty list cannot be explained by the lack of a
    // match.
    pane->champ()->setText(QStringLiteral("26-0101"));
    ASSERT_TRUE(spinUntil([&] { return pane->etat() == "refus"; })) << pane->etat().toStdString();
    EXPECT_EQ(pane->message(),
              QStringLiteral("Ces données n'ont pas encore été ouvertes en ligne avec ce compte."));
    EXPECT_TRUE(pane->resultats().empty());

    server.on("GET", "/eleves", Reply::json(403, {{"message", "Accès réservé à la scolarité."}}));
    connectivity->setOnline(true);
    // A different text, because searches are keyed by it: this one starts a new search, which now
    // meets the 403.
    pane->champ()->setText(QStringLiteral("26-010"));
    // Waits for the message and not for the state, since "refus" already holds from the offline
    // search and would end the wait at once.
    ASSERT_TRUE(spinUntil([&] { return pane->message() == QStringLiteral("Accès réservé à la scolarité."); }))
        << pane->message().toStdString();
    EXPECT_EQ(pane->etat(), "refus");
    EXPECT_TRUE(pane->resultats().empty());
}

TEST_F(PageCaisse, AStudentIdOpensThePaymentPaneAfterTheFirstFrameAndAnUnknownOneLeavesTheSearch) {
    grilleServie(grilleCaisse(sixLignes()));
    page = ouvrirCaisse(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=inconnu"));
    // The fixture's prefix rule answers 404 here. The page stays on the search and shows no
    // message, so the request itself is the one sign that the lookup took place; the events are
    // drained afterwards to let the page react.
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/eleves/inconnu") >= 1; }));
    drainEvents();
    EXPECT_FALSE(page->paiement());
    EXPECT_EQ(page->recherche()->etat(), "invite");
    EXPECT_EQ(snackBar(page), "");

    router()->go(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=e1"));
    // Navigation may have replaced the page, so the pointer is fetched again before use.
    page = qobject_cast<EncaissementPage*>(app->routerView()->currentPage());
    ASSERT_TRUE(page);
    // Checked with no event loop turn in between, as the pane is meant to open later.
    EXPECT_FALSE(page->paiement()) << "before the first frame";
    ASSERT_TRUE(spinUntil([&] { return page->paiement() && page->paiement()->etat() == "dossier"; }));
    PaiementPane* pane = page->paiement();
    EXPECT_EQ(pane->avatar(), "D");
    EXPECT_EQ(pane->ligneEleve(), "Matricule 25-0101 • Année 2024-2025");
    // Six lines are open but the pane shows five tiles at most; another test pins the same limit
    // with seven.
    EXPECT_EQ(pane->tuiles().size(), 5u);
    EXPECT_EQ(pane->carte()->statut(), "En retard");
    // The lines due on 15 September, 15 October and 15 January precede 1 March 2025. The one due
    // on 15 April does not, and the optional lines have no date to miss.
    EXPECT_EQ(pane->carte()->alerte(), "3 lignes en retard de paiement");
    QTest::mouseClick(pane->boutonVoirTout(), Qt::LeftButton);
    EXPECT_EQ(router()->location(), AppRoutes::fraisDossier(QStringLiteral("e1")));
    router()->go(AppRoutes::caisse);
    page = qobject_cast<EncaissementPage*>(app->routerView()->currentPage());
    ASSERT_TRUE(page);
    QTest::mouseClick(page->findChild<QToolButton*>("boutonRetour"), Qt::LeftButton);
    EXPECT_EQ(router()->location(), AppRoutes::frais);
}

TEST_F(PageCaisse, AStudentWithoutFamilyNameShowsAQuestionMark) {
    grilleServie(grilleCaisse(sixLignes()));
    page = ouvrirCaisse();
    // The family name is left empty on purpose. The id is that of the served student.
    Eleve e;
    e.id = QStringLiteral("e1");
    e.matricule = QStringLiteral("25-0101");
    e.etablissementId = QStringLiteral("etab_1");
    page->selectionner(e);
    ASSERT_TRUE(page->paiement());
    EXPECT_EQ(page->paiement()->avatar(), "?");
    EXPECT_EQ(initialeEleve(e), "?");
    // The initial is put in upper case, so "diallo" gives "D".
    e.nom = QStringLiteral("diallo");
    EXPECT_EQ(initialeEleve(e), "D");
}

TEST_F(PageCaisse, SevenOpenLinesListFiveTilesWhileTheFormSpreadsOverAllSeven) {
    std::vector<LigneCaisse> sept = sixLignes();
    sept.push_back({"l7", "Uniforme", 9000, std::nullopt, false});
    grilleServie(grilleCaisse(sept));
    PaiementPane* pane = ouvrirDossier();
    ASSERT_EQ(pane->etat(), "dossier");
    EXPECT_EQ(pane->tuiles().size(), 5u);
    // The sum of all seven lines, 172000 + 9000. Each line gets a share in the preview and nothing
    // is left over, so the overpayment text stays empty. A form limited to the five tiles could
    // not place the whole amount.
    saisir(pane->formulaire(), QStringLiteral("181000"));
    EXPECT_EQ(pane->formulaire()->apercu().size(), 7);
    EXPECT_EQ(pane->formulaire()->tropPercu(), "");
}

TEST_F(PageCaisse, AnOnlinePaymentShowsTheReceiptThenTheServiceNumberAndSendsNoHiddenField) {
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    PaiementFormWidget* form = pane->formulaire();
    ASSERT_TRUE(form);
    // The reference and telephone are filled in under Airtel Money, then the mode goes back to
    // cash, which hides those fields. What was typed there must not be sent.
    saisirAirtel(form, QStringLiteral("MP42"), QStringLiteral("90123456"));
    QTest::mouseClick(form->puceMode(ModePaiement::especes), Qt::LeftButton);
    saisir(form, QStringLiteral("10000"));
    // Set before the click, because the file is read again after the payment and must then contain
    // it. The id is the one the service gives to the new payment.
    server.on("GET", "/frais/paiements",
              Reply::json(Json::array({paiementCaisseJson("srv-1", "l1", 10000)})));
    QTest::mouseClick(form->boutonEncaisser(), Qt::LeftButton);

    RecuPaiementDialog* d = recu();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numero()->text(), "REC-2025-0042");
    EXPECT_TRUE(d->isModal());
    // The receipt names the allocation as the form did.
    EXPECT_EQ(d->libelles(), (LibellesLignes{{QStringLiteral("l1"), QStringLiteral("Inscription")}}));
    const auto posts = server.requestsTo("POST", "/frais/paiements");
    ASSERT_EQ(posts.size(), 1u);
    const Json corps = posts[0].json();
    // These go out as null even though text was typed into the fields before they were hidden.
    EXPECT_EQ(corps["referenceTransaction"], nullptr);
    EXPECT_EQ(corps["numeroTelephoneEmetteur"], nullptr);
    EXPECT_EQ(corps["observations"], nullptr);
    EXPECT_EQ(corps["montantTotal"], 10000);
    EXPECT_EQ(corps["anneeAcademique"], "2024-2025");
    EXPECT_EQ(corps["encaissePar"], "u1");

    // A click beside the dialog leaves it open; no toast until it closes.
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(5, 5));
    drainEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(snackBar(page), "");
    // The file reloads behind it with the payment; the recorded amount and reference are gone,
    // so the same payment cannot be taken twice by mistake.
    ASSERT_TRUE(spinUntil([&] {
        return pane->carte() && pane->carte()->montant("blocPaye") == CurrencyFormatter::formatCompact(10000);
    }));
    // The reload kept the same form widget, so the empty fields below were really cleared and are
    // not those of a new form.
    EXPECT_EQ(pane->formulaire(), form);
    EXPECT_EQ(form->champMontant()->text(), "");
    EXPECT_EQ(form->champReference()->text(), "");
    EXPECT_EQ(form->montant(), 0);
    // The confirmation waits for the dialog to close, so this click has to come before the wait
    // for its text.
    QTest::mouseClick(d->boutonFermer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Paiement REC-2025-0042 enregistré"; }))
        << snackBar(page).toStdString();
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Success);
    EXPECT_TRUE(std::holds_alternative<PaiementFormIdle>(scope->read(paiementFormProvider)));
}

// One payer after another at the same desk: the observations and telephone typed for the first
// payment do not go out with the second.
TEST_F(PageCaisse, ARecordedPaymentLeavesNothingOfItsPayerToTheNext) {
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    PaiementFormWidget* form = pane->formulaire();
    ASSERT_TRUE(form);
    saisirAirtel(form, QStringLiteral("MP41"), QStringLiteral("90123456"));
    form->champObservations()->setPlainText(QStringLiteral("Versé par l'oncle"));
    saisir(form, QStringLiteral("10000"));
    server.on("GET", "/frais/paiements",
              Reply::json(Json::array({paiementCaisseJson("srv-1", "l1", 10000)})));
    QTest::mouseClick(form->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* d = recu();
    ASSERT_TRUE(d);
    QTest::mouseClick(d->boutonFermer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Paiement REC-2025-0042 enregistré"; }));
    // The second payer's details are typed once the reload is over; before that, clearing the form
    // could still wipe them.
    ASSERT_TRUE(spinUntil([&] {
        return pane->carte() && pane->carte()->montant("blocPaye") == CurrencyFormatter::formatCompact(10000);
    }));
    // It is the same widget, so anything left over from the first payer would still be in it.
    ASSERT_EQ(pane->formulaire(), form);

    // The next payer, by mobile money too, from another telephone and without a word.
    QTest::keyClicks(form->champReference()->edit(), QStringLiteral("MP42"));
    // Key clicks add to a field. Had the first telephone remained, the form would now hold
    // "9012345697000001" and the check on the second payment would fail. The mode is not clicked
    // again, as Airtel Money is still selected.
    QTest::keyClicks(form->champTelephone()->edit(), QStringLiteral("97000001"));
    saisir(form, QStringLiteral("5000"));
    QTest::mouseClick(form->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("POST", "/frais/paiements") == 2; }));

    const auto posts = server.requestsTo("POST", "/frais/paiements");
    const Json premier = posts[0].json();
    // Shows that these fields do go out with their own payment, which gives the later checks for
    // null their meaning.
    EXPECT_EQ(premier["observations"], "Versé par l'oncle");
    EXPECT_EQ(premier["numeroTelephoneEmetteur"], "90123456");
    const Json second = posts[1].json();
    EXPECT_EQ(second["observations"], nullptr);
    EXPECT_EQ(second["numeroTelephoneEmetteur"], "97000001");
    EXPECT_EQ(second["referenceTransaction"], "MP42");
    EXPECT_EQ(second["montantTotal"], 5000);
    ASSERT_TRUE(recu());
}

// A line the file does not hold (the service moved the allocation) takes its label from the
// schedules kept locally; an unknown one gets none, so the receipt keeps the short id.
TEST_F(PageCaisse, TheReceiptFindsALabelMissingFromTheFileInTheLocalSchedules) {
    grilleServie(grilleCaisse(sixLignes()));
    // Belongs to another class and has its own id, so it neither enters the student's file nor
    // takes the place of the served schedule. Its one line is known from the local store alone.
    GrilleTarifaire autre = grilleCaisse({{"lx", "Examen blanc", 5000}});
    autre.id = QStringLiteral("g2");
    autre.classeId = QStringLiteral("c2");
    run(scope->read(fraisLocalDataSourceProvider)->cacherGrille(autre));
    // Registered after the fixture's handler and therefore asked in its place. It divides the 5000
    // into 4000 for "lx" and 1000 for "ly", two lines that the open file does not contain.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method != "POST" || r.path != "/frais/paiements")
            return std::nullopt;
        Json answer = r.json();
        answer["id"] = "srv-2";
        answer["numeroRecu"] = "REC-2025-0043";
        answer["allocations"] = Json::array({{{"ligneTarifaireId", "lx"}, {"montant", 4000}},
                                             {{"ligneTarifaireId", "ly"}, {"montant", 1000}}});
        return Reply::json(201, answer);
    });
    PaiementPane* pane = ouvrirDossier();
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* d = recu();
    ASSERT_TRUE(d);
    // "ly" is missing from the map, not present with an empty label.
    EXPECT_EQ(d->libelles(), (LibellesLignes{{QStringLiteral("lx"), QStringLiteral("Examen blanc")}}));
}

TEST_F(PageCaisse, AnOfflinePaymentShowsItsProvisionalNumber) {
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    // The connection is cut after the file has been opened, so a copy of it has been kept on this
    // machine.
    connectivity->setOnline(false);
    drainEvents();
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* d = recu();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->numero()->text().startsWith("PROV-")) << d->numero()->text().toStdString();
    // Copied before the dialog is closed, since the confirmation must quote the same number.
    const QString numero = d->numero()->text();
    // The path that the Escape key takes in a dialog; the confirmation must follow as it does
    // after the button.
    d->reject();
    ASSERT_TRUE(spinUntil([&] {
        return snackBar(page) ==
               QStringLiteral("Paiement ") + numero +
                   QStringLiteral(" enregistré sur ce poste. Le serveur ne l'a pas reçu : il "
                                  "sera envoyé à la prochaine synchronisation.");
    })) << snackBar(page).toStdString();
    // Offline the payment is not even attempted over the network, which sets this case apart from
    // a lost answer.
    EXPECT_EQ(server.count("POST", "/frais/paiements"), 0);
    // The file read online was kept: offline it reloads with the provisional payment.
    ASSERT_TRUE(spinUntil([&] {
        return pane->etat() == "dossier" && pane->carte() &&
               pane->carte()->montant("blocPaye") == CurrencyFormatter::formatCompact(5000);
    })) << pane->etat().toStdString();
}

// Without the service nothing tells whether the class has a schedule: the pane says the file is not
// kept on this machine, without advice about schedules.
// A payment whose answer was lost may be on the service, numbered there already: the cash desk says
// the service did not answer and that the payment goes again unless it arrived.
TEST_F(PageCaisse, APaymentLeftWithoutAnAnswerIsNotToldAsNotReceived) {
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    // Comes after the fixture's rule and so replaces it. The request leaves but no answer returns,
    // so the application cannot tell whether the payment arrived and must not claim that it did
    // not.
    server.on("POST", "/frais/paiements", Reply::dropConnection());
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    RecuPaiementDialog* d = recu();
    ASSERT_TRUE(d);
    const QString numero = d->numero()->text();
    // Without an answer there is no number from the service, so a provisional one is given just as
    // offline.
    EXPECT_TRUE(numero.startsWith("PROV-")) << numero.toStdString();
    d->reject();
    ASSERT_TRUE(spinUntil([&] {
        return snackBar(page) == QStringLiteral("Paiement ") + numero +
                                     QStringLiteral(" enregistré sur ce poste. Le serveur n'a pas répondu : la "
                                                    "modification sera envoyée de nouveau, à moins qu'elle ne lui "
                                                    "soit déjà parvenue.");
    })) << snackBar(page).toStdString();
}

// The receipt of a payment kept on this computer is no plain success: amber, "sur ce poste", its
// number said provisional and why, before "Fermer"; that of a payment the service took says none
// of it.
TEST_F(PageCaisse, TheReceiptOfAPaymentKeptHereSaysItsNumberIsProvisional) {
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    // Begins with a space because it is added after the sentence that gives the reason.
    const QString provisoire = QStringLiteral(" Ce numéro de reçu est provisoire : le serveur donnera le numéro définitif.");
    // The order of the cases matters: each setup stays in force for the next, and nothing restores
    // the connection after the last one. An empty notice stands for the plain receipt of a payment
    // the service took.
    const struct {
        const char* cas;
        std::function<void()> avant;
        QString titre;
        QString libelle;
        QString avis;
        QColor bande;
    } cas[] = {
        {"pris par le service", [] {}, QStringLiteral("Paiement enregistré"), QStringLiteral("Numéro de reçu"), {},
         palette::green},
        {"sans réponse", [&] { server.on("POST", "/frais/paiements", Reply::dropConnection()); },
         QStringLiteral("Paiement enregistré sur ce poste"), QStringLiteral("Numéro de reçu provisoire"),
         QStringLiteral("Le serveur n'a pas répondu : la modification sera envoyée de nouveau, à moins qu'elle ne "
                        "lui soit déjà parvenue.") +
             provisoire,
         palette::amber},
        {"hors ligne", [&] { connectivity->setOnline(false); }, QStringLiteral("Paiement enregistré sur ce poste"),
         QStringLiteral("Numéro de reçu provisoire"),
         QStringLiteral("Le serveur ne l'a pas reçu : il sera envoyé à la prochaine synchronisation.") + provisoire,
         palette::amber},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        c.avant();
        // Gives the page a chance to take in the change of connection before the form is used.
        drainEvents();
        ASSERT_TRUE(pane->formulaire());
        // Three payments of 5000 make 15000 out of 172000, so the file stays open and offers a
        // form on each pass.
        saisir(pane->formulaire(), QStringLiteral("5000"));
        QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
        RecuPaiementDialog* d = recu();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->titre()->text(), c.titre);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("libelleNumeroRecu"))->text(), c.libelle);
        EXPECT_EQ(d->couleurBande(), c.bande);
        if (c.avis.isEmpty()) {
            // For a payment the service took, the notice does not exist at all; it is not just
            // hidden or empty.
            EXPECT_FALSE(d->avis());
        } else {
            ASSERT_TRUE(d->avis());
            EXPECT_TRUE(d->avis()->isVisible());
            EXPECT_EQ(d->avis()->text(), c.avis);
            EXPECT_TRUE(d->numero()->text().startsWith("PROV-")) << d->numero()->text().toStdString();
        }
        QTest::mouseClick(d->boutonFermer(), Qt::LeftButton);
        // The old dialog must be gone before the next pass, or recu() could find it instead of the
        // new one. The wait after it covers the reload of the file.
        ASSERT_TRUE(spinUntil([&] { return !page->findChild<RecuPaiementDialog*>(); }));
        ASSERT_TRUE(spinUntil([&] { return pane->etat() == "dossier" && pane->formulaire(); }));
    }
}

TEST_F(PageCaisse, AFileNeverReadOnlineIsNotAvailableOffline) {
    // The machine is online but the service fails with a 503. With no copy kept from an earlier
    // reading, the pane gives the same explanation as it would offline.
    server.on("GET", "/frais/grilles/par-classe", Reply::json(503, {{"message", "Maintenance"}}));
    PaiementPane* pane = ouvrirDossier();
    ASSERT_EQ(pane->etat(), "indisponible");
    EXPECT_EQ(pane->message()->titre(), "Dossier indisponible");
    EXPECT_EQ(
        pane->message()->texte(),
        "Ce dossier n'est pas disponible hors ligne : il n'a pas encore été ouvert en ligne sur ce poste.");
}

TEST_F(PageCaisse, AFileWhoseOnlyOpenLineIsOptionalStillTakesAPayment) {
    // The past payment of 30000 settles the mandatory line in full, which leaves the optional one
    // as the sole line open.
    grilleServie(grilleCaisse({{"l1", "Scolarité", 30000}, {"l5", "Cantine", 15000, std::nullopt, false}}));
    server.on("GET", "/frais/paiements", Reply::json(Json::array({paiementCaisseJson("p0", "l1", 30000)})));
    PaiementPane* pane = ouvrirDossier();
    ASSERT_EQ(pane->etat(), "dossier");
    ASSERT_EQ(pane->tuiles().size(), 1u);
    EXPECT_EQ(pane->tuiles()[0]->libelle(), "Cantine");
    ASSERT_TRUE(pane->formulaire());
    saisir(pane->formulaire(), QStringLiteral("15000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(recu());
    const Json corps = server.requestsTo("POST", "/frais/paiements")[0].json();
    // The allocation passes over the settled line and goes to "l5".
    EXPECT_EQ(corps["allocations"][0]["ligneTarifaireId"], "l5");
}

TEST_F(PageCaisse, AFileWithNothingOpenIsSettledAndOneThatCannotBeBuiltNamesTheSchedule) {
    grilleServie(grilleCaisse({{"l1", "Scolarité", 30000}}));
    // The payment equals the schedule's single line, so nothing remains to be paid and the pane
    // offers no form.
    server.on("GET", "/frais/paiements", Reply::json(Json::array({paiementCaisseJson("p0", "l1", 30000)})));
    PaiementPane* pane = ouvrirDossier();
    ASSERT_EQ(pane->etat(), "solde");
    EXPECT_EQ(pane->message()->titre(), "Dossier soldé");
    EXPECT_EQ(pane->message()->texte(), "Dossier entièrement soldé pour cette année.");
    EXPECT_FALSE(pane->formulaire());

    // A 404 means that the class has no schedule, unlike the 503 of an ailing service, so advice
    // about schedules is in order here. The rule alone changes nothing on screen; invalidating the
    // provider makes the open pane read the file again.
    server.on("GET", "/frais/grilles/par-classe", Reply::json(404, {{"message", "?"}}));
    scope->invalidate(dossierFinancierProvider);
    ASSERT_TRUE(spinUntil([&] { return pane->etat() == "indisponible"; }));
    EXPECT_EQ(pane->message()->titre(), "Dossier indisponible");
    EXPECT_EQ(pane->message()->couleur(), palette::amber);
    EXPECT_TRUE(pane->message()->texte().endsWith(
        "\n\nVérifiez qu'une grille tarifaire est définie pour la classe de cet élève."));
    // Together with the check on the ending, this shows that an explanation comes before the
    // advice.
    EXPECT_FALSE(pane->message()->texte().startsWith("\n"));
    QTest::mouseClick(pane->boutonChanger(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(page->paiement());
}

TEST_F(PageCaisse, AStudentWithoutEstablishmentIsRefusedBeforeAnythingIsSent) {
    eleve["etablissementId"] = "";
    // Registered again so that the service answers with the changed student, and before the file
    // is opened, since the page reads the student then.
    server.on("GET", "/eleves/e1", Reply::json(eleve));
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Cet élève n'a pas d'établissement assigné"; }));
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);
    // The refusal comes from the application itself, so no payment may have left.
    EXPECT_EQ(server.count("POST", "/frais/paiements"), 0);
}

TEST_F(PageCaisse, ARefusedPaymentShowsTheServiceMessageInRed) {
    grilleServie(grilleCaisse(sixLignes()));
    // Asked before the fixture's handler, as it was added later, so the payment is refused instead
    // of echoed.
    server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
        if (r.method == "POST" && r.path == "/frais/paiements")
            return Reply::json(409, {{"message", "Paiement déjà enregistré"}});
        return std::nullopt;
    });
    PaiementPane* pane = ouvrirDossier();
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    // The save's own notice comes first; the refusal replaces it.
    ASSERT_TRUE(spinUntil([&] {
        // The notice shown during the save is marked busy. Waiting for a bar that is not busy
        // skips it, whereas waiting for just any bar could stop too early.
        const ui::SnackBar* bar = ui::currentSnackBar(page);
        return bar && !bar->isBusy();
    }));
    // The expected text is taken from the failure held by the provider, so the check compares what
    // is shown with what was recorded.
    const PaiementFormState etat = scope->read(paiementFormProvider);
    ASSERT_TRUE(std::holds_alternative<PaiementFormError>(etat));
    EXPECT_EQ(snackBar(page), std::get<PaiementFormError>(etat).failure->message());
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);
    EXPECT_FALSE(page->findChild<RecuPaiementDialog*>());
    // The button becomes usable again a little after the message, hence a wait and not a direct
    // check.
    EXPECT_TRUE(spinUntil([&] { return pane->formulaire()->boutonEncaisser()->isEnabled(); }));
    // A failed payment keeps the typed amount for another try.
    EXPECT_EQ(pane->formulaire()->champMontant()->text(), "5000");
}

TEST_F(PageCaisse, AValidationRefusalShowsItsMessageAndItsFieldErrors) {
    // Rebuilt over the same edges, with a repository that refuses.
    scope = std::make_unique<state::ProviderScope>([&] {
        auto all = overrides();
        for (auto& o : avec({}, statuts))
            all.push_back(std::move(o));
        all.push_back(authRepositoryProvider.overrideWith(
            [this](state::Ref&) -> std::shared_ptr<AuthRepository> { return auth; }));
        all.push_back(
            fraisRepositoryProvider.overrideWith([](state::Ref& ref) -> std::shared_ptr<FraisRepository> {
                // The use case's refusal, with its field errors, as a repository would give it.
                auto refusant = std::make_shared<FakeFraisRepository>();
                // A real repository is built over the same data sources and given to the fake one,
                // so the file can still load and offer a form while the save is refused.
                refusant->reel = std::make_shared<FraisRepositoryImpl>(
                    ref.watch(fraisRemoteDataSourceProvider), ref.watch(fraisLocalDataSourceProvider),
                    ref.watch(connectivityServiceProvider), ref.watch(syncQueueDaoProvider));
                // Refuses whatever payment it receives. The 5000 typed below is a valid amount, so
                // the error can come from nowhere else.
                refusant->enregistrement = [](Paiement) -> Result<Paiement> {
                    return fail(ValidationFailure::make(
                        QStringLiteral("Le paiement contient des erreurs."),
                        FieldErrors{{QStringLiteral("montantTotal"),
                                     QStringLiteral("Le montant doit être supérieur à 0 FCFA.")}}));
                };
                return refusant;
            }));
        return all;
    }());
    grilleServie(grilleCaisse(sixLignes()));
    PaiementPane* pane = ouvrirDossier();
    saisir(pane->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(pane->formulaire()->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar(page).isEmpty(); }));
    EXPECT_EQ(snackBar(page), "Le paiement contient des erreurs.");
    // The error filed under "montantTotal" must also appear beneath the amount field, beyond the
    // general message in the bar.
    ASSERT_TRUE(spinUntil([&] {
        return pane->formulaire()->champMontant()->errorText() == "Le montant doit être supérieur à 0 FCFA.";
    }));
}

TEST_F(PageCaisse, WithoutASignedInUserThePaymentIsNotSent) {
    grilleServie(grilleCaisse(sixLignes()));
    // The page is built directly on the scope, bypassing the helper that signs a user in. The id
    // opens the student's file as the address parameter would.
    EncaissementPage p(*scope, QStringLiteral("e1"));
    page = &p;
    p.resize(1280, 720);
    // With no application window around it the page must be shown here; a bar in a hidden page
    // would not count as visible and the wait for its text would fail.
    p.show();
    ASSERT_TRUE(spinUntil([&] { return p.paiement() && p.paiement()->formulaire(); }));
    saisir(p.paiement()->formulaire(), QStringLiteral("5000"));
    QTest::mouseClick(p.paiement()->formulaire()->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBar(&p).isEmpty(); }));
    EXPECT_EQ(snackBar(&p), "Session expirée — veuillez vous reconnecter");
    EXPECT_EQ(server.count("POST", "/frais/paiements"), 0);
}

} // namespace
