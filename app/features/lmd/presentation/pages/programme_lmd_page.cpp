/*
 * Shows one programme in two tabs, its semester templates and its enrolled students, with the
 * dialogs that edit it, enrol a student or print minutes. Data comes in through watched providers:
 * the page hands each tab a copy of the programme, and the students tab watches its own enrolment
 * list. Changes go out through LmdSuiviService in static coroutines that hold their widget by
 * QPointer. After a success they invalidate the providers concerned, and the new value comes back
 * through render(); widgets are not patched by hand. The provider scope must therefore outlive the
 * requests under way.
 */
#include "features/lmd/presentation/pages/programme_lmd_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/theme/palette.h"
#include "features/lmd/presentation/pages/maquette_semestre_page.h"
#include "features/lmd/presentation/pages/proces_verbal_dialog.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/dialog_buttons.h"
#include "framework/ui/dialog_scroll_area.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVert(0x15, 0x80, 0x3D);
const QColor kAmbre(0xD9, 0x77, 0x06);
// Caps the rows drawn, not the hits kept: rows are the first entries of hits_, in the same order,
// so a row number is also an index into hits_.
constexpr int kHitsAffiches = 8;
// Blank room under the last card, so that it can be scrolled clear of the floating button drawn
// over the list.
constexpr int kEspaceSousListe = 90;

// Joins the parts with a middle dot: level "m1", year "2024-2025" and number "A12" give "M1 ·
// 2024-2025 · A12". Without a number the line ends at the year.
QString ligneDetail(const InscriptionSuivi& i) {
    QString ligne = i.niveau.value_or(QString()).toUpper() + QStringLiteral(" · ") + i.anneeAcademique;
    if (i.matricule)
        ligne += QStringLiteral(" · ") + *i.matricule;
    return ligne;
}

} // namespace

