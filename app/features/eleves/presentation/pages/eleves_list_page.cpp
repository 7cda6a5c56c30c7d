/*
 * Shows the students as a list of cards, one body state at a time, and starts status changes and
 * printing from it. Rendering turns the student, class and LMD path providers into model rows with
 * a label each, and keeps the loaded classes for printing a record later. Toolbar, card and menu
 * handlers navigate, invalidate a provider so that rendering runs again, or launch a coroutine.
 * Those coroutines can outlive the page, so they hold a guarded pointer to it and test it after
 * waiting, before touching the page again.
 */
#include "features/eleves/presentation/pages/eleves_list_page.h"

#include "core/core_providers.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/card_list_page.h"
#include "core/widgets/eleve_card.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/pdf/liste_classe_pdf_generator.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/data/datasources/liste_alphabetique_service.h"
#include "features/eleves/presentation/pdf/fiche_eleve_pdf_generator.h"
#include "features/eleves/presentation/pdf/liste_alphabetique_pdf_generator.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/eleves/presentation/widgets/choix_dialog.h"
#include "features/eleves/presentation/widgets/filtre_eleves_bar.h"
#include "features/lmd/presentation/providers/parcours_lmd_provider.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/http/http_error.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/list_view.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor grisListe(0x4B, 0x55, 0x63);

// Every student document printed from these pages names the establishment generically, so the
// loaded establishment header prints whatever the form of the user's establishment id.
const QString nomEtablissementListe = QStringLiteral("Établissement Scolaire");

// The document and task name are taken by value so that they live in the coroutine's frame:
// callers launch this and return at once, while the preview may still be running.
QCoro::Task<> previsualiserListe(pdf::LaidOutDocument document, QString nomTache) {
    // The service is a local of the coroutine, so it stays alive until the awaited preview has
    // finished.
    PdfService service;
    auto impression = service.previsualiser(std::move(document), std::move(nomTache));
    co_await std::move(impression);
}

// Gives nothing in three cases: the student has no class, the classes are not loaded, or none of
// them has that id. The result is a copy, independent of the vector searched.
std::optional<Classe> classeDe(const Eleve& eleve, const std::optional<std::vector<Classe>>& classes) {
    if (!eleve.classeId || !classes)
        return std::nullopt;
    for (const Classe& c : *classes)
        if (c.id == *eleve.classeId)
            return c;
    return std::nullopt;
}

// Draws the mark of a single-choice option: a ring, plus an inner disc when it is the current one.
QPixmap radio(bool plein) {
    QPixmap pix(40, 40);
    // With a ratio of 2, the 40-pixel square is painted as 20 logical units and stays sharp on
    // dense screens. The ratio must be set before the painter opens, since the coordinates below
    // rely on it: the ring from 2 to 18 and the disc from 6 to 14 are both centred on 10.
    pix.setDevicePixelRatio(2.0);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::green, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    if (plein) {
        // Without this, the 2-unit outline pen would widen the disc beyond its 8 units.
        p.setPen(Qt::NoPen);
        p.setBrush(palette::green);
        p.drawEllipse(QRectF(6, 6, 8, 8));
    }
    return pix;
}

} // namespace

