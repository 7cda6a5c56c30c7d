/*
 * Shows the current academic year, the periods as coloured chips and a column of tiles that lead
 * to the feature's other pages. The constructor builds the fixed widgets once, with the period
 * area as a stack of five pages: loading, error, empty, chips and refusal. render() then reads the
 * year and the list of periods from their providers, picks the page of the stack to show and
 * rebuilds the chips when there are periods. The tiles and the "Créer" button go through
 * empiler(), which pushes the route on the router. The chip area and the tiles fit their contents
 * again when their width changes.
 */
#include "features/bulletins/presentation/pages/bulletins_hub_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVertOuverte(0x15, 0x80, 0x3D);
const QColor kGrisCloturee(0x4B, 0x55, 0x63);
const QColor kViolet(0x6A, 0x1B, 0x9A);

QColor teinteBulletinsHub(QColor c, int alpha = 31) { // 31 of 255: 12 %
    c.setAlpha(alpha);
    return c;
}

// The chips in rows that wrap at the width they are given.
class RangeesPuces : public QWidget {
public:
    static constexpr int kEcart = 8;

    void vider() {
        // Deletes the chips at once rather than with deleteLater(), so the ones added right after
        // are not laid out beside the old ones. findChildren() returned a list of its own, which
        // stays usable while the children leave the widget.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        updateGeometry();
    }
    void ajouter(QWidget* puce) {
        puce->setParent(this);
        // setParent() hides a widget, hence the show() after it. Adding a chip places all of them
        // again, so the height is right without waiting for the next resize.
        puce->show();
        placer(width());
    }
protected:
    // placer() may set a new height and so bring a second resize event; that one finds the height
    // already right and changes nothing more.
    void resizeEvent(QResizeEvent*) override { placer(width()); }

private:
    // Places the chips and takes the height of their rows.
    void placer(int largeur) {
        // For a width of 200 and three chips of 90 by 28: the first goes to x 0, the second to x
        // 98 and ends at 188. The third would start at 196 and end at 286, so it goes to x 0, y
        // 36, and the area becomes 64 high. With no chips the height is 0.
        int x = 0, y = 0, hauteurRangee = 0;
        for (QWidget* puce : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QSize taille = puce->sizeHint();
            // The test on x keeps a chip wider than the whole area on the row it starts; without
            // it, such a chip in first place would leave an empty gap above itself.
            if (x > 0 && x + taille.width() > largeur) {
                x = 0;
                y += hauteurRangee + kEcart;
                hauteurRangee = 0;
            }
            puce->setGeometry(QRect(QPoint(x, y), taille));
            x += taille.width() + kEcart;
            hauteurRangee = std::max(hauteurRangee, taille.height());
        }
        if (height() != y + hauteurRangee)
            setFixedHeight(y + hauteurRangee);
    }
};

// `texte` in at most `lignes` lines of `largeur`, the last one cut with an ellipsis.
QString couperLignes(const QString& texte, const QFont& police, int largeur, int lignes) {
    // Words join the current line while they fit; one that does not closes the line and starts the
    // next. With two lines and room for "un deux" but not for a third word, "un deux trois quatre
    // cinq" gives "un deux", then "trois quatre cinq" cut to the width.
    const QFontMetrics m(police);
    QStringList sortie;
    QString courante;
    const QStringList mots = texte.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < mots.size(); ++i) {
        const QString essai = courante.isEmpty() ? mots[i] : courante + QLatin1Char(' ') + mots[i];
        // An empty line takes its word whatever the width; otherwise a word wider than the line
        // would close an empty line before it.
        if (courante.isEmpty() || m.horizontalAdvance(essai) <= largeur) {
            courante = essai;
            continue;
        }
        // The last line allowed is full: it takes all the words that remain, so that the cut below
        // falls on real text and the ellipsis shows that some is hidden.
        if (int(sortie.size()) == lignes - 1) {
            courante = essai + QLatin1Char(' ') + QStringList(mots.mid(i + 1)).join(QLatin1Char(' '));
            break;
        }
        sortie << courante;
        courante = mots[i];
    }
    // trimmed() removes the space left by the join above when no word followed. A text without
    // words comes out as one empty line.
    sortie << m.elidedText(courante.trimmed(), Qt::ElideRight, largeur);
    return sortie.join(QLatin1Char('\n'));
}

