/*
 * Draws the page of one class: a gradient header, a card of occupancy figures, the roster, and a
 * sheet that offers two PDF documents. render() watches the class and its roster, keeps the loaded
 * class in classe_, hands it to the header and the card, then lets afficherRoster() choose among
 * four roster states. Roster rows are painted by a delegate straight from the model, and a click
 * on one travels back as a row number that becomes a route. Printing starts from the sheet's
 * answer, reads the roster again from the scope and combines it with classe_, so it refuses until
 * a render has stored a class.
 */
#include "features/classes/presentation/pages/classe_detail_page.h"

#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/detail_read.h"
#include "core/widgets/eleve_card.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/pdf/feuille_presence_pdf_generator.h"
#include "features/classes/presentation/pdf/liste_classe_pdf_generator.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/classes/presentation/widgets/classe_card.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/stale_line.h"
#include "framework/ui/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor fond(0xF1, 0xF4, 0xF8);
const QColor gris(0x4B, 0x55, 0x63);
const QColor grisClair(0x9C, 0xA3, 0xAF);
const QColor vertSucces(0x15, 0x80, 0x3D);
const QColor piste(0xE5, 0xE7, 0xEB);
const QColor separateur(0xF1, 0xF4, 0xF8);

// The student documents name the establishment generically, so the loaded establishment header
// prints whatever the form of the user's establishment id.
const QString nomEtablissementDocuments = QStringLiteral("Établissement Scolaire");

// A large number over its label, in its colour.
QLabel* boiteChiffre(QHBoxLayout* ligne, const QString& libelle, const QString& nom) {
    // The figure label is returned, not the box around it, so that the caller can rewrite and
    // recolour the number later. The stretch of 1 gives boxes added to the same row equal shares
    // of the width.
    auto* boite = new QWidget;
    auto* colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    QLabel* chiffre = ui::makeText(ui::Text::Figure, QStringLiteral("0"));
    chiffre->setObjectName(nom);
    chiffre->setAlignment(Qt::AlignCenter);
    QLabel* texte = ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted});
    texte->setAlignment(Qt::AlignCenter);
    colonne->addWidget(chiffre);
    colonne->addWidget(texte);
    ligne->addWidget(boite, 1);
    return chiffre;
}

// Both parameters are taken by value so that they live in the coroutine's frame: the callers start
// this without waiting and return while the preview may still be running.
QCoro::Task<> previsualiser(pdf::LaidOutDocument document, QString nomTache) {
    PdfService service;
    auto impression = service.previsualiser(std::move(document), std::move(nomTache));
    // Awaiting here, rather than returning the task, keeps the local service alive until the
    // preview has ended.
    co_await std::move(impression);
}

} // namespace

// The texts stay empty until setClasse() fills them; the archived pill alone has a fixed text, and
// its visibility carries the information.
EnTeteClasse::EnTeteClasse(QWidget* parent)
    : QWidget(parent)
    , couleur_(palette::green)
    , badge_(ui::makeText(ui::Text::Title, {}, {.tone = ui::Tone::OnPrimary, .strong = true}))
    , nom_(ui::makeText(ui::Text::Title, {}, {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Large}))
    , niveau_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::OnPrimary}))
    , filiere_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::OnPrimaryMuted}))
    , annee_(headerPill({}, true, false))
    , archivee_(headerPill(QStringLiteral("ARCHIVÉE"), true, false)) {
    setObjectName(QStringLiteral("enTeteClasse"));
    badge_->setObjectName(QStringLiteral("badgeNiveau"));
    badge_->setFixedSize(72, 72);
    badge_->setAlignment(Qt::AlignCenter);
    fillTranslucent(badge_);
    nom_->setWordWrap(true);
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(20, 20, 20, 20);
    rangee->setSpacing(18);
    rangee->addWidget(badge_, 0, Qt::AlignTop);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    colonne->addWidget(nom_);
    colonne->addWidget(niveau_);
    colonne->addWidget(filiere_);
    auto* puces = new QHBoxLayout;
    puces->setContentsMargins(0, 6, 0, 0);
    puces->setSpacing(8);
    puces->addWidget(annee_);
    puces->addWidget(archivee_);
    puces->addStretch(1);
    colonne->addLayout(puces);
    rangee->addLayout(colonne, 1);
}