// Builds the widgets and wires their signals once; what they display is left to render().
ElevesListPage::ElevesListPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Élèves"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , imprimer_(appBarButton(QStringLiteral("print"), QStringLiteral("Imprimer")))
    , rafraichir_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Rafraîchir")))
    , menuImpression_(new QMenu(this))
    , filtre_(new FiltreElevesBar(scope))
    , compteur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}))
    , ligne_(new ui::StaleLine)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , erreur_(new BlocErreur)
    , vide_(new QWidget)
    , liste_(new ui::ListView(QStringLiteral("Aucun élève trouvé")))
    , modele_(new ElevesListModel(this))
    , carte_(new EleveCard(this))
    , inscrire_(page_parts::boutonFlottant(QStringLiteral("Inscrire un élève"), this)) {
    setObjectName(QStringLiteral("elevesListPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    appBar_->addAction(imprimer_);
    appBar_->addAction(rafraichir_);
    // Goes to the dashboard by name rather than back through a history, so the button leads to the
    // same place however the page was reached.
    connect(retour_, &QToolButton::clicked, this, [this] { aller(AppRoutes::dashboard); });
    // Invalidating is enough to refresh: render() watches this provider and runs again when its
    // state changes.
    connect(rafraichir_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(elevesListeProvider); });
    ui::onRefreshKey(this, rafraichir_, &QToolButton::click);

    auto* alpha = menuImpression_->addAction(icone(QStringLiteral("sort_alpha"), grisListe, 20),
                                             QStringLiteral("Liste alphabétique de tous les élèves"));
    alpha->setToolTip(QStringLiteral("Par classe, avec effectifs"));
    // The action's data, not its visible text, is what imprimer() compares, so a label can be
    // reworded freely but this key must match there.
    alpha->setData(QStringLiteral("alpha"));
    auto* affichee = menuImpression_->addAction(icone(QStringLiteral("list"), grisListe, 20),
                                                QStringLiteral("Liste affichée"));
    affichee->setToolTip(QStringLiteral("Classe filtrée ou liste globale"));
    affichee->setData(QStringLiteral("affichee"));
    // QMenu hides the tooltips of its actions by default; without this the two explanations set
    // above would not appear.
    menuImpression_->setToolTipsVisible(true);
    connect(menuImpression_, &QMenu::triggered, this,
            [this](QAction* action) { imprimer(action->data().toString()); });
    connect(imprimer_, &QToolButton::clicked, this,
            [this] { menuImpression_->popup(imprimer_->mapToGlobal(QPoint(0, imprimer_->height()))); });

    inscrire_->setIcon(icone(QStringLiteral("person_add"), AppTheme::light().colors().onPrimary, 20));
    connect(inscrire_, &QPushButton::clicked, this, [this] { aller(AppRoutes::inscriptionsCreer); });

    card_list::fillLoading(chargement_);
    connect(erreur_->reessayer(), &QPushButton::clicked, this,
            [this] { this->scope().invalidate(elevesListeProvider); });

    card_list::fillEmpty(vide_, QStringLiteral("school"), QStringLiteral("Aucun élève trouvé"),
                         QStringLiteral("Essayez de modifier les filtres ou d'inscrire un nouvel élève."));

    liste_->setModel(modele_);
    card_list::setUpCardView(liste_->view(), carte_);
    // Lets the view measure one item and reuse its size for the others, which keeps long lists
    // quick. It holds as long as the cards all have the same height.
    liste_->view()->setUniformItemSizes(true);
    connect(carte_, &EleveCard::ouvrir, this, &ElevesListPage::ouvrirCarte);
    connect(carte_, &EleveCard::actions, this, &ElevesListPage::ouvrirMenuActions);

    stackStates(corps_, chargement_, erreur_, vide_, liste_);

    card_list::layOut(this, appBar_, filtre_, compteur_, 8, corps_, ligne_);
    // The button floats over the body and is not handed to the layout, so it has to be raised
    // above the widgets laid out just before.
    inscrire_->raise();
}

QString ElevesListPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Runs again whenever a watched provider changes. It picks the body state first, then fills the
// model when there are students to show.
void ElevesListPage::render() {
    const auto eleves = watch(elevesListeProvider);
    ligne_->follow(eleves);
    const auto classes = watch(classesProvider);
    const bool charge = eleves.isData() && eleves.value().isSuccess();
    compteur_->setVisible(charge);
    // A null result means there is no list to show and the rest is skipped. The enrol button is
    // settled before that exit, because its visibility depends on the error state too.
    const std::vector<Eleve>* donnees =
        shownData(eleves, corps_, chargement_, erreur_, QStringLiteral("Erreur de chargement : "),
                  [this](const QString& m) { erreur_->setMessage(m); });
    // Students the account may not read are not to be enrolled from here.
    inscrire_->setVisible(corps_->currentWidget() != erreur_ || !erreur_->montreUnRefus());
    if (!donnees)
        return;
    const std::vector<Eleve>& liste = *donnees;
    const auto n = liste.size();
    compteur_->setText(card_list::foundCount(n, QStringLiteral("élève"), QStringLiteral("trouvé")));
    if (liste.empty()) {
        // The model is emptied as well as hidden, so no row of the previous list remains reachable
        // behind the empty state.
        modele_->setEleves({}, {});
        corps_->setCurrentWidget(vide_);
        return;
    }

    const auto parcoursValeur = watch(parcoursLmdProvider);
    const QHash<QString, QString> parcours =
        parcoursValeur.isData() ? parcoursValeur.value() : QHash<QString, QString>{};
    // Cleared first so that classes from an earlier pass are not used once the provider no longer
    // holds a successful result; _imprimerFiche() reads this copy.
    classesDeLaListe_.reset();
    // Indexing the labels by class id avoids searching all the classes for each student.
    QHash<QString, QString> libelles;
    if (classes.isData() && classes.value().isSuccess()) {
        classesDeLaListe_ = classes.value().value();
        for (const Classe& c : *classesDeLaListe_)
            libelles.insert(c.id, c.libelleAffichage());
    }
    // Runs parallel to the list: entry i belongs to student i, so each branch must push exactly
    // one entry, even an empty one.
    std::vector<std::optional<QString>> labels;
    labels.reserve(n);
    for (const Eleve& e : liste) {
        // A class takes precedence. With a class id, the label is the class's or nothing if that
        // id is unknown; the LMD path, looked up by student id, serves students without a class.
        if (e.classeId) {
            const auto it = libelles.constFind(*e.classeId);
            labels.push_back(it != libelles.constEnd() ? std::optional<QString>(*it) : std::nullopt);
        } else {
            const auto it = parcours.constFind(e.id);
            labels.push_back(it != parcours.constEnd() ? std::optional<QString>(*it) : std::nullopt);
        }
    }
    modele_->setEleves(liste, std::move(labels));
    corps_->setCurrentWidget(liste_);
}

// No layout manages the floating button, so it is positioned again at each size change.
void ElevesListPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(inscrire_, this);
}