// The action's icon on a rounded square of its colour's tint.
class CarreIcone : public QWidget {
public:
    CarreIcone(const QString& icone, const QColor& couleur)
        : pixmap_(pixmapIcone(icone, couleur, 24))
        , couleur_(couleur) {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(teinteBulletinsHub(couleur_));
        p.drawRoundedRect(rect(), 12, 12);
        // The 24-pixel icon is centred in the 48-pixel square: (48 - 24) / 2 = 12 on each side.
        p.drawPixmap(QRect(12, 12, 24, 24), pixmap_);
    }

private:
    QPixmap pixmap_;
    QColor couleur_;
};

QWidget* titreSection(const QString& texte) {
    return ui::makeText(ui::Text::Section, texte);
}

} // namespace

// ----- _PeriodeChip

_PeriodeChip::_PeriodeChip(const PeriodeEvaluation& periode, QWidget* parent)
    : QWidget(parent)
    , couleur_(couleurStatut(periode.statut))
    , libelle_(ui::makeText(ui::Text::Caption, periode.libelle, {.strong = true, .color = couleur_}, "libelle"))
    , statut_(ui::makeText(ui::Text::Caption, QStringLiteral("· ") + periode.statut.libelle(), {.color = couleur_},
                           "statut")) {
    setProperty("periodeId", periode.id);
    auto* rangee = new QHBoxLayout(this);
    // The left margin of 24 leaves room for the dot, which is no widget: paintEvent() draws it
    // around x 14 with a radius of 4, so from 10 to 18. Change the two together.
    rangee->setContentsMargins(24, 6, 12, 6);
    rangee->setSpacing(6);
    rangee->addWidget(libelle_);
    rangee->addWidget(statut_);
}

QString _PeriodeChip::texte() const {
    return libelle_->text() + QLatin1Char(' ') + statut_->text();
}

// An open period leaves the switch and takes the green after it. With no default case, a compiler
// that checks enum switches can point out a status added later.
QColor _PeriodeChip::couleurStatut(StatutPeriode statut) {
    switch (statut) {
    case StatutPeriode::verrouillee:
        return palette::amber;
    case StatutPeriode::cloturee:
        return kGrisCloturee;
    case StatutPeriode::ouverte:
        break;
    }
    return kVertOuverte;
}

void _PeriodeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(teinteBulletinsHub(couleur_, 110), 1));
    p.setBrush(teinteBulletinsHub(couleur_));
    // The inset of half a pixel centres the 1-pixel border on whole pixels and keeps it inside the
    // widget. The radius of half the height rounds the ends fully.
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(cadre, cadre.height() / 2, cadre.height() / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(couleur_);
    p.drawEllipse(QPointF(14, height() / 2.0), 4, 4);
}

// ----- _ActionTile

_ActionTile::_ActionTile(const QString& icone, QString titre, QString sousTitre, QColor accent,
                         std::function<void()> onTap, QWidget* parent)
    : ui::ClickableCard(parent)
    , titre_(std::move(titre))
    , sousTitre_(std::move(sousTitre))
    , accent_(accent)
    , titreLabel_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "titreTile"))
    , sousTitreLabel_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, "sousTitreTile")) {
    // Assistive tools get the full texts, since the labels may show cut ones.
    setAccessibleName(titre_);
    setAccessibleDescription(sousTitre_);
    setOnClick(std::move(onTap));
    setMinimumHeight(76);

    auto* carre = new CarreIcone(icone, accent_);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 12, 10, 12);
    rangee->setSpacing(12);
    rangee->addWidget(carre, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(4);
    textes->addStretch(1);
    textes->addWidget(titreLabel_);
    textes->addWidget(sousTitreLabel_);
    textes->addStretch(1);
    rangee->addLayout(textes, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), ui::textColor({.tone = ui::Tone::Muted}), 22));
    rangee->addWidget(chevron, 0, Qt::AlignVCenter);
    // The labels never ask for more width than the tile gives them.
    titreLabel_->setMinimumWidth(0);
    titreLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sousTitreLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Gives the labels a first text; resizeEvent() cuts again once the tile has another width.
    couper();
}

