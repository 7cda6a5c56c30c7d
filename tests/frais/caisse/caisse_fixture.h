#pragma once

#include "core/routing/app_routes.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"
#include "features/frais/caisse/presentation/widgets/paiement_form_widget.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "features/frais/recu/presentation/widgets/recu_paiement_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "support/app_fixture.h"
#include "support/eleves_fixture.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::test {

// One schedule line in short form. The due date and the mandatory flag come last so that a test
// can leave them out, which gives a mandatory line without a date.
struct LigneCaisse {
    const char* id;
    const char* libelle;
    qint64 montant;
    std::optional<QDate> echeance = std::nullopt;
    bool obligatoire = true;
};

// A schedule of the class "c1" for the fixture's year (the clock says 1 March 2025).
inline GrilleTarifaire grilleCaisse(const std::vector<LigneCaisse>& lignes) {
    GrilleTarifaire g{.id = QStringLiteral("g1"),
                      .classeId = QStringLiteral("c1"),
                      .anneeAcademique = QStringLiteral("2024-2025"),
                      .etablissementId = QStringLiteral("etab_1")};
    // Raised before each use, so the lines are numbered from 1 in the order of the vector.
    qint64 ordre = 0;
    for (const LigneCaisse& l : lignes) {
        // Stays empty for a line without a date; otherwise it is midnight local time on the day
        // given.
        std::optional<QDateTime> echeance;
        if (l.echeance)
            echeance = QDateTime(*l.echeance, QTime(0, 0), Qt::LocalTime);
        g.lignes.push_back(LigneTarifaire{.id = QString::fromUtf8(l.id),
                                          .type = TypeFrais::scolarite,
                                          .libelle = QString::fromUtf8(l.libelle),
                                          .montant = l.montant,
                                          .dateEcheance = echeance,
                                          .obligatoire = l.obligatoire,
                                          .ordre = ++ordre});
    }
    return g;
}

// A payment already made on `ligne`.
inline Json paiementCaisseJson(const char* id, const char* ligne, qint64 montant) {
    // The whole amount goes to a single line, so the total equals the sum of the allocations. The
    // receipt number derives from the id: "p0" becomes "REC-p0". Going through the mapper gives
    // the JSON the application itself would produce.
    Paiement p{.id = QString::fromUtf8(id),
               .numeroRecu = QStringLiteral("REC-") + QString::fromUtf8(id),
               .eleveId = QStringLiteral("e1"),
               .anneeAcademique = QStringLiteral("2024-2025"),
               .etablissementId = QStringLiteral("etab_1"),
               .montantTotal = montant,
               .datePaiement = QDateTime(QDate(2024, 10, 1), QTime(9, 0), Qt::UTC),
               .encaissePar = QStringLiteral("u1"),
               .allocations = {AllocationPaiement{QString::fromUtf8(ligne), montant}}};
    return PaiementEntityMapper::toDto(p).toJson();
}

// The whole application on the cash desk, against the stand-in service: the student "e1" of
// class "c1" and that class's schedule; payments get "REC-2025-0042".
class CaisseFixture : public AppFixture {
protected:
    // Overrides are handed to the base class, so a derived fixture can replace providers before
    // any test body runs.
    explicit CaisseFixture(std::vector<state::Override> autres = {})
        : AppFixture(std::move(autres)) {
        server.on("GET", "/dashboard/snapshot", Reply::json(Json::object()));
        eleve = eleveJson("e1", "25-0101", "Diallo", "Awa");
        eleve["classeId"] = "c1";
        // The later rule wins.
        server.onPrefix("GET", "/eleves/", Reply::json(404, {{"message", "Élève introuvable"}}));
        server.on("GET", "/eleves/e1", Reply::json(eleve));
        server.on("GET", "/frais/bourses-remises", Reply::json(Json::array()));
        server.on("GET", "/frais/paiements", Reply::json(Json::array()));
        // Returning nothing leaves the request to the other rules. A payment is echoed back with
        // an id and a receipt number added, so amounts and allocations in the answer are those the
        // application sent.
        server.handle([](const RecordedRequest& r) -> std::optional<Reply> {
            if (r.method != "POST" || r.path != "/frais/paiements")
                return std::nullopt;
            Json answer = r.json();
            answer["id"] = "srv-1";
            answer["numeroRecu"] = "REC-2025-0042";
            return Reply::json(201, answer);
        });
    }

    // Not called by the constructor, so each test chooses the schedule and should do so before the
    // student's file is opened.
    void grilleServie(const GrilleTarifaire& g) {
        server.on("GET", "/frais/grilles/par-classe",
                  Reply::json(GrilleTarifaireEntityMapper::toDto(g).toJson()));
    }

    // Signs in and opens the cash desk at `location`.
    EncaissementPage* ouvrirCaisse(const QString& location = AppRoutes::caisse,
                                   std::optional<User> user = utilisateur("u1", UserRole::caissier)) {
        ouvrir(std::move(user));
        router()->push(location);
        auto* p = qobject_cast<EncaissementPage*>(app->routerView()->currentPage());
        // EXPECT and not ASSERT, because the fatal form needs a function returning void. On
        // failure the caller gets a null pointer.
        EXPECT_TRUE(p);
        drainEvents();
        return p;
    }
    // Opens the cash desk on "e1" and waits for its file.
    PaiementPane* ouvrirDossier(std::optional<User> user = utilisateur("u1", UserRole::caissier)) {
        // The member is set before the wait because the condition reads it. The pane is null at
        // first, then says "chargement"; the wait ends on whatever state follows, including an
        // error, so callers check which one they got.
        page = ouvrirCaisse(AppRoutes::fraisEncaissement + QStringLiteral("?eleve=e1"), std::move(user));
        EXPECT_TRUE(spinUntil([&] { return page->paiement() && page->paiement()->etat() != "chargement"; }));
        return page->paiement();
    }
    static QString snackBar(QWidget* w) {
        // A bar that exists but is hidden counts as none, so an empty text means that nothing is
        // shown.
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }
    RecuPaiementDialog* recu() {
        // The dialog is created some time after the click, and being a child of the page is not
        // enough: it must also be visible. Callers assert the pointer before using it.
        RecuPaiementDialog* d = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (d = page->findChild<RecuPaiementDialog*>()) && d->isVisible(); }));
        return d;
    }
    static void saisir(PaiementFormWidget* f, const QString& montant) {
        // Replaces what the field held, unlike the key clicks used below, which add to it.
        f->champMontant()->edit()->setText(montant);
    }
    // Airtel Money with its reference and the sender's telephone, typed as a cashier does.
    static void saisirAirtel(PaiementFormWidget* f, const QString& reference, const QString& telephone) {
        // The mode is chosen first, because the reference and telephone fields are hidden under
        // another mode such as cash.
        QTest::mouseClick(f->puceMode(ModePaiement::airtelMoney), Qt::LeftButton);
        QTest::keyClicks(f->champReference()->edit(), reference);
        QTest::keyClicks(f->champTelephone()->edit(), telephone);
    }

    // Kept so that a test can change the student and register the answer again.
    Json eleve;
    // Not owned here. It has to be read again after navigation, which may bring another page.
    EncaissementPage* page = nullptr;
};

} // namespace korvane::test