// Does nothing when the page is not inside a router view.
void ElevesListPage::aller(const QString& location) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->go(location);
}

void ElevesListPage::ouvrirCarte(int row) {
    if (row < 0 || row >= modele_->rowCount())
        return;
    aller(AppRoutes::inscriptionsDetail(modele_->eleve(row).id));
}

// Keeps the student's id rather than the row, since the row may designate someone else by the time
// an action is chosen. The last string of each entry is the value actionCarte() compares.
void ElevesListPage::ouvrirMenuActions(int row, QPoint global) {
    const QString id = modele_->eleve(row).id;
    card_list::popupActions(
        this, global,
        {{QStringLiteral("edit"), grisListe, QStringLiteral("Modifier"), QStringLiteral("edit")},
         {QStringLiteral("picture_as_pdf"), grisListe, QStringLiteral("Imprimer la fiche"),
          QStringLiteral("print")},
         {QStringLiteral("archive"), palette::amber, QStringLiteral("Changer le statut"),
          QStringLiteral("archive")}},
        [this, id](const QString& valeur) {
            // The list may have been rebuilt while the menu was open: find the student again.
            for (int r = 0; r < modele_->rowCount(); ++r)
                if (modele_->eleve(r).id == id) {
                    actionCarte(r, valeur);
                    return;
                }
        });
}

void ElevesListPage::actionCarte(int row, const QString& valeur) {
    if (row < 0 || row >= modele_->rowCount())
        return;
    // A copy, not a reference into the model, whose rows may be replaced while the chosen action
    // is still under way.
    const Eleve eleve = modele_->eleve(row);
    if (valeur == QStringLiteral("edit"))
        aller(AppRoutes::inscriptionsModifier(eleve.id));
    else if (valeur == QStringLiteral("print"))
        _imprimerFiche(eleve);
    else if (valeur == QStringLiteral("archive"))
        _changerStatut(eleve);
}

void ElevesListPage::imprimer(const QString& valeur) {
    if (valeur == QStringLiteral("alpha"))
        _imprimerListeAlphabetique();
    else
        _imprimerListeClasse();
}

