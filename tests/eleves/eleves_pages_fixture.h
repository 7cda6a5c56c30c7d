#pragma once

#include "support/classes_fixture.h"

#include "core/core_providers.h"
#include "core/widgets/eleve_card.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/choix_dialog.h"
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"
#include "features/lmd/presentation/providers/parcours_lmd_provider.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvane::test {

// `n` students "e1".."en" without class, boys and girls in turn.
inline Json eleves(int n) {
    Json out = Json::array();
    for (int i = 1; i <= n; ++i) {
        const std::string id = "e" + std::to_string(i);
        // The letter runs from A to Z and starts again, and the number keeps names distinct:
        // student 1 is "NomA1" with matricule "25-1001", student 27 is "NomA27" with "25-1027".
        const std::string nom = "Nom" + std::string(1, char('A' + (i - 1) % 26)) + std::to_string(i);
        Json e = eleveJson(id.c_str(), ("25-" + std::to_string(1000 + i)).c_str(), nom.c_str(), "Issa");
        e["sexe"] = i % 2 ? "M" : "F";
        out.push_back(std::move(e));
    }
    return out;
}

// The student pages over the real student repository: a database in a temporary folder, the
// stand-in service, the memory print sink and the higher-education tracks the test gives.
class ElevesPagesTest : public ClassesTest {
protected:
    ElevesPagesTest() {
        server.on(
            "GET", "/classes",
            Reply::json(Json::array({classeJson("c1", "6e A"), classeJson("c2", "5e B", "college_5e")})));
    }
    ~ElevesPagesTest() override {
        // No search is left running against the store when the scope goes.
        if (liste)
            spinUntil([&] { return !scope->read(elevesListeProvider).isLoading(); });
        // The pages were built on a reference to the scope, so they must be gone before it is.
        detail.reset();
        liste.reset();
        // Let the searches' background refreshes end before the store and the service go.
        for (int i = 0; i < 5; ++i)
            drainEvents();
        // A dialog left open would still be a top-level widget in the next test, where dialogue()
        // could pick it up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        scope.reset();
        drainEvents();
    }

    // Set attente before this call, as the repository receives it here.
    void creerScope(std::vector<state::Override> autres = {}) {
        repository_ = std::make_shared<EleveRepositoryImpl>(remote, local, connectivity, queue, attente);
        autres.push_back(eleveRepositoryProvider.overrideWithValue(repository_));
        autres.push_back(classeRepositoryProvider.overrideWithValue(
            std::make_shared<ClasseRepositoryImpl>(classeRemote, classeLocal, connectivity, queue, 5000ms)));
        autres.push_back(apiClientProvider.overrideWithValue(api));
        // The map is read when the provider runs, not when the scope is built.
        autres.push_back(parcoursLmdProvider.overrideWith([this](state::Ref&) { return ready(parcours); }));
        scope = std::make_unique<state::ProviderScope>(std::move(autres));
    }

    // The reply is registered before the page exists because the page starts loading by itself.
    // The extra overrides count only if this call creates the scope. The fixture owns the returned
    // page, and opening another list destroys it.
    ElevesListPage* ouvrirListe(Json donnees, std::vector<state::Override> autres = {}) {
        server.on("GET", "/eleves", Reply::json(std::move(donnees)));
        if (!scope)
            creerScope(std::move(autres));
        liste = std::make_unique<ElevesListPage>(*scope);
        liste->resize(1280, 720);
        liste->show();
        EXPECT_TRUE(spinUntil([&] { return liste->etatCorps() != "chargement"; }));
        return liste.get();
    }
    // Unlike ouvrirListe(), this does not wait for loading to end, so the test has to wait for
    // what it needs.
    EleveDetailPage* ouvrirDetail(const QString& id) {
        if (!scope)
            creerScope();
        detail = std::make_unique<EleveDetailPage>(*scope, id);
        detail->resize(1280, 720);
        detail->show();
        return detail.get();
    }

    // Returns null, with a recorded failure, if no visible dialog appears in time.
    static ChoixDialog* dialogue() {
        ChoixDialog* d = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<ChoixDialog*>(w); c && c->isVisible())
                    return (d = c) != nullptr;
            return false;
        }));
        return d;
    }
    static QString snack(QWidget* w) {
        auto* s = ui::currentSnackBar(w);
        return s && s->isVisible() ? s->text() : QString();
    }
    // Counts everything in the sink, so waiting for a second print takes n = 2.
    bool attendreImpression(std::size_t n = 1) {
        return spinUntil([&] { return sink->printed.size() >= n; });
    }
    FiltreEleves filtre() { return scope->read(filtreElevesProvider); }

    // Must stay declared before useSink, which is initialised from it.
    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink useSink{sink};
    QHash<QString, QString> parcours;
    // How long the student list waits for the service when the store holds students.
    std::chrono::milliseconds attente = 5000ms;
    std::shared_ptr<EleveRepositoryImpl> repository_;
    std::unique_ptr<state::ProviderScope> scope;
    std::unique_ptr<ElevesListPage> liste;
    std::unique_ptr<EleveDetailPage> detail;
};

} // namespace korvane::test