QString _ActionTile::sousTitreAffiche() const {
    return sousTitreLabel_->text();
}

// The cut starts again from the full texts kept in titre_ and sousTitre_, not from what the labels
// show, so a tile that widens gets its words back.
void _ActionTile::resizeEvent(QResizeEvent* event) {
    ui::ClickableCard::resizeEvent(event);
    couper();
}

void _ActionTile::couper() {
    // Both labels share one column, so the title's width serves for the subtitle too. The floor of
    // 40 avoids cutting to nothing while the label is still very narrow.
    const int largeur = std::max(40, titreLabel_->width());
    titreLabel_->setText(QFontMetrics(titreLabel_->font()).elidedText(titre_, Qt::ElideRight, largeur));
    sousTitreLabel_->setText(couperLignes(sousTitre_, sousTitreLabel_->font(), largeur, 2));
}

// ----- BulletinsHubPage

BulletinsHubPage::BulletinsHubPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Bulletins & Évaluation"), this))
    , annee_(ui::makeText(ui::Text::Section, {}, {}, "annee"))
    , periodes_(new QStackedWidget)
    , chargement_(new QProgressBar)
    , erreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}, "texteErreur"))
    , vide_(new QWidget)
    , creer_(new QPushButton(QStringLiteral("Créer")))
    , refus_(new page_parts::MessageView)
    , puces_(new RangeesPuces)
    , tuilesZone_(new QWidget) {
    setObjectName(QStringLiteral("bulletinsHubPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });

    // The year banner.
    auto* banniere = new ui::Card;
    auto* rangeeAnnee = new QHBoxLayout(banniere);
    rangeeAnnee->setContentsMargins(16, 12, 16, 12);
    rangeeAnnee->setSpacing(12);
    rangeeAnnee->addWidget(new page_parts::IconeRonde(QStringLiteral("calendar"), palette::green, 44));
    auto* textesAnnee = new QVBoxLayout;
    textesAnnee->setSpacing(2);
    textesAnnee->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Année académique"), {.tone = ui::Tone::Muted}));
    textesAnnee->addWidget(annee_);
    rangeeAnnee->addLayout(textesAnnee, 1);

    // The period area.
    chargement_->setObjectName(QStringLiteral("barreChargement"));
    // A range of 0 to 0 makes the bar run without showing any progress figure.
    chargement_->setRange(0, 0);
    chargement_->setTextVisible(false);
    chargement_->setFixedHeight(3);
    erreur_->setWordWrap(true);
    auto* zoneErreur = new QWidget;
    zoneErreur->setObjectName(QStringLiteral("erreur"));
    (new QVBoxLayout(zoneErreur))->addWidget(erreur_);
    zoneErreur->layout()->setContentsMargins(0, 0, 0, 0);
    auto* zoneChargement = new QWidget;
    zoneChargement->setObjectName(QStringLiteral("chargement"));
    auto* colonneChargement = new QVBoxLayout(zoneChargement);
    colonneChargement->setContentsMargins(0, 4, 0, 4);
    colonneChargement->addWidget(chargement_);
    colonneChargement->addStretch(1);

    vide_->setObjectName(QStringLiteral("vide"));
    auto* carteVide = new ui::Card;
    carteVide->setAccent(palette::amber, 4);
    auto* colonneVide = new QVBoxLayout(vide_);
    colonneVide->setContentsMargins(0, 0, 0, 0);
    colonneVide->addWidget(carteVide);
    auto* rangeeVide = new QHBoxLayout(carteVide);
    rangeeVide->setContentsMargins(16, 12, 12, 12);
    rangeeVide->setSpacing(12);
    auto* attention = new QLabel;
    attention->setPixmap(pixmapIcone(QStringLiteral("warning"), palette::amber, 28));
    rangeeVide->addWidget(attention, 0, Qt::AlignVCenter);
    auto* textesVide = new QVBoxLayout;
    textesVide->setSpacing(2);
    textesVide->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Aucune période créée"), {.strong = true},
                                       "titreVide"));
    auto* sousTitreVide = ui::makeText(ui::Text::Caption,
                                       QStringLiteral("Créez les trimestres de l'année avant de saisir des notes."),
                                       {.tone = ui::Tone::Muted}, "texteVide");
    sousTitreVide->setWordWrap(true);
    textesVide->addWidget(sousTitreVide);
    rangeeVide->addLayout(textesVide, 1);
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setProperty("variant", QStringLiteral("textWarning"));
    connect(creer_, &QPushButton::clicked, this, [this] { empiler(AppRoutes::bulletinsPeriodes); });
    rangeeVide->addWidget(creer_, 0, Qt::AlignVCenter);

    refus_->setObjectName(QStringLiteral("refus"));
    puces_->setObjectName(QStringLiteral("periodes"));
    // The order of these calls sets the indexes render() uses: 0 loading, 1 error, 2 empty, 3
    // chips. The refusal comes last and is chosen by pointer. A page inserted before the others
    // would shift the numbers.
    periodes_->addWidget(zoneChargement);
    periodes_->addWidget(zoneErreur);
    periodes_->addWidget(vide_);
    periodes_->addWidget(puces_);
    periodes_->addWidget(refus_);
    // The stack takes no more height than it asks for; the spare height of the page goes to the
    // stretch at the end of the column.
    periodes_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The hidden pages get the Ignored policy, so they no longer count in the stack's height, and
    // updateGeometry() has the column around it take the new height.
    connect(periodes_, &QStackedWidget::currentChanged, periodes_, [this] {
        // A stack is as high as its tallest page: only the shown one counts here.
        for (int i = 0; i < periodes_->count(); ++i)
            periodes_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == periodes_->currentIndex()
                                                                            ? QSizePolicy::Preferred
                                                                            : QSizePolicy::Ignored);
        periodes_->updateGeometry();
    });

    // The actions, in the feature's order.
    struct Action {
        const char* icone;
        QString titre;
        QString sousTitre;
        QColor accent;
        QString route;
    };
    const Action actions[] = {
        {"edit", QStringLiteral("Saisir des notes"), QStringLiteral("Saisie en lot par classe et matière"),
         palette::green, AppRoutes::bulletinsSaisieNotes},
        {"document", QStringLiteral("Consulter un bulletin"), QStringLiteral("Voir et imprimer le bulletin d'un élève"),
         palette::blue, AppRoutes::bulletinsConsultation},
        {"table_chart", QStringLiteral("Relevés par modules"),
         QStringLiteral("Formations (ex. ASB) : modules, stages, relevé des notes"), kViolet,
         AppRoutes::bulletinsRelevesModules},
        {"list", QStringLiteral("Matières & coefficients"),
         QStringLiteral("Référentiel des matières et affectations classe"), palette::gold,
         AppRoutes::bulletinsMatieres},
        {"date_range", QStringLiteral("Trimestres"), QStringLiteral("Configurer les périodes d'évaluation"),
         kVertOuverte, AppRoutes::bulletinsPeriodes},
    };
    auto* colonneTuiles = new QVBoxLayout(tuilesZone_);
    colonneTuiles->setContentsMargins(0, 0, 0, 0);
    colonneTuiles->setSpacing(10);
    for (const Action& a : actions) {
        // The lambda runs on a later tap, when the local array is gone, so it holds its own copy
        // of the route.
        const QString route = a.route;
        auto* tuile = new _ActionTile(QString::fromLatin1(a.icone), a.titre, a.sousTitre, a.accent,
                                      [this, route] { empiler(route); });
        tuile->setProperty("route", route);
        colonneTuiles->addWidget(tuile);
    }

    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 12);
    colonne->addWidget(banniere);
    colonne->addSpacing(6);
    colonne->addWidget(titreSection(QStringLiteral("Périodes")));
    colonne->addWidget(periodes_);
    colonne->addSpacing(6);
    colonne->addWidget(titreSection(QStringLiteral("Actions")));
    colonne->addWidget(tuilesZone_);
    colonne->addStretch(1);
    auto* defilement = new QScrollArea;
    // The year, periods and tiles scroll together under the app bar, which stays outside the
    // scroll area.
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(contenu);
    ui::layOutUnderAppBar(this, appBar_, defilement);
}

