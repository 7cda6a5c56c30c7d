/*
 * Shows one pupil's account: a header, the totals, the instalments, the reductions and the
 * payments, with ways to add or withdraw a reduction and a button that opens the payment desk. The
 * page watches the account provider; render picks between the loading, error and list views, and
 * afficher rebuilds the list from the account it is given. Changes to the reductions never edit
 * the widgets: they go to the service, then recharger invalidates the provider and the new account
 * comes back through render. Dialog callbacks and the withdrawal coroutine can outlive the page,
 * so they hold it through a QPointer and check it before use.
 */
#include "features/frais/compte/presentation/pages/compte_eleve_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/detail_read.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/frais/compte/presentation/widgets/reduction_dialog.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace korvane {

using namespace std::chrono_literals;
using namespace compte_eleve_ui;

using namespace compte_eleve;

namespace {

// What a status code turns into on screen. Keeping text and colour together lets a card reuse the
// colour of its chip elsewhere, as trancheCard does for the amount still due.
struct Statut {
    QString texte;
    QColor couleur;
};

// Codes are compared exactly, and one that matches none of the four cases, an empty one included,
// ends up as "À jour". A new problem status therefore needs its own branch, or it will read as an
// account in good order.
Statut statutCompte(const QString& code) {
    if (code == QLatin1String("solde"))
        return {QStringLiteral("Soldé"), compte_eleve_ui::kVertSucces};
    if (code == QLatin1String("exonere"))
        return {QStringLiteral("Exonéré"), compte_eleve_ui::kVertSucces};
    if (code == QLatin1String("en_retard"))
        return {QStringLiteral("En retard"), palette::red};
    if (code == QLatin1String("sans_echeancier"))
        return {QStringLiteral("Sans échéancier"), kGris};
    return {QStringLiteral("À jour"), palette::blue};
}

// The codes differ from those of the account: a paid instalment is "soldee" where a paid account
// is "solde", so the two functions can't be swapped. An unknown code falls through to "À venir".
Statut statutTranche(const QString& code) {
    if (code == QLatin1String("soldee"))
        return {QStringLiteral("Soldée"), compte_eleve_ui::kVertSucces};
    if (code == QLatin1String("partielle"))
        return {QStringLiteral("Partielle"), palette::blue};
    if (code == QLatin1String("en_retard"))
        return {QStringLiteral("En retard"), palette::red};
    return {QStringLiteral("À venir"), kGris};
}

// Only "valide" and "annule" are told apart; every other code reads "Enregistré". paiementTile
// tests "annule" again for the strike-out, so a renamed code must change in both places.
Statut statutPaiement(const QString& code) {
    if (code == QLatin1String("valide"))
        return {QStringLiteral("Validé"), compte_eleve_ui::kVertSucces};
    if (code == QLatin1String("annule"))
        return {QStringLiteral("Annulé"), palette::red};
    return {QStringLiteral("Enregistré"), palette::blue};
}

// A label left, an amount right, sharing one look.
QWidget* ligneMontant(const QString& libelle, Montant montant, bool gras, QColor couleur, const char* nom) {
    auto* w = new QWidget;
    // The row gets its own name while the amount inside is "montant" in every row, so a lookup has
    // to find the row first and then its amount.
    w->setObjectName(QString::fromLatin1(nom));
    auto* ligne = new QHBoxLayout(w);
    ligne->setContentsMargins(0, 2, 0, 2);
    const ui::TextLook look{.strong = gras, .color = couleur};
    ligne->addWidget(ui::makeText(ui::Text::Body, libelle, look));
    ligne->addStretch(1);
    ligne->addWidget(ui::makeText(ui::Text::Body, montantSigne(montant), look, "montant"));
    return w;
}

QWidget* entete(const CompteEleve& c) {
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("carteEntete"));
    auto* ligne = new QHBoxLayout(carte->corps());
    ligne->setContentsMargins(16, 14, 16, 14);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    gauche->addWidget(ui::makeText(ui::Text::Section, c.nomComplet, {}, "nomEleve"));
    // The second line starts from the matricule and adds only what is known. With matricule "A12",
    // class "6B" and year "2024-2025" it reads "A12  ·  6B · 2024-2025"; with neither class nor
    // year it stays "A12", without a dangling separator.
    QString seconde = c.matricule;
    QStringList suite;
    if (c.classeNom)
        suite << *c.classeNom;
    if (c.anneeAcademique)
        suite << *c.anneeAcademique;
    if (!suite.isEmpty())
        seconde += QStringLiteral("  ·  ") + suite.join(QStringLiteral(" · "));
    gauche->addWidget(ui::makeText(ui::Text::Caption, seconde, {.tone = ui::Tone::Muted}, "ligneEleve"));
    // The stretch of 1 gives the spare width to the names, which keeps the chip at the right edge
    // at its own size.
    ligne->addLayout(gauche, 1);
    const Statut s = statutCompte(c.statut);
    auto* puce = new Puce(s.texte, s.couleur);
    puce->setObjectName(QStringLiteral("puceStatut"));
    ligne->addWidget(puce, 0, Qt::AlignVCenter);
    return carte;
}

