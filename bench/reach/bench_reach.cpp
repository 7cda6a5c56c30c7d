// Click to content, in milliseconds, of the pages the service's reach governs, with the program's
// own time-outs (a minute), against the demonstration service behind the relay: passing, then
// answering 503, never answering (a black hole) or answering every request `--delay` seconds late.
// For each mode: the grade grid and a student's page (whose records the store holds) opened twice,
// the payment statistics (never opened before) opened twice, a change of the student saved, and
// the cashier's restart with the session saved (the splash to the dashboard, the dashboard's
// figures, the fees hub).
//
//   bench_reach [--modes blackhole,503,delay] [--delay 20]
// Prints one line per measure: "<mode> <measure> <ms> <what the page showed>".

#include "app.h"
#include "app_router.h"
#include "bench/support/bench_support.h"
#include "core/auth/in_memory_secure_storage.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/network/connectivity_source.h"
#include "core/routing/app_routes.h"
#include "core/utils/date_utils.h"
#include "core/widgets/bloc_erreur.h"
#include "core/widgets/page_parts.h"
#include "demo-service/demo_service.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/stream.h"
#include "framework/ui/async_value_view.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text_field.h"
#include "main.h"
#include "service-relay/service_relay.h"
#include "support/async_test.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace korvane;
using relay::RelayMode;

namespace {

// Drives the whole application in-process, as a user would, and times how long its pages take to
// show something. The application talks to a relay placed before the demonstration service, and
// the relay's mode decides how requests fare. runMode is the scenario: it signs in and fills the
// store while the relay passes, switches the mode, then opens pages and polls small probe
// functions until one returns text. This connectivity source reports a wired network throughout,
// so the application is never told it is offline and meets the failures through its requests.
class Connected final : public ConnectivitySource {
public:
    QCoro::Task<ConnectivityKinds> current() override { co_return ConnectivityKinds{ConnectivityKind::ethernet}; }
    state::Stream<ConnectivityKinds> changes() override { return changes_.stream(); }

private:
    state::StreamController<ConnectivityKinds> changes_;
};

// In milliseconds: a little over two minutes, so a page that waits out two one-minute time-outs in
// a row is still measured.
const int kLimit = 130'000;

// The running application is declared after the service, the network manager, the relay and the
// folder, so it is destroyed before the things it uses.
struct Bench {
    demo::DemoService service;
    QNetworkAccessManager network;
    std::unique_ptr<relay::ServiceRelay> relay_;
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<InMemorySecureStorage> secure;
    std::unique_ptr<KorvaneRun> run;
    QString mode;

    Bench() {
        // Port 0 lets the system pick a free port. The address is known only after listening,
        // which is why the relay is created afterwards.
        service.listen(0);
        relay_ = std::make_unique<relay::ServiceRelay>(QUrl(service.baseUrl()));
        relay_->listen();
    }
    relay::ServiceRelay& relais() { return *relay_; }
    KorvaneApp* app() const { return run->root(); }
    // Null while another page is displayed. The probes read that as "not there yet" and are simply
    // polled again.
    template <typename P> P* shown() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }

    // Needs the folder and the secure storage made by fresh(). Calling it again without fresh()
    // starts the application on the same stored data and session.
    void start() {
        ApiClientConfig config;
        // The relay's address, not the service's, so that the mode in force applies to the
        // application's requests.
        config.baseUrl = ApiBaseUrl::check(relais().baseUrl());
        config.network = &network;
        run = startKorvane({secureStorageProvider.overrideWithValue(std::shared_ptr<SecureStorage>(secure)),
                            documentsFolderProvider.overrideWithValue([d = dir->path()] { return d; }),
                            connectivitySourceProvider.overrideWithValue(std::make_shared<Connected>()),
                            apiClientConfigProvider.overrideWithValue(config)});
        app()->resize(1280, 720);
        app()->show();
    }
    void fresh() {
        // The application goes first and its pending events are drained before the folder is
        // replaced, since replacing the QTemporaryDir deletes the old one from disk.
        run.reset();
        test::drainEvents();
        dir = std::make_unique<QTemporaryDir>();
        secure = std::make_shared<InMemorySecureStorage>();
    }
    bool signIn(const QString& email) {
        // Up to 30 seconds for the login page to appear, then as long again for the dashboard;
        // false if either does not come.
        if (!test::spinUntil([&] { return shown<LoginPage>(); }, 30000))
            return false;
        auto* login = shown<LoginPage>();
        login->emailField()->edit()->setText(email);
        login->passwordField()->edit()->setText(QStringLiteral("demo2026"));
        QTest::mouseClick(login->submitButton(), Qt::LeftButton);
        return test::spinUntil([&] { return app()->router()->location() == AppRoutes::dashboard; }, 30000);
    }
    void go(const QString& where) { app()->router()->go(where); }
    // Leaves for the settings page so that the next go() truly opens its page again, rather than
    // asking for the one already displayed.
    void away() {
        go(AppRoutes::parametres);
        test::spinUntil([&] { return app()->router()->location() == AppRoutes::parametres; }, 5000);
    }

