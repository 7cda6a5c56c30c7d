// Saves the grades hub with three period chips and the consultation page of a student with ten
// subject lines and a rank, 1280 × 720, as PNGs:
//   QT_QPA_PLATFORM=offscreen build/tests/bulletins/capture_bulletins
// writes bulletins_hub.png, consultation_bulletin.png and consultation_bulletin_bas.png into KORVANE_CAPTURES
// (else the current folder); and, for an account that never read the grades online, offline,
// bulletins_hub_refus.png, consultation_refus.png, saisie_refus.png and periodes_refus.png. Not a test: ctest
// does not run it.

#include "consultation_fixture.h"
#include "core/theme/app_theme.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "support/session_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

using namespace korvane;
using namespace korvane::test;

namespace {

class Capture : public ConsultationFixture {
protected:
    void SetUp() override {
        AppTheme::light().applyTo(*qApp);
        seed();
    }
    static void enregistrer(QWidget* w, const char* nom) {
        drainEvents();
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
        ASSERT_TRUE(w->grab().save(QDir(dossier).filePath(QString::fromLatin1(nom))));
    }
};

TEST_F(Capture, HubTroisPeriodes) {
    // p1 closed, p2 open, p3 locked: one chip of each state.
    auto local = std::make_shared<BulletinsLocalDataSourceImpl>(database());
    PeriodeEvaluation p1 = run(local->obtenirPeriode(QStringLiteral("p1"))).value();
    p1.statut = StatutPeriode::cloturee;
    PeriodeEvaluation p3 = p1;
    p3.id = QStringLiteral("p3");
    p3.ordre = 3;
    p3.libelle = QStringLiteral("3ᵉ Trimestre");
    p3.statut = StatutPeriode::verrouillee;
    run(local->cacherPeriodes({p1, p3}));

    BulletinsHubPage page(*scope);
    page.resize(1280, 720);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return page.puces().size() == 3; }));
    enregistrer(&page, "bulletins_hub.png");
}

TEST_F(Capture, ConsultationDixLignesEtRang) {
    ConsultationBulletinPage page(*scope, std::nullopt);
    page.resize(1280, 720);
    page.show();
    page.choisirClasse(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return page.selecteurEleve()->liste()->count() == 28; }));
    page.choisirEleve(QStringLiteral("e02"));
    page.choisirPeriode(QStringLiteral("p1"));
    ASSERT_TRUE(spinUntil([&] {
        auto* rang = page.vue() ? page.vue()->findChild<QLabel*>(QStringLiteral("rang")) : nullptr;
        return rang && rang->text() == QStringLiteral("2/27");
    }));
    enregistrer(&page, "consultation_bulletin.png");
    // The card scrolled to its foot: the synthesis block with the rank, and the print button.
    auto* defilement = page.vue()->findChild<QScrollArea*>();
    ASSERT_TRUE(defilement);
    defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    enregistrer(&page, "consultation_bulletin_bas.png");
}

// The session as the entry point installs it, for an account the service never answered.
class CaptureSession : public ConsultationFixture {
protected:
    CaptureSession()
        : ConsultationFixture(sessionReader()) {}
    void SetUp() override {
        AppTheme::light().applyTo(*qApp);
        seed();
    }
    template <typename Page> void capturer(const char* nom, std::function<bool(Page&)> pret) {
        Page page(*scope);
        page.resize(1280, 720);
        page.show();
        ASSERT_TRUE(spinUntil([&] { return pret(page); }));
        drainEvents();
        const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
        ASSERT_TRUE(page.grab().save(QDir(dossier).filePath(QString::fromLatin1(nom))));
    }
};

TEST_F(CaptureSession, PagesRefusees) {
    capturer<BulletinsHubPage>("bulletins_hub_refus.png",
                               [](BulletinsHubPage& p) { return p.etatPeriodes() == "refus"; });
    capturer<SaisieNotesPage>("saisie_refus.png",
                              [](SaisieNotesPage& p) { return p.etatCorps() == "refus"; });
    capturer<PeriodesPage>("periodes_refus.png", [](PeriodesPage& p) { return p.etatCorps() == "refus"; });
    ConsultationBulletinPage consultation(*scope, std::nullopt);
    consultation.resize(1280, 720);
    consultation.show();
    ASSERT_TRUE(spinUntil([&] { return !consultation.selecteursVisibles(); }));
    drainEvents();
    const QString dossier = qEnvironmentVariable("KORVANE_CAPTURES", QDir::currentPath());
    ASSERT_TRUE(consultation.grab().save(QDir(dossier).filePath(QStringLiteral("consultation_refus.png"))));
}

} // namespace
