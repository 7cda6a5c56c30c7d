/*
 * Shows the vacation statement of one month and lets the user enter hours, close or reopen the
 * month, pay and print. The constructor builds the fixed widgets once; after that, render reads
 * the providers and switches the body between a spinner, a message and the content. The statement
 * on screen is kept in affiche_ together with a key naming its month and establishment, and the
 * toolbar and the list act on that copy. Changing month or establishment only sets a provider, and
 * the new statement comes back through render. Dialogs and background tasks are started without
 * blocking the page.
 */
#include "features/vacataires/presentation/pages/etat_vacation_page.h"

#include "core/auth/session_providers.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/providers/vacataires_providers.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "features/vacataires/presentation/widgets/etat_lignes.h"
#include "features/vacataires/presentation/widgets/ligne_etat_dialog.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane::vacataires {

namespace {

const QColor kVertPaye = QColor::fromRgb(0x15803D);
const QColor kGris = QColor::fromRgb(0x4B5563);

QDate premierDuMoisEtatVacation(const QDate& d) {
    return QDate(d.year(), d.month(), 1);
}

QString majusculeInitiale(QString texte) {
    // The test is needed because indexing an empty text is not allowed. "mars 2026" becomes "Mars
    // 2026".
    if (!texte.isEmpty())
        texte[0] = texte[0].toUpper();
    return texte;
}

QLabel* iconeLabel(const QString& nom, const QColor& couleur, int taille, const char* objet) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(objet));
    l->setPixmap(pixmapIcone(nom, couleur, taille));
    // Tests and the capture read the colour back from here.
    l->setProperty("couleur", couleur);
    return l;
}

QPushButton* boutonAction(const QString& iconeNom, const QString& texte, const QColor& couleurIcone,
                          const char* variant = nullptr) {
    auto* b = new QPushButton(icone(iconeNom, couleurIcone, 18), texte);
    // Without a variant the property stays unset, so the button keeps its default look.
    if (variant)
        b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

// Takes the statement by value because the task goes on after the caller has returned. The
// PdfService is a local of the coroutine, so it lives until the preview has finished.
QCoro::Task<> imprimerEtat(EtatVacation etat) {
    PdfService service;
    auto impression =
        service.previsualiser(EtatVacationPdfGenerator().generer(etat), QStringLiteral("Etat_vacations_") + etat.moisPaie);
    co_await std::move(impression);
}

// The page is held through a QPointer because it can be closed during the request; the failure is
// then dropped, as there is nowhere left to show it. The notifier is a plain reference and must
// outlive the task. Success shows nothing from here.
QCoro::Task<> cloturer(QPointer<EtatVacationPage> page, VacActionNotifier& notifier) {
    auto action = notifier.cloturerEtat();
    const FailurePtr echec = co_await std::move(action);
    if (echec && page)
        ui::showSnackBar(page, echec->message(), ui::SnackBarKind::Error);
}

} // namespace

