/*
 * Opens the exams page against a scripted server under a fixed clock, and gives tests short ways
 * to reach its widgets. The constructor scripts a default reply for the routes the page and form
 * read, and a test replaces one before the read it wants to change. ouvrirPage comes first and
 * returns once the list has settled; ouvrirFormulaire then clicks through to the form, and pret
 * tells when its dependent selectors have settled too. The default data mixes establishments,
 * years and statuses so that the form's filters have something to leave out.
 */
#pragma once

#include "core/widgets/page_parts.h"
#include "features/examens/domain/services/choix_examen.h"
#include "features/examens/presentation/pages/examens_page.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "features/examens/presentation/widgets/convocations_sheet.h"
#include "features/examens/presentation/widgets/examen_card.h"
#include "features/examens/presentation/widgets/examen_form_dialog.h"
#include "core/theme/palette.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/text.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "framework/ui/time_picker_dialog.h"
#include "support/app_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace korvane::test {

// Type, date and hours are the same for each exam, so cards differ only by label, status and
// number of convocations.
inline Json examenJson(const char* id, const char* libelle, const char* statut, int convocations = 0) {
    return {{"id", id},           {"libelle", libelle},       {"type", "composition"},
            {"statut", statut},   {"dateExamen", "2026-03-05"}, {"heureDebut", "08:00"},
            {"heureFin", "10:00"}, {"nbConvocations", convocations}};
}

// Room and seat are taken as Json so that a caller can pass nullptr for a pupil without a place.
// The matricule follows from the id: "1" gives "M-1".
inline Json convocationJson(const char* id, const char* nom, Json salle, Json place) {
    return {{"id", id}, {"nomComplet", nom}, {"matricule", "M-" + std::string(id)}, {"classe", "6e A"},
            {"salle", salle}, {"numeroPlace", place}};
}

// The exams page and its form over the stand-in service, in March of the 2025-2026 year.
class PageExamens : public AppFixture {
protected:
    // Runs before the test body, so a test can still replace a reply ahead of ouvrirPage.
    PageExamens() {
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
        server.on("GET", "/etablissements",
                  Reply::json(Json::array({{{"id", "e1"}, {"nom", "Complexe scolaire Les Palmiers"}}})));
        // Only c1 fits establishment e1 in 2025-2026: c2 is from the year before and c3 belongs to
        // e2.
        server.on("GET", "/classes",
                  Reply::json(Json::array({
                      {{"id", "c1"}, {"nom", "6e A"}, {"etablissementId", "e1"}, {"anneeAcademique", "2025-2026"}},
                      {{"id", "c2"}, {"nom", "6e B"}, {"etablissementId", "e1"}, {"anneeAcademique", "2024-2025"}},
                      {{"id", "c3"}, {"nom", "5e A"}, {"etablissementId", "e2"}, {"anneeAcademique", "2025-2026"}},
                  })));
        // m2 names no establishment, and the form offers it under e1 and e2 alike.
        server.on("GET", "/bulletins/matieres",
                  Reply::json(Json::array({
                      {{"id", "m1"}, {"libelle", "Mathématiques"}, {"etablissementId", "e1"}},
                      {{"id", "m2"}, {"libelle", "Musique"}},
                      {{"id", "m3"}, {"libelle", "Physique"}, {"etablissementId", "e2"}},
                  })));
        // Of these only p2 is offered for e1: p1 is closed, p3 is locked and p4 is open but from
        // another year. p2 carries no status, which counts as open.
        server.on("GET", "/bulletins/periodes",
                  Reply::json(Json::array({
                      {{"id", "p1"}, {"libelle", "Trimestre 1"}, {"etablissementId", "e1"},
                       {"anneeAcademique", "2025-2026"}, {"statut", "cloturee"}},
                      {{"id", "p2"}, {"libelle", "Trimestre 2"}, {"etablissementId", "e1"},
                       {"anneeAcademique", "2025-2026"}},
                      {{"id", "p3"}, {"libelle", "Trimestre 3"}, {"etablissementId", "e1"},
                       {"anneeAcademique", "2025-2026"}, {"statut", "verrouillee"}},
                      {{"id", "p4"}, {"libelle", "Trimestre 2 ancien"}, {"etablissementId", "e1"},
                       {"anneeAcademique", "2024-2025"}, {"statut", "ouverte"}},
                  })));
        // s3 has a code but neither label nor capacity, so it appears as "LABO" without a number
        // of places.
        server.on("GET", "/edt/salles",
                  Reply::json(Json::array({
                      {{"id", "s1"}, {"libelle", "Salle 1"}, {"etablissementId", "e1"}, {"capacite", 40}},
                      {{"id", "s2"}, {"libelle", "Amphi"}, {"capacite", 120}},
                      {{"id", "s3"}, {"code", "LABO"}, {"etablissementId", "e1"}},
                  })));
        // Covers the four statuses that have a label of their own, plus "reporte", which the card
        // shows as it stands. x2 and x3 share a status but differ in convocations, which changes
        // their button text.
        server.on("GET", "/examens",
                  Reply::json(Json::array({examenJson("x1", "Compo Maths T1", "publie", 3),
                                           examenJson("x2", "Devoir Français", "planifie"),
                                           examenJson("x3", "Compo SVT", "planifie", 2),
                                           examenJson("x4", "Compo Anglais", "annule"),
                                           examenJson("x5", "Oral", "en_cours"),
                                           examenJson("x6", "Blanc", "reporte")})));
    }

