/*
 * Drives the account page with simulated clicks and checks both what it shows and what it sends. A
 * test scripts the account on the fake server, opens the page through the router and waits for
 * loading to end, then finds widgets by object name below the page's content. Further states come
 * from scripting the same route again and reloading, with a wait on something that the new answer
 * changes before the widgets are read. The dialog tests go on to compare request bodies and
 * request counts, so that a missing, unwanted or repeated call is noticed.
 */
#include "compte_eleve_fixture.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/compte/presentation/widgets/reduction_dialog.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::compte_eleve_ui;

namespace {

const QString kNbsp = QString(QChar(0x00A0));
// Builds the expected text of an amount with no-break spaces both between the digits and before
// the currency: "5 000" becomes 5, U+00A0, 000, U+00A0, FCFA. An ordinary space in an expected
// text would not match.
QString fcfaCompteEleve(const char* montant) {
    return QString::fromUtf8(montant).replace(QLatin1Char(' '), kNbsp) + kNbsp + QStringLiteral("FCFA");
}

class PageCompte : public AppFixture {
protected:
    PageCompte() { server.on("GET", "/dashboard/snapshot", Reply::json(Json::object())); }

    // The account is scripted before the page opens, because opening it starts the load.
    CompteElevePage* ouvrirCompte(const Json& compte, UserRole role = UserRole::comptable) {
        server.on("GET", "/frais/comptes/e1", Reply::json(compte));
        return ouvrirAvec(role);
    }
    // The wait ends as soon as the page stops loading, which includes the error state; a test that
    // depends on the list has to check for it. The checks are EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    CompteElevePage* ouvrirAvec(UserRole role) {
        ouvrir(utilisateur(QStringLiteral("u1"), role));
        router()->push(AppRoutes::fraisDossier(QStringLiteral("e1")));
        auto* p = qobject_cast<CompteElevePage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        return p;
    }
    // Returns null both when the page has no content and when no such child exists, so a test can
    // state absence with EXPECT_FALSE.
    template <typename W = QWidget> static W* enfant(CompteElevePage* p, const char* nom) {
        return p->contenu() ? p->contenu()->findChild<W*>(QString::fromLatin1(nom)) : nullptr;
    }
    // Gives the text of a named label inside w. A null w or a missing label yields "<absent>",
    // which lets the tables below write a hidden line as an ordinary expected value.
    static QString texteDe(QWidget* w, const char* nom = "montant") {
        auto* l = w ? w->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
        return l ? l->text() : QStringLiteral("<absent>");
    }
    // Unlike enfant(), this needs a page that already has content.
    template <typename W> static std::vector<W*> tous(CompteElevePage* p, const char* nom) {
        std::vector<W*> out;
        for (W* w : p->contenu()->findChildren<W*>(QString::fromLatin1(nom)))
            out.push_back(w);
        return out;
    }
    template <typename D> D* dialogue(QWidget* parent) {
        D* d = nullptr;
        // The dialog must be visible as well as created. The predicate stores the pointer as it
        // searches, so d holds the dialog when the wait succeeds.
        EXPECT_TRUE(spinUntil([&] { return (d = parent->findChild<D*>()) && d->isVisible(); }));
        return d;
    }
    // No snack bar and a hidden one both give an empty text, so the result can be compared
    // directly inside a wait.
    static QString snackBar(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }
    ReductionDialog* ouvrirDialogue(CompteElevePage* p) {
        auto* ajouter = enfant<QPushButton>(p, "boutonAjouterReduction");
        EXPECT_TRUE(ajouter);
        QTest::mouseClick(ajouter, Qt::LeftButton);
        return dialogue<ReductionDialog>(p);
    }
};

} // namespace