// Widgets created without a parent in this list receive one when they are placed in a layout, in
// the stack or in the app bar. Everything here happens once; whatever depends on data belongs in
// render, afficher or construireResume.
EtatVacationPage::EtatVacationPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("État des vacations"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , colonnes_(appBarButton(QStringLiteral("table_chart"), QStringLiteral("Colonnes de l'état"), "boutonColonnes"))
    , imprimer_(appBarButton(QStringLiteral("print"), QStringLiteral("Imprimer l'état"), "boutonImprimer"))
    , precedent_(new QToolButton)
    , suivant_(new QToolButton)
    , mois_(new QPushButton)
    , choix_(new QWidget)
    , etablissements_(new QComboBox)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , info_(ui::makeText(ui::Text::Body, {}, {}, "info"))
    , contenu_(new QWidget)
    , lignes_(new QListView)
    , modele_(new LignesEtatModel(this)) {
    setObjectName(QStringLiteral("etatVacationPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(colonnes_);
    appBar_->addAction(imprimer_);
    // Both buttons stay off until render has a loaded statement, since before that there is
    // nothing to print or configure.
    colonnes_->setEnabled(false);
    imprimer_->setEnabled(false);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::vacataires); });
    connect(colonnes_, &QToolButton::clicked, this, [this] {
        // affiche_ is emptied when another month loads or a request fails, so the handler checks
        // it again at the moment of the click.
        if (!affiche_)
            return;
        auto* d = new ColonnesDialog(this->scope(), affiche_->colonnes, this);
        // open returns at once, so the dialog cannot be a local variable; this attribute makes it
        // free itself when closed.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
    });
    connect(imprimer_, &QToolButton::clicked, this, [this] {
        if (affiche_)
            _imprimer(*affiche_);
    });
    ui::onRefreshKey(this, this, &EtatVacationPage::actualiser);

    // Month bar.
    const QColor couleurFleche = AppTheme::light().colors().onSurface;
    precedent_->setObjectName(QStringLiteral("moisPrecedent"));
    precedent_->setIcon(greyedWhenDisabled(QStringLiteral("arrow_back"), couleurFleche, 22));
    precedent_->setToolTip(QStringLiteral("Mois précédent"));
    precedent_->setAccessibleName(QStringLiteral("Mois précédent"));
    precedent_->setAutoRaise(true);
    suivant_->setObjectName(QStringLiteral("moisSuivant"));
    suivant_->setIcon(greyedWhenDisabled(QStringLiteral("arrow_forward"), couleurFleche, 22));
    suivant_->setToolTip(QStringLiteral("Mois suivant"));
    suivant_->setAccessibleName(QStringLiteral("Mois suivant"));
    suivant_->setAutoRaise(true);
    mois_->setObjectName(QStringLiteral("mois"));
    mois_->setProperty("variant", QStringLiteral("text"));
    mois_->setFont(ui::textFont(ui::Text::Section, ui::TextSize::Regular, true));
    connect(precedent_, &QToolButton::clicked, this, [this] { changerMois(-1); });
    connect(suivant_, &QToolButton::clicked, this, [this] { changerMois(1); });
    connect(mois_, &QPushButton::clicked, this, &EtatVacationPage::_choisirMois);
    auto* barreMois = new QHBoxLayout;
    barreMois->setContentsMargins(16, 8, 16, 0);
    barreMois->addStretch(1);
    barreMois->addWidget(precedent_);
    barreMois->addWidget(mois_);
    barreMois->addWidget(suivant_);
    barreMois->addStretch(1);

    // Establishment chooser.
    choix_->setObjectName(QStringLiteral("choixEtablissement"));
    etablissements_->setObjectName(QStringLiteral("etablissements"));
    etablissements_->setAccessibleName(QStringLiteral("Établissement"));
    etablissements_->setPlaceholderText(QStringLiteral("Établissement"));
    auto* choixLigne = new QVBoxLayout(choix_);
    choixLigne->setContentsMargins(16, 4, 16, 0);
    choixLigne->setSpacing(2);
    choixLigne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Établissement"), {.tone = ui::Tone::Muted}));
    choixLigne->addWidget(etablissements_);
    // Hidden until render finds that the user has no establishment of their own.
    choix_->hide();
    // The activated signal comes only from a user's choice, not from an index set by code.
    // Refilling the list in render therefore cannot write the provider and start another load.
    connect(etablissements_, &QComboBox::activated, this, [this](int index) {
        const QString id = etablissements_->itemData(index).toString();
        this->scope().read(etabVacationProvider.notifier()).set(id);
    });

    // Body.
    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    auto* infoPage = new QWidget;
    infoPage->setObjectName(QStringLiteral("info"));
    auto* infoColonne = new QVBoxLayout(infoPage);
    infoColonne->setContentsMargins(24, 24, 24, 24);
    info_->setAlignment(Qt::AlignCenter);
    info_->setWordWrap(true);
    infoColonne->addWidget(info_, 0, Qt::AlignCenter);
    contenu_->setObjectName(QStringLiteral("contenu"));
    lignes_->setObjectName(QStringLiteral("lignes"));
    lignes_->setModel(modele_);
    lignes_->setItemDelegate(new LigneCardDelegate(lignes_));
    // Cards may differ in height, so the view must ask for the size of each one instead of reusing
    // the first.
    lignes_->setUniformItemSizes(false);
    lignes_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lignes_->setSelectionMode(QAbstractItemView::NoSelection);
    lignes_->setFrameShape(QFrame::NoFrame);
    lignes_->setMouseTracking(true);
    lignes_->viewport()->setAutoFillBackground(false);
    // The row number is all that is passed on: toucherLigne uses it as an index into
    // affiche_->lignes, so the model has to keep the statement's order.
    connect(lignes_, &QListView::clicked, this, [this](const QModelIndex& i) { toucherLigne(i.row()); });
    auto* contenuColonne = new QVBoxLayout(contenu_);
    contenuColonne->setContentsMargins(16, 8, 16, 0);
    contenuColonne->setSpacing(8);
    contenuColonne->addWidget(lignes_, 1);
    // The order of insertion matters: montrerInfo reaches the message page as widget 1, because no
    // member points to it.
    corps_->addWidget(chargement_);
    corps_->addWidget(infoPage);
    corps_->addWidget(contenu_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addLayout(barreMois);
    colonne->addWidget(choix_);
    colonne->addWidget(corps_, 1);
}

EtatVacationPage::~EtatVacationPage() = default;

// The stack holds pages named "chargement", "info" and "contenu", so this returns one of these
// names.
QString EtatVacationPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Looks only in the current summary, and gives null before the first one is built or when it has
// no label of that name.
QLabel* EtatVacationPage::texte(const char* nom) const {
    return resume_ ? resume_->findChild<QLabel*>(QString::fromLatin1(nom)) : nullptr;
}

// Matches the start of the text because a label can carry a count: "Payer" finds "Payer (3)". The
// first match wins.
QPushButton* EtatVacationPage::bouton(const QString& texteDebut) const {
    if (!resume_)
        return nullptr;
    for (QPushButton* b : resume_->findChildren<QPushButton*>())
        if (b->text().startsWith(texteDebut))
            return b;
    return nullptr;
}

// Only marks the statement as out of date. The month and the establishment do not change, so
// render keeps the current content on screen while the new one loads.
void EtatVacationPage::actualiser() {
    scope().invalidate(etatVacationProvider);
}

void EtatVacationPage::changerMois(int decalage) {
    const QDate mois = scope().read(moisVacationProvider);
    // Going through the first day keeps the stored date in one form whatever day it held: 31 March
    // with -1 gives 1 February, and January with -1 gives December of the year before.
    scope().read(moisVacationProvider.notifier()).set(premierDuMoisEtatVacation(mois).addMonths(decalage));
}

// Brings the widgets in line with the providers. It may run many times, so each branch has to
// leave affiche_, the key and the visible page consistent with one another.
void EtatVacationPage::render() {
    const std::optional<User> user = watch(currentUserProvider);
    const QDate mois = watch(moisVacationProvider);
    const QDate aujourdhui = async::clock().nowLocal().date();
    mois_->setText(majusculeInitiale(DateUtils::moisAnnee(mois)));
    // The forward arrow stops at the current month. Only year and month are compared, so the day
    // held by the provider does not matter.
    suivant_->setEnabled(!(mois.year() == aujourdhui.year() && mois.month() == aujourdhui.month()));

    // No user, no establishment and an empty establishment id are treated alike: the chooser
    // appears and its selection is used.
    const bool sansEtablissement = !user || !user->etablissementId || user->etablissementId->isEmpty();
    choix_->setVisible(sansEtablissement);
    std::optional<QString> etablissement;
    if (sansEtablissement) {
        etablissement = watch(etabVacationProvider);
        const auto liste = watch(etablissementsProvider);
        // Clearing, filling and selecting all change the current index; blocking the signals keeps
        // this refill from looking like a change to listeners.
        const QSignalBlocker bloque(etablissements_);
        etablissements_->clear();
        if (liste.hasValue() && !liste.isLoading() && liste.value().isSuccess())
            for (const EtablissementLeger& e : liste.value().value())
                etablissements_->addItem(e.nom, e.id);
        // findData gives -1 for an id that is not in the list, for instance while the list is
        // still loading, and -1 shows the placeholder.
        etablissements_->setCurrentIndex(etablissement ? etablissements_->findData(*etablissement) : -1);
    } else {
        etablissement = read(etabVacationProvider);
    }

    const auto valeur = watch(etatVacationProvider);
    // The order of the tests matters: the value is opened only once it is known to exist. The next
    // line relies on this too, reading cloture only when charge is true.
    const bool charge = !valeur.isLoading() && !valeur.hasError() && valeur.hasValue() && valeur.value().isSuccess();
    colonnes_->setEnabled(charge && !valeur.value().value().cloture);
    imprimer_->setEnabled(charge);
    // Identifies what is on screen by month code and establishment id, the second part being empty
    // when none is chosen. It is compared on a reload to tell a refresh from a move to another
    // statement.
    const QString cle = moisCodeVacation(mois) + QLatin1Char('|') + etablissement.value_or(QString());
    if (valeur.isLoading()) {
        // A reload of the same month and establishment keeps what is shown until it arrives.
        if (affiche_ && cleAffichee_ == cle)
            return;
        // The month or the establishment has changed, so the old statement is dropped at once;
        // otherwise a click during loading could still act on the previous month.
        affiche_.reset();
        cleAffichee_.clear();
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        affiche_.reset();
        montrerInfo(valeur.errorMessage(), true);
        return;
    }
    // A request can also complete normally and carry a failure in its Result. This is separate
    // from the provider error handled above, and both end on the message page.
    if (valeur.value().isFailure()) {
        affiche_.reset();
        montrerInfo(valeur.value().failure()->message(), true);
        return;
    }
    afficher(valeur.value().value(), cle);
}

void EtatVacationPage::montrerInfo(const QString& texte, bool erreur) {
    // With no key, the next load shows the spinner instead of leaving an old message in place.
    cleAffichee_.clear();
    ui::setTextLook(info_, ui::Text::Body, {.color = erreur ? palette::red : kGris});
    info_->setText(texte);
    corps_->setCurrentWidget(corps_->widget(1));
}

// Keeps a copy of the statement first, because the toolbar, the list and the dialogs read affiche_
// and not the provider.
void EtatVacationPage::afficher(const EtatVacation& etat, const QString& cle) {
    affiche_ = etat;
    cleAffichee_ = cle;
    if (etat.lignes.empty()) {
        montrerInfo(QStringLiteral("Aucun contrat de vacation actif sur ce mois.\nCréez d'abord les contrats (page Vacataires)."),
                    false);
        // montrerInfo has just cleared the key. Restoring it lets a reload of this same empty
        // month keep the message on screen instead of flashing the spinner.
        cleAffichee_ = cle;
        return;
    }
    construireResume(etat);
    modele_->setEtat(etat);
    corps_->setCurrentWidget(contenu_);
}

// Builds a complete new summary and swaps it in at the end, so no label or button of a previous
// state can remain. Which buttons exist depends on closure, payments and the user's rights.
void EtatVacationPage::construireResume(const EtatVacation& etat) {
    const ResumeEtat r = ResumeEtat::depuis(etat);
    auto* resume = new QWidget;
    resume->setObjectName(QStringLiteral("resume"));
    auto* colonne = new QVBoxLayout(resume);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Body, r.saisis, {.strong = true}, "saisis"));
    colonne->addWidget(ui::makeText(ui::Text::Body, r.totaux, {}, "totaux"));
    colonne->addWidget(ui::makeText(ui::Text::Caption, r.colonnes, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "colonnes"));

    static const QString icones[] = {QStringLiteral("cadenas"), QStringLiteral("lock_reset"), QStringLiteral("calendar")};
    const QColor couleursStatut[] = {kVertPaye, palette::amber, kGris};
    // The status indexes both tables above, so the enumeration's values must follow their order:
    // padlock and green first, reopened and amber second, calendar and grey third. A new status
    // needs an entry in each.
    const auto s = static_cast<size_t>(r.statut);
    auto* statut = new QHBoxLayout;
    statut->setSpacing(6);
    statut->addWidget(iconeLabel(icones[s], couleursStatut[s], 18, "iconeStatut"));
    auto* texteStatut = ui::makeText(ui::Text::Body, r.texteStatut, {.strong = true, .color = couleursStatut[s]}, "statut");
    texteStatut->setWordWrap(true);
    statut->addWidget(texteStatut, 1);
    colonne->addLayout(statut);

    if (r.montrerPayees) {
        const QColor couleur = r.payeesCompletes ? kVertPaye : palette::amber;
        auto* payees = new QHBoxLayout;
        payees->setSpacing(6);
        payees->addWidget(iconeLabel(QStringLiteral("receipt"), couleur, 18, "iconePayees"));
        payees->addWidget(ui::makeText(ui::Text::Body, r.payees, {}, "payees"), 1);
        colonne->addLayout(payees);
    }

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    boutons->addStretch(1);
    const QColor primaire = AppTheme::light().colors().primary;
    // The buttons capture this copy, since the reference received may be gone by the time they are
    // clicked. They act on the statement the summary describes.
    const EtatVacation copie = etat;
    if (!etat.cloture) {
        auto* b = boutonAction(QStringLiteral("cadenas"), QStringLiteral("Clôturer le mois"), primaire, "outlined");
        // A month in which no line has been entered cannot be closed.
        b->setEnabled(etat.nbSaisies() > 0);
        connect(b, &QPushButton::clicked, this, [this, copie] { _confirmerCloture(copie); });
        boutons->addWidget(b);
    }
    // Reopening needs a closed month as well as a user allowed to do it; otherwise the button is
    // not created at all.
    if (etat.cloture && _peutRouvrir(scope())) {
        auto* b = boutonAction(QStringLiteral("lock_reset"), QStringLiteral("Rouvrir"), primaire, "outlined");
        connect(b, &QPushButton::clicked, this, [this] {
            auto* d = new RouvrirDialog(scope(), this);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->open();
        });
        boutons->addWidget(b);
    }
    const size_t aPayer = etat.lignesAPayer().size();
    // Payment is offered only once the month is closed, when hours and deductions can no longer
    // change, and only if at least one line is still owed.
    if (etat.cloture && aPayer > 0) {
        auto* b = boutonAction(QStringLiteral("payments"), QStringLiteral("Payer (%1)").arg(aPayer), palette::white, "warning");
        connect(b, &QPushButton::clicked, this, [this, copie] {
            auto* d = new PayerEtatDialog(scope(), copie, std::nullopt, this);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->open();
        });
        boutons->addWidget(b);
    }
    if (!etat.lignesPayees().empty()) {
        auto* b = boutonAction(QStringLiteral("receipt"), QStringLiteral("Quittances"), primaire, "outlined");
        // The page is not captured, only the copy, so printing the receipts does not depend on the
        // page staying open once it has started.
        connect(b, &QPushButton::clicked, this, [copie] {
            async::fireAndForget(imprimerQuittances(copie, copie.lignesPayees()), QStringLiteral("Quittances de l'état"));
        });
        boutons->addWidget(b);
    }
    auto* imprimer = boutonAction(QStringLiteral("print"), QStringLiteral("Imprimer l'état"), palette::white);
    // With no printable line the button stays visible but greyed; _imprimer makes the same test
    // for the toolbar button.
    imprimer->setEnabled(!etat.lignesImprimees().empty());
    connect(imprimer, &QPushButton::clicked, this, [this, copie] { _imprimer(copie); });
    boutons->addWidget(imprimer);
    colonne->addLayout(boutons);

    // The cast is valid because the constructor gives contenu_ a QVBoxLayout; changing that
    // layout's type means changing this line as well.
    auto* layout = static_cast<QVBoxLayout*>(contenu_->layout());
    if (resume_) {
        layout->removeWidget(resume_);
        // Deletion is deferred because the rebuild may have begun inside a click on one of the old
        // summary's own buttons, which must not be destroyed while its signal is being handled.
        // Detaching it from the parent takes it off the screen immediately.
        resume_->deleteLater();
        resume_->setParent(nullptr);
    }
    resume_ = resume;
    // Position 0 keeps the summary above the list, which was added to the layout first.
    layout->insertWidget(0, resume_);
}