// Reads from what is left to pay down to how it was reached: gross, reductions, net, paid. The
// figures are taken as the account carries them; nothing is recomputed here, so a mismatch between
// rows comes from the data.
QWidget* resume(const CompteEleve& c) {
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("carteResume"));
    auto* col = new QVBoxLayout(carte->corps());
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    col->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Reste à payer"), {.tone = ui::Tone::Muted}));
    col->addWidget(ui::makeText(ui::Text::Figure, CurrencyFormatter::format(c.reste),
                                {.size = ui::TextSize::Large,
                                 .strong = true,
                                 .color = c.reste != 0 ? palette::green : compte_eleve_ui::kVertSucces},
                                "resteAPayer"));
    auto* barre = new caisse_ui::BarreCaisse(c.progression(), compte_eleve_ui::kVertSucces);
    barre->setObjectName(QStringLiteral("barreProgression"));
    col->addWidget(barre);
    // The progression is a fraction, rounded to the nearest whole percent: 0.333 gives 33 and
    // 0.667 gives 67. The bar above receives the unrounded value.
    const long long p = std::llround(c.progression() * 100.0);
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("%1 % payé").arg(p),
                                {.tone = ui::Tone::Muted}, "pourcentagePaye"));
    col->addWidget(new Separateur);
    col->addWidget(ligneMontant(QStringLiteral("Total des frais"), c.brut, false, {}, "ligneBrut"));
    // Left out when the reductions are below 1, so an account without any has no empty row. The
    // amount is negated for display: reductions of 5000 are passed on as -5000, between the gross
    // and the net.
    if (c.reductions >= 1)
        col->addWidget(ligneMontant(QStringLiteral("Réductions"), -c.reductions, false,
                                    compte_eleve_ui::kVertSucces, "ligneReductions"));
    col->addWidget(ligneMontant(QStringLiteral("Net à payer"), c.net, true, {}, "ligneNet"));
    col->addWidget(ligneMontant(QStringLiteral("Déjà payé"), c.paye, false, {}, "lignePaye"));
    // An overpayment is an exception worth a row of its own; at zero the row is not created at
    // all, so a lookup of "ligneTropPercu" then finds nothing.
    if (c.tropPercu > 0)
        col->addWidget(
            ligneMontant(QStringLiteral("Trop-perçu"), c.tropPercu, false, palette::amber, "ligneTropPercu"));
    // Both the next instalment and its date are optional, and both are tested before being
    // dereferenced below. An instalment without a date shows no sentence.
    if (c.prochaineEcheance && c.prochaineEcheance->dateEcheance) {
        col->addWidget(new Separateur);
        const ProchaineEcheance& p = *c.prochaineEcheance;
        // The first arg fills %1 with the number; the second takes two strings and fills %2 and %3
        // in a single pass, so nothing inside the formatted amount can be mistaken for a
        // placeholder.
        auto* l = ui::makeText(ui::Text::Body,
                               QStringLiteral("Prochaine échéance : tranche %1, %2 avant le %3")
                                   .arg(p.numeroTranche)
                                   .arg(montantSigne(p.reste), compte_eleve::dateCourte(*p.dateEcheance)),
                               {}, "prochaineEcheance");
        // Without wrapping, the label would ask for the full width of the sentence and could push
        // the card wider than a narrow window.
        l->setWordWrap(true);
        col->addWidget(l);
    }
    return carte;
}