// The percentage follows paid over net: 60 000 of 145 000 is 41.4 and shows as 41 %, 1 of 1000
// shows as 0 %, and a net of 0 shows as 100 %. The overpayment line relies on the served tropPercu
// and is not worked out from the totals: the second case pays 12 000 for 10 000, yet shows no such
// line. A reduction of 0.5 is read as 0 francs and its line is hidden.
TEST_F(PageCompte, SummaryFiguresAndTheirBoundaries) {
    struct Cas {
        const char* nom;
        Json totaux;
        const char* pourcentage;
        QColor couleurReste;
        QString reductions; // "<absent>" when hidden
        QString tropPercu;
    };
    const std::vector<Cas> cas = {
        {"rien à payer",
         {{"brut", 0}, {"net", 0}, {"paye", 5000}, {"reste", 0}, {"tropPercu", 5000}},
         "100 % payé",
         kVertSucces,
         "<absent>",
         fcfaCompteEleve("5 000")},
        {"payé au-delà du net",
         {{"brut", 10000}, {"net", 10000}, {"paye", 12000}, {"reste", 0}},
         "100 % payé",
         kVertSucces,
         "<absent>",
         "<absent>"},
        {"en cours",
         {{"brut", 150000}, {"reductions", 5000}, {"net", 145000}, {"paye", 60000}, {"reste", 85000}},
         "41 % payé",
         korvane::palette::green,
         QStringLiteral("\u2212 ") + fcfaCompteEleve("5 000"),
         "<absent>"},
        {"réduction sous 1 franc",
         {{"brut", 1000}, {"reductions", 0.5}, {"net", 1000}, {"paye", 1}, {"reste", 999}},
         "0 % payé",
         korvane::palette::green,
         "<absent>",
         "<absent>"},
    };
    Json compte = compteJson();
    // The page opens on the totals of the first case, so the first reload brings the same figures
    // back.
    compte["totaux"] = cas[0].totaux;
    auto* page = ouvrirCompte(compte);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Json j = compteJson();
        j["totaux"] = c.totaux;
        server.on("GET", "/frais/comptes/e1", Reply::json(j));
        page->recharger();
        const QString net = CurrencyFormatter::format(c.totaux.value("net", qint64{0}));
        // The net amount tells that the new answer is on screen. This works because neighbouring
        // cases have different nets: 0, 10 000, 145 000, 1000. A new case needs a net that differs
        // from the one before it.
        ASSERT_TRUE(spinUntil([&] { return texteDe(enfant(page, "ligneNet")) == net; }));
        EXPECT_EQ(enfant<QLabel>(page, "pourcentagePaye")->text(), QString::fromUtf8(c.pourcentage));
        auto* reste = enfant<QLabel>(page, "resteAPayer");
        // A remainder of 0 takes the success green; the others take the colour of the account's
        // status, which stays en_cours throughout the table.
        EXPECT_EQ(reste->palette().color(QPalette::WindowText), c.couleurReste);
        EXPECT_EQ(texteDe(enfant(page, "ligneReductions")), c.reductions);
        EXPECT_EQ(texteDe(enfant(page, "ligneTropPercu")), c.tropPercu);
    }
}

