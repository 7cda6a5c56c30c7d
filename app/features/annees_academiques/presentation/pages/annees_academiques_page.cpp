/*
 * Shows the academic years as cards and lets the user create, change and delete them. The
 * constructor stacks four states, and render() picks one from the value of the watched list
 * provider. User actions do not edit the cards themselves: an accepted dialog or a successful
 * deletion invalidates the provider, and the new list comes back through render(). Callbacks and
 * tasks that may end after the page hold it by QPointer and test it before use.
 */
#include "features/annees_academiques/presentation/pages/annees_academiques_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/annees_academiques/presentation/widgets/annee_academique_form_dialog.h"
#include "features/annees_academiques/presentation/widgets/annee_card.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

} // namespace

AnneesAcademiquesPage::AnneesAcademiquesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Annees academiques"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large}))
    , liste_(new QScrollArea)
    , ajouter_(page_parts::boutonFlottant(QStringLiteral("Annee"), this)) {
    setObjectName(QStringLiteral("anneesAcademiquesPage"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &AnneesAcademiquesPage::retour);
    // Nothing is fetched here: render() watches this provider, so invalidating it is enough to
    // bring the spinner and then the new list.
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(anneesAcademiquesListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(ajouter_, &QPushButton::clicked, this, &AnneesAcademiquesPage::ouvrirCreation);

    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    erreur_ = ui::centeredColumn({texteErreur_});
    auto* iconeVide = new QLabel;
    iconeVide->setPixmap(pixmapIcone(QStringLiteral("calendar"), couleurs.outline, 72));
    auto* texteVide = ui::makeText(
        ui::Text::Body, QStringLiteral("Aucune annee academique definie.\nCliquez sur + pour en creer une."),
        {.tone = ui::Tone::Muted, .size = ui::TextSize::Large});
    texteVide->setObjectName(QStringLiteral("texteVide"));
    texteVide->setAlignment(Qt::AlignCenter);
    vide_ = ui::centeredColumn({iconeVide, texteVide});

    ui::setUpVerticalScroll(liste_);
    // The names given here are what etatCorps() returns. The first widget added becomes the
    // current one, so the page starts on chargement_ until render() chooses.
    stackStates(corps_, chargement_, erreur_, vide_, liste_);

    ui::layOutUnderAppBar(this, appBar_, corps_);
}

QString AnneesAcademiquesPage::etatCorps() const {
    // currentWidget() would be null on an empty stack; the constructor has already added the four
    // states.
    return corps_->currentWidget()->objectName();
}

QString AnneesAcademiquesPage::texteErreur() const {
    return texteErreur_->text();
}

// The scroll area has no content until a first non-empty list arrives, hence the test. The last
// cards laid out stay in it while another state is shown, so a result here does not mean that the
// list is visible.
std::vector<AnneeCard*> AnneesAcademiquesPage::cartes() const {
    std::vector<AnneeCard*> out;
    if (liste_->widget())
        for (auto* carte : liste_->widget()->findChildren<AnneeCard*>())
            out.push_back(carte);
    return out;
}

void AnneesAcademiquesPage::render() {
    const auto valeur = watch(anneesAcademiquesListeProvider);
    // Tested first, so a reload shows the spinner even if the value still carries an earlier
    // result. value() is read only once loading and error are both ruled out.
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        texteErreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    // The call ended, but with a failure in its Result. The text is fixed here, whereas an error
    // above shows its own message.
    if (valeur.value().isFailure()) {
        texteErreur_->setText(QStringLiteral("Impossible de charger les annees academiques"));
        corps_->setCurrentWidget(erreur_);
        return;
    }
    // A reference into valeur, which must stay in scope until the cards are built.
    const auto& annees = valeur.value().value();
    if (annees.empty()) {
        corps_->setCurrentWidget(vide_);
        return;
    }
    // Rebuilt whole for each non-empty list. It has no parent until remplacerContenu puts it in
    // the scroll area, which is also where the scroll position is kept.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 8);
    for (const AnneeAcademique& annee : annees) {
        auto* carte = new AnneeCard(annee);
        connect(carte, &AnneeCard::modifierDemande, this, &AnneesAcademiquesPage::ouvrirModification);
        connect(carte, &AnneeCard::supprimerDemande, this, &AnneesAcademiquesPage::demanderSuppression);
        colonne->addWidget(carte);
    }
    // Takes up the spare height, so that a short list stays at the top instead of being spread
    // over the page.
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

void AnneesAcademiquesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // The button is placed by hand and not by a layout, so it has to be moved each time the page
    // changes size.
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void AnneesAcademiquesPage::ouvrirCreation() {
    ouvrirDialogue(std::nullopt);
}

void AnneesAcademiquesPage::ouvrirModification(const AnneeAcademique& annee) {
    // The record is copied into the optional, so the dialog does not depend on the reference the
    // signal passed. ouvrirCreation passes an empty optional instead.
    ouvrirDialogue(annee);
}

void AnneesAcademiquesPage::ouvrirDialogue(std::optional<AnneeAcademique> annee) {
    auto* dialogue = new AnneeAcademiqueFormDialog(scope(), std::move(annee), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AnneesAcademiquesPage> moi(this);
    // open() returns at once, so the outcome arrives through this signal. A cancelled dialog
    // leaves the list as it is.
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        if (moi && resultat == QDialog::Accepted)
            moi->scope().invalidate(anneesAcademiquesListeProvider);
    });
    dialogue->open();
}

// The answer comes later, when the record behind the reference may be gone: the callback therefore
// keeps its own copy of the id.
void AnneesAcademiquesPage::demanderSuppression(const AnneeAcademique& annee) {
    QPointer<AnneesAcademiquesPage> moi(this);
    ui::ConfirmDialog::ask(
        this, QStringLiteral("Supprimer"),
        QStringLiteral("Supprimer l'annee ") + annee.libelle + QStringLiteral(" ?"),
        QStringLiteral("Supprimer"),
        [moi, id = annee.id] {
            if (moi)
                async::fireAndForget(
                    supprimer(moi, moi->scope().read(anneesAcademiquesDataSourceProvider), id),
                    QStringLiteral("Suppression d'une année académique"));
        },
        ui::ConfirmDialog::Kind::Destructive);
}

// Runs without the page object: its parameters are held by value in the coroutine's frame, so the
// data source and the id remain valid if the page closes during the request.
QCoro::Task<> AnneesAcademiquesPage::supprimer(QPointer<AnneesAcademiquesPage> moi,
                                               std::shared_ptr<AnneesAcademiquesDataSource> source,
                                               QString id) {
    // settle gives the exception back in fin.error instead of throwing it, so success and error
    // both pass through the test on the page below.
    auto suppression = async::settle(source->supprimer(id));
    const auto fin = co_await std::move(suppression);
    const std::exception_ptr erreur = fin.error;
    // The request has ended, but the page closed meanwhile: there is no list to refresh and
    // nowhere to show a message.
    if (!moi)
        co_return;
    if (erreur) {
        ui::showSnackBar(moi, QStringLiteral("Erreur : ") + AnneeAcademiqueFormDialog::texteErreur(erreur),
                         ui::SnackBarKind::Error);
        co_return;
    }
    // Reached only on success; after an error the list is not read again.
    moi->scope().invalidate(anneesAcademiquesListeProvider);
    ui::showSnackBar(moi, QStringLiteral("Annee supprimee"), ui::SnackBarKind::Default, 4s);
}

void AnneesAcademiquesPage::retour() {
    goBackOr(this, AppRoutes::parametres);
}

} // namespace korvane