// A small grey label over a bold amount.
QWidget* chiffre(const QString& libelle, Montant montant, QColor couleur) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(
        ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    auto* m =
        ui::makeText(ui::Text::Body, montantSigne(montant), {.strong = true, .color = couleur}, "montant");
    m->setMinimumWidth(0);
    col->addWidget(m);
    return w;
}

// One Statut colours the card, its chip and the remaining amount, so the three agree on the state
// of the instalment.
QWidget* trancheCard(const EcheanceCompte& e) {
    const Statut s = statutTranche(e.statut);
    auto* carte = new Carte(s.couleur);
    carte->setObjectName(QStringLiteral("trancheCard"));
    auto* col = new QVBoxLayout(carte->corps());
    col->setContentsMargins(20, 12, 16, 12);
    col->setSpacing(4);
    auto* haut = new QHBoxLayout;
    haut->addWidget(ui::makeText(ui::Text::Body, e.libelle, {.strong = true}, "libelleTranche"), 1);
    auto* puce = new Puce(s.texte, s.couleur);
    puce->setObjectName(QStringLiteral("puceTranche"));
    haut->addWidget(puce);
    col->addLayout(haut);
    col->addWidget(ui::makeText(ui::Text::Caption,
                                QStringLiteral("Échéance : ") + compte_eleve::dateCourte(e.dateEcheance),
                                {.tone = ui::Tone::Muted}, "dateTranche"));
    // Explains how the net below came about: a gross of 50000 with a reduction of 10000 shows both
    // figures around a minus sign, above the "À payer" amount. Reductions below 1 are not
    // mentioned.
    if (e.reduction >= 1)
        col->addWidget(ui::makeText(ui::Text::Caption,
                                    CurrencyFormatter::format(e.brut) + QStringLiteral(" \u2212 ") +
                                        CurrencyFormatter::format(e.reduction) +
                                        QStringLiteral(" de réduction"),
                                    {.color = compte_eleve_ui::kVertSucces}, "reductionTranche"));
    // The three figures have the same stretch, which shares the spare width evenly between them.
    auto* chiffres = new QHBoxLayout;
    chiffres->addWidget(chiffre(QStringLiteral("À payer"), e.net, {}), 1);
    chiffres->addWidget(chiffre(QStringLiteral("Payé"), e.paye, {}), 1);
    // Zero left is shown in the success colour whatever the status code says; any other amount
    // takes the colour of the status, for instance red when the instalment is late.
    auto* reste =
        chiffre(QStringLiteral("Reste"), e.reste, e.reste != 0 ? s.couleur : compte_eleve_ui::kVertSucces);
    reste->setObjectName(QStringLiteral("resteTranche"));
    chiffres->addWidget(reste, 1);
    col->addLayout(chiffres);
    return carte;
}