TEST_F(PageCompte, HeaderStatusChipsAndNextInstalment) {
    auto* page = ouvrirCompte(compteJson());
    EXPECT_EQ(page->appBar()->title(), "Compte élève");
    EXPECT_EQ(enfant<QLabel>(page, "nomEleve")->text(), "Awa DIALLO");
    EXPECT_EQ(enfant<QLabel>(page, "ligneEleve")->text(), "25-0001  ·  6e A · 2025-2026");
    EXPECT_EQ(enfant<QLabel>(page, "prochaineEcheance")->text(),
              "Prochaine échéance : tranche 1, " + fcfaCompteEleve("12 500") + " avant le 15 oct. 2025");

    // A status code the page does not know falls back to the text of a_jour, as the last pair
    // shows.
    const std::vector<std::pair<const char*, const char*>> statuts = {
        {"solde", "Soldé"},         {"exonere", "Exonéré"},
        {"en_retard", "En retard"}, {"sans_echeancier", "Sans échéancier"},
        {"a_jour", "À jour"},       {"inconnu", "À jour"}};
    for (const auto& [code, texte] : statuts) {
        Json j = compteJson();
        j["statut"] = code;
        // The account is still read when this date is unreadable, but the next instalment then has
        // no date and its line is left out, even with 12 500 remaining.
        j["prochaineEcheance"]["dateEcheance"] = "pas une date";
        server.on("GET", "/frais/comptes/e1", Reply::json(j));
        page->recharger();
        ASSERT_TRUE(spinUntil([&] {
            auto* puce = enfant<Puce>(page, "puceStatut");
            return puce && puce->texte() == QString::fromUtf8(texte);
        })) << code;
        EXPECT_FALSE(enfant(page, "prochaineEcheance"));
    }
}

TEST_F(PageCompte, WithoutScheduleShowsTheNoticeButStillReductionsAndPayments) {
    Json j = compteJson();
    j["statut"] = "sans_echeancier";
    auto* page = ouvrirCompte(j);
    EXPECT_EQ(
        enfant<Info>(page, "infoSansEcheancier")->texte(),
        "Aucun échéancier : l'élève n'a pas de classe, ou sa classe n'a pas encore de grille tarifaire.");
    // The fixture still sends totals and two instalments. The status alone hides the summary and
    // the cards.
    EXPECT_FALSE(enfant(page, "carteResume"));
    EXPECT_TRUE(tous<QWidget>(page, "trancheCard").empty());
    EXPECT_EQ(tous<ReductionTile>(page, "reductionTile").size(), 1u);
    EXPECT_EQ(tous<QWidget>(page, "paiementTile").size(), 1u);

    // A message from the service takes the place of the built-in notice.
    j["message"] = "Classe sans grille";
    j["reductions"] = Json::array();
    // A null list reads like an empty one and leads to the same "nothing recorded" notice.
    j["paiements"] = nullptr;
    server.on("GET", "/frais/comptes/e1", Reply::json(j));
    page->recharger();
    // The notice was already there before the reload, so the wait has to look at its text and not
    // at its presence.
    ASSERT_TRUE(spinUntil([&] {
        auto* info = enfant<Info>(page, "infoSansEcheancier");
        return info && info->texte() == "Classe sans grille";
    }));
    EXPECT_EQ(enfant<Info>(page, "infoSansReduction")->texte(), "Aucune réduction pour cette année.");
    EXPECT_EQ(enfant<Info>(page, "infoSansPaiement")->texte(), "Aucun paiement enregistré pour cette année.");
}

