/*
 * Shows one class with two tabs, one to assign students who have no class and one to remove
 * students from it. render() watches the class, the signed-in user, both student lists and the
 * state of the write, and fills the tabs from them. Ticking a row changes one of the page's two
 * selection sets, then queues a new render that rebuilds the rows. The action buttons send the
 * selected ids to the notifier without waiting; the outcome comes back through affectationProvider
 * to reagir(), which tells the user and, on success, empties both selections.
 */
#include "features/classes/presentation/pages/affectation_eleves_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/providers/classes_action_notifiers.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The look of a selected row and of the other rows.
const QColor kFondSelection(0xE8, 0xF5, 0xEE);
// Only the border of a row at rest; a selected row takes palette::green.
const QColor kBordureRepos(0xE5, 0xE7, 0xEB);

// French keeps the singular for 0 and 1, so the "s" starts at 2.
QString pluriel(qsizetype n) {
    return n >= 2 ? QStringLiteral("s") : QString();
}

// 1 gives "1 élève sélectionné" and 3 gives "3 élèves sélectionnés": noun and participle agree
// together.
QString texteCompte(qsizetype k) {
    return QString::number(k) + QStringLiteral(" élève") + pluriel(k) + QStringLiteral(" sélectionné") +
           pluriel(k);
}

QPixmap avatar(const Eleve& eleve, int taille) {
    // A blank first name or surname adds no letter, so the disc may carry one initial or none. "
    // awa" and "Diop" give "AD".
    QString initiales;
    if (!eleve.prenoms.trimmed().isEmpty())
        initiales += eleve.prenoms.trimmed().left(1).toUpper();
    if (!eleve.nom.trimmed().isEmpty())
        initiales += eleve.nom.trimmed().left(1).toUpper();
    // The image has twice the pixels of its logical size, to stay sharp on dense screens: a size
    // of 36 makes 72 by 72 pixels. Once the ratio is set, the painter works in logical units,
    // hence the disc drawn in 0 to 36.
    const qreal ratio = 2.0;
    QPixmap image(int(taille * ratio), int(taille * ratio));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont police = ui::textFont(ui::Text::Body, ui::TextSize::Small, true);
    police.setBold(true);
    paintInitialsDisc(&p, QRectF(0, 0, taille, taille),
                      eleve.sexe == Sexe::feminin ? palette::gold : palette::green, police, initiales);
    return image;
}

} // namespace

// --- EleveSelectableTile ---

EleveSelectableTile::EleveSelectableTile(const Eleve& eleve, bool selectionne, const QString& nomClasse,
                                         QWidget* parent)
    : QFrame(parent)
    , eleveId_(eleve.id)
    , selectionne_(selectionne)
    , case_(new QCheckBox)
    , details_(nullptr) {
    setObjectName(QStringLiteral("eleveSelectableTile"));
    case_->setChecked(selectionne);
    case_->setAccessibleName(eleve.nomComplet());
    auto* image = new QLabel;
    image->setPixmap(avatar(eleve, 36));
    auto* nom = ui::makeText(ui::Text::Body, eleve.nomComplet(), {.strong = true});
    // With its width ignored by the layout, a long name cannot widen the row. The text is also cut
    // with an ellipsis at 640 pixels, and the tooltip keeps the whole name.
    nom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nom->setText(nom->fontMetrics().elidedText(eleve.nomComplet(), Qt::ElideRight, 640));
    nom->setToolTip(eleve.nomComplet());

    auto* matricule = ui::makeText(ui::Text::Caption, eleve.matricule, {.tone = ui::Tone::Muted});
    matricule->setFont(monospaceFont(matricule->font()));
    auto* age = ui::makeText(ui::Text::Caption,
                             QString::number(eleve.age()) + QStringLiteral(" ans · ") + eleve.sexe.code(),
                             {.tone = ui::Tone::Muted});
    details_ = age;
    auto* ligneDetails = new QHBoxLayout;
    ligneDetails->setSpacing(10);
    ligneDetails->addWidget(matricule);
    ligneDetails->addWidget(age);
    // The add tab passes no class name, as its students have none; the icon and the label appear
    // only on the removal tab.
    if (!nomClasse.isEmpty()) {
        auto* icone = new QLabel;
        icone->setPixmap(
            pixmapIcone(QStringLiteral("school"), AppTheme::light().colors().onSurfaceVariant, 14));
        ligneDetails->addWidget(icone);
        auto* classe = ui::makeText(ui::Text::Caption, nomClasse, {.tone = ui::Tone::Muted});
        classe->setObjectName(QStringLiteral("nomClasse"));
        ligneDetails->addWidget(classe);
    }
    ligneDetails->addStretch(1);
    // The second line of the row is kept as plain text in a property, which details() reads back,
    // so it need not be gathered from the labels. It must follow any change made to those labels.
    setProperty("details", eleve.matricule + QStringLiteral(" ") + age->text() +
                               (nomClasse.isEmpty() ? QString() : QStringLiteral(" ") + nomClasse));

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    colonne->addWidget(nom);
    colonne->addLayout(ligneDetails);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 8, 14, 8);
    ligne->setSpacing(12);
    ligne->addWidget(case_);
    ligne->addWidget(image);
    ligne->addLayout(colonne, 1);

    // The row never updates `selectionne_` itself: it asks for the opposite state and the page
    // answers by building a new row. `clicked` comes from the user alone, so the setChecked()
    // above does not emit it. A click elsewhere on the row sends the same request.
    connect(case_, &QCheckBox::clicked, this, [this] { emit basculer(eleveId_, !selectionne_); });
    ui::setClickAction(this, [this] { emit basculer(eleveId_, !selectionne_); });
}

