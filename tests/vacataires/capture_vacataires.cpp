// Saves the payment dialog of one statement line with "Virement" chosen, over a 1280 × 720
// window, as a PNG, after checking its texts and that no label is narrower than its text:
//   QT_QPA_PLATFORM=offscreen build/tests/vacataires/capture_vacataires
// writes vacataires_paiement.png into KORVANE_CAPTURES (else the current folder). Not a test:
// ctest does not run it.
#include "core/theme/app_theme.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "support/dashboard_fixture.h"
#include "sync_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using namespace korvane::vacataires;

namespace {

class Capture : public ScopeFixture {
protected:
    // Pinning the clock makes whatever the dialog reads from it the same on each run, so pictures
    // can be compared.
    Capture()
        : ScopeFixture({sessionUserIdProvider.overrideWith(sessionUserIdOverride)}) {
        clock.set(QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC));
        demarrer(utilisateur("u1"));
    }
};

TEST_F(Capture, PaiementUneLigneParVirement) {
    // The theme goes on before the widgets exist, since the widths measured below depend on its
    // fonts. It needs a QApplication: for a plain QCoreApplication the cast yields null.
    AppTheme::light().applyTo(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EtatVacation etat;
    etat.moisPaie = QStringLiteral("2026-02");
    LigneEtatVacation ligne;
    ligne.contratId = QStringLiteral("c1");
    ligne.nomComplet = QStringLiteral("Aminata Kountché");
    ligne.brut = 48500;
    ligne.net = 47530;
    etat.lignes = {ligne};

    QWidget fenetre;
    fenetre.resize(1280, 720);
    fenetre.show();
    // Passing the line selects payment of one person. The dialog for a whole statement does not
    // offer "virement", so findData would find no entry there.
    PayerEtatDialog d(*scope, etat, ligne, &fenetre);
    d.modes()->setCurrentIndex(d.modes()->findData(QStringLiteral("virement")));
    d.show();
    // Pending show and layout events must run first, otherwise the widths below would be read
    // before the layout has settled.
    drainEvents();

    EXPECT_TRUE(d.resume()->text().startsWith(QStringLiteral("Net à payer : ")));
    EXPECT_EQ(d.modes()->currentText(), QStringLiteral("Virement"));
    EXPECT_EQ(d.libelleReference()->text(), QStringLiteral("N° de chèque / référence *"));
    EXPECT_TRUE(d.imprimer()->isChecked());
    EXPECT_EQ(d.imprimer()->text(), QStringLiteral("Imprimer les quittances"));
    for (QLabel* l : d.findChildren<QLabel*>()) {
        // Wrapped labels may be narrower than their text, and picture labels have no text to
        // measure.
        if (l->isHidden() || l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
            continue;
        // horizontalAdvance measures a single line, so each line of a multi-line label is compared
        // on its own.
        for (const QString& ligneTexte : l->text().split(QLatin1Char('\n')))
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(ligneTexte))
                << ligneTexte.toStdString();
    }
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        if (!b->isHidden() && !b->text().isEmpty()) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
    }

    QImage image(1280, 720, QImage::Format_ARGB32);
    QPainter p(&image);
    // A new QImage holds undefined pixels; the window's grab covers it before the dialog is drawn
    // on top. The dialog is a window of its own and is missing from that grab, so it is added
    // separately, centred: a width of 480 would start at x = 400.
    p.drawPixmap(0, 0, fenetre.grab());
    const QPixmap dialogue = d.grab();
    p.drawPixmap((1280 - dialogue.width()) / 2, (720 - dialogue.height()) / 2, dialogue);
    // The painter must release the image before it is saved.
    p.end();
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    // save() does not create folders, so a missing target folder fails here.
    ASSERT_TRUE(image.save(QDir(dossier).filePath(QStringLiteral("vacataires_paiement.png"))));
}

} // namespace