TEST_F(PageCompte, InstalmentCardsAndPaymentTiles) {
    Json j = compteJson();
    j["echeances"] = Json::array();
    // The reduction sits on both sides of one franc: 1 on the "soldee" card shows the line, 0.9 on
    // the others is cut to 0 and hides it. The "partielle" card has a remainder of 0 in order to
    // separate the colour of the amount from the colour of the status.
    for (const char* statut : {"soldee", "partielle", "en_retard", "a_venir"})
        j["echeances"].push_back({{"numeroTranche", 1},
                                  {"libelle", statut},
                                  {"dateEcheance", "2025-10-15"},
                                  {"brut", 75000},
                                  {"reduction", statut == std::string("soldee") ? 1 : 0.9},
                                  {"net", 75000},
                                  {"paye", 0},
                                  {"reste", statut == std::string("partielle") ? 0 : 500},
                                  {"statut", statut}});
    // p1 has neither receipt number nor date, p2 is cancelled, and p3 has a payment mode the page
    // does not know. Between them they reach the fallback texts checked at the end.
    j["paiements"] = Json::parse(R"([
        {"id": "p1", "montant": 1000, "mode": "mobile_money", "statut": "rembourse"},
        {"id": "p2", "numeroRecu": "R-2", "datePaiement": "2025-09-20", "montant": 2000, "mode": "carte",
         "statut": "annule"},
        {"id": "p3", "numeroRecu": "R-3", "montant": 3000, "mode": "troc", "statut": "valide"}])");
    auto* page = ouvrirCompte(j);
    const auto cartes = tous<Carte>(page, "trancheCard");
    ASSERT_EQ(cartes.size(), 4u);
    const char* puces[] = {"Soldée", "Partielle", "En retard", "À venir"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cartes[i]->findChild<Puce*>("puceTranche")->texte(), QString::fromUtf8(puces[i]));
    EXPECT_EQ(texteDe(cartes[0], "reductionTranche"),
              fcfaCompteEleve("75 000") + " \u2212 " + fcfaCompteEleve("1") + " de réduction");
    EXPECT_EQ(texteDe(cartes[1], "reductionTranche"), "<absent>");
    EXPECT_EQ(cartes[0]->findChild<QLabel*>("dateTranche")->text(), "Échéance : 15 oct. 2025");
    // A remainder of 0 is green whatever the status; otherwise the status colour.
    auto couleurReste = [](Carte* c) {
        // Two levels of lookup: the remainder is a widget of its own that holds a label named
        // "montant", the name other amount lines use too.
        return c->findChild<QWidget*>("resteTranche")
            ->findChild<QLabel*>("montant")
            ->palette()
            .color(QPalette::WindowText);
    };
    EXPECT_EQ(couleurReste(cartes[1]), kVertSucces);
    EXPECT_EQ(couleurReste(cartes[2]), korvane::palette::red);
    // The band down the card follows the status as well.
    EXPECT_EQ(cartes[2]->bande(), korvane::palette::red);

    const auto tiles = tous<QWidget>(page, "paiementTile");
    ASSERT_EQ(tiles.size(), 3u);
    // A missing receipt number is announced as pending, and the status "rembourse", which has no
    // text of its own, falls back to "Enregistré".
    EXPECT_EQ(texteDe(tiles[0], "numeroRecu"), "Reçu en attente");
    // Without a date the details start at the mode, with no separator left over. Compare the next
    // tile, where date and mode are joined by a dot.
    EXPECT_EQ(texteDe(tiles[0], "detailsPaiement"), "Mobile Money");
    EXPECT_EQ(tiles[0]->findChild<Puce*>("pucePaiement")->texte(), "Enregistré");
    EXPECT_EQ(texteDe(tiles[1], "detailsPaiement"), "20 sept. 2025 · Carte");
    // Cancellation is also shown by striking out the amount; the valid payment below must not have
    // it.
    EXPECT_TRUE(tiles[1]->findChild<QLabel*>("montantPaiement")->font().strikeOut());
    EXPECT_EQ(tiles[1]->findChild<Puce*>("pucePaiement")->texte(), "Annulé");
    EXPECT_FALSE(tiles[2]->findChild<QLabel*>("montantPaiement")->font().strikeOut());
    // An unknown mode is shown as the raw code received.
    EXPECT_EQ(texteDe(tiles[2], "detailsPaiement"), "troc");
    EXPECT_EQ(tiles[2]->findChild<Puce*>("pucePaiement")->texte(), "Validé");
}