QString EleveSelectableTile::details() const {
    return property("details").toString();
}

void EleveSelectableTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal epaisseur = selectionne_ ? 1.4 : 1.0;
    // The frame is drawn in by half the pen width, as a stroke straddles its path: at 1.4 the
    // inset is 0.7, and the border is not clipped at the widget's edge.
    const QRectF cadre =
        QRectF(rect()).adjusted(epaisseur / 2, epaisseur / 2, -epaisseur / 2, -epaisseur / 2);
    p.setPen(QPen(selectionne_ ? palette::green : kBordureRepos, epaisseur));
    p.setBrush(selectionne_ ? kFondSelection : palette::white);
    p.drawRoundedRect(cadre, 10, 10);
}

// --- BandeauAffectation ---

BandeauAffectation::BandeauAffectation(QWidget* parent)
    : QFrame(parent)
    , icone_(new QLabel)
    , texte_(ui::makeText(ui::Text::Body)) {
    setObjectName(QStringLiteral("bandeau"));
    texte_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(14, 10, 14, 10);
    ligne->setSpacing(10);
    ligne->addWidget(icone_, 0, Qt::AlignTop);
    ligne->addWidget(texte_, 1);
}

void BandeauAffectation::afficher(const QColor& couleur, const QString& icone, const QString& texte) {
    // The colour is kept because paintEvent() derives the fill and the border from it; update()
    // then repaints them, which changing the text alone would not guarantee.
    couleur_ = couleur;
    icone_->setPixmap(pixmapIcone(icone, couleur, 20));
    texte_->setText(texte);
    ui::setTextLook(texte_, ui::Text::Body, {.strong = true, .color = couleur});
    update();
}

QString BandeauAffectation::texte() const {
    return texte_->text();
}

void BandeauAffectation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One colour serves three times: full for the text and the icon, about 10% opaque (26 of 255)
    // for the fill and 35% (90 of 255) for the border.
    QColor fond = couleur_;
    fond.setAlpha(26);
    QColor bord = couleur_;
    bord.setAlpha(90);
    p.setPen(QPen(bord, 1));
    p.setBrush(fond);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// --- AffectationElevesPage ---

QString AffectationElevesPage::texteSucces(int n, bool retrait, const Deferral& differe) {
    // Two students removed give "2 élèves retirés de la classe", then " avec succès" if the
    // service has the change. A deferred change says "sur ce poste" instead and adds the reason
    // from notReceived(), so the user is not told that the service received it.
    const QString eleves = QString::number(n) + QStringLiteral(" élève") + pluriel(n) +
                           (retrait ? QStringLiteral(" retiré") + pluriel(n) + QStringLiteral(" de la classe")
                                    : QStringLiteral(" affecté") + pluriel(n));
    if (differe)
        return eleves + QStringLiteral(" sur ce poste. ") +
               notReceived(differe, Agreement::masculine, QStringLiteral("le changement"), Agreement::masculine);
    return eleves + QStringLiteral(" avec succès");
}

