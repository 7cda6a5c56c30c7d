/*
 * Shows announcements as a scrolling list of painted cards and opens one in a dialog when its row
 * is clicked or activated. The page's render() watches the provider and picks one page of a stack:
 * spinner, empty message, failure with a retry button, or the list. Loaded announcements go to the
 * model, whose roles the delegate reads to paint each card. Opening a row starts marking the
 * announcement as read and shows the dialog without waiting for the outcome. Refreshing only
 * invalidates providers; the model is filled from render(). The model and the dialog share the
 * same icon, colour and date helpers, so they agree.
 */
#include "features/communication/presentation/pages/mes_annonces_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/card_list_page.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kGrisAnnonces(0x75, 0x75, 0x75);
const QColor kTitreAnnonces(0x21, 0x21, 0x21);
// Includes the 4 pixels paint() trims above and below, so a card is 80 high and neighbours sit 8
// apart. The title and two lines must fit in those 80; a further line or larger fonts would need a
// larger value.
constexpr int kHauteurLigne = 88;
constexpr int kMargeAnnonces = 16;

// One row: a white card, the type's icon in a tinted circle, the title, two lines under it and,
// when unread, a border and a dot in the type's colour; a read row is faded.
class LigneDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height doesn't depend on the row's content, which the view relies on through
    // setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {card_list::rowWidth(option), kHauteurLigne};
    }

    // Everything is placed from the row's rectangle. In a row 400 wide starting at 0, the card
    // spans 16 to 384, the circle 30 to 70 and the text starts at 84. It is 266 wide when unread
    // and 284 when read.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool nonLue = index.data(MesAnnoncesModel::NonLueRole).toBool();
        const QColor couleur = index.data(MesAnnoncesModel::CouleurRole).value<QColor>();
        const QRectF carte = QRectF(option.rect).adjusted(kMargeAnnonces, 4, -kMargeAnnonces, -4);
        // The view hands the same painter to one row after another, so the opacity, pen, brush and
        // font set here must be undone by the restore() at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setOpacity(nonLue ? 1.0 : 0.7);
        QColor bord = couleur;
        bord.setAlphaF(0.5);
        p->setPen(nonLue ? QPen(bord, 1.5) : QPen(Qt::NoPen));
        p->setBrush(palette::white);
        // The inset is half the 1.5 pen width: a stroke is centred on its path, so without it the
        // border would spill outside the card.
        p->drawRoundedRect(carte.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);

        const QRectF cercle(carte.left() + 14, carte.center().y() - 20, 40, 40);
        QColor teinte = couleur;
        teinte.setAlphaF(0.12);
        p->setPen(Qt::NoPen);
        p->setBrush(teinte);
        p->drawEllipse(cercle);
        // Half of the 22 pixel icon, which centres it in the circle.
        p->drawPixmap(cercle.center() - QPointF(11, 11),
                      pixmapIcone(index.data(MesAnnoncesModel::IconeRole).toString(), couleur, 22));

        const qreal gauche = cercle.right() + 14;
        // An unread row gives up 34 pixels for the dot: centred 20 from the card's edge with a
        // radius of 5, it begins 25 from the edge, leaving a gap of 9 after the text.
        const qreal droite = carte.right() - (nonLue ? 34 : 16);
        const qreal largeur = droite - gauche;
        QFont titre = ui::textFont(ui::Text::Body, ui::TextSize::Regular, false);
        titre.setWeight(nonLue ? QFont::Bold : QFont::Medium);
        p->setFont(titre);
        p->setPen(kTitreAnnonces);
        const QFontMetrics mt(titre);
        const qreal haut = carte.top() + 12;
        p->drawText(
            QRectF(gauche, haut, largeur, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
            mt.elidedText(index.data(MesAnnoncesModel::TitreRole).toString(), Qt::ElideRight, int(largeur)));
        const QFont petit = ui::textFont(ui::Text::Caption, ui::TextSize::Regular, false);
        const QFontMetrics mp(petit);
        p->setFont(petit);
        p->setPen(kGrisAnnonces);
        // Only the content's first line is previewed: "Bonjour\nA demain" gives "Bonjour". Content
        // that starts with a line break gives an empty preview.
        const QString lignes[] = {
            index.data(MesAnnoncesModel::SousTitreRole).toString(),
            index.data(MesAnnoncesModel::ContenuRole).toString().section(QLatin1Char('\n'), 0, 0)};
        qreal y = haut + mt.height() + 4;
        for (const QString& ligne : lignes) {
            p->drawText(QRectF(gauche, y, largeur, mp.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        mp.elidedText(ligne, Qt::ElideRight, int(largeur)));
            y += mp.height() + 2;
        }
        if (nonLue) {
            p->setOpacity(1.0);
            p->setPen(Qt::NoPen);
            p->setBrush(couleur);
            p->drawEllipse(QPointF(carte.right() - 20, carte.center().y()), 5, 5);
        }
        p->restore();
    }
};

} // namespace