TEST_F(PageCompte, ReloadKeepsTheAccountAndAFailureOffersRetry) {
    auto* page = ouvrirCompte(compteJson());
    ASSERT_EQ(page->etatCorps(), "liste");
    auto porte = std::make_shared<AnswerGate>();
    Json autre = compteJson();
    autre["totaux"]["reste"] = 0;
    server.on("GET", "/frais/comptes/e1", Reply::json(autre).heldBy(porte));
    QTest::mouseClick(page->boutonActualiser(), Qt::LeftButton);
    // The request is now held at the gate, so the checks that follow see the page in the middle of
    // a reload: still the list, still 85 000.
    ASSERT_TRUE(spinUntil([&] { return porte->waiting() == 1; }));
    drainEvents();
    EXPECT_EQ(page->etatCorps(), "liste");
    EXPECT_EQ(enfant<QLabel>(page, "resteAPayer")->text(), fcfaCompteEleve("85 000"));
    porte->release();
    ASSERT_TRUE(spinUntil([&] { return enfant<QLabel>(page, "resteAPayer")->text() == fcfaCompteEleve("0"); }));

    // A failed reload does not keep the previous account on screen; the error takes the place of
    // the list.
    server.on("GET", "/frais/comptes/e1", Reply::json(500, {{"message", "Service indisponible"}}));
    page->recharger();
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "erreur"; }));
    EXPECT_EQ(page->texteErreur(), "Service indisponible");
    EXPECT_EQ(page->boutonReessayer()->text(), "Réessayer");

    Json mauvais = compteJson();
    // The answer arrives with success but cannot be decoded, because the date is not in the
    // expected form. The page treats it like a failed request and shows the reading error, which
    // names the key.
    mauvais["echeances"][0]["dateEcheance"] = "15/10/2025";
    server.on("GET", "/frais/comptes/e1", Reply::json(mauvais));
    QTest::mouseClick(page->boutonReessayer(), Qt::LeftButton);
    // The page is already in the error state, so the wait is on the new text; waiting on the state
    // would end at once.
    ASSERT_TRUE(spinUntil([&] { return page->texteErreur().contains("dateEcheance"); }));
    EXPECT_EQ(page->etatCorps(), "erreur");

    server.on("GET", "/frais/comptes/e1", Reply::json(compteJson()));
    QTest::mouseClick(page->boutonReessayer(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->etatCorps() == "liste"; }));
}

TEST_F(PageCompte, ReductionTilesAndWhoMayChangeThem) {
    Json j = compteJson();
    // r1 is a percentage limited to two fees, r2 a labelled fixed amount with a financing body,
    // and r3 has an unknown type, an unknown fee and no value.
    j["reductions"] = Json::parse(R"([
        {"id": "r1", "categorie": "remise", "type": "fratrie", "pourcentage": 10, "montantCalcule": 7500,
         "limitesAuxTypes": ["scolarite", "cantine"]},
        {"id": "r2", "categorie": "bourse", "type": "etat", "libelle": "Bourse du mérite", "montant": 20000,
         "montantCalcule": 20000, "organismeFinanceur": "Ministère"},
        {"id": "r3", "categorie": "remise", "type": "inconnu", "montantCalcule": 0, "limitesAuxTypes": ["voyage"]}])");
    auto* page = ouvrirCompte(j, UserRole::comptable);
    auto tiles = tous<ReductionTile>(page, "reductionTile");
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->titre(), "Réduction fratrie");
    // The subtitle joins category, value, scope and financing body, and skips what is missing. The
    // 7 500 on the next line is montantCalcule: a percentage tile shows the amount worked out by
    // the service.
    EXPECT_EQ(tiles[0]->sousTitre(), "Remise · 10 % · sur Scolarité, Cantine");
    EXPECT_EQ(tiles[0]->montant(), "\u2212 " + fcfaCompteEleve("7 500"));
    EXPECT_EQ(tiles[1]->titre(), "Bourse du mérite");
    // Without a list of fees the scope reads "sur le total".
    EXPECT_EQ(tiles[1]->sousTitre(), "Bourse · " + fcfaCompteEleve("20 000") + " · sur le total · Ministère");
    // The label comes first, then the text for the type; an unknown type shows its raw code. The
    // unknown fee "voyage" below is treated the same way.
    EXPECT_EQ(tiles[2]->titre(), "inconnu");
    EXPECT_EQ(tiles[2]->sousTitre(), "Remise · sur voyage");
    EXPECT_TRUE(tiles[0]->boutonRetirer());
    EXPECT_EQ(tiles[0]->boutonRetirer()->toolTip(), "Retirer la réduction");
    EXPECT_TRUE(enfant(page, "boutonAjouterReduction"));

    // An accountant on an account without year: no "Ajouter", yet the withdraw buttons.
    j.erase("anneeAcademique");
    server.on("GET", "/frais/comptes/e1", Reply::json(j));
    page->recharger();
    ASSERT_TRUE(spinUntil([&] { return !enfant(page, "boutonAjouterReduction"); }));
    EXPECT_TRUE(tous<ReductionTile>(page, "reductionTile")[0]->boutonRetirer());
}

