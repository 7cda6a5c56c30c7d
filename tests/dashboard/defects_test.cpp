// Defects a new user met on the dashboard: server text read as markup, an unreadable year
// list, the transport's wording in the error block, F5 ignored from the top bar.
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/kpi_card.h"
#include "features/dashboard/presentation/widgets/avatar_button.h"
#include "features/dashboard/presentation/widgets/sync_button.h"
#include "framework/ui/app_bar.h"
#include "support/app_fixture.h"
#include "support/pixels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

class DefautsTableau : public AppFixture {
protected:
    DefautsTableau() { clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)); }
};

} // namespace

TEST_F(DefautsTableau, TheYearListIsReadableWhileTheClosedSelectorStaysWhiteOnGreen) {
    server.on("GET", "/annees-academiques",
              Reply::json(Json::array({{{"id", "a1"},
                                        {"etablissementId", "e"},
                                        {"libelle", "2025-2026"},
                                        {"dateDebut", "2025-09-01"},
                                        {"dateFin", "2026-07-31"}}})));
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    QComboBox* selecteur = page()->selecteurAnnee();
    ASSERT_TRUE(spinUntil([&] { return selecteur->count() == 2; }));
    drainEvents();

    const QImage ferme = selecteur->grab().toImage();
    EXPECT_GT(pixelsNear(ferme, Qt::white, 40), 30);        // white text
    EXPECT_EQ(pixelsNear(ferme, QColor("#111827"), 40), 0); // no dark text on the bar

    selecteur->showPopup();
    QAbstractItemView* liste = selecteur->view();
    ASSERT_TRUE(spinUntil([&] { return liste->isVisible(); }));
    drainEvents();
    // Each entry, highlighted or not, shows dark text on the list's light background.
    for (int ligne = 0; ligne < 2; ++ligne) {
        SCOPED_TRACE(ligne);
        const QImage entree = liste->grab(liste->visualRect(liste->model()->index(ligne, 0))).toImage();
        EXPECT_GT(pixelsNear(entree, QColor("#111827"), 60), 20);
    }
    selecteur->hidePopup();
}

namespace {

// Every label under `root` that shows `text` is plain text (none reads it as markup).
void toutEnTexteBrut(const QWidget* root, const QString& text) {
    int trouves = 0;
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->text().contains(text))
            continue;
        ++trouves;
        EXPECT_EQ(l->textFormat(), Qt::PlainText)
            << l->objectName().toStdString() << " " << text.toStdString();
    }
    EXPECT_GT(trouves, 0) << text.toStdString();
}

const QString hostiles[] = {
    QStringLiteral("<h1 style='color:red'>GROS</h1>"),
    QStringLiteral("<a href='http://exemple.invalid'>cliquez ici</a>"),
    QStringLiteral("<img src=x>&eacute;"),
};

} // namespace

TEST_F(DefautsTableau, NamesFromTheServiceReadAsTheirCharactersInTheMenuAndTheSettings) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    User u = utilisateur("u1");
    u.prenom = hostiles[2];
    u.nom = hostiles[0];
    u.email = hostiles[1] + QStringLiteral("@ecole.ne");
    u.telephone = hostiles[1];
    u.etablissementId = hostiles[2];
    ouvrir(u);
    AvatarButton* avatar = page()->avatar();
    const QString nomComplet = hostiles[2] + " " + hostiles[0].toUpper();
    EXPECT_EQ(avatar->nomAffiche()->text(), nomComplet);
    EXPECT_EQ(avatar->nomAffiche()->textFormat(), Qt::PlainText);
    // Letters only: the first letter of each name, never a markup character.
    EXPECT_EQ(avatar->initiales(), "IH");

    router()->go("/parametres");
    drainEvents();
    QWidget* parametres = app->routerView()->currentPage();
    for (const QString& montre : {nomComplet, u.email, hostiles[1], hostiles[2]}) {
        SCOPED_TRACE(montre.toStdString());
        toutEnTexteBrut(parametres, montre);
    }
    EXPECT_EQ(parametres->findChild<QLabel*>("initiale")->text(), "I");

    // A name without any letter gives no initial rather than a symbol.
    User sansLettre = utilisateur("u2");
    sansLettre.prenom = QStringLiteral("<>");
    sansLettre.nom = QStringLiteral("12");
    EXPECT_EQ(sansLettre.initiales(), "");
}