void EtatVacationPage::toucherLigne(int row) {
    // The row comes from the view and the lines from affiche_, so the index is checked before use;
    // a click arriving after the statement was dropped does nothing.
    if (!affiche_ || row < 0 || row >= int(affiche_->lignes.size()))
        return;
    const LigneEtatVacation& ligne = affiche_->lignes[static_cast<size_t>(row)];
    QDialog* d = nullptr;
    // Each case either creates a dialog or returns. A new action needs its own case, since d would
    // otherwise still be null when it is opened below. The dialogs receive the statement along
    // with the line.
    switch (actionLigne(*affiche_, ligne)) {
    case ToucherLigne::Quittance:
        d = new QuittanceLigneDialog(scope(), *affiche_, ligne, this);
        break;
    case ToucherLigne::PayerLigne:
        d = new PayerEtatDialog(scope(), *affiche_, ligne, this);
        break;
    case ToucherLigne::Saisir:
        d = new LigneEtatDialog(scope(), *affiche_, ligne, this);
        break;
    case ToucherLigne::Verrouille:
        ui::showSnackBar(this, QStringLiteral("État clôturé : les heures ne sont plus modifiables."));
        return;
    }
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

void EtatVacationPage::_choisirMois() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    // The picker goes back to 1 January two years earlier: during 2026 it starts on 1 January
    // 2024.
    const QDate premier(aujourdhui.year() - 2, 1, 1);
    // A month before the picker's first day (reached with the arrow) opens the picker there.
    const QDate initial = std::max(premierDuMoisEtatVacation(scope().read(moisVacationProvider)), premier);
    // The answer comes later through the callback, by which time the page may be gone, hence the
    // QPointer. No day means no change, and any day stands for its month: 17 March sets 1 March.
    ui::pickDate(this,
                 {.initialDate = initial,
                  .firstDate = premier,
                  .lastDate = aujourdhui,
                  .helpText = QStringLiteral("Mois de l'état (n'importe quel jour)")},
                 [page = QPointer<EtatVacationPage>(this)](std::optional<QDate> jour) {
                     if (page && jour)
                         page->scope().read(moisVacationProvider.notifier()).set(premierDuMoisEtatVacation(*jour));
                 });
}

