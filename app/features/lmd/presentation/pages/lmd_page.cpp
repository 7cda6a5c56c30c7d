/*
 * Lists the LMD programmes as clickable cards and creates new ones through a dialog.
 * LmdPage::render watches programmesListeProvider and turns its value into one of three stacked
 * views, while the refresh controls merely invalidate that provider. ProgrammeFormDialog checks
 * its fields, takes the establishment from the current user and hands a payload to the notifier of
 * lmdActionProvider. The outcome then travels two ways: the dialog awaits the failure, if there is
 * one, and shows it, whereas the page listens to the provider's state and announces a success.
 */
#include "features/lmd/presentation/pages/lmd_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/lmd/data/datasources/lmd_remote_datasource.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Serves both a cycle outside the three known ones and the message of an empty list.
const QColor kGrisCycle(0x9C, 0xA3, 0xAF);
const QColor kOrDoctorat(0xE5, 0xB8, 0x2E);
const QColor kGrisFonce(0x4B, 0x55, 0x63);

// The colour is taken by value, so lowering its alpha leaves the caller's solid colour intact for
// the icon or the text drawn over the tint.
QColor teinteLmdPage(QColor c) {
    c.setAlphaF(0.12);
    return c;
}

// An icon on a square tinted with its colour.
class CarreIcone : public QWidget {
public:
    CarreIcone(const QString& icone, const QColor& couleur)
        : icone_(icone)
        , couleur_(couleur) {
        // The side goes with the numbers in paintEvent: a margin of 10, an icon of 24 and another
        // margin of 10 make 44. Changing one of them alone puts the icon off centre.
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(teinteLmdPage(couleur_));
        p.drawRoundedRect(rect(), 10, 10);
        p.drawPixmap(QRect(10, 10, 24, 24), pixmapIcone(icone_, couleur_, 24));
    }

private:
    QString icone_;
    QColor couleur_;
};

// The cycle label in its colour on its tint.
class Pastille : public QLabel {
public:
    Pastille(const QString& texte, const QColor& couleur)
        : QLabel(texte)
        , couleur_(couleur) {
        setObjectName(QStringLiteral("cycle"));
        setFont(ui::textFont(ui::Text::Caption, ui::TextSize::Small, true));
        // Only the text colour goes through the palette; the tinted background is painted by hand
        // in paintEvent.
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, couleur);
        setPalette(pal);
        // The tint fills the whole rectangle, margins included, so the side margins of 10 keep the
        // text clear of the rounded ends.
        setContentsMargins(10, 2, 10, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            // The inner block ends this painter before QLabel::paintEvent opens its own, as a
            // widget takes only one active painter at a time. The tint has to come first, or it
            // would cover the text.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(teinteLmdPage(couleur_));
            // A radius of half the height gives fully round ends: a label 20 high gets a radius of
            // 10.
            p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(e);
    }

private:
    QColor couleur_;
};

// Gives 2 for a master and 3 for everything else. The 3 of a doctorate must stay among the entries
// of the dialog's drop-down, which run from 3 to 6, because choisirCycle looks it up there.
int dureeParDefaut(const QString& cycle) {
    return cycle == QLatin1String("master") ? 2 : 3;
}

} // namespace

// The comparison is exact and case-sensitive, so "Licence" with a capital would get the grey of an
// unknown cycle.
QColor LmdPage::couleurCycle(const QString& cycle) {
    if (cycle == QLatin1String("licence"))
        return palette::blue;
    if (cycle == QLatin1String("master"))
        return palette::green;
    if (cycle == QLatin1String("doctorat"))
        return kOrDoctorat;
    return kGrisCycle;
}

QString LmdPage::libelleCycle(const QString& cycle) {
    if (cycle == QLatin1String("licence"))
        return QStringLiteral("Licence");
    if (cycle == QLatin1String("master"))
        return QStringLiteral("Master");
    if (cycle == QLatin1String("doctorat"))
        return QStringLiteral("Doctorat");
    return cycle;
}

