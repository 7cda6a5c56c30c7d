/*
 * Builds the settings page: a profile band followed by titled cards of rows, scrolling under an
 * app bar. The constructor makes the lasting frame, while render() rebuilds the whole scrolled
 * content from the current user and swaps it in. Rows may navigate, open a dialog, log out or
 * announce a feature to come, and some have no action. The lookup methods search whatever content
 * is installed, so they find nothing while there is none.
 */
#include "features/parametres/presentation/pages/parametres_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "features/parametres/presentation/widgets/ligne_parametre.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

// Stands in for the name, the role and the email when there is no current user.
const QString kTiret = QStringLiteral("—");

// The initial on its translucent square.
class Initiale : public QLabel {
public:
    explicit Initiale(const QString& lettre)
        : QLabel() {
        // The letter comes from user data, so QLabel must not be left to detect rich text in it.
        setTextFormat(Qt::PlainText);
        setText(lettre);
        ui::setTextLook(this, ui::Text::Title, {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Large});
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::whiteAt(46));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // The square is painted first and the label then draws its letter over it. This painter
        // has to end before that call, because QLabel opens its own and a widget accepts only one
        // active painter at a time.
        p.end();
        QLabel::paintEvent(event);
    }
};

// The profile band: a green gradient with the initial, the name and the role.
class CarteProfil : public QWidget {
public:
    CarteProfil(const QString& initiale, const QString& nom, const QString& role) {
        setObjectName(QStringLiteral("carteProfil"));
        auto* ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(20, 20, 20, 20);
        ligne->setSpacing(16);
        auto* badge = new Initiale(initiale);
        badge->setObjectName(QStringLiteral("initiale"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(56, 56);
        ligne->addWidget(badge);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(4);
        auto* n =
            ui::makeText(ui::Text::Title, nom, {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Small});
        n->setObjectName(QStringLiteral("nomComplet"));
        auto* r = ui::makeText(ui::Text::Caption, role, {.tone = ui::Tone::OnPrimaryMuted, .strong = true});
        r->setObjectName(QStringLiteral("roleProfil"));
        // The equal stretches above and below keep the two texts vertically centred beside the
        // taller badge.
        textes->addStretch();
        textes->addWidget(n);
        textes->addWidget(r);
        textes->addStretch();
        ligne->addLayout(textes, 1);
    }

protected:
    // Only the rounded shape is filled, so the page's background shows at the four corners. The
    // child labels are painted afterwards, on top of the gradient, which runs diagonally from the
    // top left to the bottom right.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(rect()), 16, 16);
        QLinearGradient degrade(rect().topLeft(), rect().bottomRight());
        degrade.setColorAt(0, palette::green);
        degrade.setColorAt(1, palette::lightGreen);
        p.fillPath(forme, degrade);
    }
};

// A section: its title with a small icon in the section's colour, then a card of rows.
class Section {
public:
    // Appends the header and an empty card to `colonne` at once, so sections appear in the order
    // they are constructed. The object itself is not a widget: it only keeps pointers for
    // ajouter() and may go out of scope, since the card and its layout then belong to the widget
    // tree.
    Section(QVBoxLayout* colonne, const QString& titre, const QString& nomIcone, const QColor& couleur,
            const char* nomObjet)
        : carte_(new ui::Card)
        , lignes_(new QVBoxLayout(carte_)) {
        auto* entete = new QHBoxLayout;
        entete->setContentsMargins(4, 0, 0, 0);
        entete->setSpacing(8);
        auto* pictogramme = new QLabel;
        pictogramme->setPixmap(pixmapIcone(nomIcone, couleur, 18));
        entete->addWidget(pictogramme);
        auto* t = ui::makeText(ui::Text::Section, titre, {.size = ui::TextSize::Small});
        t->setObjectName(QStringLiteral("titreSection"));
        entete->addWidget(t);
        entete->addStretch();
        colonne->addSpacing(20);
        colonne->addLayout(entete);
        colonne->addSpacing(8);
        carte_->setObjectName(QStringLiteral("card"));
        // Every section's card shares the object name "card"; this property is what tells them
        // apart, and aSectionAdministration() looks for it.
        carte_->setProperty("section", QString::fromLatin1(nomObjet));
        lignes_->setContentsMargins(0, 4, 0, 4);
        lignes_->setSpacing(0);
        colonne->addWidget(carte_);
    }

    LigneParametre* ajouter(const QString& icone, const QString& titre, const QString& sousTitre) {
        // The first row has no line above it; each later call adds a line and then its row, so
        // three rows make five layout items. The line sits in a layout of its own, whose left
        // margin indents it.
        if (lignes_->count() > 0) {
            auto* separateur = new QFrame;
            separateur->setFrameShape(QFrame::HLine);
            separateur->setContentsMargins(56, 0, 0, 0);
            auto* retrait = new QHBoxLayout;
            retrait->setContentsMargins(56, 0, 0, 0);
            retrait->addWidget(separateur);
            lignes_->addLayout(retrait);
        }
        auto* ligne = new LigneParametre(icone, titre, sousTitre);
        lignes_->addWidget(ligne);
        // Returned so that the caller can attach an action or a colour; the card already owns the
        // row.
        return ligne;
    }

private:
    ui::Card* carte_;
    QVBoxLayout* lignes_;
};

} // namespace