BulletinsHubPage::~BulletinsHubPage() = default;

QString BulletinsHubPage::annee() const {
    return annee_->text();
}

// The state is the object name of the page shown, so the names given in the constructor are part
// of what callers rely on.
QString BulletinsHubPage::etatPeriodes() const {
    return periodes_->currentWidget()->objectName();
}

QString BulletinsHubPage::texteErreur() const {
    return erreur_->text();
}

// These are the chips of the last list drawn. render() does not remove them when it shows another
// page of the stack, so etatPeriodes() is what tells whether they are on screen.
QList<_PeriodeChip*> BulletinsHubPage::puces() const {
    return puces_->findChildren<_PeriodeChip*>(Qt::FindDirectChildrenOnly);
}

QList<_ActionTile*> BulletinsHubPage::tuiles() const {
    return tuilesZone_->findChildren<_ActionTile*>(Qt::FindDirectChildrenOnly);
}

// The tests go from loading to error, refusal, empty list and chips, and the first that holds
// decides the page. value() is read only after loading and error are ruled out.
void BulletinsHubPage::render() {
    annee_->setText(watch(anneeAcademiqueBulletinsProvider));
    const auto valeur = watch(periodesListeProvider);
    // While a reload runs with an earlier value at hand, that value stays on screen instead of the
    // bar.
    if (valeur.isLoading() && !valeur.hasValue()) {
        periodes_->setCurrentIndex(0);
        return;
    }
    if (valeur.hasError()) {
        erreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        periodes_->setCurrentIndex(1);
        return;
    }
    const auto& resultat = valeur.value();
    // Periods the account may not read are not missing: no invitation to create them.
    if (resultat.isFailure() && page_parts::estRefus(resultat.failure())) {
        refus_->afficherRefus(*resultat.failure());
        periodes_->setCurrentWidget(refus_);
        return;
    }
    const std::vector<PeriodeEvaluation> periodes =
        resultat.isSuccess() ? resultat.value() : std::vector<PeriodeEvaluation>{};
    if (periodes.empty()) {
        periodes_->setCurrentIndex(2);
        return;
    }
    // puces_ is declared as a plain QWidget because its class is local to this file. The
    // constructor creates it as a RangeesPuces, which is what makes the cast valid.
    auto* rangees = static_cast<RangeesPuces*>(puces_);
    // render() can run many times, so the former chips go before the new ones are added; otherwise
    // the periods would show twice.
    rangees->vider();
    for (const PeriodeEvaluation& p : periodes)
        rangees->ajouter(new _PeriodeChip(p));
    rangees->updateGeometry();
    periodes_->setCurrentIndex(3);
}

void BulletinsHubPage::empiler(const QString& route) {
    // Where no router is found for this page, the tap does nothing.
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->push(route);
}

} // namespace korvane