AffectationElevesPage::AffectationElevesPage(state::ProviderScope& scope, QString classeId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , classeId_(std::move(classeId))
    , appBar_(new ui::AppBar(QStringLiteral("Affectation"), this))
    , fermer_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Fermer")))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}, 8))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error, .size = ui::TextSize::Large}))
    , onglets_(new QTabWidget)
    , pileAjout_(new QStackedWidget)
    , sansEtablissement_(ui::makeText(ui::Text::Body, QStringLiteral("Établissement non défini"),
                                      {.tone = ui::Tone::Muted, .size = ui::TextSize::Large})) {
    setObjectName(QStringLiteral("affectationElevesPage"));
    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    appBar_->setLeading(fermer_);
    // Goes to the page of this class by its route, wherever the user came from. Outside a router
    // view there is no router and the click does nothing.
    connect(fermer_, &QToolButton::clicked, this, [this] {
        if (routing::Router* router = routing::RouterView::routerOf(this))
            router->go(AppRoutes::classeDetail(classeId_));
    });
    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    erreur_ = ui::centeredColumn({texteErreur_}, 8);
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));
    onglets_->setObjectName(QStringLiteral("onglets"));
    onglets_->setDocumentMode(true);

    // The tabs must be built before the stacks are filled: the add tab's root becomes page 0 of
    // `pileAjout_` and the message about the missing establishment page 1, the index render()
    // uses.
    ajout_ = construireOnglet(true);
    retrait_ = construireOnglet(false);
    sansEtablissement_->setObjectName(QStringLiteral("sansEtablissement"));
    sansEtablissement_->setAlignment(Qt::AlignCenter);
    pileAjout_->addWidget(ajout_.racine);
    pileAjout_->addWidget(ui::centeredColumn({sansEtablissement_}, 8));
    const QColor couleurOnglet = palette::white;
    onglets_->addTab(pileAjout_, icone(QStringLiteral("person_add"), couleurOnglet, 18),
                     QStringLiteral("Ajouter à la classe"));
    onglets_->addTab(retrait_.racine, icone(QStringLiteral("person_remove"), couleurOnglet, 18),
                     QStringLiteral("Retirer de la classe"));
    connect(onglets_, &QTabWidget::currentChanged, this, [this] { afficherTitre(); });

    // The cast gives the braced list a single element type, which the loop needs. The first widget
    // added, the spinner, is the one shown until a render chooses another.
    for (QWidget* w : {chargement_, erreur_, static_cast<QWidget*>(onglets_)})
        corps_->addWidget(w);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(corps_, 1);

    // Comes last, since reagir() relies on the body and the tabs made above.
    scope.listen(affectationProvider, this, [this](const AffectationState&) { reagir(); });
}

// Builds the parts both tabs share: a banner, a zone for the students and an action bar. The
// result holds pointers only; the widgets get their owner when the constructor puts `racine` into
// the tab widget, and the rest hangs below it.
AffectationElevesPage::Onglet AffectationElevesPage::construireOnglet(bool ajout) {
    Onglet o;
    o.racine = new QWidget;
    o.racine->setObjectName(ajout ? QStringLiteral("ongletAjout") : QStringLiteral("ongletRetrait"));
    auto* colonne = new QVBoxLayout(o.racine);
    colonne->setContentsMargins(24, 16, 24, 0);
    colonne->setSpacing(12);
    o.bandeau = new BandeauAffectation;
    // The removal banner never changes, so it is filled once here; the add banner depends on the
    // capacity and is filled by render().
    if (!ajout)
        o.bandeau->afficher(palette::amber, QStringLiteral("info"),
                            QStringLiteral("Les élèves retirés deviennent « non affectés ». Vous pourrez les "
                                           "rattacher à une autre classe ensuite."));
    colonne->addWidget(o.bandeau);

    o.zone = new QStackedWidget;
    o.message = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Large});
    o.message->setObjectName(QStringLiteral("message"));
    o.message->setAlignment(Qt::AlignCenter);
    o.message->setWordWrap(true);
    auto* spinner = ui::centeredColumn({new ui::Spinner(36, 4)}, 8);
    spinner->setObjectName(QStringLiteral("chargement"));
    o.iconeMessage = new QLabel;
    auto* messages = ui::centeredColumn({o.iconeMessage, o.message}, 8);
    messages->setObjectName(QStringLiteral("message"));
    o.liste = new QScrollArea;
    o.liste->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(o.liste);
    // The order counts: afficherListe() selects the spinner by index 0 and the messages by index
    // 1.
    o.zone->addWidget(spinner);
    o.zone->addWidget(messages);
    o.zone->addWidget(o.liste);
    colonne->addWidget(o.zone, 1);

    o.barre = new QFrame;
    o.barre->setObjectName(QStringLiteral("barreAction"));
    auto* barre = new QHBoxLayout(o.barre);
    barre->setContentsMargins(0, 10, 0, 16);
    o.compte = ui::makeText(ui::Text::Body, texteCompte(0), {.strong = true});
    o.compte->setObjectName(QStringLiteral("compte"));
    o.bouton = new ui::BusyButton(ajout ? QStringLiteral("Affecter") : QStringLiteral("Retirer"));
    o.bouton->setObjectName(ajout ? QStringLiteral("boutonAffecter") : QStringLiteral("boutonRetirer"));
    o.bouton->setIcon(
        icone(ajout ? QStringLiteral("person_add") : QStringLiteral("person_remove"), palette::white, 18));
    if (!ajout)
        o.bouton->setProperty("variant", QStringLiteral("warning"));
    // Nothing is selected at first; render() enables the button once there is something to send.
    o.bouton->setEnabled(false);
    connect(o.bouton, &QPushButton::clicked, this,
            ajout ? &AffectationElevesPage::affecter : &AffectationElevesPage::retirer);
    barre->addWidget(o.compte);
    barre->addStretch(1);
    barre->addWidget(o.bouton);
    colonne->addWidget(o.barre);
    return o;
}

