// Every form and dialog that edits a record the service holds, through the relay: opened after a
// page read the record, it reads it afresh and shows what another account changed on the service
// meanwhile; a save of another field keeps that change. With the service answering 3 s late, a
// save pressed while the form still shows the older copy waits for the read, saying so, and sends
// the user's change over the service's copy.

#include "demo_relayed_app_fixture.h"

#include "core/routing/app_routes.h"
#include "core/widgets/eleve_card.h"
#include "demo-service/demo_bulletins.h"
#include "demo-service/demo_school.h"
#include "features/bulletins/presentation/pages/matieres_page.h"
#include "features/bulletins/presentation/pages/periodes_page.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "features/bulletins/presentation/widgets/periode_dialog.h"
#include "features/classes/presentation/pages/classe_form_page.h"
#include "features/classes/presentation/pages/classes_list_page.h"
#include "features/dashboard/presentation/pages/dashboard_page.h"
#include "features/eleves/presentation/pages/eleve_detail_page.h"
#include "features/eleves/presentation/pages/eleve_form_page.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/etablissements/presentation/pages/etablissements_page.h"
#include "features/etablissements/presentation/widgets/etablissement_card.h"
#include "features/etablissements/presentation/widgets/etablissement_edit_dialog.h"
#include "demo-service/demo_rh.h"
#include "features/rh/presentation/pages/rh_page.h"
#include "features/rh/presentation/widgets/employe_form_dialog.h"
#include "features/rh/presentation/widgets/rh_cards.h"
#include "features/rh/presentation/widgets/rh_dialog_parts.h"
#include "features/utilisateurs/presentation/pages/utilisateurs_page.h"
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "features/frais/grilles/presentation/pages/grille_form_page.h"
#include "features/frais/grilles/presentation/pages/grilles_liste_page.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "service-relay/service_relay.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace korvane;
using namespace korvane::test;
using relay::RelayMode;

namespace {

// Runs one scenario over nine forms, each with the service on time and late. formulaire() turns a
// case's name into a set of callbacks, and the single test body calls them in a fixed order: first
// read, change from elsewhere, opening, typing, saving, final check. The outside change and the
// final check go straight to the service's store, while the form reads and saves through the
// relay. Delay therefore slows only the form's side, and the end result is judged on what the
// service holds, not on what the screen shows.
struct Cas {
    const char* formulaire;
    bool enRetard; // the service answers 3 s late from the form's opening on
};

// One form or dialog: how a page reads its record first, how another account changes it, how the
// form is opened, what it shows of that change, the user's change of another field and its save,
// and whether the service then holds both.
struct Formulaire {
    // The account that signs in; it must be allowed to open and save this form.
    const char* compte;
    // Leaves the client holding the record as it was before the outside change. It returns nothing
    // because it uses fatal assertions, which need a void function.
    std::function<void()> premiereLecture;
    std::function<void()> ailleurs;
    // Gives null when the form cannot be reached, and the test stops there.
    std::function<QWidget*()> ouvrir;
    // Used both ways: true means the fresh copy has arrived, false just after opening means the
    // older one is still shown.
    std::function<bool(QWidget*)> montreAilleurs;
    // Must touch another field than ailleurs does; otherwise the save would replace the outside
    // change and lesDeux could not become true.
    std::function<void(QWidget*)> saisir;
    std::function<QPushButton*(QWidget*)> enregistrer;
    // Polled until the save has reached the store, so it must give false, not fail, while the
    // change is still missing.
    std::function<bool()> lesDeux;
    // Opened 3 s before the service's answer, it shows the older copy first: the race is met.
    bool montreDAbordLAncienne;
};

class DemoFormBlock : public DemoRelayedAppFixture, public ::testing::WithParamInterface<Cas> {
protected:
    // Goes to the route and waits until a P is displayed and prete accepts it. The page is fetched
    // again on each turn, since navigation may replace it, and prete is never called with null.
    // Gives null on timeout.
    template <typename P> P* ouverte(const QString& route, const std::function<bool(P*)>& prete) {
        app()->router()->go(route);
        P* page = nullptr;
        return spinUntil([&] { return (page = affichee<P>()) && prete(page); }, 15000) ? page : nullptr;
    }
    // Another account changes `record` on the service.
    void changer(const QString& collection, const QString& record, const std::function<void(Json&)>& change) {
        // Fatal when the record is missing: a mistyped id should stop the test here and not show
        // up later as a form that never refreshes.
        const demo::DemoRecord* tenu = service.school().findRecord(collection, record);
        ASSERT_TRUE(tenu);
        // Works on a copy and hands the whole record back with the present time, so the fields
        // that change does not touch keep their values.
        Json corps = tenu->data;
        change(corps);
        service.school().putRecord(collection, std::move(corps), QDateTime::currentDateTimeUtc());
    }
    // Returns a copy, or a null Json when the record is absent.
    Json tenu(const QString& collection, const QString& record) {
        const demo::DemoRecord* r = service.school().findRecord(collection, record);
        return r ? r->data : Json();
    }