QString ParametresPage::texteAVenir(const QString& fonction) {
    return QStringLiteral("« ") + fonction + QStringLiteral(" » sera disponible prochainement.");
}

ParametresPage::ParametresPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Paramètres"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , defilement_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("parametresPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    connect(retour_, &QToolButton::clicked, this, [this] { naviguer(AppRoutes::dashboard, false); });
    appBar_->setLeading(retour_);

    defilement_->setObjectName(QStringLiteral("defilementParametres"));
    ui::setUpVerticalScroll(defilement_);

    ui::layOutUnderAppBar(this, appBar_, defilement_);
}

// The search is recursive because the rows sit inside the cards, not directly under the content
// widget. The pointers hold only until the next render(), which deletes the rows.
std::vector<LigneParametre*> ParametresPage::lignes() const {
    std::vector<LigneParametre*> resultat;
    if (defilement_->widget())
        for (auto* l : defilement_->widget()->findChildren<LigneParametre*>())
            resultat.push_back(l);
    return resultat;
}

// Matches the displayed title exactly, case and accents included, so rewording a row changes what
// callers must pass. Gives null when no row has that title, for instance an administration row
// when the user's role does not show that section.
LigneParametre* ParametresPage::ligne(const QString& titre) const {
    for (auto* l : lignes())
        if (l->titre() == titre)
            return l;
    return nullptr;
}

// Recognises the section by its card's property rather than by its visible title, so the heading
// can be reworded freely while the property value cannot.
bool ParametresPage::aSectionAdministration() const {
    if (!defilement_->widget())
        return false;
    for (auto* carte : defilement_->widget()->findChildren<ui::Card*>())
        if (carte->property("section").toString() == QStringLiteral("administration"))
            return true;
    return false;
}