// The match is exact and case-sensitive, so "Urgence" or an unknown type gets the final megaphone.
// A new type needs a branch here to stand out, in the list and in the dialog alike.
VisuelType visuelTypeAnnonce(const QString& type) {
    if (type == QLatin1String("urgence"))
        return {QStringLiteral("warning"), palette::red};
    if (type == QLatin1String("convocation"))
        return {QStringLiteral("event"), palette::amber};
    if (type == QLatin1String("pedagogique"))
        return {QStringLiteral("notes"), palette::green};
    if (type == QLatin1String("evenement"))
        return {QStringLiteral("cake"), palette::lightGreen};
    return {QStringLiteral("megaphone"), palette::green};
}

// The publication date wins over the creation date; with neither, the result is an empty string.
// The conversion to local time can change the day: 23:30 UTC on 04/03/2026 reads 05/03/2026 one
// hour further east.
QString MesAnnoncesPage::_date(const Annonce& annonce) {
    const std::optional<QDateTime>& quand = annonce.publieeLe ? annonce.publieeLe : annonce.createdAt;
    if (!quand)
        return {};
    return quand->toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

// ---------------------------------------------------------------------------------------------

void MesAnnoncesModel::setAnnonces(std::vector<Annonce> annonces) {
    // The rows must be replaced between these two calls: the reset makes attached views drop their
    // old indexes and read the row count again.
    beginResetModel();
    annonces_ = std::move(annonces);
    endResetModel();
}

int MesAnnoncesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(annonces_.size());
}