QWidget* paiementTile(const PaiementCompte& p) {
    auto* carte = new Carte;
    carte->setObjectName(QStringLiteral("paiementTile"));
    auto* ligne = new QHBoxLayout(carte->corps());
    ligne->setContentsMargins(16, 10, 16, 10);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    // The receipt number is optional; a payment without one still gets its tile, with a waiting
    // text in place of the number.
    gauche->addWidget(ui::makeText(ui::Text::Body,
                                   p.numeroRecu ? *p.numeroRecu : QStringLiteral("Reçu en attente"),
                                   {.strong = true}, "numeroRecu"));
    // Joining a list rather than concatenating keeps the separator out when the date is missing:
    // the line is then just the payment mode.
    QStringList details;
    if (p.datePaiement)
        details << compte_eleve::dateCourte(*p.datePaiement);
    details << libelleMode(p.mode);
    gauche->addWidget(ui::makeText(ui::Text::Caption, details.join(QStringLiteral(" · ")),
                                   {.tone = ui::Tone::Muted}, "detailsPaiement"));
    ligne->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    droite->setSpacing(4);
    auto* montant = ui::makeText(ui::Text::Body, CurrencyFormatter::format(p.montant), {.strong = true},
                                 "montantPaiement");
    // A cancelled payment stays in the list with its amount struck through, so it isn't read as
    // money received. The font is changed on a copy and set back, since font() gives no way to
    // modify it in place.
    if (p.statut == QLatin1String("annule")) {
        QFont barre = montant->font();
        barre.setStrikeOut(true);
        montant->setFont(barre);
    }
    droite->addWidget(montant, 0, Qt::AlignRight);
    const Statut s = statutPaiement(p.statut);
    auto* puce = new Puce(s.texte, s.couleur);
    puce->setObjectName(QStringLiteral("pucePaiement"));
    droite->addWidget(puce, 0, Qt::AlignRight);
    ligne->addLayout(droite);
    return carte;
}

} // namespace

