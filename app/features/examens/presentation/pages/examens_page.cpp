/*
 * Shows the exams as cards: the bar, the list area and the floating button are built once, while
 * render rebuilds the cards from the watched list. A card only emits a request, which the page
 * turns into a call on the action notifier, after a question for publication and cancellation. The
 * outcome comes back through the listener set in the constructor, not through the call. The
 * coroutines started from a card are not awaited, so after their question they check that the page
 * still exists.
 */
#include "features/examens/presentation/pages/examens_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/examens/presentation/providers/examens_providers.h"
#include "features/examens/presentation/widgets/convocations_sheet.h"
#include "features/examens/presentation/widgets/examen_card.h"
#include "features/examens/presentation/widgets/examen_form_dialog.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"

#include <qcoro/qcorosignal.h>

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

// corps_ is built around liste_, so liste_ must stay declared before it.
ExamensPage::ExamensPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Examens"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , liste_(new PullToRefreshArea)
    , corps_(new page_parts::CorpsListe(liste_))
    , planifier_(page_parts::boutonFlottant(QStringLiteral("Planifier"), this)) {
    setObjectName(QStringLiteral("examensPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(examensListeProvider); });
    // The refresh key and the pull gesture both click the button, so its handler above is the
    // single place where a reload starts.
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(liste_, &PullToRefreshArea::actualisationDemandee, actualiser_, &QToolButton::click);
    connect(planifier_, &QPushButton::clicked, this, &ExamensPage::ouvrirFormulaire);

    ui::layOutUnderAppBar(this, appBar_, corps_);

    // An outcome is shown once and then reset to ExamIdle; otherwise it would remain the
    // notifier's current state. enCours comes from the state received, so a success or an error
    // enables the buttons again.
    this->scope().listen(examActionProvider, this, [this](const ExamActionState& etat) {
        if (const auto* succes = etat.as<ExamSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            this->scope().read(examActionProvider.notifier()).reset();
        } else if (const auto* erreur = etat.as<ExamError>()) {
            ui::showSnackBar(this, erreur->failure->message(), ui::SnackBarKind::Error);
            this->scope().read(examActionProvider.notifier()).reset();
        }
        // The cards' buttons follow the running action.
        const bool enCours = etat.is<ExamSubmitting>();
        // Cards already on screen are changed in place. A card may lack some of these buttons,
        // hence the null test.
        for (ExamenCard* carte : cartes())
            for (auto* bouton : {carte->boutonConvoquer(), carte->boutonPublier(), carte->boutonAnnuler()})
                if (bouton)
                    bouton->setEnabled(!enCours);
    });
}

QString ExamensPage::etatCorps() const {
    return corps_->etat();
}

std::vector<ExamenCard*> ExamensPage::cartes() const {
    return corps_->cartes<ExamenCard>();
}

// The cards are never patched: a new list gives a new content widget with fresh cards and fresh
// connections.
void ExamensPage::render() {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto valeur = watch(examensListeProvider);
    // A reload keeps the cards on screen: the spinner is for the first read only.
    const auto* examens = corps_->suivre(
        valeur, couleurs.error,
        {QStringLiteral("exam"), couleurs.onSurfaceVariant, QStringLiteral("Aucun examen planifié.")},
        page_parts::CorpsListe::AuRechargement::GarderLaListe);
    // Null means that there is no list to lay out, so nothing is built.
    if (!examens)
        return;

    // Read rather than watched: the start or end of an action need not rebuild the cards, as the
    // constructor's listener updates their buttons. The value is still needed, because a list
    // reloaded during an action creates cards that must start disabled.
    const bool enCours = read(examActionProvider).is<ExamSubmitting>();
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    for (const Examen& e : *examens) {
        auto* carte = new ExamenCard(e, enCours);
        // A convocation run starts at once, without the question that precedes the two actions
        // below.
        connect(carte, &ExamenCard::convoquerDemande, this, [this](const QString& id) {
            async::fireAndForget(scope().read(examActionProvider.notifier()).genererConvocations(id),
                                 QStringLiteral("Convocations d'un examen"));
        });
        connect(carte, &ExamenCard::publierDemande, this, [this](const Examen& examen) {
            async::fireAndForget(publier(examen), QStringLiteral("Publication des notes"));
        });
        connect(carte, &ExamenCard::annulerDemande, this, [this](const Examen& examen) {
            async::fireAndForget(annuler(examen), QStringLiteral("Annulation d'un examen"));
        });
        connect(carte, &ExamenCard::convocationsDemandees, this, &ExamensPage::_voirConvocations);
        colonne->addWidget(carte);
    }
    // The stretch takes the spare height, so that a few cards stay together at the top.
    colonne->addStretch(1);
    corps_->montrerListe(contenu);
}

void ExamensPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // The floating button is placed by hand and must be moved again at each new size.
    page_parts::placerBoutonFlottant(planifier_, this);
}

void ExamensPage::ouvrirFormulaire() {
    // open() returns at once. Without WA_DeleteOnClose, each closed form would stay in memory as a
    // child of the page until the page itself goes.
    auto* dialogue = new ExamenFormDialog(scope(), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
}

// The sheet takes the exam by value, so the card that sent it may be rebuilt while the sheet is
// open.
void ExamensPage::_voirConvocations(const Examen& examen) {
    auto* feuille = new ConvocationsSheet(scope(), examen, this);
    feuille->setAttribute(Qt::WA_DeleteOnClose);
    feuille->open();
}

// Static, with its parent passed in, so that nothing after the wait depends on a page that may be
// gone. The texts are taken by value to live in the coroutine's frame. Escape also ends in a
// rejection and gives false.
QCoro::Task<bool> ExamensPage::_confirmer(QWidget* contexte, QString action, QString texte, QString titre) {
    QPointer<ui::ConfirmDialog> dialogue(
        new ui::ConfirmDialog(titre, texte, action, ui::ConfirmDialog::Kind::Normal, contexte));
    // "Annuler" on the refusing button would be ambiguous beside an action named "Annuler
    // l'examen".
    dialogue->cancelButton()->setText(QStringLiteral("Retour"));
    // Deleted once answered: a deletion on closing would come before the awaited signal.
    dialogue->open();
    const int reponse = co_await qCoro(dialogue.data(), &QDialog::finished);
    // The parent owns the dialogue and may have deleted it during the wait, in which case the
    // QPointer is null. deleteLater is used because this code may be running inside the dialogue's
    // own finished signal.
    if (dialogue)
        dialogue->deleteLater();
    co_return reponse == QDialog::Accepted;
}

// The exam is taken by value: the coroutine outlasts the signal that supplied it, and a reference
// could dangle after the first wait.
QCoro::Task<> ExamensPage::publier(Examen examen) {
    QPointer<ExamensPage> moi(this);
    auto question =
        _confirmer(this, QStringLiteral("Publier"),
                   QStringLiteral("Les notes de « %1 » (saisies dans Bulletins → Notes) deviennent "
                                  "visibles. Action définitive.")
                       .arg(examen.libelle),
                   QStringLiteral("Publier les notes ?"));
    const bool oui = co_await std::move(question);
    // moi must be tested before scope(), which is a call on the page itself.
    if (!oui || !moi)
        co_return;
    auto action = scope().read(examActionProvider.notifier()).publierNotes(examen.id);
    co_await std::move(action);
}

// Same order as publier: ask, check that the page still exists, then act. Nothing is returned,
// since the notifier publishes success or failure as its state.
QCoro::Task<> ExamensPage::annuler(Examen examen) {
    QPointer<ExamensPage> moi(this);
    auto question = _confirmer(this, QStringLiteral("Annuler l'examen"),
                               QStringLiteral("« %1 » sera annulé et sa salle libérée.").arg(examen.libelle),
                               QStringLiteral("Annuler l'examen ?"));
    const bool oui = co_await std::move(question);
    if (!oui || !moi)
        co_return;
    auto action = scope().read(examActionProvider.notifier()).annuler(examen.id);
    co_await std::move(action);
}

} // namespace korvane