    // Waits for the end of loading, whether that is a list or an error message, so it also serves
    // tests whose first read fails. The check on p inside the wait is needed because EXPECT_TRUE
    // does not stop the function on a null page.
    ExamensPage* ouvrirPage() {
        ouvrir(utilisateur("censeur"));
        router()->go("/examens");
        auto* p = qobject_cast<ExamensPage*>(app->routerView()->currentPage());
        EXPECT_TRUE(p);
        EXPECT_TRUE(spinUntil([&] { return p && p->etatCorps() != "chargement"; }));
        return p;
    }
    // Waits for a visible descendant of the given type; a closed dialog may still exist as a
    // hidden child, hence the visibility check. If several are visible the last one found wins,
    // and on a timeout the result is null with a failure recorded.
    template <typename D> D* visible(QWidget* dans) {
        D* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (auto* candidat : dans->findChildren<D*>())
                if (candidat->isVisible())
                    d = candidat;
            return d != nullptr;
        }));
        return d;
    }
    ExamenFormDialog* ouvrirFormulaire(ExamensPage* page) {
        QTest::mouseClick(page->boutonPlanifier(), Qt::LeftButton);
        auto* d = visible<ExamenFormDialog>(page);
        // Only the establishment selector is awaited. The other four may still be loading, so
        // callers that use them wait on pret as well.
        EXPECT_TRUE(spinUntil([&] { return d->selecteur("etablissement")->etat() != "chargement"; }));
        return d;
    }
    // True means that loading is over, not that it succeeded: an empty or failed selector counts
    // as ready too.
    static bool pret(ExamenFormDialog* d) {
        for (const char* nom : {"classe", "matiere", "periode", "salle"})
            if (d->selecteur(nom)->etat() == "chargement")
                return false;
        return true;
    }
    // ASSERT_GE leaves only this helper, so after a missing label the test carries on with nothing
    // chosen. Selecting the entry that is already current changes nothing, and the combo box then
    // reports no change.
    static void choisir(SelecteurExamen* s, const QString& libelle) {
        const int i = s->liste()->findText(libelle);
        ASSERT_GE(i, 0) << libelle.toStdString();
        s->liste()->setCurrentIndex(i);
    }
    static QStringList offerts(SelecteurExamen* s) {
        QStringList out;
        for (const auto& o : s->options())
            out << o.libelle;
        return out;
    }
    // No bar and a hidden bar both give an empty string, so comparing with "" means that no
    // message is on display.
    QString snackBar(QWidget* contexte) const {
        auto* s = ui::currentSnackBar(contexte);
        return s && s->isVisible() ? s->text() : QString();
    }
    // Returns null for an id that is not on the page.
    ExamenCard* carte(ExamensPage* page, const QString& id) {
        for (auto* c : page->cartes())
            if (c->examen().id == id)
                return c;
        return nullptr;
    }

    // The clock must be declared before the guard that installs it: members are destroyed in
    // reverse order, so the guard goes first while the clock still exists. The day, 1 March 2026,
    // is also the one the date picker opens on.
    async::FixedClock horloge{QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)};
    async::ScopedClock installe{horloge};
};

} // namespace korvane::test