    const QString classeId = QStringLiteral("cls_lp_6a");
    // Ids that carry the year are built from the current academic year: one starting in 2025 gives
    // grl_cls_lp_6a_2025, and its line grl_cls_lp_6a_2025_ins.
    const QString grilleId = QStringLiteral("grl_cls_lp_6a_") + DateUtils::anneeAcademiqueCourante().left(4);
    // Built from grilleId, so it must stay declared after it: members are initialised in
    // declaration order.
    const QString ligneInscription = grilleId + QStringLiteral("_ins");
    const QString eleveId = QStringLiteral("eleve_lp_0014");
    const QString matiereId = QStringLiteral("mat_lp_ang");
    // The first calendar year of the academic year. periodeId below needs it, and so do the
    // period's dates, which fall in debut + 1.
    const int debut = DateUtils::anneeAcademiqueCourante().left(4).toInt();
    const QString periodeId = QStringLiteral("per_lp_%1_t2").arg(debut);
    const QString etablissementId = QStringLiteral("etab_lyceedufleuve");

    // Serves the first read as well as the opening under test. Waiting for the "formulaire" state
    // skips any state in which the fields are not there yet.
    ClasseFormPage* formulaireClasse() {
        return ouverte<ClasseFormPage>(AppRoutes::classeModifier(classeId),
                                       [](ClasseFormPage* p) { return p->etatCorps() == "formulaire"; });
    }
    // The lines are required as well, because the outside change is looked for in one of their
    // editors.
    GrilleFormPage* formulaireGrille() {
        return ouverte<GrilleFormPage>(AppRoutes::fraisGrilleModifier(grilleId),
                                       [](GrilleFormPage* p) { return !p->occupe() && !p->lignes().empty(); });
    }
    // Finds the line by id and not by position. Without an editor for it the result is an empty
    // string, which cannot equal the expected amount.
    QString montantInscription(QWidget* w) const {
        for (auto* e : static_cast<GrilleFormPage*>(w)->editeurs())
            if (e && e->ligne()->id == ligneInscription)
                return e->champMontant()->text();
        return {};
    }
    // Does not navigate, unlike the two helpers above: the pupil's form is reached by a card
    // action or a button, and this only waits for it to show.
    EleveFormPage* formulaireEleveAffiche() {
        EleveFormPage* page = nullptr;
        return spinUntil([&] { return (page = affichee<EleveFormPage>()) && page->etatCorps() == "formulaire"; },
                         15000)
                   ? page
                   : nullptr;
    }
    // The cast is unchecked, here and in the callbacks below: each must be given the widget that
    // its own ouvrir returned.
    static QLineEdit* champEleve(QWidget* w, const char* cle) {
        return static_cast<EleveFormPage*>(w)->champ(QString::fromLatin1(cle))->edit();
    }

