/*
 * Maps addresses to pages and decides, from the session state, which address may be shown. The
 * route table pairs paths with builders that create a page only when called with a match, taking
 * ids and query values from it. The router's configuration joins that table to a redirect that
 * reads the session state at the moment it runs. The provider builds the router from this
 * configuration and refreshes it when the session changes, so signing in or out moves the user
 * without a page asking for it. Builders and redirect hold the scope by pointer, so the scope must
 * outlive them.
 */
#include "app_router.h"

#include "core/routing/app_routes.h"
#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"
#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/pages/releve_modules_page.h"
#include "features/bulletins/presentation/pages/saisie_notes_page.h"
#include "features/certificats/presentation/pages/certificats_page.h"
#include "features/classes/presentation/pages/affectation_eleves_page.h"
#include "features/classes/presentation/pages/classe_detail_page.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "features/communication/presentation/pages/mes_annonces_page.h"
#include "features/communication/presentation/pages/whatsapp_pages.h"
#include "features/communication/presentation/widgets/cloche_annonces.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/etablissements/presentation/pages/etablissements_page.h"
#include "features/examens/presentation/pages/examens_page.h"
#include "features/frais/caisse/presentation/pages/encaissement_page.h"
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/pages/grilles_tarifaires_page.h"
#include "features/frais/hub/presentation/pages/frais_hub_page.h"
#include "features/frais/journal/presentation/pages/journal_caisse_page.h"
#include "features/frais/statistiques/presentation/pages/statistiques_paiements_page.h"
#include "features/lmd/presentation/pages/inscription_notes_page.h"
#include "features/lmd/presentation/pages/lmd_page.h"
#include "features/lmd/presentation/pages/programme_lmd_page.h"
#include "features/parametres/presentation/pages/parametres_page.h"
#include "features/rh/presentation/pages/rh_page.h"
#include "features/splash/presentation/pages/splash_page.h"
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"
#include "features/vacataires/presentation/pages/etat_vacation_page.h"
#include "features/vacataires/presentation/pages/vacataires_page.h"