// The state is the object name of the page shown: "chargement", "erreur" or "onglets".
QString AffectationElevesPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString AffectationElevesPage::texteErreur() const {
    return texteErreur_->text();
}

QString AffectationElevesPage::texteSansEtablissement() const {
    return pileAjout_->currentWidget() != ajout_.racine ? sansEtablissement_->text() : QString();
}

std::vector<EleveSelectableTile*> AffectationElevesPage::lignes(const Onglet& onglet) const {
    std::vector<EleveSelectableTile*> out;
    // Until a first list has arrived the scroll area has no content, and the result is empty.
    if (onglet.liste->widget())
        for (auto* l : onglet.liste->widget()->findChildren<EleveSelectableTile*>())
            out.push_back(l);
    return out;
}

void AffectationElevesPage::render() {
    const AffectationState etat = watch(affectationProvider);
    const bool enCours = std::holds_alternative<AffectationEnCours>(etat);
    const auto valeur = watch(classeDetailProvider(classeId_));
    const Classe* trouvee = shownData(valeur, corps_, chargement_, erreur_, QStringLiteral("Erreur : "),
                                      [this](const QString& m) { texteErreur_->setText(m); });
    // Without a class to show, the rest of render() has neither a name nor a capacity to work
    // with. The title falls back to the neutral one, so that it does not keep the name of a class
    // no longer displayed.
    if (!trouvee) {
        appBar_->setTitle(QStringLiteral("Affectation"));
        return;
    }
    const Classe classe = *trouvee;
    nomClasse_ = classe.nom;
    // The tabs must be on show before afficherTitre() is called, as it does nothing otherwise; it
    // also reads `nomClasse_`, set just above.
    corps_->setCurrentWidget(onglets_);
    afficherTitre();

    // Add tab: the students without class of the user's own establishment.
    const auto user = watch(currentUserProvider);
    // No user and a user without an establishment both end as an empty string, which shows the
    // message page and asks for no list.
    const QString etablissementId = user && user->etablissementId ? *user->etablissementId : QString();
    if (etablissementId.isEmpty()) {
        pileAjout_->setCurrentIndex(1);
    } else {
        pileAjout_->setCurrentWidget(ajout_.racine);
        // A class already over its limit counts as full: 32 students for 30 places give 0, not -2.
        const qint64 libres = std::max<qint64>(0, classe.effectifMax - classe.effectifActuel);
        const qsizetype k = selectionAjout_.size();
        const bool depasse = k > libres;
        // With 28 students for 30 places, 2 remain: selecting 2 is allowed, while selecting 3
        // turns the banner red and disables the button. In the calm wording, %4 stands twice and
        // one arg() fills both, giving "2 places restantes" or "1 place restante".
        if (depasse)
            ajout_.bandeau->afficher(
                palette::red, QStringLiteral("warning"),
                QStringLiteral("Sélection dépasse la capacité ! %1 sélectionnés, %2 places "
                               "restantes.")
                    .arg(k)
                    .arg(libres));
        else
            ajout_.bandeau->afficher(palette::green, QStringLiteral("info"),
                                     QStringLiteral("Effectif actuel : %1 / %2 — %3 place%4 restante%4.")
                                         .arg(classe.effectifActuel)
                                         .arg(classe.effectifMax)
                                         .arg(libres)
                                         .arg(pluriel(libres)));
        afficherListe(ajout_, watch(elevesSansClasseProvider(etablissementId)), selectionAjout_, {},
                      QStringLiteral("Tous les élèves sont déjà affectés"),
                      QStringLiteral("Aucun élève sans classe dans cet établissement."),
                      QStringLiteral("check"));
        ajout_.compte->setText(texteCompte(k));
        ajout_.bouton->setText(QStringLiteral("Affecter à ") + classe.nom);
        ajout_.bouton->setEnabled(k > 0 && !enCours && !depasse);
        ajout_.bouton->setBusy(enCours);
        // Repeated after setBusy(), so that at rest the selection and the capacity have the last
        // word on the button.
        if (!enCours)
            ajout_.bouton->setEnabled(k > 0 && !depasse);
    }

    // Filled whether or not the user has an establishment, since removal depends on the class
    // alone.
    afficherListe(retrait_, watch(elevesDeClasseProvider(classeId_)), selectionRetrait_, classe.nom,
                  QStringLiteral("Cette classe est vide"), {}, QStringLiteral("person_off"));
    retrait_.compte->setText(texteCompte(selectionRetrait_.size()));
    retrait_.bouton->setBusy(enCours);
    // During a write the button is left as setBusy() put it; at rest it follows the selection.
    // Removal has no capacity to check.
    if (!enCours)
        retrait_.bouton->setEnabled(!selectionRetrait_.isEmpty());
}