void EtatVacationPage::_imprimer(const EtatVacation& etat) {
    // The toolbar button is enabled for every loaded statement, even one with nothing to print, so
    // that case is caught here with a message.
    if (etat.lignesImprimees().empty()) {
        ui::showSnackBar(this, QStringLiteral("Aucune heure saisie pour ce mois."));
        return;
    }
    // The coroutine receives its own copy, so the page may load another month while the preview is
    // open.
    async::fireAndForget(imprimerEtat(etat), QStringLiteral("Impression de l'état"));
}

void EtatVacationPage::_confirmerCloture(const EtatVacation& etat) {
    // The date only serves to name the month in the question. If moisPaie cannot be read, today's
    // month is named instead.
    QDate date = QDate::fromString(etat.moisPaie + QStringLiteral("-01"), Qt::ISODate);
    if (!date.isValid())
        date = async::clock().nowLocal().date();
    // The two figures do not cover quite the same lines: nbSaisies counts the entered ones, while
    // total adds the net of the printed ones.
    const QString texte =
        QString::number(etat.nbSaisies()) + QStringLiteral(" vacataire(s), net total ") +
        CurrencyFormatter::format(etat.total([](const LigneEtatVacation& l) { return l.net; })) +
        QStringLiteral(".\n\nAprès la clôture, plus aucune heure ni retenue ne pourra être modifiée pour ce mois. "
                       "Seule la direction pourra rouvrir l'état, avec un motif.");
    ui::ConfirmDialog::ask(this, QStringLiteral("Clôturer ") + DateUtils::moisAnnee(date).toLower() + QStringLiteral(" ?"),
                           texte, QStringLiteral("Clôturer"),
                           [page = QPointer<EtatVacationPage>(this)] {
                               // The notifier is looked up only after confirmation and only if the
                               // page still exists, since the scope is reached through the page.
                               if (page)
                                   async::fireAndForget(cloturer(page, page->scope().read(vacActionProvider.notifier())),
                                                        QStringLiteral("Clôture de l'état"));
                           });
}

} // namespace korvane::vacataires
