/*
 * Shows the classes as a list of cards and starts what a user can do with them: open, edit, assign
 * pupils, archive or create. The constructor builds the widgets once; after that render() follows
 * classesFiltreesProvider and switches the body between loading, error, empty and list. The
 * refresh button and the retry button both invalidate that provider, and the new data comes back
 * through render(). A card reports its row number, which is looked up in the model before use.
 * Archiving goes through a confirmation dialog and then a coroutine that can outlive the page.
 */
#include "features/classes/presentation/pages/classes_list_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/card_list_page.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "features/classes/presentation/widgets/filtre_classes_bar.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/list_view.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor grisListeClasses(0x4B, 0x55, 0x63);

} // namespace

// The plural "s" starts at two, as French counts zero in the singular. With 0 the text ends at
// "Effectif actuel : 0 élève. "; with 3 it reads "3 élèves. " and goes on with the advice to
// reassign them, which is added from one pupil up.
QString ClassesListPage::texteArchivage(const Classe& classe) {
    const qint64 n = classe.effectifActuel;
    QString texte = QStringLiteral("La classe sera désactivée mais conservée dans l'historique.\n\n") +
                    QStringLiteral("Effectif actuel : ") + QString::number(n) + QStringLiteral(" élève") +
                    (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(". ");
    if (n >= 1)
        texte += QStringLiteral("Pensez à les réaffecter ailleurs.");
    return texte;
}

ClassesListPage::ClassesListPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Classes"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , rafraichir_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Rafraîchir")))
    , filtre_(new FiltreClassesBar(scope))
    , compteur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}))
    , ligne_(new ui::StaleLine)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , erreur_(new BlocErreur)
    , vide_(new QWidget)
    , liste_(new ui::ListView(QStringLiteral("Aucune classe trouvée")))
    , modele_(new ClassesListModel(this))
    , carte_(new ClasseCard(this))
    , nouvelle_(page_parts::boutonFlottant(QStringLiteral("Nouvelle classe"), this)) {
    setObjectName(QStringLiteral("classesListPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    appBar_->addAction(rafraichir_);
    // Back leads to the dashboard by its route, whichever page the user came from.
    connect(retour_, &QToolButton::clicked, this, [this] { aller(AppRoutes::dashboard); });
    connect(rafraichir_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(classesFiltreesProvider); });
    // The key goes through the button's click, so the keyboard and the mouse run the same refresh.
    ui::onRefreshKey(this, rafraichir_, &QToolButton::click);
    connect(nouvelle_, &QPushButton::clicked, this, [this] { aller(AppRoutes::classesCreer); });

    card_list::fillLoading(chargement_);
    connect(erreur_->reessayer(), &QPushButton::clicked, this,
            [this] { this->scope().invalidate(classesFiltreesProvider); });

    card_list::fillEmpty(vide_, QStringLiteral("classes"), QStringLiteral("Aucune classe trouvée"),
                         QStringLiteral("Modifiez les filtres ou créez une nouvelle classe."));

    liste_->setModel(modele_);
    card_list::setUpCardView(liste_->view(), carte_);
    // One ClasseCard serves the whole list, so its signals have to say which row they are about.
    connect(carte_, &ClasseCard::ouvrir, this, &ClassesListPage::ouvrirCarte);
    connect(carte_, &ClasseCard::actions, this, &ClassesListPage::ouvrirMenuActions);

    stackStates(corps_, chargement_, erreur_, vide_, liste_);

    card_list::layOut(this, appBar_, filtre_, compteur_, 4, corps_, ligne_);
    // The floating button is a direct child of the page and stands outside the layout. Raising it
    // last keeps it above the siblings laid over the same area.
    nouvelle_->raise();
}

// The state is the object name of the page shown in the stack, so changing the name of one of
// these four widgets changes what callers read here.
QString ClassesListPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Runs again when the watched provider changes. The visibility of the count and of the creation
// button is settled before the early return, because it must also be right while loading or after
// an error.
void ClassesListPage::render() {
    const auto classes = watch(classesFiltreesProvider);
    ligne_->follow(classes);
    // isData() comes first: value() is read only once there is a value, and that value can itself
    // be a failed Result.
    const bool charge = classes.isData() && classes.value().isSuccess();
    compteur_->setVisible(charge);
    const std::vector<Classe>* donnees =
        shownData(classes, corps_, chargement_, erreur_, QStringLiteral("Erreur de chargement : "),
                  [this](const QString& m) { erreur_->setMessage(m); });
    // Classes the account may not read are not to be created from here.
    nouvelle_->setVisible(corps_->currentWidget() != erreur_ || !erreur_->montreUnRefus());
    // Without a list to show, the count text and the model keep their former content; shownData()
    // has been handed the stack and the error block to show the state instead.
    if (!donnees)
        return;
    const std::vector<Classe>& liste = *donnees;
    compteur_->setText(
        card_list::foundCount(liste.size(), QStringLiteral("classe"), QStringLiteral("trouvée")));
    // The model is filled even with an empty list, so that rows of the former filter do not stay
    // behind. An empty list then shows the page with its hint instead of the list view.
    modele_->setClasses(liste);
    corps_->setCurrentWidget(liste.empty() ? vide_ : static_cast<QWidget*>(liste_));
}

void ClassesListPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // No layout moves this button, so its place has to be worked out again after each change of
    // size.
    page_parts::placerBoutonFlottant(nouvelle_, this);
}