// Offers the statuses in the order of StatutEleve::values(), with the current one marked. The
// callback turns the index back into a status through the same sequence, so the options must be
// neither filtered nor reordered here alone.
void ElevesListPage::_changerStatut(const Eleve& eleve) {
    std::vector<ChoixDialog::Option> options;
    for (StatutEleve s : StatutEleve::values())
        options.push_back({s.libelle(), radio(s == eleve.statut)});
    QPointer<ElevesListPage> moi(this);
    ChoixDialog::ouvrir(this, QStringLiteral("Changer le statut de ") + eleve.nomComplet(), options,
                        [moi, eleve](int i) {
                            const StatutEleve choisi = StatutEleve::values()[std::size_t(i)];
                            // Choosing the status the student already has sends nothing. The page
                            // is tested first because appliquerStatut() uses it before its first
                            // wait.
                            if (!moi || choisi == eleve.statut)
                                return;
                            async::fireAndForget(appliquerStatut(moi, eleve, choisi),
                                                 QStringLiteral("Changement de statut d'un élève"));
                        });
}

// A static coroutine: it owns copies of the student and status, and reaches the page through the
// guarded pointer alone. The caller must pass a live page, which is used straight away.
QCoro::Task<> ElevesListPage::appliquerStatut(QPointer<ElevesListPage> moi, Eleve eleve, StatutEleve statut) {
    const auto cas = moi->scope().read(archiverEleveUseCaseProvider);
    // Temporaries stay out of co_await expressions: GCC destroys some of them twice.
    auto appel = cas->call(ArchiverEleveParams{eleve.id, statut});
    const Result<Recorded<Unit>> resultat = co_await std::move(appel);
    // The page may have been closed during the wait; the change has been requested all the same,
    // but there is nowhere left to report it.
    if (!moi)
        co_return;
    // On failure nothing is invalidated, so the list keeps showing the status it had.
    if (resultat.isFailure()) {
        ui::showSnackBar(moi, QStringLiteral("Erreur : ") + resultat.failure()->message(),
                         ui::SnackBarKind::Error);
        co_return;
    }
    // A deferred result is a success recorded on this machine but not yet received, so the message
    // says so. Both outcomes go on to the invalidations below.
    if (resultat.value().deferred)
        ui::showSnackBar(moi, QStringLiteral("Statut modifié sur ce poste : ") + statut.libelle() +
                                  QStringLiteral(". ") +
                                  notReceived(resultat.value().deferred, Agreement::masculine,
                                              QStringLiteral("le changement"), Agreement::masculine));
    else
        ui::showSnackBar(moi, QStringLiteral("Statut modifié : ") + statut.libelle());
    moi->scope().invalidate(elevesListeProvider);
    // The record and the form read the student again: a save from them starts from this change.
    moi->scope().invalidate(eleveDetailProvider(eleve.id));
}

void ElevesListPage::_imprimerFiche(const Eleve& eleve) {
    // Uses the classes kept by the last render. If they were not loaded, the record is generated
    // without a class rather than refused.
    const auto classe = classeDe(eleve, classesDeLaListe_);
    auto document = FicheElevePdfGenerator().generer(classe, eleve, nomEtablissementListe);
    async::fireAndForget(previsualiserListe(std::move(document), QStringLiteral("Fiche ") + eleve.matricule),
                         QStringLiteral("Impression d'une fiche élève"));
}

// Prints from what the providers hold now, without starting a wait: a class list when the filter
// names a class, otherwise the global list.
void ElevesListPage::_imprimerListeClasse() {
    const auto eleves = scope().read(elevesListeProvider);
    const auto classes = scope().read(classesProvider);
    if (!eleves.isData() || !classes.isData()) {
        ui::showSnackBar(this, QStringLiteral("Données indisponibles"));
        return;
    }
    // The failure test must come first, as the value is read only when there is one.
    if (eleves.value().isFailure() || eleves.value().value().empty()) {
        ui::showSnackBar(this, QStringLiteral("Aucun élève à imprimer"));
        return;
    }
    const std::vector<Eleve>& liste = eleves.value().value();
    // Failed classes count as an empty list: the global list can still be printed, whereas a
    // filtered one ends with the class not found.
    const std::vector<Classe> lesClasses =
        classes.value().isSuccess() ? classes.value().value() : std::vector<Classe>{};
    const FiltreEleves filtre = scope().read(filtreElevesProvider);
    if (!filtre.classeId) {
        auto document =
            ListeClassePdfGenerator().genererListeGlobale(lesClasses, liste, nomEtablissementListe);
        async::fireAndForget(
            previsualiserListe(std::move(document), QStringLiteral("Liste globale des élèves")),
            QStringLiteral("Impression de la liste globale"));
        return;
    }
    const auto it = std::find_if(lesClasses.begin(), lesClasses.end(),
                                 [&](const Classe& c) { return c.id == *filtre.classeId; });
    if (it == lesClasses.end()) {
        ui::showSnackBar(this, QStringLiteral("Classe introuvable"));
        return;
    }
    auto document = ListeClassePdfGenerator().generer(*it, liste, nomEtablissementListe);
    async::fireAndForget(
        previsualiserListe(std::move(document), QStringLiteral("Liste ") + it->libelleAffichage()),
        QStringLiteral("Impression d'une liste de classe"));
}