// Both buttons depend on the role. The reduction itself stays visible to a cashier, so the tile is
// there without its withdraw button.
TEST_F(PageCompte, ACashierMayNeitherAddNorWithdraw) {
    auto* page = ouvrirCompte(compteJson(), UserRole::caissier);
    EXPECT_FALSE(enfant(page, "boutonAjouterReduction"));
    const auto tiles = tous<ReductionTile>(page, "reductionTile");
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_FALSE(tiles[0]->boutonRetirer());
}

TEST_F(PageCompte, ValueFieldCheckedByMode) {
    auto* page = ouvrirCompte(compteJson());
    auto* d = ouvrirDialogue(page);
    EXPECT_EQ(d->windowTitle(), "Ajouter une réduction");
    struct Cas {
        bool pourcentage;
        const char* saisie;
        QString erreur;
    };
    // A percentage accepts a decimal comma, excludes 0 and includes 100. An amount has to be a
    // whole number above 0, and spaces between its digits are accepted.
    const std::vector<Cas> cas = {
        {true, "12,5", ""},
        {true, "100", ""},
        {true, "0", "Entre 0 et 100 %"},
        {true, "100,5", "Entre 0 et 100 %"},
        {true, "abc", "Entre 0 et 100 %"},
        {false, "1 500", ""},
        {false, "12,5", "Montant entier positif"},
        {false, "0", "Montant entier positif"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisie);
        // The mode is chosen before the text is set and validated, because it decides which rule
        // and which error text apply.
        QTest::mouseClick(d->segment(c.pourcentage ? "pourcentage" : "montant"), Qt::LeftButton);
        d->champValeur()->edit()->setText(QString::fromUtf8(c.saisie));
        d->champValeur()->validate();
        EXPECT_EQ(d->champValeur()->errorText(), c.erreur);
    }
    // The last case leaves the dialog in amount mode with "0" in the field. The label and suffix
    // are those of that mode, and the click on the button below must be stopped by validation.
    EXPECT_EQ(d->libelleValeur()->text(), "Montant *");
    EXPECT_EQ(d->suffixeValeur()->text(), "FCFA");
    QTest::mouseClick(d->boutonAjouter(), Qt::LeftButton);
    // Pending events run first, so that a request sent by mistake would be in the count.
    drainEvents();
    EXPECT_EQ(server.count("POST", "/frais/bourses-remises"), 0);
}