    // Only builds the callbacks and runs none of them, so it can be called before the application
    // starts. A name that matches no branch falls through to the period form at the end, so a new
    // form needs its own branch before that.
    Formulaire formulaire(const QString& nom) {
        // The part shared by the two ways into the pupil's form. premiereLecture and ouvrir stay
        // empty here and each of the two branches fills them in; calling an empty std::function
        // would throw.
        Formulaire eleve{
            .compte = "directeur@korvane.test",
            .ailleurs = [this] { changer(QStringLiteral("eleves"), eleveId, [](Json& e) { e["nationalite"] = "Malienne"; }); },
            .montreAilleurs = [](QWidget* w) { return champEleve(w, "nationalite")->text() == QStringLiteral("Malienne"); },
            .saisir = [](QWidget* w) { champEleve(w, "prenoms")->setText(QStringLiteral("Mariama Zeinabou")); },
            .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<EleveFormPage*>(w)->boutonSoumettre(); },
            .lesDeux =
                [this] {
                    // Both values are required: the typed name alone would mean that the save had
                    // put back the old nationality.
                    const Json e = tenu(QStringLiteral("eleves"), eleveId);
                    return e.value("prenoms", "") == "Mariama Zeinabou" && e.value("nationalite", "") == "Malienne";
                },
            .montreDAbordLAncienne = false,
        };
        if (nom == QLatin1String("classe"))
            return {
                .compte = "directeur@korvane.test",
                .premiereLecture =
                    [this] {
                        // The list is opened first, then the form, then the list again. The client
                        // has thus read this very record and left the form, so the opening under
                        // test is a second one and starts from the older copy.
                        ASSERT_TRUE(ouverte<ClassesListPage>(AppRoutes::classes, [](ClassesListPage* p) {
                            return p->etatCorps() == "liste";
                        }));
                        ASSERT_TRUE(formulaireClasse());
                        // Accepts the page in whatever state it is: the aim is only to leave the
                        // form.
                        ASSERT_TRUE(ouverte<ClassesListPage>(AppRoutes::classes, [](ClassesListPage*) { return true; }));
                    },
                .ailleurs = [this] { changer(QStringLiteral("classes"), classeId, [](Json& c) { c["effectifMax"] = 57; }); },
                .ouvrir = [this] { return formulaireClasse(); },
                .montreAilleurs =
                    [](QWidget* w) { return static_cast<ClasseFormPage*>(w)->champEffectif()->text() == QStringLiteral("57"); },
                .saisir = [](QWidget* w) { static_cast<ClasseFormPage*>(w)->champNom()->edit()->setText(QStringLiteral("6e A1")); },
                .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<ClasseFormPage*>(w)->boutonSoumettre(); },
                .lesDeux =
                    [this] {
                        // The default values make a missing field compare unequal instead of
                        // throwing.
                        const Json c = tenu(QStringLiteral("classes"), classeId);
                        return c.value("nom", "") == "6e A1" && c.value("effectifMax", 0) == 57;
                    },
                .montreDAbordLAncienne = true,
            };
        if (nom == QLatin1String("grille"))
            return {
                .compte = "directeur@korvane.test",
                .premiereLecture =
                    [this] {
                        // Same path as for the class: list, form, then back to the list, so that
                        // the form has been read once and closed.
                        ASSERT_TRUE(ouverte<GrillesListePage>(AppRoutes::fraisGrilles,
                                                              [](GrillesListePage* p) { return !p->cartes().empty(); }));
                        ASSERT_TRUE(formulaireGrille());
                        ASSERT_TRUE(ouverte<GrillesListePage>(AppRoutes::fraisGrilles, [](GrillesListePage*) { return true; }));
                    },
                .ailleurs =
                    [this] {
                        // The changed value sits inside an array of the record. The loop takes its
                        // elements by reference, without which the new amount would go to a copy
                        // and be lost.
                        changer(QStringLiteral("grilles"), grilleId, [this](Json& g) {
                            for (Json& l : g["lignes"])
                                if (l["id"] == ligneInscription.toStdString())
                                    l["montant"] = 21000;
                        });
                    },
                .ouvrir = [this] { return formulaireGrille(); },
                .montreAilleurs = [this](QWidget* w) { return montantInscription(w) == QStringLiteral("21000"); },
                .saisir =
                    [](QWidget* w) {
                        // The user edits a field of the record itself while the other account
                        // edited one of its lines, so the save has to keep a nested change too.
                        static_cast<GrilleFormPage*>(w)->champObservations()->setPlainText(QStringLiteral("Tarif voté en conseil"));
                    },
                .enregistrer = [](QWidget* w) { return static_cast<GrilleFormPage*>(w)->boutonEnregistrer(); },
                .lesDeux =
                    [this] {
                        // The default is a Json and not a string, because a field holding null
                        // would throw when converted to a string; as a Json it just compares
                        // unequal.
                        const Json g = tenu(QStringLiteral("grilles"), grilleId);
                        if (g.value("observations", Json()) != "Tarif voté en conseil")
                            return false;
                        // The line is looked up again by id, so the check does not depend on the
                        // order in which the save sends the lines. If the save dropped the line,
                        // the result is false.
                        for (const Json& l : g["lignes"])
                            if (l["id"] == ligneInscription.toStdString())
                                return l["montant"] == 21000;
                        return false;
                    },
                .montreDAbordLAncienne = false,
            };
        if (nom == QLatin1String("eleve-liste")) {
            // Only the list is read beforehand here; the form itself has not been opened yet.
            eleve.premiereLecture = [this] {
                ASSERT_TRUE(ouverte<ElevesListPage>(AppRoutes::inscriptions,
                                                    [](ElevesListPage* p) { return p->etatCorps() == "liste"; }));
            };
            // ⋮ → Modifier on the student's card.
            eleve.ouvrir = [this]() -> QWidget* {
                ElevesListPage* liste = affichee<ElevesListPage>();
                if (!liste)
                    return nullptr;
                // The card action takes a row number, so the row is first found from the pupil's
                // id. If the pupil is not in the list no action is sent, and the wait below ends
                // with null.
                for (int i = 0; i < liste->modele()->rowCount(); ++i)
                    if (liste->modele()->eleve(i).id == eleveId)
                        liste->actionCarte(i, QStringLiteral("edit"));
                return formulaireEleveAffiche();
            };
            return eleve;
        }
        if (nom == QLatin1String("eleve-fiche")) {
            // Here the earlier read is the pupil's own page, where the previous branch used the
            // list.
            eleve.premiereLecture = [this] {
                ASSERT_TRUE(ouverte<EleveDetailPage>(AppRoutes::inscriptionsDetail(eleveId),
                                                     [](EleveDetailPage* p) { return p->etatCorps() == "fiche"; }));
            };
            // The "Fiche élève" pencil.
            eleve.ouvrir = [this]() -> QWidget* {
                EleveDetailPage* fiche = affichee<EleveDetailPage>();
                // Gives null at once when the button is not shown, instead of waiting for a form
                // that would not open.
                if (!fiche || !fiche->boutonModifier()->isVisible())
                    return nullptr;
                QTest::mouseClick(fiche->boutonModifier(), Qt::LeftButton);
                return formulaireEleveAffiche();
            };
            return eleve;
        }
        if (nom == QLatin1String("matiere"))
            return {
                .compte = "directeur@korvane.test",
                // The page read, left and opened again: it shows its first read.
                .premiereLecture =
                    [this] {
                        ASSERT_TRUE(ouverte<MatieresPage>(AppRoutes::bulletinsMatieres,
                                                          [](MatieresPage* p) { return p->etatCorps() == "liste"; }));
                        ASSERT_TRUE(ouverte<DashboardPage>(AppRoutes::dashboard, [](DashboardPage*) { return true; }));
                        ASSERT_TRUE(ouverte<MatieresPage>(AppRoutes::bulletinsMatieres,
                                                          [](MatieresPage* p) { return p->etatCorps() == "liste"; }));
                    },
                .ailleurs = [this] { changer(demo::collectionMatieres, matiereId, [](Json& m) { m["libelle"] = "Anglais L1"; }); },
                .ouvrir = [this]() -> QWidget* {
                    auto* page = affichee<MatieresPage>();
                    // The dialog is opened with the subject from the provider's list, the copy
                    // read before the outside change. The two checks differ: hasValue says that
                    // the load has ended, isSuccess that it did not end in an error.
                    const auto liste = run_->scope().read(matieresListeProvider);
                    if (!page || !liste.hasValue() || !liste.value().isSuccess())
                        return nullptr;
                    for (const Matiere& m : liste.value().value())
                        if (m.id == matiereId)
                            page->ouvrirFormulaire(m);
                    return page->dialogue();
                },
                .montreAilleurs =
                    [](QWidget* w) { return static_cast<MatiereDialog*>(w)->champLibelle()->text() == QStringLiteral("Anglais L1"); },
                .saisir =
                    [](QWidget* w) { static_cast<MatiereDialog*>(w)->champObservations()->setPlainText(QStringLiteral("Oral renforcé")); },
                .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<MatiereDialog*>(w)->boutonEnregistrer(); },
                .lesDeux =
                    [this] {
                        // The remarks may be null and are read as a Json, while the label is read
                        // as text.
                        const Json m = tenu(demo::collectionMatieres, matiereId);
                        return m.value("observations", Json()) == "Oral renforcé" && m.value("libelle", "") == "Anglais L1";
                    },
                .montreDAbordLAncienne = true,
            };
        if (nom == QLatin1String("etablissement"))
            return {
                .compte = "admin@korvane.test",
                .premiereLecture =
                    [this] {
                        // A card must exist, since the dialog is opened from the button of one.
                        ASSERT_TRUE(ouverte<EtablissementsPage>(AppRoutes::etablissements,
                                                                [](EtablissementsPage* p) { return !p->cartes().empty(); }));
                    },
                .ailleurs =
                    [this] {
                        // The motto changes elsewhere and the telephone is what the user types, so
                        // the two edits do not meet in one field.
                        changer(QStringLiteral("etablissements"), etablissementId,
                                [](Json& e) { e["devise"] = "Travail – Rigueur – Réussite"; });
                    },
                .ouvrir = [this]() -> QWidget* {
                    auto* page = affichee<EtablissementsPage>();
                    if (!page)
                        return nullptr;
                    // Goes through the card's real button, so the dialog starts from the
                    // establishment that the card holds.
                    for (auto* carte : page->cartes())
                        if (carte->etablissement().id == etablissementId)
                            QTest::mouseClick(carte->boutonModifier(), Qt::LeftButton);
                    EtablissementEditDialog* d = nullptr;
                    // The dialog is searched for among the page's children until it exists, and
                    // null is returned if it does not come in time.
                    return spinUntil([&] { return (d = page->findChild<EtablissementEditDialog*>()) != nullptr; }) ? d
                                                                                                                  : nullptr;
                },
                .montreAilleurs =
                    [](QWidget* w) {
                        return static_cast<EtablissementEditDialog*>(w)->valeur(QStringLiteral("devise")) ==
                               QStringLiteral("Travail – Rigueur – Réussite");
                    },
                .saisir =
                    [](QWidget* w) {
                        static_cast<EtablissementEditDialog*>(w)->setValeur(QStringLiteral("telephone"),
                                                                           QStringLiteral("20 71 18 91"));
                    },
                .enregistrer = [](QWidget* w) -> QPushButton* {
                    return static_cast<EtablissementEditDialog*>(w)->boutonEnregistrer();
                },
                .lesDeux =
                    [this] {
                        // Both fields are compared as Json, so a null in either one gives false
                        // and the polling goes on.
                        const Json e = tenu(QStringLiteral("etablissements"), etablissementId);
                        return e.value("telephone", Json()) == "20 71 18 91" &&
                               e.value("devise", Json()) == "Travail – Rigueur – Réussite";
                    },
                .montreDAbordLAncienne = true,
            };
        if (nom == QLatin1String("compte"))
            return {
                .compte = "admin@korvane.test",
                .premiereLecture =
                    [this] {
                        ASSERT_TRUE(ouverte<UtilisateursPage>(AppRoutes::utilisateurs,
                                                              [](UtilisateursPage* p) { return !p->tuiles().empty(); }));
                    },
                .ailleurs = [this] { service.school().findUserById(QStringLiteral("usr_surveillant"))->telephone = QStringLiteral("96112211"); },
                .ouvrir = [this]() -> QWidget* {
                    auto* page = affichee<UtilisateursPage>();
                    if (!page)
                        return nullptr;
                    // The tile hands over its own copy of the user, read before the telephone
                    // number changed on the service.
                    for (auto* tuile : page->tuiles())
                        if (tuile->user().id == QLatin1String("usr_surveillant"))
                            page->ouvrirModification(tuile->user());
                    UserFormDialog* d = nullptr;
                    return spinUntil([&] { return (d = page->findChild<UserFormDialog*>()) != nullptr; }) ? d : nullptr;
                },
                .montreAilleurs =
                    [](QWidget* w) { return static_cast<UserFormDialog*>(w)->champTelephone()->text() == QStringLiteral("96112211"); },
                .saisir = [](QWidget* w) { static_cast<UserFormDialog*>(w)->champPrenom()->edit()->setText(QStringLiteral("Tahirou Ali")); },
                .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<UserFormDialog*>(w)->boutonValider(); },
                .lesDeux =
                    [this] {
                        // Accounts are reached through findUserById and have typed fields, so
                        // neither changer nor tenu is used for them. The outside change writes
                        // through the same lookup.
                        const demo::DemoUser* u = service.school().findUserById(QStringLiteral("usr_surveillant"));
                        return u->prenom == QStringLiteral("Tahirou Ali") && u->telephone == QStringLiteral("96112211");
                    },
                .montreDAbordLAncienne = true,
            };
        if (nom == QLatin1String("employe"))
            return {
                .compte = "comptable@korvane.test",
                .premiereLecture =
                    [this] {
                        // The staff cards are needed because ouvrir takes the employee from one of
                        // them.
                        ASSERT_TRUE(ouverte<RhPage>(AppRoutes::paie, [](RhPage* p) { return !p->cartesEmployes().empty(); }));
                    },
                .ailleurs = [this] { changer(demo::collectionEmployes, QStringLiteral("emp_lp_02"), [](Json& e) { e["service"] = "Vie scolaire"; }); },
                .ouvrir = [this]() -> QWidget* {
                    auto* page = affichee<RhPage>();
                    if (!page)
                        return nullptr;
                    // The card's copy still has the old service field; the dialog has to replace
                    // it with the one it reads.
                    for (auto* carte : page->cartesEmployes())
                        if (carte->employe().id == QLatin1String("emp_lp_02"))
                            page->ouvrirEmploye(carte->employe());
                    EmployeFormDialog* d = nullptr;
                    return spinUntil([&] { return (d = page->findChild<EmployeFormDialog*>()) != nullptr; }) ? d : nullptr;
                },
                .montreAilleurs =
                    [](QWidget* w) {
                        // The fields of this dialog are reached by key, and the key is the name
                        // the record uses in the store.
                        return static_cast<EmployeFormDialog*>(w)->champ(QStringLiteral("service"))->text() ==
                               QStringLiteral("Vie scolaire");
                    },
                .saisir =
                    [](QWidget* w) {
                        static_cast<EmployeFormDialog*>(w)->champ(QStringLiteral("telephone"))->setText(QStringLiteral("96554433"));
                    },
                .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<EmployeFormDialog*>(w)->boutonValider(); },
                .lesDeux =
                    [this] {
                        // Both are compared as Json because either may be null in the record.
                        const Json e = tenu(demo::collectionEmployes, QStringLiteral("emp_lp_02"));
                        return e.value("telephone", Json()) == "96554433" && e.value("service", Json()) == "Vie scolaire";
                    },
                .montreDAbordLAncienne = true,
            };
        // "periode"
        return {
            .compte = "directeur@korvane.test",
            .premiereLecture =
                [this] {
                    ASSERT_TRUE(ouverte<PeriodesPage>(AppRoutes::bulletinsPeriodes,
                                                      [](PeriodesPage* p) { return p->etatCorps() == "liste"; }));
                    // Leaving for the dashboard closes the page, so the second opening shows what
                    // the client already holds.
                    ASSERT_TRUE(ouverte<DashboardPage>(AppRoutes::dashboard, [](DashboardPage*) { return true; }));
                    ASSERT_TRUE(ouverte<PeriodesPage>(AppRoutes::bulletinsPeriodes,
                                                      [](PeriodesPage* p) { return p->etatCorps() == "liste"; }));
                },
            .ailleurs =
                [this] {
                    changer(demo::collectionPeriodes, periodeId, [this](Json& p) {
                        // The second term ends in the second calendar year: with debut 2025 the
                        // stored value is 2026-04-03T00:00:00.000.
                        p["dateFin"] = QStringLiteral("%1-04-03T00:00:00.000").arg(debut + 1).toStdString();
                    });
                },
            .ouvrir = [this]() -> QWidget* {
                auto* page = affichee<PeriodesPage>();
                // As for the subjects, the period given to the dialog comes from the list read
                // earlier and so carries the old end date.
                const auto liste = run_->scope().read(periodesListeProvider);
                if (!page || !liste.hasValue() || !liste.value().isSuccess())
                    return nullptr;
                for (const PeriodeEvaluation& p : liste.value().value())
                    if (p.id == periodeId)
                        page->ouvrirFormulaire(p);
                return page->dialogue();
            },
            .montreAilleurs =
                [this](QWidget* w) {
                    // The button shows the date day first, so the stored 2026-04-03 is expected as
                    // 03/04/2026.
                    return static_cast<PeriodeDialog*>(w)->boutonFin()->text() == QStringLiteral("03/04/%1").arg(debut + 1);
                },
            .saisir =
                [](QWidget* w) { static_cast<PeriodeDialog*>(w)->champLibelle()->edit()->setText(QStringLiteral("2ᵉ Trimestre (révisé)")); },
            .enregistrer = [](QWidget* w) -> QPushButton* { return static_cast<PeriodeDialog*>(w)->boutonEnregistrer(); },
            .lesDeux =
                [this] {
                    const Json p = tenu(demo::collectionPeriodes, periodeId);
                    // Only the date part is compared, so the save may write the time after it in
                    // another form.
                    return p.value("libelle", "") == "2ᵉ Trimestre (révisé)" &&
                           QString::fromStdString(p.value("dateFin", "")).startsWith(QStringLiteral("%1-04-03").arg(debut + 1));
                },
            .montreDAbordLAncienne = true,
        };
    }

    // The line that says a save waits for the form's read, as the user sees it.
    static bool attendLaLecture(QWidget* form) {
        // Found by object name, so the forms must all give this line the name lectureEnCours.
        auto* ligne = form->findChild<QWidget*>(QStringLiteral("lectureEnCours"));
        // isVisibleTo asks whether the line would show if the form did, so the answer does not
        // depend on the state of the window around it.
        return ligne && ligne->isVisibleTo(form);
    }

};

} // namespace