// Can be called again for a refreshed class: each label is rewritten, and the two optional ones
// are shown or hidden anew each time.
void EnTeteClasse::setClasse(const Classe& c) {
    couleur_ = _couleurNiveau(c.niveau);
    badge_->setText(c.niveau.abreviation());
    nom_->setText(c.nom);
    niveau_->setText(c.niveau.libelle());
    // The stream is optional. Its text is cleared as well as hidden, so a class without one keeps
    // nothing from the class shown before.
    filiere_->setText(c.filiere ? c.filiere->libelle() : QString());
    filiere_->setVisible(c.filiere.has_value());
    annee_->setText(c.anneeAcademique);
    archivee_->setVisible(!c.actif);
    // The colour is used in paintEvent() alone, so changing the labels would not redraw the whole
    // gradient.
    update();
}

// Tests isHidden() rather than isVisible(), so the labels count even while the page itself is not
// on screen; what is left out is a label hidden on purpose or without text.
QStringList EnTeteClasse::textes() const {
    QStringList out;
    for (QLabel* l : {badge_, nom_, niveau_, filiere_, annee_, archivee_})
        if (!l->isHidden() && !l->text().isEmpty())
            out << l->text();
    return out;
}

void EnTeteClasse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient degrade(rect().topLeft(), rect().bottomRight());
    degrade.setColorAt(0, couleur_);
    degrade.setColorAt(1, plusClairHsl(couleur_, 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(degrade);
    p.drawRoundedRect(rect(), 16, 16);
}

BarreOccupation::BarreOccupation(QWidget* parent)
    : QWidget(parent) {
    // The height of 10 goes with the corner radius of 5 used when painting: together they give
    // fully rounded ends. Change both or neither.
    setFixedHeight(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The value is a fraction of the width, not a percentage: 0.5 fills 150 px of a bar 300 px wide.
// Nothing is clamped here; a fill wider than the widget is cut off at its edge by the painter.
void BarreOccupation::setValeur(double valeur, const QColor& couleur) {
    valeur_ = valeur;
    couleur_ = couleur;
    update();
}

void BarreOccupation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(piste);
    p.drawRoundedRect(rect(), 5, 5);
    // At zero the bare track stays, with no coloured sliver at its left end.
    if (valeur_ > 0) {
        p.setBrush(couleur_);
        p.drawRoundedRect(QRectF(0, 0, width() * valeur_, height()), 5, 5);
    }
}

// The three figure labels are created in the body because boiteChiffre() needs the row they go
// into. The free places get no colour here, since theirs depends on the class and is set by
// setClasse().
CarteOccupation::CarteOccupation(QWidget* parent)
    : QWidget(parent)
    , barre_(new BarreOccupation)
    , pourcentage_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted})) {
    setObjectName(QStringLiteral("carteOccupation"));
    auto* carte = new ui::Card;
    carte->setRadius(12);
    auto* dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    dehors->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(20, 16, 20, 16);
    colonne->setSpacing(10);
    auto* chiffres = new QHBoxLayout;
    chiffres->setSpacing(12);
    actuel_ = boiteChiffre(chiffres, QStringLiteral("Effectif actuel"), QStringLiteral("effectifActuel"));
    max_ = boiteChiffre(chiffres, QStringLiteral("Effectif max"), QStringLiteral("effectifMax"));
    libres_ = boiteChiffre(chiffres, QStringLiteral("Places libres"), QStringLiteral("placesLibres"));
    ui::setTextLook(actuel_, ui::Text::Figure, {.color = palette::green});
    ui::setTextLook(max_, ui::Text::Figure, {.color = palette::blue});
    colonne->addLayout(chiffres);
    colonne->addWidget(barre_);
    pourcentage_->setObjectName(QStringLiteral("pourcentage"));
    colonne->addWidget(pourcentage_);
}