QVariant MesAnnoncesModel::data(const QModelIndex& index, int role) const {
    // The bound matters because an index kept from a longer list could point past the end after a
    // reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Annonce& a = annonce(index.row());
    switch (role) {
    case TitreRole:
        return a.titre;
    case SousTitreRole:
        return libelleTypeAnnonce(a.type) + QStringLiteral(" · ") + MesAnnoncesPage::_date(a);
    case ContenuRole:
        return a.contenu;
    case NonLueRole:
        return a.estNonLue();
    case IconeRole:
        // The icon and the colour are derived from the type at each call rather than stored, so
        // they can't drift from the announcement.
        return visuelTypeAnnonce(a.type).icone;
    case CouleurRole:
        return visuelTypeAnnonce(a.type).couleur;
    case PointRole:
        return a.estNonLue() ? QStringLiteral("point_non_lu") : QString();
    case Qt::ToolTipRole:
        return a.titre;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

_Detail::_Detail(const Annonce& annonce, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("detailAnnonce"));
    setWindowTitle(annonce.titre);
    setMinimumWidth(420);
    const VisuelType visuel = visuelTypeAnnonce(annonce.type);
    // Reads like "type · 05/03/2026 · author"; the author part is left out both when it is unset
    // and when it is empty.
    info_ = libelleTypeAnnonce(annonce.type) + QStringLiteral(" · ") + MesAnnoncesPage::_date(annonce);
    if (annonce.auteurNom && !annonce.auteurNom->isEmpty())
        info_ += QStringLiteral(" · ") + *annonce.auteurNom;

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    auto* icone_ = new QLabel;
    icone_->setObjectName(QStringLiteral("iconeType"));
    icone_->setPixmap(pixmapIcone(visuel.icone, visuel.couleur, 32));
    colonne->addWidget(icone_, 0, Qt::AlignHCenter);
    auto* titre = ui::makeText(ui::Text::Title, annonce.titre, {}, QStringLiteral("titre"));
    titre->setWordWrap(true);
    titre->setAlignment(Qt::AlignHCenter);
    colonne->addWidget(titre);

    // Only the info line and the text scroll. The title and the close button sit outside the
    // scroll area, so they stay visible however long the announcement is.
    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    auto* contenu = new QWidget;
    auto* texte = new QVBoxLayout(contenu);
    texte->setContentsMargins(0, 8, 0, 8);
    auto* info = ui::makeText(ui::Text::Caption, info_,
                              {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, QStringLiteral("info"));
    info->setWordWrap(true);
    texte->addWidget(info);
    auto* corps = ui::makeText(ui::Text::Body, annonce.contenu, {}, QStringLiteral("contenu"));
    corps->setWordWrap(true);
    corps->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->addWidget(corps);
    // Takes up the spare height, which keeps a short text at the top instead of spreading it out.
    texte->addStretch(1);
    defilement->setWidget(contenu);
    colonne->addWidget(defilement, 1);

    auto* fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("boutonFermer"));
    fermer->setProperty("variant", QStringLiteral("text"));
    connect(fermer, &QPushButton::clicked, this, &QDialog::accept);
    colonne->addWidget(fermer, 0, Qt::AlignRight);
}

// ---------------------------------------------------------------------------------------------

MesAnnoncesPage::MesAnnoncesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Mes annonces"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour"))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(new page_parts::MessageView)
    , echec_(new QWidget)
    , messageEchec_(new page_parts::MessageView)
    , reessayer_(ui::retryButton())
    , vue_(new QListView)
    , modele_(new MesAnnoncesModel(this)) {
    setObjectName(QStringLiteral("mesAnnoncesPage"));
    appBar_->setLeading(retour_);
    connect(retour_, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    ui::onRefreshKey(this, this, &MesAnnoncesPage::actualiser);

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    // These object names are also the values etatCorps() returns, so renaming one changes what its
    // callers see.
    chargement_->setObjectName(QStringLiteral("chargement"));
    message_->setObjectName(QStringLiteral("message"));
    echec_->setObjectName(QStringLiteral("echec"));
    auto* colonneEchec = new QVBoxLayout(echec_);
    colonneEchec->addStretch(1);
    colonneEchec->addWidget(messageEchec_);
    reessayer_->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer_->setProperty("variant", QStringLiteral("outlined"));
    connect(reessayer_, &QPushButton::clicked, this, &MesAnnoncesPage::actualiser);
    colonneEchec->addWidget(reessayer_, 0, Qt::AlignHCenter);
    colonneEchec->addStretch(1);

    vue_->setObjectName(QStringLiteral("liste"));
    vue_->setModel(modele_);
    vue_->setUniformItemSizes(true);
    // The view doesn't take ownership of a delegate set on it; the parent passed here is what
    // deletes it.
    card_list::setUpCardView(vue_, new LigneDelegate(vue_));
    vue_->setContentsMargins(0, 8, 0, 8);
    connect(vue_, &QListView::clicked, this, [this](const QModelIndex& index) { ouvrir(index.row()); });
    connect(vue_, &QListView::activated, this, [this](const QModelIndex& index) { ouvrir(index.row()); });

    // The first page added becomes the current one, so the spinner shows until render() chooses,
    // and etatCorps() has a current widget to name.
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(echec_);
    corps_->addWidget(vue_);
    ui::layOutUnderAppBar(this, appBar_, corps_);
}

QString MesAnnoncesPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// The failure page and the plain message page have separate views, so the text is taken from the
// one on screen. While the spinner or the list shows, this gives the plain message view's text,
// even though it is hidden.
QString MesAnnoncesPage::texteMessage() const {
    return corps_->currentWidget() == echec_ ? messageEchec_->texte() : message_->texte();
}

// Shared by the refresh key and the retry button. The unread provider is invalidated along with
// the list, as both depend on the same announcements.
void MesAnnoncesPage::actualiser() {
    scope().invalidate(mesAnnoncesProvider);
    scope().invalidate(annoncesNonLuesProvider);
}

void MesAnnoncesPage::ouvrir(int row) {
    if (row < 0 || row >= modele_->rowCount())
        return;
    // A copy, so that the announcement stays usable below even if marking it as read leads to the
    // model being refilled.
    const Annonce annonce = modele_->annonce(row);
    async::fireAndForget(marquerAnnonceLue(scope(), annonce), QStringLiteral("Lecture d'une annonce"));
    // The dialog gets the result of marqueeLue() rather than the row's own announcement, so it
    // doesn't depend on the marking having finished.
    auto* detail = new _Detail(annonce.marqueeLue(), this);
    // open() returns at once, so the dialog must outlive this method; closing it then deletes it,
    // instead of leaving one hidden dialog per opened row until the page goes.
    detail->setAttribute(Qt::WA_DeleteOnClose);
    detail->open();
}

// The order of the checks matters: the value is read only once loading and error are ruled out,
// and its list only once the result is known not to be a failure. The early returns leave the
// model alone, so rows from the last non-empty load stay in it behind the other pages.
void MesAnnoncesPage::render() {
    const AppColorScheme couleurs = AppTheme::light().colors();
    const auto valeur = watch(mesAnnoncesProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        messageEchec_->afficher(QStringLiteral("error"), couleurs.onSurfaceVariant, valeur.errorMessage());
        corps_->setCurrentWidget(echec_);
        return;
    }
    const auto& resultat = valeur.value();
    // Here the provider did complete, but its result carries a failure. It uses the same page and
    // retry button as an error, with another icon and the failure's own message.
    if (resultat.isFailure()) {
        messageEchec_->afficher(QStringLiteral("cloud_off"), couleurs.onSurfaceVariant,
                                resultat.failure()->message());
        corps_->setCurrentWidget(echec_);
        return;
    }
    if (resultat.value().empty()) {
        message_->afficher(QStringLiteral("megaphone"), couleurs.onSurfaceVariant,
                           QStringLiteral("Aucune annonce pour le moment."));
        corps_->setCurrentWidget(message_);
        return;
    }
    // The rows are in place before the list is shown, so the page never switches to stale ones.
    modele_->setAnnonces(resultat.value());
    corps_->setCurrentWidget(vue_);
}

} // namespace korvane