// Builds the fixed frame once: the bar, the three views in a stack and the floating button. The
// account's own widgets come later, from afficher, when render has a value.
CompteElevePage::CompteElevePage(state::ProviderScope& scope, QString eleveId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , appBar_(new ui::AppBar(QStringLiteral("Compte élève"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , actualiser_(nullptr)
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.size = ui::TextSize::Large}))
    , reessayer_(ui::retryButton())
    , liste_(new QScrollArea)
    , encaisser_(new QPushButton(QStringLiteral("Encaisser"), this)) {
    setObjectName(QStringLiteral("compteElevePage"));
    appBar_->setLeading(retour_);
    // The account as the service has it now, never one an earlier opening left.
    actualiser_ = detail_read::readAfresh(this, appBar_, compteEleveProvider(eleveId_));
    connect(retour_, &QToolButton::clicked, this, &CompteElevePage::retour);

    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("error"), palette::red, 48));
    texteErreur_->setObjectName(QStringLiteral("texteErreur"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    texteErreur_->setMaximumWidth(560);
    reessayer_->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer_->setProperty("variant", QStringLiteral("outlined"));
    connect(reessayer_, &QPushButton::clicked, this, [this] { recharger(); });
    erreur_ = ui::centeredColumn({icone, texteErreur_, reessayer_});

    // These names are more than labels for lookups: etatCorps returns the current one as the state
    // of the page.
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    // The first widget added to a QStackedWidget becomes the current one, so the page starts on
    // the spinner until render chooses. The cast is there because a braced list in a range-for
    // needs a single element type.
    for (QWidget* w : {chargement_, erreur_, static_cast<QWidget*>(liste_)})
        corps_->addWidget(w);

    encaisser_->setObjectName(QStringLiteral("boutonFlottant"));
    encaisser_->setIcon(korvane::icone(QStringLiteral("payments"), palette::white, 20));
    encaisser_->setIconSize(QSize(20, 20));
    encaisser_->setMinimumHeight(48);
    encaisser_->setCursor(Qt::PointingHandCursor);
    // Does nothing when the page sits outside a router view, where routerOf gives null.
    connect(encaisser_, &QPushButton::clicked, this, [this] {
        if (routing::Router* router = routing::RouterView::routerOf(this))
            router->push(AppRoutes::fraisEncaissement);
    });

    // encaisser_ is deliberately absent from this layout: it floats over the content, and
    // resizeEvent places it by hand.
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(corps_, 1);
    encaisser_->raise();
}

// Gives "chargement", "erreur" or "liste", after the names set in the constructor.
QString CompteElevePage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString CompteElevePage::texteErreur() const {
    return texteErreur_->text();
}

// Null as long as the scroll area holds no content, which render uses to tell that the account has
// yet to be drawn.
QWidget* CompteElevePage::contenu() const {
    return liste_->widget();
}

// Only marks the account as stale. The page redraws because render watches this same provider, so
// callers have nothing to update themselves.
void CompteElevePage::recharger() {
    scope().invalidate(compteEleveProvider(eleveId_));
}

// Decides whether the reductions can be changed. It watches the user instead of reading it once,
// so a new session runs render again, and it must therefore be called while rendering. With no
// user the answer is no.
bool CompteElevePage::autorise() {
    const std::optional<User> user = watch(currentUserProvider);
    if (!user)
        return false;
    return user->role == UserRole::superAdmin || user->role == UserRole::directeurEtablissement ||
           user->role == UserRole::comptable;
}

void CompteElevePage::render() {
    const auto valeur = watch(compteEleveProvider(eleveId_));
    const bool peutModifier = autorise();
    // A value is tested before an error, so an account already held stays on screen even if the
    // provider also reports an error; the error view is for when there is nothing to show.
    if (valeur.hasValue()) {
        // Reloading keeps the previous account on screen; a change of user redraws it.
        if (!affiche_ || !(*affiche_ == valeur.value()) || !contenu() || peutModifier != afficheAutorise_) {
            // Both are remembered for the comparison above. When neither the account nor the right
            // to edit has changed, the widgets are kept, which avoids a needless rebuild.
            affiche_ = valeur.value();
            afficheAutorise_ = peutModifier;
            afficher(valeur.value());
        }
        corps_->setCurrentWidget(liste_);
        return;
    }
    // Forgetting the account forces a rebuild when a value returns, even one equal to the last.
    affiche_.reset();
    if (valeur.hasError()) {
        texteErreur_->setText(messageErreur(valeur.error()));
        corps_->setCurrentWidget(erreur_);
        return;
    }
    corps_->setCurrentWidget(chargement_);
}

// Builds the whole content anew under a fresh widget and swaps it in at the end. The order of the
// calls is the order on screen.
void CompteElevePage::afficher(const CompteEleve& compte) {
    const bool peutModifier = autorise();
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);

    colonne->addWidget(entete(compte));
    // Without a schedule the totals and instalments would have nothing to stand on, so a notice
    // replaces them: the service's message if it sent one, else the default text. Reductions and
    // payments are still listed below.
    if (compte.statut == QLatin1String("sans_echeancier")) {
        colonne->addWidget(new Info(
            compte.message
                ? *compte.message
                : QStringLiteral("Aucun échéancier : l'élève n'a pas de classe, ou sa classe n'a pas "
                                 "encore de grille tarifaire."),
            "infoSansEcheancier"));
    } else {
        colonne->addWidget(resume(compte));
        colonne->addWidget(new Titre(QStringLiteral("Échéancier")));
        for (const EcheanceCompte& e : compte.echeances)
            colonne->addWidget(trancheCard(e));
    }

    // Stays null when the user may not edit or the account has no academic year; the title is then
    // created without a button.
    QPushButton* ajouter = nullptr;
    if (peutModifier && compte.anneeAcademique) {
        ajouter = new QPushButton(korvane::icone(QStringLiteral("add"), palette::green, 18),
                                  QStringLiteral("Ajouter"));
        ajouter->setObjectName(QStringLiteral("boutonAjouterReduction"));
        ajouter->setProperty("variant", QStringLiteral("text"));
        // The account is captured by value because the parameter is a reference that ends with
        // this call, while the click comes later.
        connect(ajouter, &QPushButton::clicked, this, [this, compte] { ajouterReduction(compte); });
    }
    colonne->addWidget(new Titre(QStringLiteral("Réductions (bourses et remises)"), ajouter));
    if (compte.reductionsAccordees.empty())
        colonne->addWidget(
            new Info(QStringLiteral("Aucune réduction pour cette année."), "infoSansReduction"));
    for (const ReductionCompte& r : compte.reductionsAccordees) {
        // The right to edit is passed to each tile, and the reduction is copied into the handler,
        // so a withdrawal concerns the one shown on that tile.
        auto* tile = new ReductionTile(r, peutModifier);
        connect(tile, &ReductionTile::retraitDemande, this, [this, r] { supprimerReduction(r); });
        colonne->addWidget(tile);
    }

    colonne->addWidget(new Titre(QStringLiteral("Paiements")));
    if (compte.paiements.empty())
        colonne->addWidget(
            new Info(QStringLiteral("Aucun paiement enregistré pour cette année."), "infoSansPaiement"));
    for (const PaiementCompte& p : compte.paiements)
        colonne->addWidget(paiementTile(p));
    // Takes up the height left over, so a short account stays at the top instead of spreading out.
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
}