// Builds the three bodies once and stacks them; render() then only fills and switches them. The
// floating button is a child of the tab itself and stands outside the layout.
OngletEtudiants::OngletEtudiants(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , programme_(std::move(programme))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteInfo_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Large},
                              "texteInfo"))
    , liste_(new PullToRefreshArea)
    , inscrire_(page_parts::boutonFlottant(QStringLiteral("Inscrire"), this)) {
    setObjectName(QStringLiteral("ongletEtudiants"));
    texteInfo_->setAlignment(Qt::AlignCenter);
    texteInfo_->setWordWrap(true);
    // The object names given to the three bodies are also the values etatCorps() returns, so
    // renaming one changes that method's answers.
    info_ = ui::centeredColumn({texteInfo_});
    info_->setObjectName(QStringLiteral("info"));
    chargement_->setObjectName(QStringLiteral("chargement"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    // The cast holds because the constructor creates liste_ as a PullToRefreshArea; it gives
    // access to that class's signal.
    connect(static_cast<PullToRefreshArea*>(liste_), &PullToRefreshArea::actualisationDemandee, this,
            &OngletEtudiants::actualiser);
    // The first widget added to a QStackedWidget becomes the current one, so the tab opens on the
    // spinner.
    corps_->addWidget(chargement_);
    corps_->addWidget(info_);
    corps_->addWidget(liste_);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->addWidget(corps_);

    inscrire_->setIcon(icone(QStringLiteral("person_add"), Qt::white, 20));
    // An enrolment needs a level to point to, so a programme without levels leaves the button
    // disabled; ouvrirInscription() makes the same test for direct callers.
    inscrire_->setEnabled(!programme_.niveaux.empty());
    // The button became a child of the tab before corps_ was added to the layout, and later
    // siblings are stacked above earlier ones. Without raise() the list would cover it.
    inscrire_->raise();
    connect(inscrire_, &QPushButton::clicked, this, [this] { ouvrirInscription(); });
    // The desktop's pull to refresh.
    ui::onRefreshKey(this, this, &OngletEtudiants::actualiser);
}

// Gives the object name of the body in view: "chargement", "info" or "liste".
QString OngletEtudiants::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString OngletEtudiants::texteInfo() const {
    return texteInfo_->text();
}

// Searches the content widget that render() last put in the list. Before a first list is drawn
// this may be empty, and a later switch to the message or the spinner does not clear it.
std::vector<QWidget*> OngletEtudiants::cartes() const {
    std::vector<QWidget*> out;
    if (liste_->widget())
        for (auto* c : liste_->widget()->findChildren<ui::Card*>())
            out.push_back(c);
    return out;
}

// Only marks the provider's value as stale; the fresh list reaches the screen through render(),
// which watches that same provider.
void OngletEtudiants::actualiser() {
    scope().invalidate(inscriptionsProgrammeProvider(programme_.id));
}

// Returns null when the programme has no level. Otherwise open() returns at once, so the caller
// gets the dialog while it is still showing; it deletes itself on closing, and the pointer must
// not be kept beyond that.
InscriptionDialog* OngletEtudiants::ouvrirInscription() {
    if (programme_.niveaux.empty())
        return nullptr;
    auto* dialogue = new InscriptionDialog(scope(), programme_, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    return dialogue;
}

// Picks the body from the provider's state. The error is tested first, so it wins even if an
// earlier list is still held; then a missing value means loading, and an empty list gets its own
// message. Only a list with entries rebuilds the cards.
void OngletEtudiants::render() {
    const auto valeur = watch(inscriptionsProgrammeProvider(programme_.id));
    const auto* liste = valeur.valueOrNull();
    if (valeur.hasError()) {
        texteInfo_->setText(LmdSuiviService::messageApi(valeur.error()));
        corps_->setCurrentWidget(info_);
        return;
    }
    if (!liste) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (liste->empty()) {
        texteInfo_->setText(QStringLiteral("Aucun étudiant inscrit.\nTouchez « Inscrire » pour en ajouter."));
        corps_->setCurrentWidget(info_);
        return;
    }
    // The cards are built in a fresh widget and swapped in as a whole, so no card is left over
    // from the list shown before.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 4);
    for (const InscriptionSuivi& inscription : *liste)
        colonne->addWidget(carte(inscription));
    colonne->addSpacing(kEspaceSousListe);
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

// Builds one student's card. With an annual average the right side shows it above the credits
// obtained; without one, a chevron takes that place. The whole card is clickable in both cases.
QWidget* OngletEtudiants::carte(const InscriptionSuivi& inscription) {
    auto* carte = new ui::Card;
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 10, 16, 10);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    gauche->addWidget(ui::makeText(ui::Text::Body, inscription.etudiantNom, {.strong = true}, "nom"));
    gauche->addWidget(ui::makeText(ui::Text::Caption, ligneDetail(inscription), {.tone = ui::Tone::Muted}, "detail"));
    ligne->addLayout(gauche, 1);
    if (inscription.moyenneAnnuelle) {
        auto* droite = new QVBoxLayout;
        droite->setSpacing(0);
        // The colour follows anneeValidee and not the average itself: a validated year is green,
        // any other amber, whatever the figure.
        auto* moyenne = ui::makeText(ui::Text::Body, DecimalFormatter::twoDecimals(*inscription.moyenneAnnuelle),
                                     {.strong = true, .color = inscription.anneeValidee ? kVert : kAmbre}, "moyenne");
        auto* credits = ui::makeText(ui::Text::Caption, QString::number(inscription.ectsObtenus) + QStringLiteral(" crédits"),
                                     {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "credits");
        moyenne->setAlignment(Qt::AlignRight);
        credits->setAlignment(Qt::AlignRight);
        droite->addWidget(moyenne);
        droite->addWidget(credits);
        ligne->addLayout(droite);
    } else {
        auto* chevron = new QLabel;
        chevron->setObjectName(QStringLiteral("chevron"));
        chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), AppTheme::light().colors().outline, 20));
        ligne->addWidget(chevron);
    }
    // The enrolment is captured by value because the reference points into the provider's list,
    // which a reload can replace while the card is still on screen.
    ui::setClickAction(carte, [this, inscription] {
        emit inscriptionOuverte(inscription);
        // The signal goes out in any case, while the navigation needs a router above this widget;
        // without one, the click only emits. The programme id is percent-encoded so that it stays
        // one query value: "a&b" becomes "a%26b". The encoded form is plain ASCII, so fromLatin1
        // loses nothing.
        if (auto* r = routing::RouterView::routerOf(this))
            r->push(AppRoutes::lmdInscriptionNotes(inscription.id) + QStringLiteral("?programme=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(programme_.id)));
    });
    return carte;
}

// No layout manages the floating button, so it has to be placed again at each change of size.
void OngletEtudiants::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(inscrire_, this);
}

// Offers two past years, the current one and the next. From "2024-2025" the start years run from
// 2022 to 2025, so the list goes from "2022-2023" to "2025-2026" with the current year at index 2.
QStringList InscriptionDialog::anneesProposees(const QString& anneeCourante) {
    const int y = anneeCourante.left(4).toInt();
    QStringList annees;
    for (int debut = y - 2; debut <= y + 1; ++debut)
        annees << QString::number(debut) + QLatin1Char('-') + QString::number(debut + 1);
    return annees;
}

// Builds the form in two alternating states: the search panel while no student is chosen, then the
// chosen student with a button to take the choice back. The level and year lists below stay in
// view in both.
InscriptionDialog::InscriptionDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , recherchePanneau_(new QWidget)
    , recherche_(new QLineEdit)
    , resultats_(new QListWidget)
    , choix_(new QWidget)
    , nomChoisi_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "nomChoisi"))
    , matriculeChoisi_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, "matriculeChoisi"))
    , retirer_(new QToolButton)
    , niveaux_(new QComboBox)
    , annees_(new QComboBox)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , inscrire_(new ui::BusyButton(QStringLiteral("Inscrire"))) {
    setWindowTitle(QStringLiteral("Inscrire un étudiant"));
    setObjectName(QStringLiteral("inscriptionDialog"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    erreur_->setWordWrap(true);
    erreur_->setHidden(true);

    auto* panneau = new QVBoxLayout(recherchePanneau_);
    panneau->setContentsMargins(0, 0, 0, 0);
    panneau->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Nom ou matricule de l'étudiant")));
    recherche_->setObjectName(QStringLiteral("recherche"));
    recherche_->addAction(icone(QStringLiteral("search"), couleurs.outline, 18), QLineEdit::LeadingPosition);
    panneau->addWidget(recherche_);
    panneau->addWidget(ui::makeText(ui::Text::Caption,
                                    QStringLiteral("L'étudiant doit d'abord être enregistré (Inscriptions)."),
                                    {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    resultats_->setObjectName(QStringLiteral("resultats"));
    // At most eight hits, all in sight: the list is as tall as its rows, with no scroll bar of its own.
    resultats_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultats_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Stays hidden until a search brings hits; afficherResultats() sets its height and shows it.
    resultats_->setHidden(true);
    panneau->addWidget(resultats_);

    auto* ligneChoix = new QHBoxLayout(choix_);
    ligneChoix->setContentsMargins(0, 0, 0, 0);
    auto* personne = new QLabel;
    personne->setPixmap(pixmapIcone(QStringLiteral("person"), couleurs.primary, 24));
    ligneChoix->addWidget(personne);
    auto* noms = new QVBoxLayout;
    noms->addWidget(nomChoisi_);
    noms->addWidget(matriculeChoisi_);
    ligneChoix->addLayout(noms, 1);
    retirer_->setIcon(icone(QStringLiteral("close"), couleurs.outline, 18));
    retirer_->setToolTip(QStringLiteral("Retirer"));
    ligneChoix->addWidget(retirer_);
    choix_->setObjectName(QStringLiteral("choixEtudiant"));
    // choisir() and retirerChoix() flip this widget and the search panel together, so that one of
    // the two is in view.
    choix_->setHidden(true);

    for (const NiveauMaquette& n : programme_.niveaux)
        niveaux_->addItem(n.libelle(), n.id);
    niveaux_->setObjectName(QStringLiteral("niveau"));
    const QString courante = DateUtils::anneeAcademiqueCourante();
    for (const QString& a : anneesProposees(courante))
        annees_->addItem(a, a);
    // Index 2 is the current year only as long as anneesProposees() starts two years back; a
    // change to its range must be matched here.
    annees_->setCurrentIndex(2);
    annees_->setObjectName(QStringLiteral("annee"));

    auto* formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("Niveau"), niveaux_);
    formulaire->addRow(QStringLiteral("Année académique"), annees_);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(420);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(erreur_);
    colonne->addSpacing(8);
    colonne->addWidget(recherchePanneau_);
    colonne->addWidget(choix_);
    colonne->addSpacing(8);
    colonne->addLayout(formulaire);
    colonne->addStretch(1);
    auto* defilement = new ui::DialogScrollArea(contenu);
    defilement->setMinimumWidth(440);

    auto* mise = new QVBoxLayout(this);
    mise->addWidget(defilement, 1);
    mise->addLayout(ui::dialogButtons(annuler_, inscrire_));

    // Each edit of the text may start a search, without waiting for the previous one to end. The
    // numbers given out in rechercher() sort out the answers.
    connect(recherche_, &QLineEdit::textChanged, this, &InscriptionDialog::rechercher);
    connect(resultats_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choisir(resultats_->row(item)); });
    connect(retirer_, &QToolButton::clicked, this, &InscriptionDialog::retirerChoix);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(inscrire_, &QPushButton::clicked, this, &InscriptionDialog::inscrire);
}

// An empty text hides the label, so that it takes no room in the form; this is also how inscrire()
// clears an earlier message.
void InscriptionDialog::setErreur(const QString& texte) {
    erreur_->setText(texte);
    erreur_->setHidden(texte.isEmpty());
}

// Spaces at the ends do not count: " a " has one character and sends nothing. Below two characters
// the method returns early, leaving the hits already shown as they are.
void InscriptionDialog::rechercher(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.size() < 2)
        return;
    // The number is raised before the call and travels with it, so a later search carries a
    // greater number than an earlier one.
    async::fireAndForget(chercher(QPointer<InscriptionDialog>(this), scope_.read(lmdSuiviProvider), t,
                                  ++derniereEnvoyee_),
                         QStringLiteral("Recherche d'étudiants"));
}

// Waits for one search and shows it unless a newer answer is already on screen. If searches 1 and
// 2 are sent and 2 answers first, derniereAppliquee_ becomes 2; when 1 arrives, 1 <= 2 holds and
// its hits are dropped. If they answer in order, both are shown in turn.
QCoro::Task<> InscriptionDialog::chercher(QPointer<InscriptionDialog> moi, std::shared_ptr<LmdSuiviService> service,
                                          QString texte, quint64 numero) {
    auto appel = async::settle(service->rechercherEtudiants(texte));
    auto fin = co_await std::move(appel);
    // The dialog may have been closed and deleted during the wait, so its members may be touched
    // only after this test.
    if (!moi)
        co_return;
    if (fin.error) {
        moi->setErreur(LmdSuiviService::messageApi(fin.error));
        co_return;
    }
    if (numero <= moi->derniereAppliquee_)
        co_return;
    // The number, the hits and the rows change together with no wait between them, so a click
    // cannot meet rows that belong to another set of hits.
    moi->derniereAppliquee_ = numero;
    moi->hits_ = std::move(*fin.value);
    moi->afficherResultats();
}

// Redraws the list from the start of hits_ and fits its height to the rows.
void InscriptionDialog::afficherResultats() {
    resultats_->clear();
    const int n = std::min<int>(kHitsAffiches, static_cast<int>(hits_.size()));
    for (int i = 0; i < n; ++i) {
        const EtudiantChoix& e = hits_[static_cast<std::size_t>(i)];
        // A student with a number takes two lines, the name above the number, so row heights can
        // differ from one hit to the next.
        auto* item = new QListWidgetItem(e.matricule ? e.nomComplet + QLatin1Char('\n') + *e.matricule : e.nomComplet);
        resultats_->addItem(item);
    }
    // The frame counts at the top and at the bottom, and each row adds its own height: a frame of
    // 1 and three rows of 34 give 2 + 102 = 104. The rows must be in the list by then, since
    // sizeHintForRow() measures them.
    int hauteur = 2 * resultats_->frameWidth();
    for (int i = 0; i < n; ++i)
        hauteur += resultats_->sizeHintForRow(i);
    resultats_->setFixedHeight(hauteur);
    resultats_->setHidden(n == 0);
}

// Takes the student at a row of the list. The bound is the number of rows drawn, which does not
// exceed the size of hits_, so the access below stays in range; a negative or too large index is
// ignored.
void InscriptionDialog::choisir(int index) {
    if (index < 0 || index >= resultats_->count())
        return;
    // A copy, so an answer that arrives later and replaces hits_ does not change the student
    // chosen.
    choisi_ = hits_[static_cast<std::size_t>(index)];
    nomChoisi_->setText(choisi_->nomComplet);
    matriculeChoisi_->setText(choisi_->matricule.value_or(QString()));
    matriculeChoisi_->setHidden(!choisi_->matricule);
    recherchePanneau_->setHidden(true);
    choix_->setHidden(false);
}

// Goes back to the search panel, where the text typed and the hits are still in place, so another
// row can be taken without a new search.
void InscriptionDialog::retirerChoix() {
    choisi_.reset();
    choix_->setHidden(true);
    recherchePanneau_->setHidden(false);
}

// Checks that a student is chosen, locks the buttons and sends the enrolment. The level needs no
// check here, as ouvrirInscription() does not open the dialog for a programme without any.
void InscriptionDialog::inscrire() {
    if (!choisi_) {
        setErreur(QStringLiteral("Choisissez l'étudiant."));
        return;
    }
    setErreur({});
    inscrire_->setBusy(true);
    annuler_->setEnabled(false);
    // Ids, level and year are read before the first wait. The scope goes along as a plain pointer,
    // so it has to live until the answer is handled.
    async::fireAndForget(envoyer(QPointer<InscriptionDialog>(this), &scope_, scope_.read(lmdSuiviProvider),
                                 programme_.id, choisi_->id, niveaux_->currentData().toString(),
                                 annees_->currentData().toString()),
                         QStringLiteral("Inscription LMD"));
}

// Sends the enrolment and ends in one of two ways. A refusal keeps the dialog open with the choice
// intact and unlocks the buttons for another try; a success reloads the lists and closes it.
QCoro::Task<> InscriptionDialog::envoyer(QPointer<InscriptionDialog> moi, state::ProviderScope* scope,
                                         std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                         QString etudiantId, QString niveauId, QString annee) {
    auto appel = async::settle(service->inscrire(programmeId, etudiantId, niveauId, annee));
    auto fin = co_await std::move(appel);
    // Once the dialog is gone the caller gets no answer and reloads nothing.
    if (!moi)
        co_return;
    if (fin.error) {
        moi->setErreur(LmdSuiviService::messageApi(fin.error));
        moi->inscrire_->setBusy(false);
        moi->annuler_->setEnabled(true);
        co_return;
    }
    // Invalidating the enrolments makes OngletEtudiants::render() draw the list with the new
    // student. accept() comes last, since it closes the dialog.
    scope->invalidate(inscriptionsProgrammeProvider(programmeId));
    scope->invalidate(programmesListeProvider);
    moi->accept();
}

namespace {

const QColor kVertPrimaire(0x00, 0x6B, 0x3C);

QLabel* texteMuet(const QString& texte, const char* nom = nullptr) {
    auto* l = ui::makeText(ui::Text::Caption, texte, {.tone = ui::Tone::Muted}, nom);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Puts the app bar and the stacked bodies together without any programme data; the tabs are
// created by render() when the first programme arrives.
ProgrammeLmdPage::ProgrammeLmdPage(state::ProviderScope& scope, QString id, QString code, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , id_(std::move(id))
    , appBar_(new ui::AppBar(code, this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , procesVerbal_(appBarButton(QStringLiteral("fact_check"), QStringLiteral("Procès-verbal de délibération")))
    , modifier_(appBarButton(QStringLiteral("edit"), QStringLiteral("Modifier le programme")))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteInfo_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, "texteInfo"))
    , onglets_(new QTabWidget) {
    setObjectName(QStringLiteral("programmeLmdPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    procesVerbal_->setObjectName(QStringLiteral("boutonProcesVerbal"));
    modifier_->setObjectName(QStringLiteral("boutonModifier"));
    appBar_->setLeading(retour_);
    appBar_->addAction(procesVerbal_);
    appBar_->addAction(modifier_);
    // Both actions work on affiche_, which is empty until render() receives a programme, so they
    // start disabled.
    procesVerbal_->setEnabled(false);
    modifier_->setEnabled(false);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::lmd); });
    connect(procesVerbal_, &QToolButton::clicked, this, [this] { ouvrirProcesVerbal(); });
    connect(modifier_, &QToolButton::clicked, this, [this] { ouvrirModification(); });

    texteInfo_->setAlignment(Qt::AlignCenter);
    texteInfo_->setWordWrap(true);
    texteInfo_->setMargin(24);
    info_ = ui::centeredColumn({texteInfo_});
    info_->setObjectName(QStringLiteral("info"));
    chargement_->setObjectName(QStringLiteral("chargement"));
    onglets_->setObjectName(QStringLiteral("onglets"));
    onglets_->setDocumentMode(true);
    // The spinner is added first and is thus the body shown until render() switches to another.
    corps_->addWidget(chargement_);
    corps_->addWidget(info_);
    corps_->addWidget(onglets_);
    ui::layOutUnderAppBar(this, appBar_, corps_);
}

// Answers "chargement", "info" or "onglets", the object names set in the constructor.
QString ProgrammeLmdPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString ProgrammeLmdPage::texteInfo() const {
    return texteInfo_->text();
}

// Finds the tab by its position, index 0, so the order in which render() inserts the tabs matters.
// Null until the first programme has arrived.
OngletMaquette* ProgrammeLmdPage::ongletMaquette() const {
    return onglets_->count() > 0 ? qobject_cast<OngletMaquette*>(onglets_->widget(0)) : nullptr;
}

// The students tab stands at index 1, hence the test for more than one tab.
OngletEtudiants* ProgrammeLmdPage::ongletEtudiants() const {
    return onglets_->count() > 1 ? qobject_cast<OngletEtudiants*>(onglets_->widget(1)) : nullptr;
}

// Brings the page in line with the programme's provider: an error shows its message and disables
// the actions, a missing value changes nothing, and a programme is drawn if it differs from the
// one on display.
void ProgrammeLmdPage::render() {
    const auto valeur = watch(programmeDetailProvider(id_));
    if (valeur.hasError()) {
        // Forgetting the programme makes the comparison below fail after an error, so the tabs are
        // rebuilt even if the same programme comes back. It also makes both dialog openers return
        // null.
        affiche_.reset();
        procesVerbal_->setEnabled(false);
        modifier_->setEnabled(false);
        texteInfo_->setText(LmdSuiviService::messageApi(valeur.error()));
        corps_->setCurrentWidget(info_);
        return;
    }
    const ProgrammeDetail* programme = valeur.valueOrNull();
    // The body opens on the spinner; a reload keeps what was shown until its answer.
    if (!programme)
        return;
    // Minutes are printed for a level, so this action needs at least one; editing the programme
    // does not.
    procesVerbal_->setEnabled(!programme->niveaux.empty());
    modifier_->setEnabled(true);
    corps_->setCurrentWidget(onglets_);
    // A reload that brings an equal programme stops here, which spares the tabs and keeps what the
    // user sees in them, such as the scroll position.
    if (affiche_ && *affiche_ == *programme)
        return;
    affiche_ = *programme;
    // Read before the tabs are taken out, as each removal can move the current index.
    const int courant = onglets_->currentIndex();
    // The enrolments tab keeps its own list; only the structure follows the programme.
    if (onglets_->count() == 0) {
        onglets_->addTab(new OngletMaquette(scope(), *programme), QStringLiteral("Maquette"));
        auto* etudiants = new OngletEtudiants(scope(), *programme);
        onglets_->addTab(etudiants, QStringLiteral("Étudiants"));
        return;
    }
    // Both tabs are replaced, since each holds its own copy of the programme. removeTab() takes
    // the page out without deleting it, hence deleteLater(), which waits for the event loop and so
    // lets a handler still running in the old tab finish.
    QWidget* ancien = onglets_->widget(0);
    onglets_->removeTab(0);
    ancien->deleteLater();
    onglets_->insertTab(0, new OngletMaquette(scope(), *programme), QStringLiteral("Maquette"));
    // The new first tab is already in, so the old students tab is back at index 1: removing the
    // first left it at 0, and the insertion pushed it up again. Swapping these steps would require
    // other indexes.
    QWidget* ancienEtudiants = onglets_->widget(1);
    onglets_->removeTab(1);
    ancienEtudiants->deleteLater();
    onglets_->insertTab(1, new OngletEtudiants(scope(), *programme), QStringLiteral("Étudiants"));
    // Returns to the tab the user was on; -1, which means no current tab, falls back to the first.
    onglets_->setCurrentIndex(courant < 0 ? 0 : courant);
}

// Null without a programme or without levels. The page is passed as parent, and the dialog uses
// that parent to show a PDF error after it has closed.
ProcesVerbalDialog* ProgrammeLmdPage::ouvrirProcesVerbal() {
    if (!affiche_ || affiche_->niveaux.empty())
        return nullptr;
    auto* dialogue = new ProcesVerbalDialog(scope(), *affiche_, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    return dialogue;
}

// Needs only a programme on display, with or without levels. The dialog gets a copy, so a reload
// behind it does not change the fields being edited.
ProgrammeEditDialog* ProgrammeLmdPage::ouvrirModification() {
    if (!affiche_)
        return nullptr;
    auto* dialogue = new ProgrammeEditDialog(scope(), *affiche_, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    return dialogue;
}

// Draws the whole structure once from its copy of the programme: heading, a card offering to
// create missing semesters, then one card per semester under its level. Nothing here is updated
// later; the page replaces the tab when the programme changes.
OngletMaquette::OngletMaquette(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , entete_(texteMuet({}, "entete")) {
    setObjectName(QStringLiteral("ongletMaquette"));
    QStringList lignes{programme_.libelle.toUpper()};
    // Option and department are optional, and an empty text counts as missing, so the heading has
    // no blank lines or label without a value.
    if (programme_.specialite && !programme_.specialite->isEmpty())
        lignes << QStringLiteral("Option : ") + *programme_.specialite;
    if (programme_.departement && !programme_.departement->isEmpty())
        lignes << *programme_.departement;
    entete_->setText(lignes.join(QLatin1Char('\n')));

    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    colonne->addWidget(entete_);

    qsizetype compte = 0;
    for (const NiveauMaquette& n : programme_.niveaux)
        compte += qsizetype(n.semestres.size());
    // A master's degree is expected to have 4 semesters, any other cycle 6. A master with two
    // semesters in all gives 2 < 4 and shows "Il manque des semestres (2 / 4)."; with none at all
    // the other message is used.
    const bool master = programme_.cycle == QLatin1String("master");
    const qsizetype attendu = master ? 4 : 6;
    if (compte < attendu) {
        auto* carte = new ui::Card;
        auto* col = new QVBoxLayout(carte);
        col->setContentsMargins(16, 12, 16, 12);
        col->addWidget(ui::makeText(
            ui::Text::Body,
            compte != 0 ? QStringLiteral("Il manque des semestres (%1 / %2).").arg(compte).arg(attendu)
                        : QStringLiteral("Ce programme n'a pas encore de niveaux ni de semestres."),
            {}, "texteStructure"));
        // Created only when semesters are missing, which is why creerStructure() and executer()
        // test creer_ before using it.
        creer_ = new QPushButton(master ? QStringLiteral("Créer M1, M2 et les semestres 1 à 4")
                                        : QStringLiteral("Créer les niveaux et les semestres"));
        creer_->setObjectName(QStringLiteral("creerStructure"));
        creer_->setIcon(icone(QStringLiteral("grid"), Qt::white, 18));
        connect(creer_, &QPushButton::clicked, this, &OngletMaquette::creerStructure);
        col->addWidget(creer_, 0, Qt::AlignLeft);
        carteStructure_ = carte;
        colonne->addWidget(carte);
    }

    for (const NiveauMaquette& n : programme_.niveaux) {
        auto* titre = ui::makeText(ui::Text::Section, n.libelle(), {.strong = true, .color = kVertPrimaire}, "niveau");
        colonne->addSpacing(6);
        colonne->addWidget(titre);
        // The cards are also kept in cartes_, level by level and in the order of the semesters,
        // which is the order cartesSemestres() returns.
        for (const SemestreMaquette& s : n.semestres) {
            QWidget* carte = carteSemestre(s);
            cartes_.push_back(carte);
            colonne->addWidget(carte);
        }
    }
    colonne->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->addWidget(defilement);
}

std::vector<QWidget*> OngletMaquette::cartesSemestres() const {
    return cartes_;
}

// Builds one semester's card: number and credit total, then each unit with its elements, then the
// button that opens the editor. A semester without units shows a notice in their place.
QWidget* OngletMaquette::carteSemestre(const SemestreMaquette& semestre) {
    auto* carte = new ui::Card;
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(16, 12, 16, 8);
    col->setSpacing(4);
    auto* titre = new QHBoxLayout;
    titre->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Semestre ") + QString::number(semestre.numero),
                                  {.strong = true}, "titreSemestre"),
                     1);
    const double credits = semestre.credits();
    // Compared as printed, so units of 16.1, 13.8 and 0.1 make the 30 shown.
    const bool complet = DecimalFormatter::hundredths(credits) == 3000;
    // Green stands for exactly 30.00 credits: 29.5 gives 2950 hundredths and stays amber, and so
    // does a total above 30.
    titre->addWidget(ui::makeText(ui::Text::Body, fmtCredits(credits) + QStringLiteral(" / 30 crédits"),
                                  {.strong = true, .color = complet ? kVert : kAmbre}, "creditsSemestre"));
    col->addLayout(titre);
    if (semestre.ues.empty())
        col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Maquette non saisie."), {.tone = ui::Tone::Muted},
                                    "maquetteNonSaisie"));
    for (const UeMaquette& ue : semestre.ues) {
        col->addWidget(ui::makeText(ui::Text::Body,
                                    ue.code + QStringLiteral(" — ") + ue.libelle + QStringLiteral("  (") +
                                        fmtCredits(ue.ects) + QStringLiteral(" cr.)"),
                                    {.strong = true}, "ue"));
        for (const EcMaquette& ec : ue.ecs) {
            auto* l = ui::makeText(ui::Text::Caption,
                                   QStringLiteral("• ") + ec.libelle + QStringLiteral("  ·  ") +
                                       QString::number(ec.coefficient) + QStringLiteral(" cr."),
                                   {}, "ec");
            l->setContentsMargins(16, 0, 0, 0);
            col->addWidget(l);
        }
    }
    // The same button opens the same editor in both cases; only its label tells a first entry from
    // a change.
    auto* bouton = new QPushButton(semestre.ues.empty() ? QStringLiteral("Saisir la maquette")
                                                        : QStringLiteral("Modifier la maquette"));
    bouton->setObjectName(QStringLiteral("boutonMaquette"));
    bouton->setProperty("variant", QStringLiteral("text"));
    bouton->setIcon(icone(QStringLiteral("edit"), kVertPrimaire, 18));
    // The lambda keeps its own copy of the semester, so the click does not depend on the reference
    // passed to this method.
    connect(bouton, &QPushButton::clicked, this, [this, semestre] { ouvrirMaquette(semestre); });
    col->addWidget(bouton, 0, Qt::AlignRight);
    return carte;
}

// Opens the editor as a child of the top-level window and not of this tab. After a save the
// programme reloads and the tab may be deleted; a child of the tab would go with it.
MaquetteSemestrePage* OngletMaquette::ouvrirMaquette(const SemestreMaquette& semestre) {
    auto* page = new MaquetteSemestrePage(scope_, semestre, programme_.estBulletin(), window());
    page->setAttribute(Qt::WA_DeleteOnClose);
    // The scope outlives this tab, which a reload may replace while the editor is open.
    state::ProviderScope* scope = &scope_;
    const QString id = programme_.id;
    // The page is both sender and context, and the lambda captures the scope and the id instead of
    // this, so it still works when the tab has been replaced. Only an accepted editor triggers a
    // reload; leaving without saving costs no request.
    connect(page, &QDialog::finished, page, [scope, id](int resultat) {
        if (resultat != QDialog::Accepted)
            return;
        scope->invalidate(programmeDetailProvider(id));
        scope->invalidate(programmesListeProvider);
    });
    page->open();
    return page;
}

// The flag refuses a second start while a request is under way, also for callers that do not go
// through the disabled button. The coroutine receives a copy of the programme, as the tab may be
// replaced before the answer.
void OngletMaquette::creerStructure() {
    if (occupe_)
        return;
    occupe_ = true;
    if (creer_)
        creer_->setEnabled(false);
    async::fireAndForget(
        executer(QPointer<OngletMaquette>(this), &scope_, scope_.read(lmdSuiviProvider), programme_),
        QStringLiteral("Structure du programme"));
}

// Creates the missing structure and reloads the programme. The scope is used through its own
// pointer, so a success is published even when the tab is gone; an error message needs the tab and
// is dropped without it.
QCoro::Task<> OngletMaquette::executer(QPointer<OngletMaquette> moi, state::ProviderScope* scope,
                                       std::shared_ptr<LmdSuiviService> service, ProgrammeDetail programme) {
    // Copied first, because the next call moves the programme away and the id is needed after the
    // wait.
    const QString id = programme.id;
    auto appel = async::settle(service->creerStructure(std::move(programme)));
    auto fin = co_await std::move(appel);
    if (!fin.error) {
        scope->invalidate(programmeDetailProvider(id));
        scope->invalidate(programmesListeProvider);
    } else if (moi) {
        ui::showSnackBar(moi, LmdSuiviService::messageApi(fin.error), ui::SnackBarKind::Error);
    }
    if (!moi)
        co_return;
    // Reached after success and failure alike: after a failure the button can be tried again, and
    // after a success the reload brings a new tab built from the completed programme.
    moi->occupe_ = false;
    if (moi->creer_)
        moi->creer_->setEnabled(true);
}

// Builds a row of buttons of which one is chosen, from pairs of value and label. The starting
// value is set through choisir(), which emits nothing; only a user's click emits choisi.
ChoixSegmente::ChoixSegmente(std::vector<std::pair<QString, QString>> choix, const QString& valeur, QWidget* parent)
    : QWidget(parent) {
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one segment unchecks the other, and a
    // click on the chosen one does not uncheck it.
    auto* groupe = new QButtonGroup(this);
    for (const auto& [v, texte] : choix) {
        auto* b = new QPushButton(texte);
        b->setObjectName(QStringLiteral("segment_") + v);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        // Ignoring the width hint and giving each button the same stretch makes the segments
        // equally wide, whatever the length of their labels.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        groupe->addButton(b);
        ligne->addWidget(b, 1);
        segments_.emplace_back(v, b);
        // The value is stored before the signal goes out, so a slot that reads valeur() already
        // gets the new choice, as montrerModele() does.
        connect(b, &QPushButton::clicked, this, [this, v] {
            choisir(v);
            emit choisi(v);
        });
    }
    choisir(valeur);
}

// Sets the value and redraws the segments without a signal. Unchecking the checked button of an
// exclusive group has no effect by itself; it loses its check when the loop reaches the chosen
// one, so the order of the segments does not matter. A value that matches no segment leaves them
// all outlined.
void ChoixSegmente::choisir(const QString& valeur) {
    valeur_ = valeur;
    for (const auto& [v, b] : segments_) {
        const bool choisi = v == valeur;
        b->setChecked(choisi);
        b->setProperty("variant", choisi ? QString() : QStringLiteral("outlined"));
        // A style sheet rule that depends on a property is not evaluated again when the property
        // changes; taking the style off and putting it back makes the new variant visible.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

// Null when no segment carries this value.
QPushButton* ChoixSegmente::segment(const QString& valeur) const {
    for (const auto& [v, b] : segments_)
        if (v == valeur)
            return b;
    return nullptr;
}

// Fills the form from the programme. The fields read the member programme_, since the parameter of
// nearly the same name has been moved from by then; the member must therefore be initialised
// before them. Missing optional values become empty fields.
ProgrammeEditDialog::ProgrammeEditDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , modele_(new ChoixSegmente({{QStringLiteral("releve"), QStringLiteral("Relevé (crédits par EC)")},
                                 {QStringLiteral("bulletin"), QStringLiteral("Bulletin (crédits par UE)")}},
                                programme_.modeleReleve))
    , explication_(texteMuet({}, "explication"))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , libelle_(new QLineEdit(programme_.libelle))
    , option_(new QLineEdit(programme_.specialite.value_or(QString())))
    , departement_(new QLineEdit(programme_.departement.value_or(QString())))
    , signataire_(new QLineEdit(programme_.signataire.value_or(QString())))
    , blocBulletin_(new QWidget)
    , arrondi_(new ChoixSegmente({{QStringLiteral("troncature"), QStringLiteral("Moyennes coupées (13,42)")},
                                  {QStringLiteral("arrondi"), QStringLiteral("Arrondies (13,43)")}},
                                 programme_.arrondi))
    , entete_(new QPlainTextEdit(programme_.entete.value_or(QString())))
    , enregistrer_(new QPushButton(QStringLiteral("Enregistrer"))) {
    setObjectName(QStringLiteral("programmeEditDialog"));
    setWindowTitle(QStringLiteral("Programme ") + programme_.code);
    modele_->setObjectName(QStringLiteral("programme_modele_releve"));
    arrondi_->setObjectName(QStringLiteral("programme_arrondi"));
    entete_->setObjectName(QStringLiteral("programme_entete"));
    erreur_->setWordWrap(true);
    erreur_->setHidden(true);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(460);
    auto* col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(ui::makeText(ui::Text::Section, windowTitle(), {.strong = true}));
    col->addWidget(modele_);
    col->addWidget(explication_);
    col->addWidget(erreur_);
    // Adds one labelled field with its hint below and names it for lookup; the calls that follow
    // set the order of the fields on screen.
    const auto champ = [col](const QString& libelle, QLineEdit* edit, const QString& aide, const char* nom) {
        edit->setObjectName(QString::fromLatin1(nom));
        col->addSpacing(4);
        col->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
        col->addWidget(edit);
        col->addWidget(ui::makeText(ui::Text::Caption, aide, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    };
    champ(QStringLiteral("Intitulé"), libelle_, QStringLiteral("ex. MASTER EN SANTE PUBLIQUE"), "intitule");
    champ(QStringLiteral("Option"), option_, QStringLiteral("ex. SUIVI EVALUATION DES PROGRAMMES…"), "option");
    champ(QStringLiteral("Département"), departement_, QStringLiteral("ex. DEPARTEMENT DES SCIENCES DE LA SANTE"),
          "departement");
    champ(QStringLiteral("Signature du relevé (à gauche)"), signataire_,
          QStringLiteral("ex. DIRECTEUR DES ETUDES, DE LA DIRECTRICE DE LA FORMATION"), "signataire");

    auto* bloc = new QVBoxLayout(blocBulletin_);
    bloc->setContentsMargins(0, 8, 0, 0);
    bloc->setSpacing(6);
    bloc->addWidget(arrondi_);
    bloc->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("En-tête du bulletin (une ligne par ligne)"),
                                 {.tone = ui::Tone::Muted}));
    // The box follows the font: it is three to seven lines high, plus 12 pixels. With a line
    // spacing of 16 that makes 60 to 124; a longer heading scrolls inside it.
    const int ligneHauteur = entete_->fontMetrics().lineSpacing();
    entete_->setMinimumHeight(ligneHauteur * 3 + 12);
    entete_->setMaximumHeight(ligneHauteur * 7 + 12);
    bloc->addWidget(entete_);
    bloc->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Ministères, école, système LMD, BP, téléphone, email…"),
                                 {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    col->addWidget(blocBulletin_);
    col->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    defilement->setMinimumWidth(480);
    defilement->setMinimumHeight(420);

    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    // Enter in one of the single-line fields saves the form; in the heading box it starts a new
    // line.
    enregistrer_->setDefault(true);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer_);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(defilement, 1);
    mise->addLayout(boutons);

    connect(modele_, &ChoixSegmente::choisi, this, [this] { montrerModele(); });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &ProgrammeEditDialog::ok);
    // Called once by hand because the segments emit nothing for their starting value; without it
    // the explanation would be empty and the bulletin block shown for either model.
    montrerModele();
}

// Matches the explanation and the bulletin block to the chosen model. The block is only hidden:
// its rounding and heading keep their values, and ok() sends them with either model.
void ProgrammeEditDialog::montrerModele() {
    const bool bulletin = modele_->valeur() == QLatin1String("bulletin");
    explication_->setText(bulletin ? QStringLiteral("Bulletin : crédits par UE (22,5…), volume horaire par EC, moyennes "
                                                    "simples, observation « Passe en S… ».")
                                   : QStringLiteral("Relevé : crédits par EC, moyennes pondérées par les crédits."));
    blocBulletin_->setHidden(!bulletin);
}

// Collects the whole form, not just the fields that changed, with spaces at the ends removed. A
// field the user has emptied is sent as an empty text. The widgets are read before the first wait,
// so the request does not depend on the dialog afterwards.
void ProgrammeEditDialog::ok() {
    ModificationProgramme m{.libelle = libelle_->text().trimmed(),
                            .specialite = option_->text().trimmed(),
                            .departement = departement_->text().trimmed(),
                            .signataire = signataire_->text().trimmed(),
                            .modeleReleve = modele_->valeur(),
                            .entete = entete_->toPlainText().trimmed(),
                            .arrondi = arrondi_->valeur()};
    async::fireAndForget(envoyer(QPointer<ProgrammeEditDialog>(this), &scope_, scope_.read(lmdSuiviProvider),
                                 programme_.id, std::move(m)),
                         QStringLiteral("Modification du programme"));
}

// Sends the change and waits for the answer. Unlike InscriptionDialog::envoyer(), it reloads after
// a success even if the dialog has been closed meanwhile, because it tests moi only where it
// touches the dialog.
QCoro::Task<> ProgrammeEditDialog::envoyer(QPointer<ProgrammeEditDialog> moi, state::ProviderScope* scope,
                                           std::shared_ptr<LmdSuiviService> service, QString id,
                                           ModificationProgramme modification) {
    auto appel = async::settle(service->modifierProgramme(id, std::move(modification)));
    auto fin = co_await std::move(appel);
    // A refusal leaves the dialog open with what was typed and reloads nothing; without the dialog
    // it ends silently.
    if (fin.error) {
        if (moi) {
            moi->erreur_->setText(LmdSuiviService::messageApi(fin.error));
            moi->erreur_->setHidden(false);
        }
        co_return;
    }
    // The page watches this provider, so the changed programme reaches ProgrammeLmdPage::render(),
    // differs from affiche_ there and has both tabs rebuilt.
    scope->invalidate(programmeDetailProvider(id));
    scope->invalidate(programmesListeProvider);
    if (moi)
        moi->accept();
}

} // namespace korvane