// Goes from discount to grant and back, with a type and a financing body chosen on the way, then
// sends. The body must carry neither of those leftovers.
TEST_F(PageCompte, CategorySwitchResetsTheTypeAndDropsTheFinancingBody) {
    auto* page = ouvrirCompte(compteJson());
    auto* d = ouvrirDialogue(page);
    EXPECT_EQ(d->choixType()->count(), 6);
    EXPECT_EQ(d->choixType()->currentData().toString(), "fratrie");
    EXPECT_TRUE(d->blocOrganisme()->isHidden());
    QTest::mouseClick(d->segment("bourse"), Qt::LeftButton);
    EXPECT_EQ(d->choixType()->count(), 7);
    EXPECT_EQ(d->typeCode(), "etat");
    EXPECT_FALSE(d->blocOrganisme()->isHidden());
    d->choixType()->setCurrentIndex(2);
    // QComboBox emits activated only when the user picks an entry, not when the index is set from
    // code, so the signal is raised by hand to let the dialog take the choice.
    emit d->choixType()->activated(2);
    EXPECT_NE(d->typeCode(), "etat");
    // This text is typed while the block is visible. Switching back to a discount must keep it out
    // of the request.
    d->champOrganisme()->edit()->setText("Ministère");
    QTest::mouseClick(d->segment("remise"), Qt::LeftButton);
    EXPECT_EQ(d->typeCode(), "fratrie");
    EXPECT_EQ(d->choixType()->currentData().toString(), "fratrie");

    // Chips keep their selection order; an unselected one leaves the list.
    for (const char* code : {"cantine", "scolarite", "examen", "cantine"})
        QTest::mouseClick(d->puceFrais(code), Qt::LeftButton);
    // "cantine" is clicked first and again at the end, which selects and then removes it; the
    // other two keep the order of their clicks.
    EXPECT_EQ(d->fraisChoisis(), QStringList({"scolarite", "examen"}));

    server.on("POST", "/frais/bourses-remises", Reply::json(201, Json::object()));
    d->champValeur()->edit()->setText("12,5");
    // A label made of blanks counts as empty and is missing from the body below.
    d->champLibelle()->edit()->setText("   ");
    // QPointer turns null when the dialog is destroyed, so the test can watch it close without
    // touching a dead pointer.
    QPointer<ReductionDialog> garde(d);
    QTest::mouseClick(d->boutonAjouter(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    Json corps = server.requestsTo("POST", "/frais/bourses-remises").at(0).json();
    corps.erase("id");
    EXPECT_EQ(
        corps.dump(),
        R"({"categorie":"remise","type":"fratrie","eleveId":"e1","etablissementId":"etab-1",)"
        R"("anneeAcademique":"2025-2026","pourcentage":12.5,"limitesAuxTypes":["scolarite","examen"]})");
}

TEST_F(PageCompte, AnAdditionReloadsAndARefusalKeepsTheDialog) {
    auto* page = ouvrirCompte(compteJson());
    auto* d = ouvrirDialogue(page);
    // The refusal is served once, and the route is scripted again before the second attempt. The
    // answer holds both a general message and a detail for the field; the dialog shows the general
    // one.
    server.once("POST", "/frais/bourses-remises",
                Reply::json(422, {{"message", "Pourcentage invalide"},
                                  {"details", {{"pourcentage", "Trop grand"}}}}));
    QTest::mouseClick(d->segment("montant"), Qt::LeftButton);
    d->champValeur()->edit()->setText("1 500");
    d->champLibelle()->edit()->setText(" Remise 2e enfant ");
    QTest::mouseClick(d->boutonAjouter(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return d->texteErreur()->isVisible(); }));
    EXPECT_EQ(d->texteErreur()->text(), "Pourcentage invalide");
    EXPECT_EQ(d->texteErreur()->palette().color(QPalette::WindowText), korvane::palette::red);
    // The button has to leave its busy state after a refusal, or the second click below could not
    // send.
    EXPECT_FALSE(d->boutonAjouter()->isBusy());
    EXPECT_EQ(d->champValeur()->text(), "1 500");
    const Json envoye = server.requestsTo("POST", "/frais/bourses-remises").at(0).json();
    // The amount typed with a space goes out as the number 1500, the label loses its outer blanks,
    // and amount mode sends no percentage.
    EXPECT_EQ(envoye["montant"], 1500);
    EXPECT_EQ(envoye["libelle"], "Remise 2e enfant");
    EXPECT_FALSE(envoye.contains("pourcentage"));

    server.on("POST", "/frais/bourses-remises", Reply::json(201, Json::object()));
    // Counted just before the click: exactly one more read afterwards shows that the addition
    // reloads the account.
    const int lectures = server.count("GET", "/frais/comptes/e1");
    QPointer<ReductionDialog> garde(d);
    QTest::mouseClick(d->boutonAjouter(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !garde; }));
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/comptes/e1") == lectures + 1; }));
    EXPECT_EQ(snackBar(page), "Réduction ajoutée");
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Success);
}