void AffectationElevesPage::afficherTitre() {
    // Called at each tab change and each render; while the spinner or the error is shown, the
    // title set by render() must stay.
    if (corps_->currentWidget() != onglets_)
        return;
    appBar_->setTitle(onglets_->currentWidget() == retrait_.racine
                          ? QStringLiteral("Retirer de ") + nomClasse_
                          : QStringLiteral("Affecter à ") + nomClasse_);
}

void AffectationElevesPage::afficherListe(Onglet& onglet,
                                          const state::AsyncValue<Result<std::vector<Eleve>>>& valeur,
                                          QSet<QString>& selection, const QString& nomClasse,
                                          const QString& vide, const QString& sousTitreVide,
                                          const QString& iconeVide) {
    // Cleared first, so that an error does not appear under the icon left by an earlier empty
    // list.
    onglet.iconeMessage->clear();
    if (valeur.hasError()) {
        onglet.message->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        onglet.zone->setCurrentIndex(1);
        return;
    }
    if (!valeur.isData()) {
        onglet.zone->setCurrentIndex(0);
        return;
    }
    // The request ended but its Result is a failure: its own message is shown as it stands,
    // without the "Erreur : " put before an asynchronous error.
    if (valeur.value().isFailure()) {
        onglet.message->setText(valeur.value().failure()->message());
        onglet.zone->setCurrentIndex(1);
        return;
    }
    const std::vector<Eleve>& eleves = valeur.value().value();
    if (eleves.empty()) {
        onglet.iconeMessage->setPixmap(pixmapIcone(iconeVide, AppTheme::light().colors().outline, 64));
        onglet.message->setText(sousTitreVide.isEmpty() ? vide : vide + QStringLiteral("\n") + sousTitreVide);
        onglet.zone->setCurrentIndex(1);
        return;
    }
    // The ids are copied because the "select all" handler outlives this call, whereas `eleves`
    // only refers into `valeur`.
    QStringList ids;
    for (const Eleve& e : eleves)
        ids << e.id;
    const bool tous = !eleves.empty() && selection.size() == qsizetype(eleves.size());

    // The content is built anew at each render with data, so rows and header always match the
    // selection of that moment. `toutSelectionner` and `libelleTout` then point to the new
    // widgets, the old ones being deleted below.
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 12);
    colonne->setSpacing(8);
    auto* entete = new QHBoxLayout;
    onglet.toutSelectionner = new QCheckBox;
    onglet.toutSelectionner->setObjectName(QStringLiteral("toutSelectionner"));
    onglet.toutSelectionner->setChecked(tous);
    onglet.libelleTout = ui::makeText(ui::Text::Body,
                                      tous ? QStringLiteral("Tout désélectionner")
                                           : QStringLiteral("Tout sélectionner (%1)").arg(eleves.size()),
                                      {.strong = true});
    onglet.toutSelectionner->setAccessibleName(onglet.libelleTout->text());
    entete->setContentsMargins(12, 0, 0, 0);
    entete->addWidget(onglet.toutSelectionner);
    entete->addWidget(onglet.libelleTout);
    entete->addStretch(1);
    colonne->addLayout(entete);
    // The handler keeps the `tous` of this build: if all were selected the click empties the set,
    // otherwise it selects each student listed. The set is captured by reference, which holds
    // because callers pass members of the page.
    connect(onglet.toutSelectionner, &QCheckBox::clicked, this, [this, &selection, tous, ids] {
        remplacerSelection(selection, tous ? QSet<QString>() : QSet<QString>(ids.begin(), ids.end()));
    });
    for (const Eleve& e : eleves) {
        auto* ligne = new EleveSelectableTile(e, selection.contains(e.id), nomClasse);
        connect(ligne, &EleveSelectableTile::basculer, this,
                [this, &selection](const QString& id, bool choisi) {
                    // Works on a copy, so that the page's set changes in remplacerSelection()
                    // alone, together with the render that must follow.
                    QSet<QString> copie = selection;
                    if (choisi)
                        copie.insert(id);
                    else
                        copie.remove(id);
                    remplacerSelection(selection, std::move(copie));
                });
        colonne->addWidget(ligne);
    }
    colonne->addStretch(1);
    // The position is read before the old content goes, to be applied to the new one. takeWidget()
    // hands the old content over to the caller, hence the delete, which takes the previous rows
    // and their connections with it.
    const int position = onglet.liste->verticalScrollBar()->value();
    delete onglet.liste->takeWidget();
    onglet.liste->setWidget(contenu);
    onglet.liste->verticalScrollBar()->setValue(position);
    onglet.zone->setCurrentWidget(onglet.liste);
}

