#pragma once

#include "support/classes_pages_fixture.h"

#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "features/classes/presentation/pages/classe_detail_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "features/classes/presentation/widgets/filtre_classes_bar.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"
#include "framework/pdf/memory_print_sink.h"
#include "framework/ui/text.h"

#include <QApplication>

namespace korvane::test {

// A class record as the service sends it, with its head count and capacity.
inline Json classeJson(const char* id, const char* nom, const char* niveau, const char* annee, bool actif,
                       qint64 effectif, qint64 max) {
    Json c = classeJson(id, nom, niveau, annee, actif, effectif);
    c["effectifMax"] = max;
    return c;
}

// The class list and detail pages through the route table, over the stand-in service, a store in
// a temporary folder and the memory print sink.
class ClassesListTest : public ClassesPagesTest {
protected:
    ~ClassesListTest() override {
        // No list or roster is left loading against the store when the scope goes.
        for (int i = 0; i < 5; ++i)
            drainEvents();
    }

    ClassesListPage* liste(Json classes, const User& user = directeur()) {
        server.on("GET", "/classes", Reply::json(std::move(classes)));
        ouvrir(QStringLiteral("/classes"), user);
        auto* p = page<ClassesListPage>();
        EXPECT_TRUE(p);
        if (p) {
            EXPECT_TRUE(spinUntil([&] { return p->etatCorps() != "chargement"; }));
        }
        return p;
    }
    // The headings and class names of the list, in order.
    static QStringList lignes(ClassesListPage* p) {
        QStringList out;
        for (const LigneListeClasses& l : p->modele()->lignes())
            out << (l.classe ? l.classe->nom : l.entete);
        return out;
    }
    static int ligneDe(ClassesListPage* p, const QString& id) {
        for (int r = 0; r < p->modele()->rowCount(); ++r)
            if (const Classe* c = p->modele()->classe(r); c && c->id == id)
                return r;
        return -1;
    }
    // The window-modal dialog or menu of that type on screen.
    template <typename W> static W* visible() {
        W* trouve = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<W*>(w); d && d->isVisible())
                    return (trouve = d) != nullptr;
            return false;
        }));
        return trouve;
    }
    QString snack() const {
        auto* s = ui::currentSnackBar(view.get());
        return s && s->isVisible() ? s->text() : QString();
    }
    FiltreClasses filtre() { return scope->read(filtreClassesProvider); }

    std::shared_ptr<pdf::MemoryPrintSink> sink = std::make_shared<pdf::MemoryPrintSink>();
    pdf::ScopedPrintSink useSink{sink};
};

} // namespace korvane::test