// Both limits are strict: exactly 0.9 is still amber and exactly 0.75 still green. The higher
// limit must be tested first, or a value such as 0.95 would stop at amber.
QColor CarteOccupation::couleurBarre(double occupation) {
    if (occupation > 0.9)
        return palette::red;
    if (occupation > 0.75)
        return palette::amber;
    return vertSucces;
}

void CarteOccupation::setClasse(const Classe& c) {
    actuel_->setText(QString::number(c.effectifActuel));
    max_->setText(QString::number(c.effectifMax));
    libres_->setText(QString::number(korvane::placesLibres(c)));
    // The free places follow the head counts, not the bar's limits: 28 of 30 is green, 30 of 30 is
    // red, and so is any count above the maximum. The figure can thus be green beside a red bar.
    couleurPlaces_ = c.effectifActuel < c.effectifMax ? vertSucces : palette::red;
    ui::setTextLook(libres_, ui::Text::Figure, {.color = couleurPlaces_});
    const double occupation = occupationClasse(c);
    barre_->setValeur(occupation, couleurBarre(occupation));
    // The text is rounded to a whole percent while the bar's colour uses the exact value: 0.904
    // reads "90 %" beside a red bar, although 0.9 itself would give amber.
    pourcentage_->setText(QString::number(occupation * 100, 'f', 0) + QStringLiteral(" % de remplissage"));
}

// The swap happens between the two reset calls so that attached views drop their old indexes and
// ask for the row count again. Row numbers taken before this call may then mean another student.
void RosterModel::setEleves(std::vector<Eleve> eleves) {
    beginResetModel();
    eleves_ = std::move(eleves);
    endResetModel();
}

// A flat list has no children, so a valid parent must report zero rows, as Qt expects of list
// models.
int RosterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(eleves_.size());
}

// Does no range check of its own, so the row must be below rowCount(). A number "M204" and an age
// of 15 give "M204 · 15 ans".
QString RosterModel::ligneSecondaire(int row) const {
    const Eleve& e = eleve(row);
    return e.matricule + QStringLiteral(" · ") + QString::number(e.age()) + QStringLiteral(" ans");
}

// Gives out the name alone, for display and for screen readers. The delegate does not go through
// these roles: it reads the student from the model directly, so a new detail on the row needs no
// new role.
QVariant RosterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return eleve(index.row()).nomComplet();
    return {};
}

// The height is the same for each row. The view's uniform item sizes and the fixed height computed
// in afficherRoster() both rely on this.
QSize _RosterTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), hauteur);
}