QStringList ElevesListPage::anneesProposees() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    // The school year turns over in September. In March 2025, y is 2024, as it is in October 2024,
    // and the list is 2024-2025, 2023-2024, 2022-2023. The current year must stay first, since the
    // dialog marks index 0 as under way.
    const int y = aujourdhui.month() >= 9 ? aujourdhui.year() : aujourdhui.year() - 1;
    QStringList out;
    for (int k = 0; k < 3; ++k)
        out << QString::number(y - k) + QLatin1Char('-') + QString::number(y - k + 1);
    return out;
}

void ElevesListPage::_imprimerListeAlphabetique() {
    const QStringList annees = anneesProposees();
    std::vector<ChoixDialog::Option> options;
    for (int i = 0; i < annees.size(); ++i)
        options.push_back({i == 0 ? annees[i] + QStringLiteral(" (en cours)") : annees[i]});
    QPointer<ElevesListPage> moi(this);
    ChoixDialog::ouvrir(this, QStringLiteral("Liste alphabétique — année"), options, [moi, annees](int i) {
        if (!moi)
            return;
        // Sends the plain year from the list, not the option's text, which carries an extra
        // mention for the first one.
        async::fireAndForget(chargerListeAlphabetique(moi, annees[i]),
                             QStringLiteral("Chargement de la liste alphabétique"));
    });
}

// Fetches the list for one year, then previews it. Static like appliquerStatut(), with the year
// copied into its frame; the page must be alive on entry.
QCoro::Task<> ElevesListPage::chargerListeAlphabetique(QPointer<ElevesListPage> moi, QString annee) {
    ui::showSnackBar(moi, QStringLiteral("Préparation de la liste…"));
    ListeAlphabetiqueService service(moi->scope().read(apiClientProvider));
    std::optional<ListeAlphabetique> liste;
    // The error is stored rather than shown in the handler, so that the page is tested once, after
    // the wait, for both outcomes. Past the error exit below, the list is therefore set.
    std::optional<QString> erreur;
    try {
        auto chargement = service.charger(annee);
        liste = co_await std::move(chargement);
    } catch (const http::HttpError& e) {
        erreur = QStringLiteral("Impossible de charger la liste (connexion ?).");
        const auto& reponse = e.response();
        // The server's own message replaces the general one only if the body is an object whose
        // message is a string; any other shape keeps the connection hint.
        if (reponse && reponse->data.is_object() && reponse->data.contains("message") &&
            reponse->data["message"].is_string())
            erreur = QString::fromStdString(reponse->data["message"].get<std::string>());
    }
    if (!moi)
        co_return;
    // Removes the preparation notice before an outcome is shown, whichever it is.
    ui::hideSnackBar(moi);
    if (erreur) {
        ui::showSnackBar(moi, *erreur, ui::SnackBarKind::Error);
        co_return;
    }
    if (liste->groupes.empty()) {
        ui::showSnackBar(moi, QStringLiteral("Aucun élève inscrit en ") + annee + QLatin1Char('.'));
        co_return;
    }
    // The page is no longer used from here on, so closing it during the preview does no harm. The
    // task is named before being awaited, for the reason given in appliquerStatut().
    auto impression = previsualiserListe(ListeAlphabetiquePdfGenerator().generer(*liste),
                                         QStringLiteral("Liste alphabétique des élèves ") + annee);
    co_await std::move(impression);
}

} // namespace korvane
