/*
 * Lists fee schedules as tiles that unfold to show their lines, and opens a dialog to create one.
 * A super administrator also gets an establishment picker, whose choice is held in choisi_; for
 * other accounts the establishment comes from the user's own record. That establishment, worked
 * out by etablissementEffectif(), both filters the list in render() and is handed to the creation
 * dialog. Choosing an establishment redraws at once, and an accepted dialog invalidates the list's
 * provider. GrilleTile takes what it shows from the schedule when constructed and afterwards only
 * folds and unfolds.
 */
#include "features/frais/grilles/presentation/pages/grilles_tarifaires_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "features/frais/grilles/presentation/widgets/grille_form_dialog.h"
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;
using grilles_online::LigneFrais;

// One line of an unfolded schedule: its label and code, its amount at the right.
QWidget* rangeeLigne(const LigneFrais& ligne) {
    // The object names set here are a contract with GrilleTile::lignes(), which finds the rows and
    // their three labels by these names; rename them in both places together.
    auto* rangee = new QWidget;
    rangee->setObjectName(QStringLiteral("ligneGrille"));
    auto* disposition = new QHBoxLayout(rangee);
    disposition->setContentsMargins(0, 2, 0, 2);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* libelle = ui::makeText(ui::Text::Body, ligne.libelle);
    libelle->setObjectName(QStringLiteral("libelle"));
    auto* type = ui::makeText(ui::Text::Caption, QStringLiteral("Type : ") + ligne.type, {.tone = ui::Tone::Muted});
    type->setObjectName(QStringLiteral("type"));
    textes->addWidget(libelle);
    textes->addWidget(type);
    disposition->addLayout(textes, 1);
    auto* montant = ui::makeText(ui::Text::Body,
                                 ligne.montant.digits(Montant::narrowNoBreakSpace) + QStringLiteral(" FCFA"),
                                 {.strong = true, .color = palette::green});
    montant->setObjectName(QStringLiteral("montant"));
    disposition->addWidget(montant, 0, Qt::AlignVCenter);
    return rangee;
}

} // namespace

// The schedule is used only during construction: title, total, line count and rows are turned into
// widgets at once. A changed schedule therefore needs a new tile, which is how render() proceeds.
GrilleTile::GrilleTile(const grilles_online::GrilleTarifaire& grille, QWidget* parent)
    : ui::Card(parent)
    , titre_(ui::makeText(ui::Text::Body, grille.classeId + QStringLiteral(" — ") + grille.anneeAcademique,
                          {.strong = true}))
    , sousTitre_(ui::makeText(ui::Text::Caption,
                              QStringLiteral("Total : ") +
                                  grille.total().digits(Montant::narrowNoBreakSpace) +
                                  QStringLiteral(" FCFA — ") + QString::number(grille.lignes.size()) +
                                  QStringLiteral(" ligne(s)"),
                              {.tone = ui::Tone::Muted}))
    , chevron_(new QLabel)
    , details_(new QWidget) {
    const AppColorScheme couleurs = AppTheme::light().colors();
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 10, 16, 10);
    colonne->setSpacing(6);

    auto* entete = new QWidget;
    auto* rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(12);
    rangee->addWidget(new page_parts::IconeRonde(QStringLiteral("payments"), palette::green, 40));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    titre_->setObjectName(QStringLiteral("titre"));
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    textes->addWidget(titre_);
    textes->addWidget(sousTitre_);
    rangee->addLayout(textes, 1);
    chevron_->setPixmap(pixmapIcone(QStringLiteral("expand_more"), couleurs.onSurfaceVariant, 24));
    rangee->addWidget(chevron_);
    // Only the header reacts to clicks; a click on the unfolded lines does not fold the tile.
    ui::setClickAction(entete, [this] { basculer(); });
    colonne->addWidget(entete);

    auto* lignes = new QVBoxLayout(details_);
    // The left margin of 52 is the icon's 40 plus the header's spacing of 12, so the lines start
    // under the title. Change the three numbers together.
    lignes->setContentsMargins(52, 0, 0, 0);
    lignes->setSpacing(2);
    for (const LigneFrais& ligne : grille.lignes)
        lignes->addWidget(rangeeLigne(ligne));
    details_->setObjectName(QStringLiteral("details"));
    // Tiles start folded; the chevron drawn above, unrotated, matches this.
    details_->hide();
    colonne->addWidget(details_);
}

QString GrilleTile::titre() const {
    return titre_->text();
}