// Keeps the button 24 pixels from the right and bottom edges. In a page 800 by 600, a button 140
// by 48 goes to x = 800 - 140 - 24 = 636 and y = 600 - 48 - 24 = 528.
void CompteElevePage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // Must come before the resize below: it returns the button to its natural size, without which
    // the 16 extra pixels would add up with each resize. A natural width of 120 gives 136, raised
    // to the minimum of 140.
    encaisser_->adjustSize();
    encaisser_->resize(std::max(encaisser_->width() + 16, 140), std::max(encaisser_->height(), 48));
    encaisser_->move(width() - encaisser_->width() - 24, height() - encaisser_->height() - 24);
    encaisser_->raise();
}

// Opens the dialog without blocking; the outcome arrives through the finished signal. The dialog
// deletes itself on closing, so repeated openings don't pile up under the page.
void CompteElevePage::ajouterReduction(const CompteEleve& compte) {
    auto* dialogue = new ReductionDialog(scope(), compte, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CompteElevePage> moi(this);
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        // Closing or cancelling the dialog leaves the account as it is; only an accepted one
        // reloads it and announces the addition.
        if (!moi || resultat != QDialog::Accepted)
            return;
        moi->recharger();
        ui::showSnackBar(moi, QStringLiteral("Réduction ajoutée"), ui::SnackBarKind::Success, 4s);
    });
    dialogue->open();
}

// Asks first, naming the reduction and its computed amount. The confirmation runs later, so it
// keeps a copy of the id and not the reference, which may be gone if the list was rebuilt
// meanwhile.
void CompteElevePage::supprimerReduction(const ReductionCompte& reduction) {
    QPointer<CompteElevePage> moi(this);
    ui::ConfirmDialog::ask(
        this, QStringLiteral("Retirer cette réduction ?"),
        libelleReduction(reduction) + QStringLiteral(" (\u2212 ") +
            CurrencyFormatter::format(reduction.montantCalcule) +
            QStringLiteral(") ne sera plus appliquée. Elle reste dans l'historique."),
        QStringLiteral("Retirer"),
        [moi, id = reduction.id] {
            // If the page was closed before the answer, no request is sent. Otherwise the
            // coroutine runs unattended, with a label for the task.
            if (moi)
                async::fireAndForget(retirer(moi, moi->scope().read(compteEleveDataSourceProvider), id),
                                     QStringLiteral("Retrait d'une réduction"));
        },
        ui::ConfirmDialog::Kind::Destructive);
}

// The parameters are taken by value so that they live in the coroutine's frame: the shared pointer
// keeps the data source alive during the wait, and the page is reached through the QPointer alone.
QCoro::Task<> CompteElevePage::retirer(QPointer<CompteElevePage> moi,
                                       std::shared_ptr<CompteEleveDataSource> source, QString reductionId) {
    // settle hands a failure back as a value in fin.error instead of throwing at the co_await, so
    // the check on the page comes first in both outcomes.
    auto retrait = async::settle(source->supprimerReduction(reductionId));
    const auto fin = co_await std::move(retrait);
    const std::exception_ptr erreur = fin.error;
    // The page may have been destroyed during the wait. The request has run its course by then;
    // there is just no one left to tell.
    if (!moi)
        co_return;
    // On failure the message is shown and the account is not reloaded, so the reduction stays
    // listed. On success the reload is what removes its tile.
    if (erreur) {
        ui::showSnackBar(moi, messageErreur(erreur), ui::SnackBarKind::Error);
        co_return;
    }
    moi->recharger();
}

// AppRoutes::frais is the destination to fall back on when there is no earlier page to return to.
void CompteElevePage::retour() {
    goBackOr(this, AppRoutes::frais);
}

} // namespace korvane