// Paints the row from left to right, with each rectangle placed from the one before: number,
// initials, texts, and the chevron counted from the right edge. The painter's state is saved and
// restored because the view goes on to use the same painter for other rows.
void _RosterTile::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The delegate needs the student itself, not a role's value, so it draws nothing for another
    // model type, including a proxy placed around the roster.
    const auto* model = qobject_cast<const RosterModel*>(index.model());
    if (!model)
        return;
    const Eleve& e = model->eleve(index.row());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, palette::hoverFill);
    // The line belongs to the top of a row, so the first row has none and the card's upper edge
    // stays free.
    if (index.row() > 0) {
        p->setPen(QPen(separateur, 1));
        p->drawLine(r.left() + 16, r.top(), r.right() - 16, r.top());
    }

    QFont petit = ui::textFont(ui::Text::Caption);
    petit.setPixelSize(12);
    const QFont mono = monospaceFont(petit);
    p->setFont(mono);
    p->setPen(gris);
    // Right alignment keeps the dots under each other when the numbers go from one digit to two.
    const QRect numero(r.left() + 16, r.top(), 36, r.height());
    p->drawText(numero, Qt::AlignRight | Qt::AlignVCenter,
                QString::number(index.row() + 1) + QLatin1Char('.'));

    const QRect avatar(numero.right() + 12, r.center().y() - 20, 40, 40);
    paintInitialsDisc(p, avatar, e.sexe == Sexe::feminin ? palette::gold : palette::green,
                      ui::textFont(ui::Text::Body, ui::TextSize::Regular, true), initialesEleve(e));

    const QRect chevron(r.right() - 40, r.center().y() - 10, 20, 20);
    p->drawPixmap(chevron.topLeft(), pixmapIcone(QStringLiteral("chevron_right"), grisClair, 20));

    // The texts take what is left between the disc and the chevron. For a row 600 px wide starting
    // at 0, the number covers 16 to 51, the disc 63 to 102, the text starts at 116, the chevron at
    // 559, and the width is 559 - 12 - 116 = 431. Longer texts are elided to that width.
    const int gauche = avatar.right() + 14;
    const int largeur = chevron.left() - 12 - gauche;
    const QFont nomFont = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
    p->setFont(nomFont);
    p->setPen(ui::textColor({}));
    p->drawText(QRect(gauche, r.top() + 10, largeur, 22), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nomFont).elidedText(e.nomComplet(), Qt::ElideRight, largeur));
    p->setFont(mono);
    p->setPen(gris);
    p->drawText(QRect(gauche, r.top() + 32, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(mono).elidedText(model->ligneSecondaire(index.row()), Qt::ElideRight, largeur));
    p->restore();
}

// A row opens on release of the left button inside its rectangle. Other events return false, which
// leaves them to the view's own handling.
bool _RosterTile::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    // The cast is valid because the type was checked just above; it must stay after that test.
    auto* souris = static_cast<QMouseEvent*>(event);
    if (souris->button() != Qt::LeftButton || !option.rect.contains(souris->position().toPoint()))
        return false;
    emit ouvrir(index.row());
    return true;
}

// Builds one clickable row per table entry. A click does not print anything itself: it records the
// entry's answer on the dialog and accepts it, and ouvrir() passes the answer on.
FeuilleDocuments::FeuilleDocuments(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("feuilleDocuments"));
    setWindowTitle(QStringLiteral("Documents PDF"));
    setMinimumWidth(420);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    colonne->setSpacing(4);
    struct Entree {
        const char* icone;
        QString titre;
        QString sousTitre;
        QString reponse;
    };
    // The last value of each entry is both the row's object name and the answer sent back.
    // ClasseDetailPage::imprimer() compares against the same words, so a new or renamed entry must
    // be changed there too.
    const Entree entrees[] = {
        {"list", QStringLiteral("Liste de classe"),
         QStringLiteral("Tableau des élèves avec parents principaux"), QStringLiteral("liste")},
        {"fact_check", QStringLiteral("Feuille de présence"),
         QStringLiteral("Appel papier vierge (4 séances)"), QStringLiteral("presence")},
    };
    for (const Entree& e : entrees) {
        auto* ligne = new ui::ClickableCard;
        ligne->setObjectName(e.reponse);
        ligne->setAccessibleName(e.titre);
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(16, 12, 16, 12);
        rangee->setSpacing(16);
        auto* image = new QLabel;
        image->setPixmap(pixmapIcone(QString::fromLatin1(e.icone), palette::green, 24));
        rangee->addWidget(image);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(ui::makeText(ui::Text::Body, e.titre, {.strong = true}));
        textes->addWidget(ui::makeText(ui::Text::Caption, e.sousTitre, {.tone = ui::Tone::Muted}));
        rangee->addLayout(textes, 1);
        // Copied for the lambda because the table is local to the constructor and is gone by the
        // time of a click.
        const QString reponse = e.reponse;
        ligne->setOnClick([this, reponse] {
            // Must come before accept(), which emits finished() at once, and the handler of that
            // signal reads this property.
            setProperty("reponse", reponse);
            accept();
        });
        entrees_.push_back(ligne);
        colonne->addWidget(ligne);
    }
}