TEST_F(DefautsTableau, TheErrorBlockShowsTheMappedErrorsTextAsItsCharacters) {
    const QString message = QStringLiteral("<h1>Panne</h1><a href='http://exemple.invalid'>cliquez ici</a>");
    server.on("GET", "/dashboard/snapshot", Reply::json(500, {{"message", message.toStdString()}}));
    ouvrir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    EXPECT_EQ(page()->blocErreur()->message(), "ServerException: " + message);
    const auto textes = page()->blocErreur()->findChildren<QLabel*>();
    const auto texte = std::find_if(textes.begin(), textes.end(),
                                    [&](QLabel* l) { return l->text() == "ServerException: " + message; });
    ASSERT_NE(texte, textes.end());
    EXPECT_EQ((*texte)->textFormat(), Qt::PlainText);
}

TEST_F(DefautsTableau, TheErrorBlockReadsTheMappedExceptionNotTheTransportWrapper) {
    server.on("GET", "/dashboard/snapshot", Reply::json(500, {{"message", "Erreur X"}}));
    ouvrir();
    ASSERT_TRUE(attendreCorps("blocErreur"));
    EXPECT_EQ(page()->blocErreur()->message(), "ServerException: Erreur X");

    // The service down: nothing listens on the address any more.
    server.close();
    page()->rafraichir();
    ASSERT_TRUE(spinUntil([&] {
        return corps() == "blocErreur" && page()->blocErreur()->message() != "ServerException: Erreur X";
    }));
    EXPECT_EQ(page()->blocErreur()->message(), "NetworkException: Impossible de joindre le serveur.");
}

TEST_F(DefautsTableau, F5RefreshesWhereverTheFocusIsOnThePage) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    ASSERT_TRUE(attendreCorps("zoneDonnees"));
    app->activateWindow();
    QApplication::setActiveWindow(app.get());
    QWidget* foyers[] = {page()->boutonSync(), page()->selecteurAnnee(), page()->boutonParametres(),
                         page()->tuiles()[1]};
    int attendues = server.count("GET", "/dashboard/snapshot");
    const auto f5 = [&](QWidget* cible) {
        QTest::keyClick(cible, Qt::Key_F5);
        ++attendues;
        return spinUntil([&] { return server.count("GET", "/dashboard/snapshot") == attendues; }) &&
               attendreCorps("zoneDonnees");
    };
    // Just signed in: the focus is nowhere on the page.
    if (QWidget* f = QApplication::focusWidget())
        f->clearFocus();
    ASSERT_TRUE(f5(app.get()));
    // After a press on the synchronisation button, which takes no focus from the mouse.
    statuts->add(SyncStatus::idle);
    ASSERT_TRUE(spinUntil([&] { return page()->boutonSync()->isEnabled(); }));
    QTest::mouseClick(page()->boutonSync(), Qt::LeftButton);
    ASSERT_TRUE(f5(QApplication::focusWidget() ? QApplication::focusWidget() : app.get()));
    for (QWidget* foyer : foyers) {
        SCOPED_TRACE(foyer->metaObject()->className());
        foyer->setFocus();
        ASSERT_TRUE(spinUntil([&] { return foyer->hasFocus(); }));
        ASSERT_TRUE(f5(QApplication::focusWidget()));
    }
    // Under a page stacked on top, the dashboard does not reload.
    router()->push("/annonces");
    drainEvents();
    QTest::keyClick(app.get(), Qt::Key_F5);
    drainEvents();
    EXPECT_EQ(server.count("GET", "/dashboard/snapshot"), attendues);
}

TEST_F(DefautsTableau, TheUserMenuShowsTheNameAndRoleInTheTextColours) {
    server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
    ouvrir();
    AvatarButton* avatar = page()->avatar();
    avatar->menuUtilisateur()->popup(avatar->mapToGlobal(QPoint(0, avatar->height())));
    ASSERT_TRUE(spinUntil([&] { return avatar->menuUtilisateur()->isVisible(); }));
    drainEvents();
    // The menu opens from the green bar; its labels keep the surface's text colours.
    const QImage nom = avatar->nomAffiche()->grab().toImage();
    EXPECT_GT(pixelsNear(nom, QColor("#111827"), 60), 20);
    const QImage role = avatar->roleAffiche()->grab().toImage();
    EXPECT_GT(pixelsNear(role, QColor("#4B5563"), 60), 10);
    avatar->menuUtilisateur()->hide();
}