QString GrilleTile::sousTitre() const {
    return sousTitre_->text();
}

bool GrilleTile::deplie() const {
    // isVisibleTo() asks whether the details would show if the tile did, so the answer holds even
    // while the page itself is hidden; isVisible() would then say false.
    return details_->isVisibleTo(this);
}

void GrilleTile::basculer() {
    details_->setVisible(!details_->isVisibleTo(this));
    const AppColorScheme couleurs = AppTheme::light().colors();
    // The arrow is drawn afresh from the icon at each toggle, so rotations do not add up. deplie()
    // is asked after setVisible() and thus gives the new state: unfolding turns the arrow by 180
    // degrees, folding leaves it as drawn.
    QPixmap fleche = pixmapIcone(QStringLiteral("expand_more"), couleurs.onSurfaceVariant, 24);
    if (deplie())
        fleche = fleche.transformed(QTransform().rotate(180));
    chevron_->setPixmap(fleche);
}

QStringList GrilleTile::lignes() const {
    // Gives each row as "label | Type : code | amount", folded or not, since findChildren() also
    // finds hidden widgets. The labels are used without a null check, so each widget named
    // "ligneGrille" must contain all three.
    QStringList out;
    for (auto* rangee : details_->findChildren<QWidget*>(QStringLiteral("ligneGrille")))
        out << rangee->findChild<QLabel*>(QStringLiteral("libelle"))->text() + QStringLiteral(" | ") +
                   rangee->findChild<QLabel*>(QStringLiteral("type"))->text() + QStringLiteral(" | ") +
                   rangee->findChild<QLabel*>(QStringLiteral("montant"))->text();
    return out;
}

// Builds the whole page once, the picker included, whatever the account; render() later decides
// what is visible. erreur_ and vide_ are made in the body around labels from the initializer list,
// and must exist before stackStates() is called.
GrillesTarifairesPage::GrillesTarifairesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Grilles tarifaires"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , zoneEtablissement_(new QWidget)
    , chargementEtablissements_(new QProgressBar)
    , texteEtablissement_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}))
    , champEtablissement_(new QWidget)
    , etablissement_(new QComboBox)
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large}))
    , texteVide_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Large}))
    , liste_(new QScrollArea)
    , ajouter_(page_parts::boutonFlottant(QStringLiteral("Grille"), this)) {
    setObjectName(QStringLiteral("grillesTarifairesPage"));
    appBar_->setLeading(retour_);
    appBar_->addAction(actualiser_);
    connect(retour_, &QToolButton::clicked, this, &GrillesTarifairesPage::retour);
    // Refreshes the schedules only; the establishments in the picker are left as they are.
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(grilles_online::grillesListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);
    connect(ajouter_, &QPushButton::clicked, this, &GrillesTarifairesPage::nouvelleGrille);

    // The super administrator's picker, above the list.
    chargementEtablissements_->setRange(0, 0);
    chargementEtablissements_->setTextVisible(false);
    chargementEtablissements_->setFixedHeight(4);
    texteEtablissement_->setObjectName(QStringLiteral("texteEtablissement"));
    etablissement_->setObjectName(QStringLiteral("choixEtablissement"));
    etablissement_->setAccessibleName(QStringLiteral("Etablissement *"));
    etablissement_->setPlaceholderText(QStringLiteral("Etablissement *"));
    etablissement_->setMinimumWidth(320);
    auto* champ = new QVBoxLayout(champEtablissement_);
    champ->setContentsMargins(0, 0, 0, 0);
    champ->setSpacing(2);
    champ->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Etablissement *"), {.tone = ui::Tone::Muted}));
    champ->addWidget(etablissement_);
    // In line with the list's column.
    auto* cadre = new QHBoxLayout(zoneEtablissement_);
    cadre->setContentsMargins(24, 16, 24, 0);
    auto* colonneZone = new QWidget;
    // The column grows to 820 at most. With stretches of 1, 100 and 1, it takes nearly all the
    // width until that limit, then the sides share the rest: in a page 1000 wide, the margins
    // leave 952, the column takes 820 and each side gets about 66.
    colonneZone->setMaximumWidth(820);
    auto* zone = new QVBoxLayout(colonneZone);
    zone->setContentsMargins(0, 0, 0, 0);
    zone->addWidget(chargementEtablissements_);
    zone->addWidget(texteEtablissement_);
    zone->addWidget(champEtablissement_, 0, Qt::AlignLeft);
    cadre->addStretch(1);
    cadre->addWidget(colonneZone, 100);
    cadre->addStretch(1);
    // Hidden until a render finds a super administrator, so other accounts do not see the picker
    // appear and vanish.
    zoneEtablissement_->hide();
    // activated() comes from the user's choice alone, not from setCurrentIndex(), so the selection
    // set during a render does not start another one. choisi_ is a plain field that no provider
    // announces, hence the explicit renderNow().
    connect(etablissement_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        choisi_ = etablissement_->itemData(i).toString();
        renderNow();
    });

    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    erreur_ = ui::centeredColumn({texteErreur_});
    texteVide_->setObjectName(QStringLiteral("texteVide"));
    texteVide_->setAlignment(Qt::AlignCenter);
    vide_ = ui::centeredColumn({texteVide_});
    ui::setUpVerticalScroll(liste_);
    stackStates(corps_, chargement_, erreur_, vide_, liste_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(zoneEtablissement_);
    colonne->addWidget(corps_, 1);
}