    // Times `done` from now; prints the line.
    void measure(const char* what, const std::function<QString()>& done) {
        QElapsedTimer t;
        t.start();
        QString seen;
        // The probe's text is both the signal to stop and what gets printed. If the limit passes,
        // seen stays empty and the line reports about 130 000 ms.
        test::spinUntil([&] { return !(seen = done()).isEmpty(); }, kLimit);
        std::printf("%-9s %-28s %7lld ms  %s\n", qPrintable(mode), what, t.elapsed(),
                    seen.isEmpty() ? "(nothing within the limit)" : qPrintable(seen.left(70)));
        // Shows the line at once even when the output is redirected, as a run can last many
        // minutes.
        std::fflush(stdout);
    }

    QString stats() {
        auto* p = shown<StatistiquesPaiementsPage>();
        if (!p)
            return {};
        // An error text counts as content just as figures do: the measure is the time until the
        // user is told something. Other states keep the probe waiting.
        const QString e = p->etatContenu();
        if (e == QLatin1String("donnees"))
            return QStringLiteral("figures");
        if (e == QLatin1String("erreur"))
            return p->texteErreur();
        return {};
    }
    // The grid of 6e A, mathematics, second term: the time to its lines.
    QString grid() {
        // This probe also acts: at each poll it makes whichever selections are still missing. A
        // list that is not filled yet makes it return empty, and the next poll tries again.
        auto* page = shown<SaisieNotesPage>();
        if (!page)
            return {};
        const auto pick = [](QComboBox* list, const QString& prefix) {
            for (int i = 0; list && i < list->count(); ++i)
                if (list->itemText(i).startsWith(prefix)) {
                    // Does nothing when the entry is already current, so repeated polls do not
                    // select it, and trigger its effects, over and over.
                    if (list->currentIndex() != i) {
                        list->setCurrentIndex(i);
                        // setCurrentIndex() does not emit activated(), which Qt reserves for a
                        // user's choice, so it is emitted by hand.
                        emit list->activated(i);
                    }
                    return true;
                }
            return false;
        };
        // The || stops at the first list without a match, so the subject is not touched before the
        // class is chosen, nor the term before the subject.
        if (!pick(page->choixClasse(), QStringLiteral("6e A · ") + DateUtils::anneeAcademiqueCourante()) ||
            !pick(page->choixMatiere(), QStringLiteral("Mathématiques (coef. ")) ||
            !pick(page->choixPeriode(), QStringLiteral("2ᵉ Trimestre")))
            return {};
        // An empty grid is treated like one still loading, so only actual lines end the measure.
        if (page->chargement() || page->lignes().empty())
            return {};
        return QString::number(page->lignes().size()) + QStringLiteral(" lines");
    }
    QString student() {
        auto* p = shown<EleveDetailPage>();
        if (!p)
            return {};
        const QString e = p->etatCorps();
        // The record and the error both end the wait; other states give an empty string.
        return e == QLatin1String("fiche") || e == QLatin1String("erreur") ? e : QString();
    }
    QString dashboard() {
        auto* p = shown<DashboardPage>();
        if (!p)
            return {};
        // The error block is looked at first, so its message is what gets reported if it is
        // visible, whatever face the figures show.
        auto* bloc = p->findChild<BlocErreur*>(QStringLiteral("blocErreur"));
        if (bloc && bloc->isVisible())
            return bloc->message();
        return p->etatChiffres()->face() == ui::AsyncValueView::Face::Data ? QStringLiteral("figures") : QString();
    }
    QString hub() {
        auto* p = shown<FraisHubPage>();
        if (!p)
            return {};
        // A visible refusal ends the wait with its own text; otherwise any state but "chargement"
        // does.
        if (p->refus()->isVisible())
            return p->refus()->texte();
        const QString e = p->etatChiffres();
        return e == QLatin1String("chargement") ? QString() : e;
    }
    QString snack() {
        const ui::SnackBar* s = ui::currentSnackBar(app());
        // Only a message beginning with "Modifications" counts, so an unrelated snack bar does not
        // end the save measure.
        return s && s->text().startsWith(QStringLiteral("Modifications")) ? s->text() : QString();
    }