TEST_F(PageCompte, WithdrawalAsksThenDeletes) {
    auto* page = ouvrirCompte(compteJson());
    // Clicks the withdraw button of the first tile and waits for the confirmation. The tile is
    // searched again on each call, because a reload may have rebuilt the list.
    auto retirer = [&] {
        auto tiles = tous<ReductionTile>(page, "reductionTile");
        QTest::mouseClick(tiles.at(0)->boutonRetirer(), Qt::LeftButton);
        return dialogue<ui::ConfirmDialog>(page);
    };
    auto* confirmation = retirer();
    EXPECT_EQ(confirmation->titleLabel()->text(), "Retirer cette réduction ?");
    EXPECT_EQ(confirmation->textLabel()->text(),
              "Réduction fratrie (\u2212 " + fcfaCompteEleve("5 000") +
                  ") ne sera plus appliquée. Elle reste dans l'historique.");
    QPointer<ui::ConfirmDialog> garde(confirmation);
    QTest::mouseClick(confirmation->cancelButton(), Qt::LeftButton);
    // A cancelled dialog may be destroyed or merely hidden; either ends the wait, and the null
    // test comes first to protect the call.
    ASSERT_TRUE(spinUntil([&] { return !garde || !garde->isVisible(); }));
    drainEvents();
    EXPECT_EQ(server.count("DELETE", "/frais/bourses-remises/br_1"), 0);

    // A refused withdrawal: the error in red, no reload.
    server.once("DELETE", "/frais/bourses-remises/br_1",
                Reply::json(404, {{"message", "Réduction introuvable"}}));
    // This count serves both halves of what follows: it must be unchanged after the refused
    // withdrawal and one higher after the accepted one.
    const int lectures = server.count("GET", "/frais/comptes/e1");
    confirmation = retirer();
    QTest::mouseClick(confirmation->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return snackBar(page) == "Réduction introuvable"; }));
    EXPECT_EQ(ui::currentSnackBar(page)->kind(), ui::SnackBarKind::Error);
    // Lets a reload that should not happen reach the server before the count is compared.
    drainEvents();
    EXPECT_EQ(server.count("GET", "/frais/comptes/e1"), lectures);

    server.on("DELETE", "/frais/bourses-remises/br_1", Reply::empty(204));
    confirmation = retirer();
    QTest::mouseClick(confirmation->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return server.count("GET", "/frais/comptes/e1") == lectures + 1; }));
    // The refused request counts as well: one answered 404, then one answered 204. The cancelled
    // attempt added none.
    EXPECT_EQ(server.count("DELETE", "/frais/bourses-remises/br_1"), 2);
}

TEST_F(PageCompte, BackAndCashDesk) {
    auto* page = ouvrirCompte(compteJson());
    QTest::mouseClick(page->boutonEncaisser(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == AppRoutes::fraisEncaissement; }));
    // The cash desk was opened on top of the account, so going back one step must land on the
    // account again.
    router()->pop();
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<CompteElevePage*>(app->routerView()->currentPage()); }));
    // go() replaces the stack, where push() adds to it. The account page now has nothing beneath
    // it, and its back button has to lead to the fees hub instead of popping.
    router()->go(AppRoutes::fraisDossier(QStringLiteral("e1")));
    auto* seule = qobject_cast<CompteElevePage*>(app->routerView()->currentPage());
    ASSERT_TRUE(seule);
    QTest::mouseClick(seule->findChild<QToolButton*>("boutonRetour"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router()->location() == AppRoutes::frais; }));
}