// Returns while the sheet is still open; the choice arrives later through onChoice, which is not
// called when the sheet is dismissed. The sheet deletes itself on closing, so the returned pointer
// must not be kept beyond that.
FeuilleDocuments* FeuilleDocuments::ouvrir(QWidget* page, std::function<void(QString)> onChoice) {
    auto* feuille = new FeuilleDocuments(page);
    feuille->setAttribute(Qt::WA_DeleteOnClose);
    feuille->setWindowModality(Qt::WindowModal);
    connect(feuille, &QDialog::finished, feuille, [feuille, onChoice = std::move(onChoice)](int resultat) {
        if (resultat == QDialog::Accepted && onChoice)
            onChoice(feuille->property("reponse").toString());
    });
    // The size has to be settled first, since the position below is computed from it. With a page
    // 1000 px wide and a sheet of 420, the sheet starts (1000 - 420) / 2 = 290 px from the page's
    // left edge.
    feuille->adjustSize();
    // Along the bottom edge of the page, as a sheet rising from it.
    const QPoint bas = page->mapToGlobal(QPoint((page->width() - feuille->width()) / 2, page->height()));
    feuille->move(bas.x(), bas.y() - feuille->height());
    feuille->open();
    return feuille;
}

// Builds the whole widget tree once, in its loading state; render() later changes texts and
// visibility and does not rebuild anything. The refresh button starts as null because it comes
// from readAfresh(), which needs the app bar to exist.
ClasseDetailPage::ClasseDetailPage(state::ProviderScope& scope, QString classeId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , classeId_(std::move(classeId))
    , appBar_(new ui::AppBar(QStringLiteral("Détail de la classe"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , documents_(appBarButton(QStringLiteral("print"), QStringLiteral("Documents PDF")))
    , modifier_(appBarButton(QStringLiteral("edit"), QStringLiteral("Modifier")))
    , actualiser_(nullptr)
    , affecter_(page_parts::boutonFlottant(QStringLiteral("Affecter des élèves"), this))
    , ligne_(new ui::StaleLine)
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteErreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}))
    , detail_(new QScrollArea)
    , enTete_(new EnTeteClasse)
    , occupation_(new CarteOccupation)
    , corpsRoster_(new QWidget)
    , chargementRoster_(new QWidget)
    , erreurRoster_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}))
    , videRoster_(new QWidget)
    , vueRoster_(new QListView)
    , roster_(new RosterModel(this))
    , tuile_(new _RosterTile(this)) {
    setObjectName(QStringLiteral("classeDetailPage"));
    retour_->setObjectName(QStringLiteral("boutonRetour"));
    appBar_->setLeading(retour_);
    // Never the copy an earlier opening, the list or the form left: the class as it is now.
    actualiser_ = detail_read::readAfresh(this, appBar_, classeDetailProvider(classeId_),
                                          elevesDeClasseProvider(classeId_));
    appBar_->addAction(documents_);
    appBar_->addAction(modifier_);
    connect(retour_, &QToolButton::clicked, this, [this] { aller(AppRoutes::classes); });
    connect(documents_, &QToolButton::clicked, this, &ClasseDetailPage::_afficherMenuPdf);
    connect(modifier_, &QToolButton::clicked, this, [this] { aller(AppRoutes::classeModifier(classeId_)); });
    affecter_->setIcon(icone(QStringLiteral("group_add"), AppTheme::light().colors().onPrimary, 20));
    connect(affecter_, &QPushButton::clicked, this,
            [this] { aller(AppRoutes::classeAffectation(classeId_)); });

    // The object names given to the states are functional: etatCorps() and etatRoster() return
    // them as the current state. The page and the roster use the same words "chargement" and
    // "erreur" for their own widgets.
    chargement_->setObjectName(QStringLiteral("chargement"));
    texteErreur_->setAlignment(Qt::AlignCenter);
    texteErreur_->setWordWrap(true);
    erreur_ = ui::centeredColumn({texteErreur_});
    erreur_->setObjectName(QStringLiteral("erreur"));

    // The roster's states.
    auto* centreRoster = new QVBoxLayout(chargementRoster_);
    centreRoster->setContentsMargins(0, 24, 0, 24);
    centreRoster->addWidget(new ui::Spinner(32, 3), 0, Qt::AlignCenter);
    chargementRoster_->setObjectName(QStringLiteral("chargement"));
    erreurRoster_->setObjectName(QStringLiteral("erreur"));
    erreurRoster_->setWordWrap(true);
    erreurRoster_->setContentsMargins(16, 16, 16, 16);
    videRoster_->setObjectName(QStringLiteral("vide"));
    auto* colonneVide = new QVBoxLayout(videRoster_);
    colonneVide->setContentsMargins(16, 24, 16, 24);
    auto* iconeVide = new QLabel;
    iconeVide->setPixmap(pixmapIcone(QStringLiteral("person_off"), grisClair, 56));
    auto* videTitre = ui::makeText(ui::Text::Section, QStringLiteral("Aucun élève dans cette classe"),
                                   {.tone = ui::Tone::Muted});
    auto* videAide =
        ui::makeText(ui::Text::Body, QStringLiteral("Cliquez sur « Affecter des élèves » pour démarrer."),
                     {.tone = ui::Tone::Muted});
    videTitre->setAlignment(Qt::AlignCenter);
    videAide->setAlignment(Qt::AlignCenter);
    videAide->setWordWrap(true);
    colonneVide->addWidget(iconeVide, 0, Qt::AlignHCenter);
    colonneVide->addWidget(videTitre);
    colonneVide->addWidget(videAide);
    vueRoster_->setObjectName(QStringLiteral("liste"));
    // A view owns neither its model nor its delegate, which is why both were created with the page
    // as parent.
    vueRoster_->setModel(roster_);
    vueRoster_->setItemDelegate(tuile_);
    // Lets the view measure one row instead of each; right as long as the delegate's height is
    // constant.
    vueRoster_->setUniformItemSizes(true);
    vueRoster_->setFrameShape(QFrame::NoFrame);
    vueRoster_->setMouseTracking(true);
    // Clicks reach the page through the delegate's signal, so a selection would serve no purpose
    // here.
    vueRoster_->setSelectionMode(QAbstractItemView::NoSelection);
    // The view is given the full height of its rows, so the outer scroll area does the scrolling
    // and a second pair of bars is not wanted.
    vueRoster_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vueRoster_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the fills off here and on the scrolled content below, the card and the page colour show
    // through.
    vueRoster_->viewport()->setAutoFillBackground(false);
    vueRoster_->setAutoFillBackground(false);
    connect(tuile_, &_RosterTile::ouvrir, this, &ClasseDetailPage::ouvrirEleve);
    // One state shown at a time; the hidden ones take no room.
    auto* etats = new QVBoxLayout(corpsRoster_);
    etats->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{chargementRoster_, erreurRoster_, videRoster_, vueRoster_}) {
        etats->addWidget(w);
        // Exactly one state is visible from the start, as montrerRoster() keeps it afterwards.
        w->setVisible(w == chargementRoster_);
    }

    // The scrolling column.
    auto* contenu = new QWidget;
    contenu->setAutoFillBackground(false);
    auto* ligne = new QHBoxLayout(contenu);
    ligne->setContentsMargins(16, 16, 16, 96); // room for the floating button
    auto* colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(960);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(16);
    colonne->addWidget(enTete_);
    colonne->addWidget(occupation_);
    auto* titreRoster = new QHBoxLayout;
    titreRoster->setSpacing(8);
    auto* iconeRoster = new QLabel;
    iconeRoster->setPixmap(pixmapIcone(QStringLiteral("groups"), palette::green, 22));
    titreRoster->addWidget(iconeRoster);
    titreRoster->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Liste des élèves")));
    titreRoster->addStretch(1);
    colonne->addLayout(titreRoster);
    auto* carteRoster = new ui::Card;
    carteRoster->setRadius(12);
    auto* dansCarte = new QVBoxLayout(carteRoster);
    dansCarte->setContentsMargins(0, 4, 0, 4);
    dansCarte->addWidget(corpsRoster_);
    colonne->addWidget(carteRoster);
    colonne->addStretch(1);
    ligne->addStretch(1);
    // The large stretch gives the column nearly the whole width until it reaches its 960 px
    // maximum; beyond that the two side stretches share the rest and keep it centred.
    ligne->addWidget(colonneWidget, 100);
    ligne->addStretch(1);
    detail_->setObjectName(QStringLiteral("detail"));
    ui::setUpVerticalScroll(detail_);
    detail_->viewport()->setAutoFillBackground(false);
    detail_->setWidget(contenu);

    corps_->addWidget(chargement_);
    corps_->addWidget(erreur_);
    corps_->addWidget(detail_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(appBar_);
    page->addWidget(ligne_);
    page->addWidget(corps_, 1);
    // These actions need a loaded class, so they stay hidden until render() has one.
    for (QWidget* w : std::initializer_list<QWidget*>{documents_, modifier_, affecter_})
        w->setVisible(false);
    // The button was created before the other children and is in no layout, so without this the
    // body would cover it.
    affecter_->raise();
}

