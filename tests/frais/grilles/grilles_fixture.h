/*
 * Gives the schedule page tests a provider scope whose fee store is a GrillesLocal held by the
 * test, so that what a test writes through stocker is what the pages read. The constructor puts
 * that scope in place, goes offline and caches two classes of the current year; liste and editeur
 * then open a page by its route and wait until it has finished loading. Tests set enPanne to make
 * the next reading of the schedules fail. Helpers that return a page use EXPECT, because ASSERT
 * needs a void function.
 */
#pragma once

#include "support/classes_pages_fixture.h"
#include "support/frais_data_fixture.h"

#include "features/frais/data/datasources/frais_local_data_source.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "features/frais/presentation/providers/frais_providers.h"

#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

namespace korvane::test {

// The store, failing its schedule reads when told.
class GrillesLocal final : public FraisLocalDataSourceImpl {
public:
    using FraisLocalDataSourceImpl::FraisLocalDataSourceImpl;
    bool enPanne = false;
    QCoro::Task<std::vector<GrilleTarifaire>> listerGrilles(std::optional<QString> annee,
                                                            bool actif) override {
        // The method is a coroutine, so this exception is kept in the task and comes out where the
        // caller awaits it, not at the call.
        if (enPanne)
            throw std::runtime_error("disque illisible");
        auto awaited = FraisLocalDataSourceImpl::listerGrilles(std::move(annee), actif);
        co_return co_await std::move(awaited);
    }
};

// The schedule pages shown by the route table over a store in a temporary folder, offline
// unless a test brings the network up, with classes of the current year in the store.
class GrillesPagesTest : public ClassesPagesTest {
protected:
    GrillesPagesTest() {
        // fraisLocal is already built here, since member initializers run before the constructor
        // body. The override hands out that same object, so setting enPanne reaches the pages.
        scope = std::make_unique<state::ProviderScope>(std::vector<state::Override>{
            apiClientProvider.overrideWithValue(api), databaseProvider.overrideWithValue(db),
            connectivityServiceProvider.overrideWithValue(connectivity),
            syncQueueDaoProvider.overrideWithValue(queue), authRepositoryProvider.overrideWithValue(auth),
            fraisLocalDataSourceProvider.overrideWith(
                [this](state::Ref&) -> std::shared_ptr<FraisLocalDataSource> { return fraisLocal; })});
        source->setOnline(false);
        // Read before the classes are cached because both carry this year, as do the schedules
        // from grilleDe.
        annee = scope->read(anneeAcademiqueCouranteProvider);
        Classe c = classe("cls_6a", "6e A");
        c.anneeAcademique = annee;
        run(classeLocal->cacherClasse(c));
        Classe d = classe("cls_5b", "5e B", NiveauScolaire::cinquieme);
        d.anneeAcademique = annee;
        run(classeLocal->cacherClasse(d));
    }

    GrilleTarifaire grilleDe(const char* id, const char* classeId, std::vector<qint64> montants) {
        // grille is asked for as many lines as there are amounts, and the loop below overwrites
        // their montant: {50000, 100000} gives two lines, an empty vector none.
        GrilleTarifaire g = grille(id, classeId, int(montants.size()), annee.toLatin1().constData());
        for (std::size_t i = 0; i < montants.size(); ++i)
            g.lignes[i].montant = montants[i];
        return g;
    }
    void stocker(const GrilleTarifaire& g) { run(fraisLocal->cacherGrille(g)); }
    std::optional<GrilleTarifaire> stockee(const QString& id) { return run(fraisLocal->obtenirGrille(id)); }
    std::vector<std::string> file() {
        return column("SELECT entity_type || '|' || operation FROM sync_queue ORDER BY id");
    }

    GrillesListePage* liste() {
        ouvrir(QStringLiteral("/frais/grilles"), directeur());
        auto* p = page<GrillesListePage>();
        EXPECT_TRUE(p);
        if (p) {
            EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        }
        return p;
    }
    // The editor pushed over the list, so that a save can pop back to it.
    GrilleFormPage* editeur(const std::optional<QString>& id = std::nullopt, const User& user = directeur()) {
        ouvrir(QStringLiteral("/frais/grilles"), user);
        router->push(id ? QStringLiteral("/frais/grilles/") + *id + QStringLiteral("/modifier")
                        : QStringLiteral("/frais/grilles/creer"));
        drainEvents();
        auto* p = page<GrilleFormPage>();
        EXPECT_TRUE(p);
        if (p) {
            // The drop-down needs an entry before choisirClasse can find a class in it.
            EXPECT_TRUE(spinUntil([&] { return !p->occupe() && p->choixClasse()->count() > 0; }));
        }
        return p;
    }
    static void choisirClasse(GrilleFormPage* p, const QString& id) {
        const int i = p->choixClasse()->findData(id);
        ASSERT_GE(i, 0);
        p->choixClasse()->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is sent by hand.
        emit p->choixClasse()->activated(i);
    }
    static void saisir(GrilleFormPage* p, std::size_t ligne, const QString& montant) {
        p->editeurs().at(ligne)->champMontant()->edit()->setText(montant);
    }

    QString annee;
    std::shared_ptr<GrillesLocal> fraisLocal = std::make_shared<GrillesLocal>(db);
};

} // namespace korvane::test