// Uses read(), which makes it usable outside a render; render() watches the same provider itself
// in order to follow a change of user.
bool GrillesTarifairesPage::superAdmin() const {
    const auto user = scope().read(currentUserProvider);
    return user && user->role == UserRole::superAdmin;
}

// A super administrator gets the picker's choice, empty until one is made, and the establishment
// in their own record is ignored. Another account gets the one in its record, where an empty
// string counts as none. nouvelleGrille() refuses to open the form when the result is empty.
std::optional<QString> GrillesTarifairesPage::etablissementEffectif() const {
    const auto user = scope().read(currentUserProvider);
    if (user && user->role == UserRole::superAdmin)
        return choisi_;
    if (user && user->etablissementId && !user->etablissementId->isEmpty())
        return user->etablissementId;
    return std::nullopt;
}

// Null while the picker is not shown, either because the account has none or because the
// establishments have not been read successfully.
QComboBox* GrillesTarifairesPage::choixEtablissement() const {
    return champEtablissement_->isVisibleTo(this) ? etablissement_ : nullptr;
}

// The text counts only while its label is shown within the page; a message left in a hidden zone
// gives an empty string.
QString GrillesTarifairesPage::texteEtablissement() const {
    return texteEtablissement_->isVisibleTo(this) ? texteEtablissement_->text() : QString();
}

QString GrillesTarifairesPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString GrillesTarifairesPage::texteErreur() const {
    return texteErreur_->text();
}

QString GrillesTarifairesPage::texteVide() const {
    return texteVide_->text();
}

// Empty before the first non-empty list. Later the tiles of the last list remain in the scroll
// area even while another state is displayed.
std::vector<GrilleTile*> GrillesTarifairesPage::cartes() const {
    std::vector<GrilleTile*> out;
    if (liste_->widget())
        for (auto* carte : liste_->widget()->findChildren<GrilleTile*>())
            out.push_back(carte);
    return out;
}

// Shows the progress bar, the reason for a failure or the picker, according to the establishments'
// state. The zone has its own messages, so a failure here does not stop the schedules below from
// being displayed.
void GrillesTarifairesPage::afficherEtablissements() {
    const auto valeur = watch(etablissementsListeProvider);
    chargementEtablissements_->setVisible(valeur.isLoading());
    QString raison;
    if (valeur.hasError())
        raison = QStringLiteral("Erreur : ") + valeur.errorMessage();
    else if (valeur.isData() && valeur.value().isFailure())
        raison = QStringLiteral("Liste indisponible");
    texteEtablissement_->setText(raison);
    texteEtablissement_->setVisible(!raison.isEmpty());
    const bool liste = valeur.isData() && valeur.value().isSuccess();
    champEtablissement_->setVisible(liste);
    if (!liste)
        return;
    // Refilled only when the establishments changed: the picker may be the sender of this render.
    QStringList ids;
    // Each key joins id and name, so a renamed establishment also causes a refill: "e1" going from
    // "A" to "B" changes its key although the id is the same. The order of the list counts as
    // well.
    for (const Etablissement& e : valeur.value().value())
        ids << e.id + QLatin1Char('\n') + e.nom;
    if (etablissement_->property("contenu").toStringList() != ids) {
        etablissement_->clear();
        for (const Etablissement& e : valeur.value().value())
            etablissement_->addItem(e.nom, e.id);
        // The keys are stored on the combo box itself, next to the items they describe, for the
        // next render to compare with.
        etablissement_->setProperty("contenu", ids);
    }
    // Set again on each render, since a refill loses the selection. An index of -1 selects nothing
    // and lets the placeholder show; findData() also returns it when the chosen id is not in the
    // list.
    etablissement_->setCurrentIndex(choisi_ ? etablissement_->findData(*choisi_) : -1);
}