// Does nothing when the page does not stand inside a RouterView.
void ClassesListPage::aller(const QString& location) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->go(location);
}

void ClassesListPage::ouvrirCarte(int row) {
    if (const Classe* c = modele_->classe(row))
        aller(AppRoutes::classeDetail(c->id));
}

void ClassesListPage::ouvrirMenuActions(int row, QPoint global) {
    const Classe* c = modele_->classe(row);
    if (!c)
        return;
    // The menu's callback keeps the id and not the row or the pointer, which a new read of the
    // list can make stale. If the menu opens on row 2 and a refresh moves the class to row 5, the
    // action runs on row 5; if the class has left the list, nothing runs.
    const QString id = c->id;
    card_list::popupActions(
        this, global,
        {{QStringLiteral("edit"), grisListeClasses, QStringLiteral("Modifier"), QStringLiteral("edit")},
         {QStringLiteral("group_add"), grisListeClasses, QStringLiteral("Affecter des élèves"),
          QStringLiteral("affecter")},
         {QStringLiteral("archive"), palette::red, QStringLiteral("Désactiver"), QStringLiteral("delete")}},
        [this, id](const QString& valeur) {
            // The list may have been rebuilt while the menu was open: find the class again.
            for (int r = 0; r < modele_->rowCount(); ++r)
                if (const Classe* c = modele_->classe(r); c && c->id == id) {
                    actionCarte(r, valeur);
                    return;
                }
        });
}

void ClassesListPage::actionCarte(int row, const QString& valeur) {
    const Classe* c = modele_->classe(row);
    if (!c)
        return;
    // A copy, because the pointer leads into the model, which render() can fill again.
    const Classe classe = *c;
    if (valeur == QStringLiteral("edit"))
        aller(AppRoutes::classeModifier(classe.id));
    else if (valeur == QStringLiteral("affecter"))
        aller(AppRoutes::classeAffectation(classe.id));
    else if (valeur == QStringLiteral("delete"))
        _archiver(classe);
}

// Only asks the question: the archiving starts when the dialog is accepted, and closing it
// otherwise changes nothing.
void ClassesListPage::_archiver(const Classe& classe) {
    auto* dialogue = new ui::ConfirmDialog(
        QStringLiteral("Archiver la classe « ") + classe.nom + QStringLiteral(" » ?"), texteArchivage(classe),
        QStringLiteral("Archiver"), ui::ConfirmDialog::Kind::Normal, this);
    dialogue->setObjectName(QStringLiteral("dialogueArchivage"));
    dialogue->actionButton()->setProperty("variant", QStringLiteral("warning"));
    // The dialog is made with new for each question and deletes itself once closed.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ClassesListPage> moi(this);
    // The class is captured by value, since the reference received here may be gone when the user
    // answers.
    connect(dialogue, &QDialog::accepted, this, [moi, classe] {
        if (moi)
            async::fireAndForget(archiver(moi, classe), QStringLiteral("Archivage d'une classe"));
    });
    // open() returns at once, unlike exec(), so what follows the answer belongs in the accepted
    // handler.
    dialogue->open();
}

// Static, with its parameters by value, so that they live in the coroutine's frame and not in the
// page. The caller checks moi just before the call; after the wait it has to be checked again.
QCoro::Task<> ClassesListPage::archiver(QPointer<ClassesListPage> moi, Classe classe) {
    const auto cas = moi->scope().read(supprimerClasseUseCaseProvider);
    auto appel = cas->call(SupprimerClasseParams{classe.id, false});
    const Result<Recorded<Unit>> resultat = co_await std::move(appel);
    // The page may have been closed during the call. The request has run its course by then, but
    // there is no page left to report to and no scope to reach through it.
    if (!moi)
        co_return;
    // A failure leaves the list as it is: the readers are not invalidated.
    if (resultat.isFailure()) {
        ui::showSnackBar(moi, QStringLiteral("Erreur : ") + resultat.failure()->message(),
                         ui::SnackBarKind::Error);
        co_return;
    }
    // A deferred result is a success recorded on this computer and not yet received, and the
    // message says so instead of announcing a finished archiving.
    if (resultat.value().deferred)
        ui::showSnackBar(moi, QStringLiteral("Classe « ") + classe.nom +
                                  QStringLiteral(" » archivée sur ce poste. ") +
                                  notReceived(resultat.value().deferred, Agreement::masculine,
                                              QStringLiteral("l'archivage"), Agreement::masculine));
    else
        ui::showSnackBar(moi, QStringLiteral("Classe « ") + classe.nom + QStringLiteral(" » archivée"));
    // Reached after a deferred success as well as a direct one, so the class data is read again in
    // both cases.
    invalidateClassReaders(moi->scope());
}

} // namespace korvane