TEST_P(DemoFormBlock, AFormFollowsTheServicesCopyAndSavesOverIt) {
    const Cas cas = GetParam();
    Formulaire f = formulaire(QString::fromLatin1(cas.formulaire));
    demarrer(QString::fromLatin1(f.compte));
    // A fatal assertion inside a callback leaves only that callback; this macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(f.premiereLecture());
    ASSERT_NO_FATAL_FAILURE(f.ailleurs());

    // Set after the first read and the outside change, so those run at normal speed, and before
    // the opening, so the form's own read is late.
    if (cas.enRetard)
        relais.setMode(RelayMode::Delay, std::chrono::seconds(3));
    // A dialog or page may be destroyed once its save succeeds. The QPointer then turns null, and
    // the conditions below test it before use.
    QPointer<QWidget> form = f.ouvrir();
    ASSERT_TRUE(form);
    if (!cas.enRetard) {
        // On time, the user types only after the fresh copy has appeared, so this half checks the
        // refresh and then an ordinary save.
        ASSERT_TRUE(spinUntil([&] { return form && f.montreAilleurs(form); }, 15000));
        f.saisir(form);
        QTest::mouseClick(f.enregistrer(form), Qt::LeftButton);
    } else {
        // Typed and saved at once, before the service's answer.
        const bool ancienne = !f.montreAilleurs(form);
        if (f.montreDAbordLAncienne) {
            ASSERT_TRUE(ancienne);
        }
        f.saisir(form);
        QTest::mouseClick(f.enregistrer(form), Qt::LeftButton);
        // The form is looked at again, because the answer may have come in during the typing and
        // the click; the save would then have nothing left to wait for.
        if (ancienne && form && !f.montreAilleurs(form)) {
            // The save waits for the read, saying so, its button busy.
            EXPECT_TRUE(attendLaLecture(form));
            // The callback returns a plain QPushButton; the cast fails if the form's save button
            // cannot show a busy state.
            auto* bouton = qobject_cast<ui::BusyButton*>(f.enregistrer(form));
            ASSERT_TRUE(bouton);
            EXPECT_TRUE(bouton->isBusy());
            // The save must still be held back: had it gone through already, it would have been
            // built on the older copy.
            EXPECT_FALSE(f.lesDeux());
        }
    }
    // The longer limit leaves room for the late read and then the save, which passes through the
    // same delay. The form is not consulted any more, as it may have closed.
    ASSERT_TRUE(spinUntil([&] { return f.lesDeux(); }, 30000));
}

// Each name appears twice, on time and late, and must match a branch of formulaire().
INSTANTIATE_TEST_SUITE_P(
    EveryForm, DemoFormBlock,
    ::testing::Values(Cas{"classe", false}, Cas{"classe", true}, Cas{"grille", false}, Cas{"grille", true},
                      Cas{"eleve-liste", false}, Cas{"eleve-liste", true}, Cas{"eleve-fiche", false},
                      Cas{"eleve-fiche", true}, Cas{"matiere", false}, Cas{"matiere", true},
                      Cas{"periode", false}, Cas{"periode", true}, Cas{"etablissement", false},
                      Cas{"etablissement", true}, Cas{"compte", false}, Cas{"compte", true},
                      Cas{"employe", false}, Cas{"employe", true}),
    [](const ::testing::TestParamInfo<Cas>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique. "eleve-liste" served late becomes eleve_liste_ServiceLate.
        QString nom = QString::fromLatin1(info.param.formulaire).replace(QLatin1Char('-'), QLatin1Char('_'));
        return (nom + (info.param.enRetard ? QStringLiteral("_ServiceLate") : QStringLiteral("_ServiceOnTime")))
            .toStdString();
    });
