/*
 * Checks where the application's router lands for a given session state and address, and which
 * page it then builds. A scripted session replaces the real one, so a test sets the state directly
 * and reads the location straight after, without waiting. RoutedScope joins that session, the
 * router and a view, because the pages themselves are needed to check class, title and ids. The
 * tests go from the redirect rules, through session changes and the limit on redirects, to the
 * table of addresses and the encoding of ids in them.
 */
#include "app_router.h"
#include "core/routing/app_routes.h"
#include "core/utils/date_utils.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/classes/presentation/pages/affectation_eleves_page.h"
#include "features/classes/presentation/pages/classe_detail_page.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "framework/routing/error_page.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "shell_fixture.h"
#include "support/async_test.h"

#include "framework/state/scope_work.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::ScriptedAuthNotifier;
using korvane::test::scriptedNotifier;
using korvane::test::scriptedSession;
using korvane::test::userWith;

namespace {

const AuthState signedIn = AuthAuthenticated{userWith(QStringLiteral("u1"))};

// The router of a scope whose session is scripted, shown by a view so its pages get built.
struct RoutedScope {
    // The session has its state before the router is first read, so the first location is already
    // the one that state leads to.
    explicit RoutedScope(const AuthState& initial)
        : scope({scriptedSession(initial)})
        , router(scope.read(appRouterProvider))
        , view(router.get()) {}
    // What the pages asked for ends before they go, as when the program ends.
    ~RoutedScope() { state::settleWork(scope, std::chrono::seconds(2)); }

    ScriptedAuthNotifier& session() { return scriptedNotifier(scope); }
    QWidget* page() const { return view.currentPage(); }
    // The meta-object gives the name with its namespace, such as "korvane::LoginPage". A page
    // class without Q_OBJECT would report the name of its base class instead.
    QString className() const { return QString::fromUtf8(page()->metaObject()->className()); }
    // A page without an app bar gives an empty title, so a comparison fails with a readable
    // message instead of dereferencing null.
    QString title() const {
        if (auto* bar = page()->findChild<ui::AppBar*>())
            return bar->title();
        return {};
    }
    // Lists the locations from the outermost page to the current one: "/classes/c9/affectation"
    // gives "/classes", "/classes/c9" and then itself.
    QStringList stack() const {
        QStringList out;
        for (const auto& p : router->stack())
            out << p.location;
        return out;
    }

    // The order of declaration is the order of construction: the router is read from the scope and
    // the view points at the router. Destruction runs the other way, and the destructor's body
    // comes before it, so the work is settled while the pages, router and scope all still exist.
    state::ProviderScope scope;
    std::shared_ptr<routing::Router> router;
    routing::RouterView view;
};

} // namespace