void ParametresPage::render() {
    // Watching, rather than reading, makes the page render again when the user changes, for
    // example after the role that decides on the administration section has changed.
    const std::optional<User> user = watch(currentUserProvider);
    const AppColorScheme couleurs = AppTheme::light().colors();

    // The new content is assembled apart from the scroll area and installed only at the end, so
    // the old content stays in place until its replacement is complete.
    auto* contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuParametres"));
    contenu->setBackgroundRole(QPalette::Window);
    contenu->setAutoFillBackground(true);
    auto* centre = new QHBoxLayout(contenu);
    centre->setContentsMargins(24, 20, 24, 32);
    auto* colonneWidget = new QWidget;
    // The maximum width works with the stretches of 1, 100 and 1 below: the column takes nearly
    // all the room until it reaches 760, then the sides share the rest. With 952 pixels inside the
    // margins, the column gets 760 and each side 96.
    colonneWidget->setMaximumWidth(760);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    centre->addStretch(1);
    centre->addWidget(colonneWidget, 100);
    centre->addStretch(1);

    const QString nomComplet = user ? user->nomComplet() : kTiret;
    const QString initiales = user ? user->initiales() : QString();
    // Covers both a missing user and a user whose initials are empty, so the badge is not left
    // blank. Only the first character is kept: "AB" gives "A".
    const QString initiale = initiales.isEmpty() ? QStringLiteral("?") : initiales.left(1);
    const QString role = user ? user->role.label() : kTiret;
    colonne->addWidget(new CarteProfil(initiale, nomComplet, role));

    Section profil(colonne, QStringLiteral("Profil utilisateur"), QStringLiteral("person"), palette::green,
                   "profil");
    profil.ajouter(QStringLiteral("email"), QStringLiteral("Email"), user ? user->email : kTiret);
    profil.ajouter(QStringLiteral("badge"), QStringLiteral("Rôle"), role);
    // A missing user and a user without a telephone number show the same text here, unlike the
    // email row, which shows the dash for a missing user.
    profil.ajouter(QStringLiteral("phone"), QStringLiteral("Téléphone"),
                   user && user->telephone ? *user->telephone : QStringLiteral("Non renseigné"));

    // For rows whose feature is only announced: a click shows the "sera disponible prochainement"
    // message. `fonction` is captured by value because the action runs long after render() has
    // returned and its strings are gone.
    const auto annonce = [this](LigneParametre* ligne, const QString& fonction) {
        ligne->setAction([this, fonction] { aVenir(fonction); }, true);
    };
    Section etablissement(colonne, QStringLiteral("Établissement"), QStringLiteral("business"), palette::blue,
                          "etablissement");
    annonce(etablissement.ajouter(QStringLiteral("business"), QStringLiteral("Établissement actif"),
                                  user && user->etablissementId
                                      ? *user->etablissementId
                                      : QStringLiteral("Aucun établissement assigné")),
            QStringLiteral("Changer d'établissement"));
    // The year every other page opens on, so that the settings never name another one.
    annonce(etablissement.ajouter(QStringLiteral("calendar"), QStringLiteral("Année académique"),
                                  DateUtils::anneeAcademiqueCourante()),
            QStringLiteral("Changer d'année académique"));

    Section application(colonne, QStringLiteral("Application"), QStringLiteral("tune"), palette::gold,
                        "application");
    annonce(
        application.ajouter(QStringLiteral("language"), QStringLiteral("Langue"), QStringLiteral("Français")),
        QStringLiteral("Changer la langue"));
    annonce(application.ajouter(QStringLiteral("palette"), QStringLiteral("Thème"), QStringLiteral("Clair")),
            QStringLiteral("Changer le thème"));
    application.ajouter(QStringLiteral("sync"), QStringLiteral("Synchronisation"),
                        QStringLiteral("Automatique à la reconnexion"));
    application
        .ajouter(QStringLiteral("info"), QStringLiteral("À propos"),
                 QStringLiteral("KORVANE — Version 0.1.0"))
        ->setAction([this] { aPropos(); }, false);

    // The user is tested first, as the role can only be read when there is one. For other roles
    // the section is not built at all rather than disabled, so ligne() does not find its rows.
    if (user && (user->role == UserRole::superAdmin || user->role == UserRole::directeurEtablissement)) {
        Section admin(colonne, QStringLiteral("Administration"), QStringLiteral("shield"), palette::gold,
                      "administration");
        // Passes true for `empiler`, where the back button passes false. The route is copied into
        // the action, which outlives this call.
        const auto ouvre = [this](LigneParametre* ligne, const QString& route) {
            ligne->setAction([this, route] { naviguer(route, true); }, true);
        };
        ouvre(admin.ajouter(QStringLiteral("groups"), QStringLiteral("Gestion des utilisateurs"),
                            QStringLiteral("Créer et gérer les comptes du personnel")),
              AppRoutes::utilisateurs);
        ouvre(admin.ajouter(QStringLiteral("business"), QStringLiteral("Gestion des établissements"),
                            QStringLiteral("Créer et gérer les établissements du réseau")),
              AppRoutes::etablissements);
        ouvre(admin.ajouter(QStringLiteral("calendar"), QStringLiteral("Années académiques"),
                            QStringLiteral("Gérer les années scolaires")),
              AppRoutes::anneesAcademiques);
        ouvre(admin.ajouter(QStringLiteral("grid"), QStringLiteral("Grilles tarifaires"),
                            QStringLiteral("Gérer les frais par classe")),
              AppRoutes::grillesTarifaires);
    }

    Section securite(colonne, QStringLiteral("Sécurité"), QStringLiteral("cadenas"), palette::amber,
                     "securite");
    annonce(securite.ajouter(QStringLiteral("key"), QStringLiteral("Changer le mot de passe"), {}),
            QStringLiteral("Changer le mot de passe"));
    auto* deconnexion = securite.ajouter(QStringLiteral("logout"), QStringLiteral("Se déconnecter"), {});
    deconnexion->setCouleur(couleurs.error);
    // The click handler is an ordinary function and cannot await the logout, so the task is handed
    // over with a label naming it. The notifier is looked up at the click, not when the row is
    // built.
    deconnexion->setAction(
        [this] {
            async::fireAndForget(scope().read(authNotifierProvider.notifier()).logout(),
                                 QStringLiteral("Déconnexion"));
        },
        false);
    // Takes up the spare height, so the sections stay packed at the top when the window is taller
    // than they are.
    colonne->addStretch(1);

    // The position is read before the old content goes, since removing it changes the scroll bar's
    // range. takeWidget() gives up ownership, hence the explicit delete, and returns null on the
    // first render, which delete accepts. Setting the value back keeps the reader's place across a
    // rebuild; a position beyond the new range is clamped to its end.
    const int position = defilement_->verticalScrollBar()->value();
    delete defilement_->takeWidget();
    defilement_->setWidget(contenu);
    defilement_->verticalScrollBar()->setValue(position);
}

void ParametresPage::aVenir(const QString& fonction) {
    ui::showSnackBar(this, texteAVenir(fonction), ui::SnackBarKind::Default, 2s);
}

void ParametresPage::naviguer(const QString& route, bool empiler) {
    routing::RouterView::navigateFrom(this, route, empiler);
}

// open() returns at once, so the box must live on the heap and outlast this call. It deletes
// itself when closed, or goes with the page, its parent, if that is destroyed first.
void ParametresPage::aPropos() {
    auto* boite = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("À propos de KORVANE"),
                                  QStringLiteral("<p><b>KORVANE</b></p><p>Version 0.1.0</p>"
                                                 "<p>© 2026 KORVANE — Système Éducatif Intégré. "
                                                 "Tous droits réservés.</p>"),
                                  QMessageBox::Close, this);
    boite->setObjectName(QStringLiteral("aPropos"));
    // Replaces the standard icon, which is why the box is created with NoIcon.
    boite->setIconPixmap(pixmapIcone(QStringLiteral("school"), palette::green, 48));
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->open();
}

} // namespace korvane