// `nouvelle` is taken by value, so clearing `selection` cannot empty it. The queued call has the
// page as its context: if the page is destroyed first, the call is dropped.
void AffectationElevesPage::remplacerSelection(QSet<QString>& selection, QSet<QString> nouvelle) {
    // The tabs keep pointing at the page's two sets: their content changes, never the sets.
    selection.clear();
    selection.unite(nouvelle);
    // The row that asked is deleted by the rebuild: let its signal return first.
    QMetaObject::invokeMethod(
        this, [this] { renderNow(); }, Qt::QueuedConnection);
}

void AffectationElevesPage::reagir() {
    if (corps_->currentWidget() != onglets_)
        return;
    // A copy of the state, so `succes` stays readable after reset() has changed what the provider
    // holds.
    const AffectationState etat = scope().read(affectationProvider);
    if (const auto* succes = std::get_if<AffectationSucces>(&etat)) {
        ui::showSnackBar(this, texteSucces(succes->nombre, succes->retrait, succes->deferred), ui::SnackBarKind::Success);
        scope().read(affectationProvider.notifier()).reset();
        // Both sets are emptied before the render, which would otherwise tick students already
        // moved. After an error they are kept, and the user can try again with the same selection.
        selectionAjout_.clear();
        selectionRetrait_.clear();
        renderNow();
        return;
    }
    // An error without a failure attached still shows the bar, with an empty text. The other
    // states show nothing here; the busy look comes from render().
    if (const auto* erreur = std::get_if<AffectationErreur>(&etat))
        ui::showSnackBar(this, erreur->failure ? erreur->failure->message() : QString(),
                         ui::SnackBarKind::Error);
}

void AffectationElevesPage::affecter() {
    QStringList ids(selectionAjout_.begin(), selectionAjout_.end());
    // A QSet has no stable order; sorting sends the same selection in the same order each time.
    ids.sort();
    async::fireAndForget(scope().read(affectationProvider.notifier()).affecter(classeId_, std::move(ids)),
                         QStringLiteral("Affectation d'élèves"));
}

// Mirrors affecter() with the other selection. The task is not awaited here either: its outcome
// reaches the page through the listener set up in the constructor.
void AffectationElevesPage::retirer() {
    QStringList ids(selectionRetrait_.begin(), selectionRetrait_.end());
    ids.sort();
    async::fireAndForget(scope().read(affectationProvider.notifier()).desaffecter(classeId_, std::move(ids)),
                         QStringLiteral("Retrait d'élèves"));
}

} // namespace korvane