// Builds the fixed parts once: the bar, the three views and the floating button. Later renders
// only fill the message or the list and switch between the views.
LmdPage::LmdPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Programmes LMD"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser")))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(new page_parts::MessageView)
    , liste_(new PullToRefreshArea)
    , programme_(page_parts::boutonFlottant(QStringLiteral("Programme"), this)) {
    setObjectName(QStringLiteral("lmdPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    actualiser_->setObjectName(QStringLiteral("boutonActualiser"));
    programme_->setObjectName(QStringLiteral("boutonProgramme"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    connect(actualiser_, &QToolButton::clicked, this, &LmdPage::actualiser);
    ui::onRefreshKey(this, this, &LmdPage::actualiser);
    // liste_ is declared as a plain QScrollArea, so the signal needs the derived type back. The
    // cast holds because the initialiser above creates a PullToRefreshArea.
    connect(static_cast<PullToRefreshArea*>(liste_), &PullToRefreshArea::actualisationDemandee, this,
            &LmdPage::actualiser);
    connect(programme_, &QPushButton::clicked, this, [this] { ouvrirCreation(); });

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setObjectName(QStringLiteral("message"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    // A QStackedWidget shows the first widget it receives, so the spinner has to be added before
    // the other two.
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(liste_);
    ui::layOutUnderAppBar(this, appBar_, corps_);

    // Only a success is handled here. Other states are passed over, since the creation dialog
    // displays its failure itself and stays open.
    scope.listen(lmdActionProvider, this, [this](const LmdActionState& etat) {
        const auto* succes = etat.as<LmdSuccess>();
        if (!succes)
            return;
        ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
        // Not from inside the notifier's own notification.
        QMetaObject::invokeMethod(
            this, [this] { this->scope().read(lmdActionProvider.notifier()).reset(); }, Qt::QueuedConnection);
    });
}

// The answer is the object name given to each view in the constructor, so renaming a view changes
// what callers receive.
QString LmdPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

std::vector<QWidget*> LmdPage::cartes() const {
    std::vector<QWidget*> out;
    // The scroll area has no content before the first non-empty list. Afterwards the last cards
    // stay in it even while the message view is in front, so a non-empty result does not mean that
    // the list is showing.
    if (liste_->widget())
        for (auto* c : liste_->widget()->findChildren<ui::Card*>())
            out.push_back(c);
    return out;
}

// Nothing on screen changes at this point: the provider is marked stale, and the page follows when
// render runs on its new state.
void LmdPage::actualiser() {
    scope().invalidate(programmesListeProvider);
}

void LmdPage::render() {
    const auto valeur = watch(programmesListeProvider);
    // The body opens on the spinner; a reload keeps what was shown until its answer.
    if (valeur.isLoading())
        return;
    // Two levels of failure are told apart. The provider itself can be in error, shown in red, or
    // it can deliver a result that carries a failure, shown in amber. Both tests must precede the
    // reading of the list below.
    if (valeur.hasError()) {
        message_->afficher(QStringLiteral("error"), palette::red, valeur.errorMessage());
        corps_->setCurrentWidget(message_);
        return;
    }
    const auto& resultat = valeur.value();
    if (resultat.isFailure()) {
        message_->afficher(QStringLiteral("warning"), palette::amber, resultat.failure()->message());
        corps_->setCurrentWidget(message_);
        return;
    }
    if (resultat.value().empty()) {
        message_->afficher(QStringLiteral("school"), kGrisCycle, QStringLiteral("Aucun programme LMD."));
        corps_->setCurrentWidget(message_);
        return;
    }
    // The list is rebuilt whole in a new widget and exchanged in one go, so no card has to be
    // matched with its previous state.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    for (const ProgrammeLmd& p : resultat.value())
        colonne->addWidget(carte(p));
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

// Lays out one programme in three columns: the icon, the texts that take the free width, and the
// figures aligned right. The card is returned without a parent; the column layout in render gives
// it one.
QWidget* LmdPage::carte(const ProgrammeLmd& p) {
    const QColor couleur = couleurCycle(p.cycle);
    auto* carte = new ui::Card;
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 12, 16, 12);
    ligne->setSpacing(14);
    ligne->addWidget(new CarreIcone(QStringLiteral("school"), couleur), 0, Qt::AlignTop);

    auto* milieu = new QVBoxLayout;
    milieu->setSpacing(2);
    milieu->addWidget(ui::makeText(ui::Text::Body, p.libelle, {.strong = true}, "libelle"));
    auto* code = ui::makeText(ui::Text::Caption, p.code, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "code");
    // The font is copied from the finished label, so the size and look set by makeText survive and
    // only the family changes. The style hint lets Qt choose another fixed-width font if the
    // family is not found.
    QFont mono = code->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    code->setFont(mono);
    milieu->addWidget(code);
    if (p.domaine)
        milieu->addWidget(ui::makeText(ui::Text::Caption, *p.domaine, {.tone = ui::Tone::Muted}, "domaine"));
    milieu->addStretch(1);
    ligne->addLayout(milieu, 1);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(2);
    droite->addWidget(new Pastille(libelleCycle(p.cycle), couleur), 0, Qt::AlignRight);
    const auto aDroite = [droite](QLabel* l) {
        l->setAlignment(Qt::AlignRight);
        droite->addWidget(l, 0, Qt::AlignRight);
    };
    aDroite(ui::makeText(ui::Text::Caption, QStringLiteral("%1 ans").arg(p.dureeAnnees), {.tone = ui::Tone::Muted},
                         "duree"));
    // No unit at all means that the template is still to be entered, and the amber text says so.
    // With 3 levels, 36 units and 180 credits the line reads "3 niv. · 36 UE · 180 ECTS".
    if (p.nbUes != 0)
        aDroite(ui::makeText(ui::Text::Caption,
                             QStringLiteral("%1 niv. · %2 UE · %3 ECTS").arg(p.nbNiveaux).arg(p.nbUes).arg(p.totalEcts),
                             {.color = kGrisFonce}, "structure"));
    else
        aDroite(ui::makeText(ui::Text::Caption, QStringLiteral("Maquette à saisir"), {.color = palette::amber},
                             "structure"));
    // A programme without enrolments gets no line at all, rather than a zero.
    if (p.nbInscrits > 0)
        aDroite(ui::makeText(ui::Text::Caption, QStringLiteral("%1 inscrit(s)").arg(p.nbInscrits),
                             {.tone = ui::Tone::Muted}, "inscrits"));
    ligne->addLayout(droite);

    // The id and the code are copied into the handler, because p is a reference that is not
    // guaranteed to last until the click. Outside a router view the click does nothing.
    ui::setClickAction(carte, [this, id = p.id, code = p.code] {
        if (auto* r = routing::RouterView::routerOf(this))
            r->push(AppRoutes::lmdProgramme(id, code));
    });
    return carte;
}

void LmdPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // The floating button belongs to no layout, so it has to be placed again each time the page
    // changes size.
    page_parts::placerBoutonFlottant(programme_, this);
}

// open() returns at once, while the dialog is still on screen. As the dialog deletes itself on
// closing, the returned pointer must not be used after that; a caller that keeps it needs a
// QPointer.
ProgrammeFormDialog* LmdPage::ouvrirCreation() {
    auto* dialogue = new ProgrammeFormDialog(scope(), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    return dialogue;
}

// Returns the message to display, or nothing when the code is accepted. The surrounding spaces are
// dropped first, as they are on submission: " L-INFO " passes, "-INFO" fails on its first
// character and "L INFO" on its inner space.
std::optional<QString> ProgrammeFormDialog::validerCode(const QString& texte) {
    static const QRegularExpression motif(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Code requis");
    // Counted after trimming: 20 characters pass and 21 do not.
    if (t.size() > 20)
        return QStringLiteral("20 caractères maximum");
    if (!motif.match(t).hasMatch())
        return QStringLiteral("Lettres, chiffres, « - » ou « _ »");
    return std::nullopt;
}

ProgrammeFormDialog::ProgrammeFormDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , erreur_(new page_parts::BandeErreur)
    , code_(new ui::TextField)
    , libelle_(new ui::TextField)
    , cycle_(new QComboBox)
    , dureeDoctorat_(new QComboBox)
    , duree_(new QLineEdit)
    , domaine_(new QLineEdit)
    , creer_(new ui::BusyButton(QStringLiteral("Créer"))) {
    setObjectName(QStringLiteral("programmeFormDialog"));
    setWindowTitle(QStringLiteral("Nouveau programme LMD"));
    const QColor gris = AppTheme::light().colors().outline;

    erreur_->setObjectName(QStringLiteral("erreur"));
    code_->setObjectName(QStringLiteral("code"));
    code_->edit()->setPlaceholderText(QStringLiteral("Code * (ex : L-INFO)"));
    // This is only a hint to input methods; lower-case letters can still be typed, and validerCode
    // accepts them.
    code_->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    code_->edit()->addAction(icone(QStringLiteral("tag"), gris, 18), QLineEdit::LeadingPosition);
    code_->setValidator(&ProgrammeFormDialog::validerCode);
    libelle_->setObjectName(QStringLiteral("libelle"));
    libelle_->edit()->setPlaceholderText(QStringLiteral("Libellé * (ex: Licence Informatique)"));
    libelle_->edit()->addAction(icone(QStringLiteral("school"), gris, 18), QLineEdit::LeadingPosition);
    libelle_->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty())
            return QStringLiteral("Libellé requis");
        return std::nullopt;
    });
    cycle_->setObjectName(QStringLiteral("cycle"));
    // The first text is the label shown, the second the value that choisirCycle reads and the
    // payload carries. That value must match the words compared in dureeParDefaut and
    // couleurCycle.
    cycle_->addItem(QStringLiteral("Licence"), QStringLiteral("licence"));
    cycle_->addItem(QStringLiteral("Master"), QStringLiteral("master"));
    cycle_->addItem(QStringLiteral("Doctorat"), QStringLiteral("doctorat"));
    dureeDoctorat_->setObjectName(QStringLiteral("dureeDoctorat"));
    // Each entry carries its number of years as data, so the duration is never parsed back from
    // the "3 ans" label.
    for (int n = 3; n <= 6; ++n)
        dureeDoctorat_->addItem(QStringLiteral("%1 ans").arg(n), n);
    duree_->setObjectName(QStringLiteral("duree"));
    duree_->setReadOnly(true);
    duree_->addAction(icone(QStringLiteral("horloge"), gris, 18), QLineEdit::LeadingPosition);
    domaine_->setObjectName(QStringLiteral("domaine"));
    domaine_->setPlaceholderText(QStringLiteral("Domaine (optionnel)"));
    domaine_->addAction(icone(QStringLiteral("label"), gris, 18), QLineEdit::LeadingPosition);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(440);
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(erreur_);
    col->addWidget(code_);
    col->addWidget(libelle_);
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Cycle"), {.tone = ui::Tone::Muted}));
    col->addWidget(cycle_);
    auto* libelleDuree = ui::makeText(ui::Text::Caption, QStringLiteral("Durée"), {.tone = ui::Tone::Muted}, "libelleDuree");
    col->addWidget(libelleDuree);
    col->addWidget(dureeDoctorat_);
    col->addWidget(duree_);
    col->addWidget(domaine_);
    col->addStretch(1);
    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    defilement->setMinimumWidth(460);
    defilement->setMinimumHeight(380);

    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(creer_);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(ui::makeText(ui::Text::Section, windowTitle(), {.strong = true}));
    mise->addWidget(defilement, 1);
    mise->addLayout(boutons);

    // This connection must stay ahead of the caption's one below. Qt runs the slots of a signal in
    // the order they were connected, and the caption reads cycleChoisi_, which choisirCycle has to
    // have updated by then.
    connect(cycle_, &QComboBox::currentIndexChanged, this, &ProgrammeFormDialog::choisirCycle);
    connect(dureeDoctorat_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1 means that nothing is selected; the last duration is then kept.
        if (i >= 0)
            duree_annees_ = dureeDoctorat_->itemData(i).toInt();
    });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &ProgrammeFormDialog::soumettre);
    connect(code_->edit(), &QLineEdit::returnPressed, this, &ProgrammeFormDialog::soumettre);
    // Called by hand because the first item became current while the box was being filled, before
    // the signal was connected. It shows "3 ans" and hides the doctorate's drop-down.
    choisirCycle(0);
    // The duration's caption names the drop-down only for a doctorat.
    connect(cycle_, &QComboBox::currentIndexChanged, libelleDuree, [this, libelleDuree] {
        libelleDuree->setText(cycleChoisi_ == QLatin1String("doctorat") ? QStringLiteral("Durée (années)")
                                                                        : QStringLiteral("Durée"));
    });
}

QString ProgrammeFormDialog::erreur() const {
    // isHidden() looks at the band's own state, whereas isVisible() would also be false whenever
    // the dialog itself is not on screen.
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

// Sets the cycle, the duration and the field that displays it together. An index of -1 falls back
// to the licence.
void ProgrammeFormDialog::choisirCycle(int index) {
    cycleChoisi_ = index >= 0 ? cycle_->itemData(index).toString() : QStringLiteral("licence");
    // Each change of cycle starts again from the default: a doctorate set to 5 years, switched to
    // a master and back, reads 3 again. The member is set directly because setCurrentIndex below
    // emits nothing when the entry is already the current one.
    duree_annees_ = dureeParDefaut(cycleChoisi_);
    const bool doctorat = cycleChoisi_ == QLatin1String("doctorat");
    if (doctorat)
        dureeDoctorat_->setCurrentIndex(dureeDoctorat_->findData(duree_annees_));
    // One of the two duration widgets is shown at a time; the form's layout closes up around the
    // hidden one.
    dureeDoctorat_->setVisible(doctorat);
    duree_->setVisible(!doctorat);
    duree_->setText(QStringLiteral("%1 ans").arg(duree_annees_));
}

void ProgrammeFormDialog::setErreur(const QString& texte) {
    erreur_->setTexte(texte);
}

void ProgrammeFormDialog::soumettre() {
    // The button and the Enter key of the code field both lead here, so a call made while a
    // creation is under way is dropped.
    if (creer_->isBusy())
        return;
    if (!ui::validateAll({code_, libelle_}))
        return;
    // Read at the moment of submission, so the establishment is that of the user signed in now. No
    // user, no establishment and an empty id all end in the same message, before the button turns
    // busy.
    const std::optional<User> user = scope_.read(currentUserProvider);
    if (!user || !user->etablissementId || user->etablissementId->isEmpty()) {
        setErreur(QStringLiteral("Votre compte n'est rattaché à aucun établissement."));
        return;
    }
    // Clears the message of an earlier attempt before the new one starts.
    setErreur({});
    creer_->setBusy(true);
    CreateProgrammePayload payload{.code = code_->text().trimmed(),
                                   .libelle = libelle_->text().trimmed(),
                                   .cycle = cycleChoisi_,
                                   .dureeAnnees = duree_annees_,
                                   .etablissementId = *user->etablissementId,
                                   .domaine = domaine_->text().trimmed()};
    // Nobody awaits the task, so the dialog can be closed while the request runs. That is why it
    // is passed as a QPointer and the payload is moved in rather than referred to.
    async::fireAndForget(envoyer(QPointer<ProgrammeFormDialog>(this), &scope_, std::move(payload)),
                         QStringLiteral("Création d'un programme LMD"));
}

QCoro::Task<> ProgrammeFormDialog::envoyer(QPointer<ProgrammeFormDialog> moi, state::ProviderScope* scope,
                                           CreateProgrammePayload payload) {
    // The scope is used only up to the call, before the coroutine first suspends; what follows the
    // wait works on moi alone.
    auto& notifier = scope->read(lmdActionProvider.notifier());
    auto appel = notifier.creerProgramme(std::move(payload));
    const FailurePtr echec = co_await std::move(appel);
    // The dialog may have been closed and deleted during the wait; there is then nothing left to
    // update.
    if (!moi)
        co_return;
    // A null failure means success. The dialog only closes, as the message comes from the page's
    // listener, and the button stays busy because the dialog is going away.
    if (!echec) {
        moi->accept();
        co_return;
    }
    // After a failure the button is released and the entries are left as typed, so the user can
    // correct them and submit again.
    moi->creer_->setBusy(false);
    moi->setErreur(echec->message());
}

} // namespace korvane