    // Names other than "blackhole" and "503" select the delay, the one mode that uses
    // delaySeconds.
    void setMode(const QString& m, int delaySeconds) {
        if (m == QLatin1String("blackhole"))
            relais().setMode(RelayMode::BlackHole);
        else if (m == QLatin1String("503"))
            relais().setMode(RelayMode::Unavailable);
        else
            relais().setMode(RelayMode::Delay, std::chrono::seconds(delaySeconds));
    }

    // Two independent halves, each starting from fresh(): the head's pages and save, then the
    // cashier's restart. A failed sign-in ends this mode, and main goes on to the next.
    void runMode(const QString& m, int delaySeconds) {
        mode = m;
        const QString eleve = QStringLiteral("eleve_lp_0014");
        // The head of establishment opens every page once online: the store holds them.
        fresh();
        relais().setMode(RelayMode::Pass);
        start();
        if (!signIn(QStringLiteral("directeur@korvane.test")))
            return void(std::printf("%s: sign-in failed\n", qPrintable(m)));
        go(AppRoutes::bulletinsSaisieNotes);
        measure("online grid", [&] { return grid(); });
        go(AppRoutes::inscriptionsDetail(eleve));
        measure("online student", [&] { return student(); });
        away();

        // Switched only now: the sign-in and the first visits needed a relay that passes, so that
        // the store holds the grid and the student.
        setMode(m, delaySeconds);
        for (const char* what : {"grid 1st", "grid 2nd"}) {
            go(AppRoutes::bulletinsSaisieNotes);
            measure(what, [&] { return grid(); });
            away();
        }
        for (const char* what : {"student 1st", "student 2nd"}) {
            go(AppRoutes::inscriptionsDetail(eleve));
            measure(what, [&] { return student(); });
            away();
        }
        // Never opened before: asked of the service.
        for (const char* what : {"statistics 1st", "statistics 2nd"}) {
            go(AppRoutes::fraisStatistiques);
            measure(what, [&] { return stats(); });
            away();
        }
        go(AppRoutes::inscriptionsModifier(eleve));
        // The form's final state is printed whatever it is, an error included.
        measure("form opened", [&] {
            auto* f = shown<EleveFormPage>();
            return f && f->etatCorps() != QLatin1String("chargement") ? f->etatCorps() : QString();
        });
        // Without a loaded form there is nothing to submit, so the "save" line is then left out.
        if (auto* f = shown<EleveFormPage>(); f && f->etatCorps() == QLatin1String("formulaire")) {
            f->champ(QStringLiteral("lieuNaissance"))->edit()->setText(QStringLiteral("Agadez"));
            QTest::mouseClick(f->boutonSoumettre(), Qt::LeftButton);
            measure("save", [&] { return snack(); });
        }

        // The cashier's restart with the session saved.
        fresh();
        relais().setMode(RelayMode::Pass);
        start();
        if (!signIn(QStringLiteral("caissier@korvane.test")))
            return void(std::printf("%s: cashier sign-in failed\n", qPrintable(m)));
        // Stops the application without fresh(), so the folder and the secure storage, and with
        // them the session, survive into the next start().
        run.reset();
        test::drainEvents();
        // Set before start(), so the restart itself already meets the degraded service.
        setMode(m, delaySeconds);
        start();
        measure("restart to dashboard", [&] {
            return app()->router()->location() == AppRoutes::dashboard ? QStringLiteral("dashboard") : QString();
        });
        // Timed from the moment the previous measure ended, so this is the extra wait after the
        // dashboard's location is reached, not the total since the restart.
        measure("dashboard figures", [&] { return dashboard(); });
        go(AppRoutes::frais);
        measure("fees hub", [&] { return hub(); });
        // Puts the relay back to passing before the application is torn down, so the mode does not
        // outlast its scenario.
        relais().setMode(RelayMode::Pass);
        run.reset();
        test::drainEvents();
    }
};

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication application(argc, argv);
    QStringList modes{QStringLiteral("blackhole"), QStringLiteral("503"), QStringLiteral("delay")};
    int delay = 20;
    const QStringList args = application.arguments();
    // Stops one short of the end because an option needs a value after it; "--delay" given last is
    // ignored and the default of 20 stays.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--modes"))
            modes = args[i + 1].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--delay"))
            delay = args[i + 1].toInt();
    }
    // One service and one relay serve the modes in turn, while the application, its folder and its
    // storage are renewed by fresh().
    Bench b;
    for (const QString& m : modes)
        b.runMode(m, delay);
    return 0;
}