QString ClasseDetailPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString ClasseDetailPage::texteErreur() const {
    return texteErreur_->text();
}

QString ClasseDetailPage::etatRoster() const {
    for (QWidget* w :
         std::initializer_list<QWidget*>{chargementRoster_, erreurRoster_, videRoster_, vueRoster_})
        if (!w->isHidden())
            return w->objectName();
    return {};
}

// Showing one state hides the three others, which is what lets etatRoster() return the first one
// not hidden.
void ClasseDetailPage::montrerRoster(QWidget* etat) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{chargementRoster_, erreurRoster_, videRoster_, vueRoster_})
        w->setVisible(w == etat);
}

QString ClasseDetailPage::texteErreurRoster() const {
    return erreurRoster_->text();
}

void ClasseDetailPage::render() {
    const auto valeur = watch(classeDetailProvider(classeId_));
    // Watched from the start, so that the roster loads beside the class.
    const auto eleves = watch(elevesDeClasseProvider(classeId_));
    // The class or its roster from this computer's copy; kept as it was through a reload.
    if (!valeur.isLoading() && !eleves.isLoading())
        ligne_->follow(valeur.isProvisional() || eleves.isProvisional());
    // Two layers have to succeed: the asynchronous value must have arrived, and the result inside
    // it must not be a failure.
    const bool charge = valeur.isData() && valeur.value().isSuccess();
    for (QWidget* w : std::initializer_list<QWidget*>{documents_, modifier_, affecter_})
        w->setVisible(charge);
    if (charge)
        affecter_->raise();
    // Yields null when there is no class to show. The callback takes the error's text and also
    // forgets the stored class, so that printing refuses instead of using the earlier one.
    const Classe* trouvee = shownData(valeur, corps_, chargement_, erreur_, QStringLiteral("Erreur : "),
                                      [this](const QString& m) {
                                          classe_.reset();
                                          texteErreur_->setText(m);
                                      });
    if (!trouvee)
        return;
    // Kept as a copy because printing needs the class long after this render has returned.
    classe_ = *trouvee;
    enTete_->setClasse(*classe_);
    occupation_->setClasse(*classe_);
    afficherRoster(eleves);
    // Turned to last, once the header, the figures and the roster are filled in.
    corps_->setCurrentWidget(detail_);
}