TEST(AppRedirect, SendsEachSessionStateToItsSideOfTheApplication) {
    const AuthState failed = AuthError{AuthFailure::standard()};
    // Signed out with a message, as after a check that could not be completed. It must be sent to
    // the same place as a plain signed-out state.
    const AuthState checkFailed = AuthUnauthenticated{QStringLiteral("Problème de connexion.")};
    struct Case {
        const char* name;
        AuthState state;
        QString asked;
        QString lands;
    };
    // While the session is being checked, all addresses lead to "/". Loading and error behave as
    // signed out and lead to "/login". A signed-in user is moved only away from "/" and "/login";
    // "/nulle-part" stays as asked, since the redirect does not judge whether a page exists.
    const Case cases[] = {
        {"checking", AuthState::checking(), "/", "/"},
        {"checking", AuthState::checking(), "/login", "/"},
        {"checking", AuthState::checking(), "/dashboard", "/"},
        {"checking", AuthState::checking(), "/nulle-part", "/"},
        {"loading", AuthState::loading(), "/", "/login"},
        {"loading", AuthState::loading(), "/login", "/login"},
        {"loading", AuthState::loading(), "/dashboard", "/login"},
        {"loading", AuthState::loading(), "/nulle-part", "/login"},
        {"unauthenticated", AuthState::unauthenticated(), "/", "/login"},
        {"unauthenticated", AuthState::unauthenticated(), "/login", "/login"},
        {"unauthenticated", AuthState::unauthenticated(), "/dashboard", "/login"},
        {"unauthenticated", AuthState::unauthenticated(), "/nulle-part", "/login"},
        {"unauthenticated with message", checkFailed, "/dashboard", "/login"},
        {"error", failed, "/", "/login"},
        {"error", failed, "/login", "/login"},
        {"error", failed, "/dashboard", "/login"},
        {"error", failed, "/nulle-part", "/login"},
        {"authenticated", signedIn, "/", "/dashboard"},
        {"authenticated", signedIn, "/login", "/dashboard"},
        {"authenticated", signedIn, "/dashboard", "/dashboard"},
        {"authenticated", signedIn, "/nulle-part", "/nulle-part"},
        {"authenticated", signedIn, "/login?x=1", "/dashboard"},
        {"authenticated", signedIn, "/classes/c9", "/classes/c9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.asked.toStdString());
        // A new scope for each case, so that neither the location nor the session of the previous
        // one can affect where this one lands.
        RoutedScope routed(c.state);
        routed.router->go(c.asked);
        EXPECT_EQ(routed.router->location(), c.lands);
        // The pure function agrees with the router on the path alone.
        const auto target = appRedirect(c.state, routing::RouteMatcher({}).match(c.asked).path);
        // No value means that the address may stay, hence the fallback to the one asked. For
        // "/login?x=1" the matcher gives the path "/login", and the redirect answers "/dashboard";
        // for "/classes/c9" it answers nothing, and the asked address is the expected one. The
        // matcher needs no routes here, as only its splitting of the address is used.
        EXPECT_EQ(target.value_or(c.asked), c.lands);
    }
}

TEST(AppRedirect, AnUnknownAddressShowsTheErrorPageOnlyToASignedInUser) {
    RoutedScope routed(signedIn);
    // The message must repeat the address with its query, not just the path that failed to match.
    routed.router->go("/nulle-part?onglet=2");
    auto* error = qobject_cast<routing::ErrorPage*>(routed.page());
    ASSERT_TRUE(error);
    EXPECT_EQ(routed.title(), "Erreur");
    EXPECT_EQ(error->findChild<QLabel*>("errorMessage")->text(), "Page introuvable : /nulle-part?onglet=2");

    RoutedScope signedOut(AuthState::unauthenticated());
    // The same unknown path, signed out, ends on the sign-in page: the redirect takes precedence
    // over the error page, so a signed-out user is not told which addresses exist.
    signedOut.router->go("/nulle-part");
    EXPECT_EQ(signedOut.router->location(), "/login");
    EXPECT_EQ(signedOut.className(), "korvane::LoginPage");
}

TEST(AppRouter, FollowsEveryChangeOfTheSessionAndForgetsTheAskedAddress) {
    RoutedScope routed(AuthState::checking());
    EXPECT_EQ(routed.router->location(), "/");
    EXPECT_EQ(routed.className(), "korvane::SplashPage");
    // While the session is checked, nothing leaves the splash page.
    routed.router->go("/dashboard");
    // The request is not kept for later either: the next change of session leads to "/login", and
    // the sign-in further down leads to "/dashboard".
    EXPECT_EQ(routed.router->location(), "/");

    // Nothing but the session changes here. The router must react to it by itself, without a call
    // to go.
    routed.session().set(AuthState::unauthenticated());
    EXPECT_EQ(routed.router->location(), "/login");
    routed.router->go("/classes/c9");
    EXPECT_EQ(routed.router->location(), "/login");

    // A sign-in in progress and a failed one keep the user on the sign-in page.
    routed.session().set(AuthState::loading());
    EXPECT_EQ(routed.router->location(), "/login");
    routed.session().set(AuthError{AuthFailure::standard()});
    EXPECT_EQ(routed.router->location(), "/login");

    // Signing in leads to the dashboard and not to "/classes/c9", which was asked for while signed
    // out.
    routed.session().set(signedIn);
    EXPECT_EQ(routed.router->location(), "/dashboard");
    EXPECT_EQ(routed.className(), "korvane::DashboardPage");
    EXPECT_EQ(routed.title(), "Tableau de bord");

    // Starts from an address three pages deep, so the check on the stack shows that signing out
    // removes the pages underneath as well, not only the top one.
    routed.router->go("/classes/c9/affectation");
    routed.session().set(AuthState::unauthenticated());
    EXPECT_EQ(routed.stack(), QStringList({"/login"}));
}

TEST(AppRouter, FollowsFiveRedirectsAndRefusesASixth) {
    state::ProviderScope scope({scriptedSession(signedIn)});
    EXPECT_EQ(appRouterConfig(scope).initialLocation, "/");
    // The application's settings with a redirect that sends "/rN" on to "/rN+1" until "/r<last>".
    const auto routerWithChain = [&scope](int last) {
        // Starts from the real configuration and replaces only the redirect and the first address,
        // so the limit under test is the one the application runs with.
        routing::RouterConfig config = appRouterConfig(scope);
        // The redirect captures last by value because the router keeps it after this lambda has
        // returned.
        config.redirect = [last](const routing::RouteMatchList& target) -> std::optional<QString> {
            // Skips the two characters "/r" and reads the rest as a number: "/r3" gives 3 and
            // leads on to "/r4", unless 3 is the last.
            const int n = target.path.mid(2).toInt();
            return n == last ? std::nullopt : std::optional(QStringLiteral("/r%1").arg(n + 1));
        };
        // The router follows the redirects for its initial address while it is constructed, so the
        // results can be read without calling go.
        config.initialLocation = "/r0";
        return std::make_unique<routing::Router>(std::move(config));
    };
    // From "/r0" to "/r5" takes exactly five redirects, the most that are followed. The check
    // excludes only the error about too many, so it does not depend on "/r5" having a page.
    const auto five = routerWithChain(5);
    EXPECT_EQ(five->location(), "/r5");
    EXPECT_NE(five->current().error, routing::RouteErrorKind::TooManyRedirects);

    // Reaching "/r6" would take a sixth redirect. The router then reports the error at the address
    // first asked, "/r0", and not at the last one it got to.
    const auto six = routerWithChain(6);
    EXPECT_EQ(six->current().error, routing::RouteErrorKind::TooManyRedirects);
    EXPECT_EQ(six->location(), "/r0");
}

TEST(AppRouter, EveryAddressBuildsItsPageWithItsTitleAndArguments) {
    struct Case {
        QString address;
        QString page;
        QString title;
        QStringList stack = {}; // empty: not checked
    };
    // Fixed words must win over ids: "/classes/creer" builds the form, not the detail of a class
    // called "creer". "/frais/encaissement" and "/caisse" build the same page, but only the first
    // has "/frais" beneath it. A query stays part of the location in the stack. The title of
    // "/frais/grilles" is computed with the current school year, so the row stays right from one
    // year to the next.
    const Case cases[] = {
        {"/dashboard", "DashboardPage", "Tableau de bord"},
        {"/parametres", "ParametresPage", "Paramètres"},
        {"/utilisateurs", "UtilisateursPage", "Gestion des utilisateurs"},
        {"/inscriptions", "ElevesListPage", "Élèves"},
        {"/inscriptions/creer",
         "EleveFormPage",
         "Inscrire un nouvel élève",
         {"/inscriptions", "/inscriptions/creer"}},
        {"/inscriptions/e7", "EleveDetailPage", "Fiche élève", {"/inscriptions", "/inscriptions/e7"}},
        {"/inscriptions/e7/modifier",
         "EleveFormPage",
         "Modifier l'élève",
         {"/inscriptions", "/inscriptions/e7", "/inscriptions/e7/modifier"}},
        {"/classes", "ClassesListPage", "Classes"},
        {"/classes/creer", "ClasseFormPage", "Nouvelle classe"},
        {"/classes/c9", "ClasseDetailPage", "Détail de la classe"},
        {"/classes/c9/modifier", "ClasseFormPage", "Modifier la classe"},
        {"/classes/c9/affectation",
         "AffectationElevesPage",
         "Affectation",
         {"/classes", "/classes/c9", "/classes/c9/affectation"}},
        {"/frais", "FraisHubPage", "Frais de scolarité"},
        {"/frais/encaissement", "EncaissementPage", "Encaissement"},
        {"/frais/encaissement?eleve=e1",
         "EncaissementPage",
         "Encaissement",
         {"/frais", "/frais/encaissement?eleve=e1"}},
        {"/frais/journal", "JournalCaissePage", "Journal de caisse"},
        {"/frais/statistiques", "StatistiquesPaiementsPage", "Statistiques de paiement"},
        {"/frais/dossier/e1", "CompteElevePage", "Compte élève", {"/frais", "/frais/dossier/e1"}},
        {"/frais/grilles", "GrillesListePage",
         "Grilles tarifaires · " + DateUtils::anneeAcademiqueCourante()},
        {"/frais/grilles/creer",
         "GrilleFormPage",
         "Nouvelle grille tarifaire",
         {"/frais", "/frais/grilles", "/frais/grilles/creer"}},
        {"/frais/grilles/g3/modifier",
         "GrilleFormPage",
         "Modifier la grille tarifaire",
         {"/frais", "/frais/grilles", "/frais/grilles/g3/modifier"}},
        {"/caisse", "EncaissementPage", "Encaissement", {"/caisse"}},
        {"/bulletins", "BulletinsHubPage", "Bulletins & Évaluation"},
        {"/bulletins/matieres", "MatieresPage", "Matières"},
        {"/bulletins/periodes", "PeriodesPage", "Trimestres"},
        {"/bulletins/releves-modules", "ReleveModulesPage", "Relevés par modules"},
        {"/bulletins/saisie-notes", "SaisieNotesPage", "Saisie des notes"},
        {"/bulletins/consultation?eleve=e2", "ConsultationBulletinPage", "Consulter un bulletin"},
        {"/communication", "CommunicationHubPage", "Communication"},
        {"/annonces", "MesAnnoncesPage", "Mes annonces"},
        {"/certificats", "CertificatsPage", "Certificats"},
        {"/examens", "ExamensPage", "Examens"},
        {"/vacataires", "VacatairesPage", "Vacataires"},
        {"/paie", "RhPage", "RH / Paie"},
        {"/lmd", "LmdPage", "Programmes LMD"},
        {"/etablissements", "EtablissementsPage", "Établissements"},
        {"/annees-academiques", "AnneesAcademiquesPage", "Annees academiques"},
        {"/grilles-tarifaires", "GrillesTarifairesPage", "Grilles tarifaires"},
    };
    // One scope serves the whole table, so each address is reached from the one before it, as in
    // use, and pages left over from the previous stack would show.
    RoutedScope routed(signedIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        routed.router->go(c.address);
        EXPECT_EQ(routed.router->location(), c.address);
        EXPECT_EQ(routed.className(), "korvane::" + c.page);
        EXPECT_EQ(routed.title(), c.title);
        if (!c.stack.isEmpty()) {
            EXPECT_EQ(routed.stack(), c.stack);
        }
        // Every page of the stack is built, the innermost on top.
        EXPECT_EQ(routed.view.pageCount(), int(routed.router->stack().size()));
    }
    // Twenty is the 18 different first segments in the table above plus "/" and "/login". A new
    // route at the top level changes this number and should bring its own row.
    EXPECT_EQ(routing::RouteMatcher(appRouteTable(routed.scope)).routes().size(), 20u);
}

TEST(AppRouter, PagesGetTheIdOfThePathAndTheStudentOfTheQuery) {
    RoutedScope routed(signedIn);
    // Page appears only in the body and cannot be deduced from the arguments, which is why the
    // calls name operator() and its type explicitly. The result is null when another class of page
    // was built, so the calls are followed by an assertion.
    const auto current = [&]<typename Page>(const QString& address) {
        routed.router->go(address);
        return qobject_cast<Page*>(routed.page());
    };

    auto* affectation = current.operator()<AffectationElevesPage>("/classes/c9/affectation");
    ASSERT_TRUE(affectation);
    EXPECT_EQ(affectation->classeId(), "c9");
    auto* encaissement = current.operator()<EncaissementPage>("/frais/encaissement?eleve=e1");
    ASSERT_TRUE(encaissement);
    EXPECT_EQ(encaissement->eleveId(), std::optional<QString>("e1"));
    // Without a query the page must get no student at all, which is not the same as an empty id.
    encaissement = current.operator()<EncaissementPage>("/frais/encaissement");
    ASSERT_TRUE(encaissement);
    EXPECT_EQ(encaissement->eleveId(), std::nullopt);
    // The same page class under "/caisse" ignores the query: the student is passed on only by the
    // route under "/frais".
    encaissement = current.operator()<EncaissementPage>("/caisse?eleve=e1");
    ASSERT_TRUE(encaissement);
    EXPECT_EQ(encaissement->eleveId(), std::nullopt);
    auto* consultation = current.operator()<ConsultationBulletinPage>("/bulletins/consultation");
    ASSERT_TRUE(consultation);
    EXPECT_EQ(consultation->eleveId(), std::nullopt);
    // The form serves both to create and to modify a class; having no id is what marks a creation.
    auto* nouvelle = current.operator()<ClasseFormPage>("/classes/creer");
    ASSERT_TRUE(nouvelle);
    EXPECT_EQ(nouvelle->classeId(), std::nullopt);
    // Here the id is in the middle of the path, between fixed segments, and must come out without
    // "modifier".
    auto* grille = current.operator()<GrilleFormPage>("/frais/grilles/g3/modifier");
    ASSERT_TRUE(grille);
    EXPECT_EQ(grille->grilleId(), std::optional<QString>("g3"));
}

TEST(AppRoutes, BuildersEncodeTheIdAndTheRouterHandsItBackDecoded) {
    // Left as it is, this id would break the address: "/classes/a/b?c" reads as a path of three
    // segments and a query "c". The slash becomes %2F and the question mark %3F.
    const QString id = QStringLiteral("a/b?c");
    EXPECT_EQ(AppRoutes::classeDetail(id), "/classes/a%2Fb%3Fc");
    EXPECT_EQ(AppRoutes::classeModifier(id), "/classes/a%2Fb%3Fc/modifier");
    EXPECT_EQ(AppRoutes::classeAffectation(id), "/classes/a%2Fb%3Fc/affectation");
    EXPECT_EQ(AppRoutes::inscriptionsDetail(id), "/inscriptions/a%2Fb%3Fc");
    EXPECT_EQ(AppRoutes::inscriptionsModifier(id), "/inscriptions/a%2Fb%3Fc/modifier");
    EXPECT_EQ(AppRoutes::fraisDossier(id), "/frais/dossier/a%2Fb%3Fc");
    EXPECT_EQ(AppRoutes::fraisGrilleModifier(id), "/frais/grilles/a%2Fb%3Fc/modifier");
    // An id without special characters passes unchanged, so ordinary addresses stay readable.
    EXPECT_EQ(AppRoutes::classeDetail("c9"), "/classes/c9");

    RoutedScope routed(signedIn);
    // Adds a space, a "#" that would start a fragment, a letter outside ASCII and a lone "%". The
    // last one shows whether encoding and decoding happen exactly once, since a percent sign left
    // bare is not a valid escape.
    const QString odd = QStringLiteral("a/b?c #é%");
    routed.router->go(AppRoutes::classeDetail(odd));
    auto* detail = qobject_cast<ClasseDetailPage*>(routed.page());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->classeId(), odd);

    struct Case {
        QString address;
        // Reads the id through the getter of the page's own class. The two form pages hold an
        // optional, as they also serve to create, hence the dereference in their lambdas.
        std::function<QString(QWidget*)> id;
    };
    const Case cases[] = {
        {AppRoutes::classeModifier(odd),
         [](QWidget* p) { return *qobject_cast<ClasseFormPage*>(p)->classeId(); }},
        {AppRoutes::classeAffectation(odd),
         [](QWidget* p) { return qobject_cast<AffectationElevesPage*>(p)->classeId(); }},
        {AppRoutes::inscriptionsDetail(odd),
         [](QWidget* p) { return qobject_cast<EleveDetailPage*>(p)->eleveId(); }},
        {AppRoutes::inscriptionsModifier(odd),
         [](QWidget* p) { return *qobject_cast<EleveFormPage*>(p)->eleveId(); }},
        {AppRoutes::fraisDossier(odd),
         [](QWidget* p) { return qobject_cast<CompteElevePage*>(p)->eleveId(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        routed.router->go(c.address);
        // The address must be split at its slashes before the segments are decoded. The other way
        // round, the "/" inside this id would add a segment and the route ending in "modifier"
        // would no longer match.
        EXPECT_EQ(c.id(routed.page()), odd);
    }
}
