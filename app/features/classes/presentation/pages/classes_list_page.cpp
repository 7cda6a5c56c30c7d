#include "features/classes/presentation/pages/classes_list_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "features/classes/presentation/widgets/filtre_classes_bar.h"
#include "features/eleves/presentation/pages/eleves_list_page.h"
#include "features/etablissements/presentation/widgets/etablissements_ui.h"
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

const QColor gris(0x4B, 0x55, 0x63);
const QColor grisClair(0x9C, 0xA3, 0xAF);

} // namespace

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
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , erreur_(new BlocErreurEleves)
    , vide_(new QWidget)
    , liste_(new ui::ListView(QStringLiteral("Aucune classe trouvée")))
    , modele_(new ClassesListModel(this))
    , carte_(new ClasseCard(this))
    , nouvelle_(etab_ui::boutonFlottant(QStringLiteral("Nouvelle classe"), this)) {
    setObjectName(QStringLiteral("classesListPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    appBar_->addAction(rafraichir_);
    connect(retour_, &QToolButton::clicked, this, [this] { aller(AppRoutes::dashboard); });
    connect(rafraichir_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(classesListeProvider); });
    connect(nouvelle_, &QPushButton::clicked, this, [this] { aller(AppRoutes::classesCreer); });

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));
    connect(erreur_->reessayer(), &QPushButton::clicked, this,
            [this] { this->scope().invalidate(classesListeProvider); });

    vide_->setObjectName(QStringLiteral("vide"));
    auto* colonneVide = new QVBoxLayout(vide_);
    auto* iconeVide = new QLabel;
    iconeVide->setPixmap(pixmapIcone(QStringLiteral("classes"), grisClair, 80));
    auto* videTitre =
        ui::makeText(ui::Text::Section, QStringLiteral("Aucune classe trouvée"), {.tone = ui::Tone::Muted});
    auto* videAide =
        ui::makeText(ui::Text::Body, QStringLiteral("Modifiez les filtres ou créez une nouvelle classe."),
                     {.tone = ui::Tone::Muted});
    videTitre->setAlignment(Qt::AlignCenter);
    videAide->setAlignment(Qt::AlignCenter);
    videAide->setWordWrap(true);
    colonneVide->addStretch(1);
    colonneVide->addWidget(iconeVide, 0, Qt::AlignHCenter);
    colonneVide->addWidget(videTitre);
    colonneVide->addWidget(videAide);
    colonneVide->addStretch(1);

    liste_->setObjectName(QStringLiteral("liste"));
    liste_->setModel(modele_);
    QListView* vue = liste_->view();
    vue->setItemDelegate(carte_);
    vue->setFrameShape(QFrame::NoFrame);
    vue->setMouseTracking(true);
    vue->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue->setSelectionMode(QAbstractItemView::NoSelection);
    vue->viewport()->setAutoFillBackground(false);
    vue->setAutoFillBackground(false);
    connect(carte_, &ClasseCard::ouvrir, this, &ClassesListPage::ouvrirCarte);
    connect(carte_, &ClasseCard::actions, this, &ClassesListPage::ouvrirMenuActions);

    corps_->addWidget(chargement_);
    corps_->addWidget(erreur_);
    corps_->addWidget(vide_);
    corps_->addWidget(liste_);

    auto* contenu = new QVBoxLayout;
    contenu->setContentsMargins(16, 16, 16, 0);
    contenu->setSpacing(0);
    contenu->addWidget(filtre_);
    contenu->addSpacing(12);
    contenu->addWidget(compteur_);
    contenu->addSpacing(4);
    contenu->addWidget(corps_, 1);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addLayout(contenu, 1);
    nouvelle_->raise();
}

QString ClassesListPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

void ClassesListPage::render() {
    const auto classes = watch(classesListeProvider);
    const bool charge = classes.isData() && classes.value().isSuccess();
    compteur_->setVisible(charge);
    if (classes.hasError()) {
        erreur_->setMessage(QStringLiteral("Erreur de chargement : ") + classes.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    if (!classes.isData()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (classes.value().isFailure()) {
        erreur_->setMessage(classes.value().failure()->message());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    const std::vector<Classe>& liste = classes.value().value();
    const auto n = liste.size();
    const QString s = n >= 2 ? QStringLiteral("s") : QString();
    compteur_->setText(QString::number(n) + QStringLiteral(" classe") + s + QStringLiteral(" trouvée") + s);
    modele_->setClasses(liste);
    corps_->setCurrentWidget(liste.empty() ? vide_ : static_cast<QWidget*>(liste_));
}

void ClassesListPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    etab_ui::placerBoutonFlottant(nouvelle_, this);
}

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
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(icone(QStringLiteral("edit"), gris, 20), QStringLiteral("Modifier"))
        ->setData(QStringLiteral("edit"));
    menu->addAction(icone(QStringLiteral("group_add"), gris, 20), QStringLiteral("Affecter des élèves"))
        ->setData(QStringLiteral("affecter"));
    menu->addAction(icone(QStringLiteral("archive"), palette::red, 20), QStringLiteral("Désactiver"))
        ->setData(QStringLiteral("delete"));
    const QString id = c->id;
    connect(menu, &QMenu::triggered, this, [this, id](QAction* action) {
        // The list may have been rebuilt while the menu was open: find the class again.
        for (int r = 0; r < modele_->rowCount(); ++r)
            if (const Classe* c = modele_->classe(r); c && c->id == id) {
                actionCarte(r, action->data().toString());
                return;
            }
    });
    menu->popup(global);
}

void ClassesListPage::actionCarte(int row, const QString& valeur) {
    const Classe* c = modele_->classe(row);
    if (!c)
        return;
    const Classe classe = *c;
    if (valeur == QStringLiteral("edit"))
        aller(AppRoutes::classeModifier(classe.id));
    else if (valeur == QStringLiteral("affecter"))
        aller(AppRoutes::classeAffectation(classe.id));
    else if (valeur == QStringLiteral("delete"))
        _archiver(classe);
}

void ClassesListPage::_archiver(const Classe& classe) {
    auto* dialogue = new ui::ConfirmDialog(
        QStringLiteral("Archiver la classe « ") + classe.nom + QStringLiteral(" » ?"), texteArchivage(classe),
        QStringLiteral("Archiver"), ui::ConfirmDialog::Kind::Normal, this);
    dialogue->setObjectName(QStringLiteral("dialogueArchivage"));
    dialogue->actionButton()->setProperty("variant", QStringLiteral("warning"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ClassesListPage> moi(this);
    connect(dialogue, &QDialog::accepted, this, [moi, classe] {
        if (moi)
            async::fireAndForget(archiver(moi, classe), QStringLiteral("Archivage d'une classe"));
    });
    dialogue->open();
}

QCoro::Task<> ClassesListPage::archiver(QPointer<ClassesListPage> moi, Classe classe) {
    const auto cas = moi->scope().read(supprimerClasseUseCaseProvider);
    auto appel = cas->call(SupprimerClasseParams{classe.id, false});
    const Result<Unit> resultat = co_await std::move(appel);
    if (!moi)
        co_return;
    if (resultat.isFailure()) {
        ui::showSnackBar(moi, QStringLiteral("Erreur : ") + resultat.failure()->message(),
                         ui::SnackBarKind::Error);
        co_return;
    }
    ui::showSnackBar(moi, QStringLiteral("Classe « ") + classe.nom + QStringLiteral(" » archivée"));
    moi->scope().invalidate(classesListeProvider);
}

} // namespace korvane