// The order of the tests matters: value() is read only after errors and loading are ruled out, and
// the list inside it only after a failure is. A roster in error replaces its own card's content,
// while the header and figures stay on screen.
void ClasseDetailPage::afficherRoster(const state::AsyncValue<Result<std::vector<Eleve>>>& eleves) {
    if (eleves.hasError()) {
        erreurRoster_->setText(QStringLiteral("Erreur : ") + eleves.errorMessage());
        montrerRoster(erreurRoster_);
    } else if (!eleves.isData()) {
        montrerRoster(chargementRoster_);
    } else if (eleves.value().isFailure()) {
        // A failure carries its own message, shown as it is; the "Erreur : " prefix is for errors
        // of the asynchronous value itself.
        erreurRoster_->setText(eleves.value().failure()->message());
        montrerRoster(erreurRoster_);
    } else if (eleves.value().value().empty()) {
        // Emptied as well as hidden, so the model does not keep the rows of the previous roster.
        roster_->setEleves({});
        montrerRoster(videRoster_);
    } else {
        roster_->setEleves(eleves.value().value());
        // The page scrolls, not the roster: it is as tall as its rows.
        vueRoster_->setFixedHeight(roster_->rowCount() * _RosterTile::hauteur);
        montrerRoster(vueRoster_);
    }
}

void ClasseDetailPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    // The floating button is in no layout, so its place has to be computed again on each resize.
    page_parts::placerBoutonFlottant(affecter_, this);
}

void ClasseDetailPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), fond);
}

// Does nothing when no router is found for the page, for example when it is shown on its own.
void ClasseDetailPage::aller(const QString& location) {
    if (routing::Router* router = routing::RouterView::routerOf(this))
        router->go(location);
}

void ClasseDetailPage::ouvrirEleve(int row) {
    // The number comes from a painted row, and the roster may have been replaced by a shorter one,
    // so it is checked against the current count.
    if (row < 0 || row >= roster_->rowCount())
        return;
    aller(AppRoutes::inscriptionsDetail(roster_->eleve(row).id));
}

void ClasseDetailPage::_afficherMenuPdf() {
    // The answer comes back after this method has returned, so the page is held by a pointer that
    // turns null if it is destroyed meanwhile.
    QPointer<ClasseDetailPage> moi(this);
    FeuilleDocuments::ouvrir(this, [moi](const QString& choix) {
        if (moi)
            moi->imprimer(choix);
    });
}

// Turns the sheet's answer into a document; a word that matches neither entry prints nothing.
void ClasseDetailPage::imprimer(const QString& document) {
    if (document == QStringLiteral("liste"))
        _imprimerListe();
    else if (document == QStringLiteral("presence"))
        _imprimerPresence();
}

void ClasseDetailPage::_imprimerListe() {
    // Read at the moment of printing, so the document carries the scope's present roster rather
    // than the rows last painted.
    const auto eleves = scope().read(elevesDeClasseProvider(classeId_));
    // The tests run from left to right, so the result is opened only when data is there. An empty
    // roster is not refused: it goes to the generator like any other.
    if (!classe_ || !eleves.isData() || eleves.value().isFailure()) {
        ui::showSnackBar(this, QStringLiteral("Liste des élèves indisponible"));
        return;
    }
    auto document =
        ListeClassePdfGenerator().generer(*classe_, eleves.value().value(), nomEtablissementDocuments);
    // The document and the title are complete before the task starts and are moved into it, so the
    // preview no longer depends on the page or on classe_.
    async::fireAndForget(
        previsualiser(std::move(document), QStringLiteral("Liste de classe ") + classe_->nom),
        QStringLiteral("Impression d'une liste de classe"));
}

// Follows the same path as _imprimerListe(), with the same conditions and message; only the
// generator and the titles differ, so a change to the checks belongs in both.
void ClasseDetailPage::_imprimerPresence() {
    const auto eleves = scope().read(elevesDeClasseProvider(classeId_));
    if (!classe_ || !eleves.isData() || eleves.value().isFailure()) {
        ui::showSnackBar(this, QStringLiteral("Liste des élèves indisponible"));
        return;
    }
    auto document =
        FeuillePresencePdfGenerator().generer(*classe_, eleves.value().value(), nomEtablissementDocuments);
    async::fireAndForget(
        previsualiser(std::move(document), QStringLiteral("Feuille de présence ") + classe_->nom),
        QStringLiteral("Impression d'une feuille de présence"));
}

} // namespace korvane