namespace korvane {

using routing::PageBuilder;
using routing::Route;
using routing::RouteMatch;

namespace {

// Has to match the ":id" segments of the table without the colon: the builders look the value up
// under this name.
const QString idParameter = QStringLiteral("id");
const QString eleveParameter = QStringLiteral("eleve");

// A page built from the scope alone.
template <typename Page> PageBuilder page(state::ProviderScope* scope) {
    // Each call makes a new page with no parent, so no page state is carried from one build to the
    // next and the caller decides where the widget lives.
    return [scope](const RouteMatch&) -> QWidget* { return new Page(*scope); };
}

// The dashboard shows the announcements bell of the communication module in its top bar.
PageBuilder dashboardPage(state::ProviderScope* scope) {
    return [scope](const RouteMatch&) -> QWidget* {
        // The bell is created here and handed over, so the dashboard's code needs no knowledge of
        // how the communication module builds it.
        return new DashboardPage(*scope, new ClocheAnnonces(*scope));
    };
}

// A page built for the id of the path.
template <typename Page> PageBuilder pageWithId(state::ProviderScope* scope) {
    return [scope](const RouteMatch& match) -> QWidget* {
        // The id may come from a parent segment: "affectation" has no parameter of its own and
        // reads the one of the ":id" route it is nested under.
        return new Page(*scope, match.pathParameter(idParameter));
    };
}

// A form: a new record without an id, that record with one.
template <typename Page> PageBuilder newPage(state::ProviderScope* scope) {
    return [scope](const RouteMatch&) -> QWidget* { return new Page(*scope, std::nullopt); };
}
// The optional is filled even if the id is an empty string, so a form opened through this builder
// is never taken for a new record. Only newPage passes nullopt.
template <typename Page> PageBuilder editPage(state::ProviderScope* scope) {
    return [scope](const RouteMatch& match) -> QWidget* {
        return new Page(*scope, std::optional<QString>(match.pathParameter(idParameter)));
    };
}

// A page given the student of the query parameter "eleve", or none.
template <typename Page> PageBuilder pageForEleve(state::ProviderScope* scope) {
    return [scope](const RouteMatch& match) -> QWidget* {
        // The optional goes through unchanged, so the page itself handles an address that carries
        // no student.
        return new Page(*scope, match.queryParameter(eleveParameter));
    };
}

} // namespace

// The result is either a new address or nothing, and nothing ends the redirecting. Each target is
// accepted when the function runs again in the same state: a signed-in user on the sign-in page is
// sent to the dashboard, and the dashboard then gives nothing. A new rule must keep this property,
// or the router runs into its redirect limit.
std::optional<QString> appRedirect(const AuthState& state, const QString& location) {
    // Tested first, since a session still being checked is not authenticated either and would
    // otherwise be sent to the sign-in page before the check has ended.
    if (state.is<AuthChecking>())
        return location == AppRoutes::splash ? std::nullopt : std::optional(AppRoutes::splash);
    // Covers whatever state is neither checking nor authenticated, so a state added later lands on
    // the sign-in page by default.
    if (!state.is<AuthAuthenticated>())
        return location == AppRoutes::login ? std::nullopt : std::optional(AppRoutes::login);
    // Reached only with an authenticated session, for which these two pages have nothing left to
    // do. Other addresses stay as they are, including one opened directly.
    if (location == AppRoutes::login || location == AppRoutes::splash)
        return AppRoutes::dashboard;
    return std::nullopt;
}

std::vector<Route> appRouteTable(state::ProviderScope& scope) {
    // The builders copy this pointer and use it long after the function has returned, each time a
    // page is opened.
    state::ProviderScope* s = &scope;
    // An entry is a path, its builder and, where needed, child entries whose paths continue the
    // parent's: "modifier" below ":id" below the inscriptions address edits the student of that
    // id. "creer" is listed ahead of ":id", a pattern the same single segment would also fit. One
    // page class can serve several entries, as the form pages do for creating and editing.
    return {
        {AppRoutes::splash, page<SplashPage>(s)},
        {AppRoutes::login, page<LoginPage>(s)},
        {AppRoutes::dashboard, dashboardPage(s)},
        {AppRoutes::parametres, page<ParametresPage>(s)},
        {AppRoutes::utilisateurs, page<UtilisateursPage>(s)},
        {AppRoutes::inscriptions,
         page<ElevesListPage>(s),
         {
             {QStringLiteral("creer"), newPage<EleveFormPage>(s)},
             {QStringLiteral(":id"),
              pageWithId<EleveDetailPage>(s),
              {{QStringLiteral("modifier"), editPage<EleveFormPage>(s)}}},
         }},
        {AppRoutes::classes,
         page<ClassesListPage>(s),
         {
             {QStringLiteral("creer"), newPage<ClasseFormPage>(s)},
             {QStringLiteral(":id"),
              pageWithId<ClasseDetailPage>(s),
              {
                  {QStringLiteral("modifier"), editPage<ClasseFormPage>(s)},
                  {QStringLiteral("affectation"), pageWithId<AffectationElevesPage>(s)},
              }},
         }},
        {AppRoutes::frais,
         page<FraisHubPage>(s),
         {
             {QStringLiteral("encaissement"), pageForEleve<EncaissementPage>(s)},
             {QStringLiteral("journal"), page<JournalCaissePage>(s)},
             {QStringLiteral("statistiques"), page<StatistiquesPaiementsPage>(s)},
             {QStringLiteral("dossier/:id"), pageWithId<CompteElevePage>(s)},
             {QStringLiteral("grilles"),
              page<GrillesListePage>(s),
              {
                  {QStringLiteral("creer"), newPage<GrilleFormPage>(s)},
                  {QStringLiteral(":id/modifier"), editPage<GrilleFormPage>(s)},
              }},
         }},
        // The cash desk without a student chosen.
        {AppRoutes::caisse,
         [s](const RouteMatch&) -> QWidget* { return new EncaissementPage(*s, std::nullopt); }},
        {AppRoutes::bulletins,
         page<BulletinsHubPage>(s),
         {
             {QStringLiteral("matieres"), page<MatieresPage>(s)},
             {QStringLiteral("periodes"), page<PeriodesPage>(s)},
             {QStringLiteral("releves-modules"), page<ReleveModulesPage>(s)},
             {QStringLiteral("saisie-notes"), page<SaisieNotesPage>(s)},
             {QStringLiteral("consultation"), pageForEleve<ConsultationBulletinPage>(s)},
         }},
        {AppRoutes::communication,
         page<CommunicationHubPage>(s),
         {
             {QStringLiteral("whatsapp/accords"), page<ParentsWhatsAppPage>(s)},
             {QStringLiteral("whatsapp/recus"), page<RecusWhatsAppPage>(s)},
         }},
        {AppRoutes::annonces, page<MesAnnoncesPage>(s)},
        {AppRoutes::certificats, page<CertificatsPage>(s)},
        {AppRoutes::examens, page<ExamensPage>(s)},
        {AppRoutes::vacataires,
         page<VacatairesPage>(s),
         {{QStringLiteral("etat"), page<vacataires::EtatVacationPage>(s)}}},
        {AppRoutes::paie, page<RhPage>(s)},
        {AppRoutes::lmd,
         page<LmdPage>(s),
         {
             {QStringLiteral("programmes/:id"),
              [s](const RouteMatch& match) -> QWidget* {
                  // The code is optional in the address: without it the page is still built, with
                  // an empty string in its place.
                  return new ProgrammeLmdPage(*s, match.pathParameter(idParameter),
                                              match.queryParameter(QStringLiteral("code")).value_or(QString()));
              }},
             // The programme comes in the query: the enrolment is read from its list.
             {QStringLiteral("inscriptions/:id"),
              [s](const RouteMatch& match) -> QWidget* {
                  // The arguments run programme first, then enrolment id. Both are strings, so
                  // swapping them would compile and silently look up the wrong record. An address
                  // without a programme passes an empty one.
                  return new InscriptionNotesRoute(
                      *s, match.queryParameter(QStringLiteral("programme")).value_or(QString()),
                      match.pathParameter(idParameter));
              }},
         }},
        {AppRoutes::etablissements, page<EtablissementsPage>(s)},
        {AppRoutes::anneesAcademiques, page<AnneesAcademiquesPage>(s)},
        {AppRoutes::grillesTarifaires, page<GrillesTarifairesPage>(s)},
    };
}

routing::RouterConfig appRouterConfig(state::ProviderScope& scope) {
    state::ProviderScope* s = &scope;
    return {
        .routes = appRouteTable(scope),
        .initialLocation = AppRoutes::splash,
        // Read, not watched: the router provider's listening is what re-runs it.
        .redirect = [s](const routing::RouteMatchList& target) -> std::optional<QString> {
            // Only the path is compared, so a query after the sign-in address does not stop it
            // from being recognised as the sign-in page.
            return appRedirect(s->read(authNotifierProvider), target.path);
        },
        .redirectLimit = 5,
    };
}

const state::Provider<std::shared_ptr<routing::Router>> appRouterProvider([](state::Ref& ref) {
    // The configuration starts at the splash address, which appRedirect leaves alone while the
    // session is being checked. Once the check ends, the refresh below sends the user on to the
    // dashboard or the sign-in page.
    auto router = std::make_shared<routing::Router>(appRouterConfig(ref.scope()));
    // Every change of the session state re-runs the redirect for the current address.
    ref.listen(authNotifierProvider, [weak = std::weak_ptr<routing::Router>(router)](const AuthState&) {
        // The listener holds the router weakly, so it does not prolong its life, and a session
        // change that arrives after the router is gone does nothing.
        if (const auto r = weak.lock())
            r->refresh();
    });
    return router;
});

} // namespace korvane