void GrillesTarifairesPage::render() {
    // watch() stands on the left of the && so that it runs at every render; superAdmin() alone
    // only reads the user.
    const bool admin = watch(currentUserProvider) && superAdmin();
    zoneEtablissement_->setVisible(admin);
    if (admin)
        afficherEtablissements();

    const auto valeur = watch(grilles_online::grillesListeProvider);
    // Loading is tested before the value, so the spinner replaces the list whenever the provider
    // reports loading, even if it still holds earlier schedules.
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        texteErreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    if (valeur.value().isFailure()) {
        // The failure's own message is not shown: a fixed sentence stands for it, whereas an error
        // of the provider above is quoted.
        texteErreur_->setText(QStringLiteral("Impossible de charger les grilles"));
        corps_->setCurrentWidget(erreur_);
        return;
    }
    const std::optional<QString> etablissement = etablissementEffectif();
    // The filter works on a copy and leaves the provider's list whole, so another choice needs no
    // new read. With schedules of E1, E1 and E2, picking E2 leaves one tile; a super administrator
    // who has picked nothing sees all three.
    std::vector<grilles_online::GrilleTarifaire> grilles;
    for (const grilles_online::GrilleTarifaire& g : valeur.value().value())
        if (!etablissement || g.etablissementId == *etablissement)
            grilles.push_back(g);
    if (grilles.empty()) {
        // A super administrator without a choice gets here only if the whole list is empty,
        // because nothing was filtered out; they are asked to choose first, since creating a
        // schedule requires an establishment.
        texteVide_->setText(admin && !choisi_ ? QStringLiteral("Choisir un etablissement ci-dessus.")
                                              : QStringLiteral("Aucune grille tarifaire definie.\n"
                                                               "Cliquez sur + pour en creer une."));
        corps_->setCurrentWidget(vide_);
        return;
    }
    // The tiles are made anew at each render that reaches this point, so those the user had
    // unfolded come back folded, also after a choice in the picker.
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 8);
    for (const grilles_online::GrilleTarifaire& g : grilles)
        colonne->addWidget(new GrilleTile(g));
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

// The floating button is outside the page's layout, so each resize has to place it again.
void GrillesTarifairesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void GrillesTarifairesPage::nouvelleGrille() {
    const std::optional<QString> etablissement = etablissementEffectif();
    if (!etablissement) {
        ui::showSnackBar(this, QStringLiteral("Choisir d'abord un etablissement"), ui::SnackBarKind::Default, 4s);
        return;
    }
    // Done before the dialog is built, so that the form does not start from a class list kept from
    // an earlier opening. The provider is keyed by establishment: the other establishments' lists
    // are untouched.
    scope().invalidate(grilles_online::classesParEtablissementProvider(*etablissement));
    auto* dialogue = new GrilleFormDialog(scope(), *etablissement, this);
    // The dialog deletes itself once closed, so each opening gets a new form. Deletion waits for
    // the event loop, which leaves the dialog alive for the handler below to question; the
    // QPointer covers the case where it is already gone.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GrillesTarifairesPage> moi(this);
    QPointer<GrilleFormDialog> garde(dialogue);
    // Cancelling changes nothing: only an accepted dialog refreshes the list and may show the
    // message about a deferred save.
    connect(dialogue, &QDialog::finished, this, [moi, garde](int resultat) {
        if (!moi || resultat != QDialog::Accepted)
            return;
        moi->scope().invalidate(grilles_online::grillesListeProvider);
        // The list is the service's: a schedule it has not received yet is not in it.
        if (garde && garde->differee())
            ui::showSnackBar(moi, grilles_ui::texteGrilleDifferee(true, garde->differee()),
                             ui::SnackBarKind::Success, 6s);
    });
    // open() returns at once instead of blocking as exec() would, which is why the outcome is
    // handled in the finished() connection, made beforehand.
    dialogue->open();
}

// The settings page is the fallback destination here.
void GrillesTarifairesPage::retour() {
    goBackOr(this, AppRoutes::parametres);
}

} // namespace korvane
