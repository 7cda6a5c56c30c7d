/*
 * Draws two pages about parents and WhatsApp: a searchable list where each parent's consent and
 * number can be edited, and a list of messages received from parents. Each page's render watches
 * its provider and switches a three-entry stack between spinner, message and list. In the first
 * page, loaded parents go into a model whose rows a delegate measures, paints and hit-tests, and
 * the delegate's signals come back to the page by row number. A consent toggle and an accepted
 * number dialog both end in the same update coroutine, which marks the parent busy, sends the
 * change, then invalidates the provider so the list reloads. The received-messages page has no
 * model and rebuilds its cards on each successful load.
 */
#include "features/communication/presentation/pages/whatsapp_pages.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/card_list_page.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

const QColor kVertWhatsApp(0x25, 0xD3, 0x66);
const QColor kGrisWhatsappPages(0x61, 0x61, 0x61);
const QColor kPisteEteinte(0xBD, 0xBD, 0xBD);

// Equal stretches above and below keep the content in the vertical middle. The result has no
// parent until the caller adds it to a stack or layout, which then owns it.
QWidget* centre(QWidget* contenu) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->addStretch(1);
    l->addWidget(contenu, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return w;
}

QScrollArea* defilement(QWidget* contenu) {
    auto* zone = new QScrollArea;
    ui::setUpVerticalScroll(zone);
    zone->setWidget(contenu);
    return zone;
}

// The label starts empty; the pages fill it from render when a load fails. Word wrap lets a long
// error message take several lines.
QLabel* texteCentre(const char* nom) {
    auto* l = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, QString::fromLatin1(nom));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// Edits one parent's separate WhatsApp number and sends nothing itself: the page reads numero()
// once the dialog is accepted. The field starts from the stored number, or empty when there is
// none.
NumeroWhatsAppDialog::NumeroWhatsAppDialog(const ParentWhatsApp& parent, QWidget* widgetParent)
    : QDialog(widgetParent)
    , champ_(new ui::TextField) {
    setObjectName(QStringLiteral("numeroWhatsAppDialog"));
    setWindowTitle(QStringLiteral("Numéro WhatsApp"));
    setMinimumWidth(400);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Numéro WhatsApp")));
    auto* aide = ui::makeText(ui::Text::Body,
                              QStringLiteral("Si le parent utilise WhatsApp sur un autre numéro que %1.")
                                  .arg(parent.telephone.value_or(QStringLiteral("son téléphone"))),
                              {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonne->addWidget(aide);
    champ_->setObjectName(QStringLiteral("numero_whatsapp"));
    champ_->edit()->setPlaceholderText(QStringLiteral("Ex. 90 12 34 56"));
    champ_->edit()->setAccessibleName(QStringLiteral("Ex. 90 12 34 56"));
    champ_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ_->edit()->setText(parent.whatsappNumero.value_or(QString()));
    // A blank field passes, since clearing it is how a parent's separate number is removed. Other
    // input goes to verifierNumero, whose returned text is the error.
    champ_->setValidator([](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return std::nullopt;
        return verifierNumero(texte);
    });
    colonne->addWidget(champ_);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    // As the default button, this one is also triggered by Enter in the field.
    enregistrer->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, this, &NumeroWhatsAppDialog::enregistrer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    colonne->addLayout(boutons);
}

// The text is trimmed first, so a field holding spaces gives nullopt just like an empty one, in
// step with the validator. Call it after validation has passed, as the accepted handler does.
std::optional<QString> NumeroWhatsAppDialog::numero() const {
    const QString texte = champ_->text().trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    return numeroVerifie(texte);
}

// Accepting depends on validation, so an invalid number leaves the dialog open and the accepted
// signal, which starts the update, is not sent.
void NumeroWhatsAppDialog::enregistrer() {
    if (champ_->validate())
        accept();
}

// ---------------------------------------------------------------------------------------------

LigneParentWhatsApp ParentsWhatsAppModel::_ligne(const ParentWhatsApp& parent) {
    // Builds the muted text under the name, one fact per line: the WhatsApp number, else the
    // phone, else a fixed text, then the children, then the consent line if there is one. A parent
    // with phone 90 12 34 56, no WhatsApp number and children Awa and Koffi gives "90 12 34 56",
    // then "parent de Awa, Koffi". The number of lines varies, so the row's height does too.
    QStringList sous{parent.whatsappNumero.value_or(parent.telephone.value_or(QStringLiteral("sans numéro")))};
    if (!parent.enfants.isEmpty())
        sous << QStringLiteral("parent de ") + parent.enfants.join(QStringLiteral(", "));
    if (const auto accord = ligneAccord(parent))
        sous << *accord;
    return {parent, sous.join(QLatin1Char('\n'))};
}

// Returns true when rows were updated in place and at least one changed, which tells the caller to
// lay the view out again. A full reset returns false, because the view already starts over on the
// reset signal. The same ids in the same order are needed for the in-place path; a reordered,
// longer or shorter list resets, which loses the scroll position and the current row.
bool ParentsWhatsAppModel::setParents(const std::vector<ParentWhatsApp>& parents) {
    const bool memes = parents.size() == lignes_.size() &&
                       std::equal(parents.begin(), parents.end(), lignes_.begin(),
                                  [](const ParentWhatsApp& p, const LigneParentWhatsApp& l) { return p.id == l.parent.id; });
    if (!memes) {
        beginResetModel();
        lignes_.clear();
        lignes_.reserve(parents.size());
        for (const ParentWhatsApp& p : parents)
            lignes_.push_back(_ligne(p));
        endResetModel();
        return false;
    }
    bool change = false;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        // Equal rows are skipped, so they keep their measured height and are not repainted.
        if (parents[i] == lignes_[i].parent)
            continue;
        // The whole row is replaced, including the cached width and height, so sizeHint measures
        // the new text instead of reusing the old height.
        lignes_[i] = _ligne(parents[i]);
        const QModelIndex ici = index(static_cast<int>(i));
        emit dataChanged(ici, ici);
        change = true;
    }
    return change;
}

// Busy parents are held by id rather than by row, so the mark survives a reset or a reorder.
void ParentsWhatsAppModel::setEnCours(const QString& id, bool oui) {
    // insert reports false when the id was already there and erase returns 0 when it was absent;
    // in both cases nothing changed and no signal is due.
    if (oui ? !enCours_.insert(id).second : enCours_.erase(id) == 0)
        return;
    // The parent may have left the list while the request ran, for instance after a new search;
    // the set is still updated, but there is no row to repaint.
    if (const int row = ligneDe(id); row >= 0)
        emit dataChanged(index(row), index(row), {EnCoursRole});
}

// A linear search that gives -1 for an unknown id, so callers must test the result before building
// an index from it.
int ParentsWhatsAppModel::ligneDe(const QString& id) const {
    const auto it = std::find_if(lignes_.begin(), lignes_.end(),
                                 [&id](const LigneParentWhatsApp& l) { return l.parent.id == id; });
    return it == lignes_.end() ? -1 : static_cast<int>(it - lignes_.begin());
}

int ParentsWhatsAppModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent index is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(lignes_.size());
}

QVariant ParentsWhatsAppModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LigneParentWhatsApp& l = ligne(index.row());
    switch (role) {
    case NomRole:
        return l.parent.nom;
    case IdRole:
        return l.parent.id;
    case DetailRole:
        return l.detail;
    case AccordRole:
        return l.parent.whatsappOk;
    case EnCoursRole:
        return enCours(l.parent.id);
    case Qt::AccessibleTextRole:
        // The delegate paints the row itself, so the switch's subject and the detail text reach
        // assistive tools through these two accessible roles.
        return QStringLiteral("Accord WhatsApp de ") + l.parent.nom;
    case Qt::AccessibleDescriptionRole:
        return l.detail;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kHautCarte = 10;
constexpr int kGaucheCarte = 16;
constexpr int kEcartCartes = 4; // above and below each card: 8 between two
constexpr int kBouton = 32;

// The vertical gap belongs to the row, not to the view's spacing: a row 75 high holds a card 67
// high, 4 below the row's top.
QRect carteDe(const QRect& ligne) {
    return ligne.adjusted(0, kEcartCartes, 0, -kEcartCartes);
}

// Width left for text once both controls are placed, derived from zoneAccord so that moving a
// control also moves the limit. For a row 400 wide the switch area starts at 304, leaving 304 - 12
// - 16 = 276. Below a width of 204 the floor of 80 applies. The height of 100 has no effect, as
// the left edge alone is read.
int largeurTexte(int largeurLigne) {
    const QRect ligne(0, 0, largeurLigne, 100);
    return std::max(80, ParentWhatsAppDelegate::zoneAccord(ligne).left() - 12 - kGaucheCarte);
}

} // namespace

// Painting, clicks and the tooltip all take the button's place from here, so they stay aligned.
// QRect::right() is the last pixel inside the rectangle, hence the + 1: in a row 400 wide the
// button covers 360 to 391, leaving 8 pixels at the right.
QRect ParentWhatsAppDelegate::zoneNumero(const QRect& ligne) {
    const QRect carte = carteDe(ligne);
    return {carte.right() - 8 - kBouton + 1, carte.center().y() - kBouton / 2, kBouton, kBouton};
}

// Placed from the number button, 8 pixels to its left. The area is 48 by 28 while the painted
// track is 36 by 20, so a click slightly off the track still counts.
QRect ParentWhatsAppDelegate::zoneAccord(const QRect& ligne) {
    const QRect bouton = zoneNumero(ligne);
    return {bouton.left() - 8 - 48, bouton.center().y() - 14, 48, 28};
}

// The height is cached in the model's row, next to the width it was measured for, and is measured
// again when that width changes or the row is replaced.
QSize ParentWhatsAppDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* modele = qobject_cast<const ParentsWhatsAppModel*>(index.model());
    // The row cache exists only in this model, so another model, such as a proxy placed in
    // between, falls back to the default size.
    if (!modele)
        return QStyledItemDelegate::sizeHint(option, index);
    const LigneParentWhatsApp& l = modele->ligne(index.row());
    // The card spans the viewport, whatever the view gives as the option's width.
    const auto* vue = qobject_cast<const QAbstractItemView*>(option.widget);
    const int largeur = vue ? vue->viewport()->width() : option.rect.width();
    // Thousands of rows are laid out again after a change: each is measured once per width.
    if (l.largeurMesuree != largeur) {
        const QFontMetrics mt(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
        const QFontMetrics mp(ui::textFont(ui::Text::Caption, ui::TextSize::Regular, false));
        // The very tall rectangle leaves the width as the sole limit, so the result is the full
        // wrapped height of the detail.
        const QRect texte = mp.boundingRect(QRect(0, 0, largeurTexte(largeur), 100000), Qt::TextWordWrap, l.detail);
        // The number button sets the minimum height. With a title 17 high and a detail of 28, the
        // content is 17 + 2 + 28 = 47 and the row 8 + 20 + 47 = 75.
        const int contenu = std::max(mt.height() + 2 + texte.height(), kBouton);
        l.hauteur = 2 * kEcartCartes + 2 * kHautCarte + contenu;
        l.largeurMesuree = largeur;
    }
    return {largeur, l.hauteur};
}

// Fonts, margins and the 2-pixel gap must match those in sizeHint, or the wrapped detail no longer
// fits the height reserved for it.
void ParentWhatsAppDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRectF carte = carteDe(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    // A faint black copy of the card, one pixel lower, serves as its shadow; the white card is
    // then drawn over it.
    p->setBrush(QColor(0, 0, 0, 18));
    p->drawRoundedRect(carte.translated(0, 1), 12, 12);
    p->setBrush(palette::white);
    p->drawRoundedRect(carte, 12, 12);

    const QFont titre = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
    const QFont petit = ui::textFont(ui::Text::Caption, ui::TextSize::Regular, false);
    const QFontMetrics mt(titre);
    const int largeur = largeurTexte(option.rect.width());
    const qreal gauche = carte.left() + kGaucheCarte;
    const qreal haut = carte.top() + kHautCarte;
    p->setFont(titre);
    p->setPen(ui::textColor({}));
    // The name is kept to one line and elided, since sizeHint reserves a single title line
    // whatever its length.
    p->drawText(QRectF(gauche, haut, largeur, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                mt.elidedText(index.data(ParentsWhatsAppModel::NomRole).toString(), Qt::ElideRight, largeur));
    p->setFont(petit);
    p->setPen(ui::textColor({.tone = ui::Tone::Muted}));
    p->drawText(QRectF(gauche, haut + mt.height() + 2, largeur, carte.height()), Qt::TextWordWrap,
                index.data(ParentsWhatsAppModel::DetailRole).toString());

    // The switch: WhatsApp green when on, faded while the parent's update is under way.
    const bool oui = index.data(ParentsWhatsAppModel::AccordRole).toBool();
    const QRect zone = zoneAccord(option.rect);
    const QRectF piste(zone.center().x() - 18 + 0.5, zone.center().y() - 10 + 0.5, 36, 20);
    p->setOpacity(index.data(ParentsWhatsAppModel::EnCoursRole).toBool() ? 0.4 : 1.0);
    p->setPen(Qt::NoPen);
    p->setBrush(oui ? kVertWhatsApp : kPisteEteinte);
    p->drawRoundedRect(piste, 10, 10);
    p->setBrush(palette::white);
    // A knob of radius 8 in a track 20 high leaves a margin of 2. Its centre sits 10 from either
    // end, so it moves 16 pixels between off and on.
    p->drawEllipse(QPointF(oui ? piste.right() - 10 : piste.left() + 10, piste.center().y()), 8, 8);
    // Restored before the edit icon is drawn, so the fading applies to the switch alone.
    p->setOpacity(1.0);
    const QRect bouton = zoneNumero(option.rect);
    // The button's centre falls on its 16th pixel, so going back 9 puts the 20-pixel icon 6 pixels
    // in from each side of the 32-pixel button.
    p->drawPixmap(bouton.center() - QPoint(9, 9), pixmapIcone(QStringLiteral("edit"), kGrisWhatsappPages, 20));
    p->restore();
}

// Turns input on a row into signals carrying the row number; it does not change the model itself.
// Returning true marks the event as handled, false leaves it to the view.
bool ParentWhatsAppDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    const bool libre = !index.data(ParentsWhatsAppModel::EnCoursRole).toBool();
    if (event->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(event)->key();
        if (touche != Qt::Key_Space && touche != Qt::Key_Select)
            return false;
        // While the parent's update is under way the key is still consumed but does nothing, which
        // prevents a second, opposite request.
        if (libre)
            emit basculer(index.row());
        return true;
    }
    // Acting on release gives one signal per click; a press is left to the view, for example to
    // set the current row.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* souris = static_cast<QMouseEvent*>(event);
    if (souris->button() != Qt::LeftButton)
        return false;
    const QPoint ici = souris->position().toPoint();
    if (zoneAccord(option.rect).contains(ici)) {
        if (libre)
            emit basculer(index.row());
        return true;
    }
    if (zoneNumero(option.rect).contains(ici)) {
        emit numero(index.row());
        return true;
    }
    return false;
}

bool ParentWhatsAppDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
    // Only the number button has a tooltip of its own, since its icon carries no text; elsewhere
    // the default handling applies.
    if (event->type() == QEvent::ToolTip && zoneNumero(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), QStringLiteral("Numéro WhatsApp"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---------------------------------------------------------------------------------------------

ParentsWhatsAppPage::ParentsWhatsAppPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Accord WhatsApp des parents"), this))
    , recherche_(new QLineEdit)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(texteCentre("message"))
    , total_(ui::makeText(ui::Text::Body, {}, {.strong = true}, QStringLiteral("total_accords_wa")))
    , vue_(new QListView)
    , modele_(new ParentsWhatsAppModel(this)) {
    setObjectName(QStringLiteral("parentsWhatsAppPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::communication); });

    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 12, 16, 0);
    auto* panneau = new ui::Card;
    auto* colonnePanneau = new QVBoxLayout(panneau);
    colonnePanneau->setContentsMargins(16, 12, 16, 12);
    auto* aide = ui::makeText(
        ui::Text::Caption,
        QStringLiteral("Cochez les parents qui ont accepté de recevoir les messages de l'école sur WhatsApp (fiche "
                       "d'inscription signée, réunion…). Un parent peut aussi répondre « OUI » au numéro WhatsApp "
                       "de l'école, ou « STOP » pour arrêter. Sans accord, il reçoit des SMS."),
        {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonnePanneau->addWidget(aide);
    recherche_->setObjectName(QStringLiteral("recherche_parent_wa"));
    recherche_->setPlaceholderText(QStringLiteral("Nom ou téléphone"));
    recherche_->addAction(icone(QStringLiteral("search"), kGrisWhatsappPages, 18), QLineEdit::LeadingPosition);
    // The search is submitted on Enter, not on each keystroke, so typing alone does not trigger a
    // new load.
    connect(recherche_, &QLineEdit::returnPressed, this,
            [this] { this->scope().read(_rechercheProvider.notifier()).soumettre(recherche_->text()); });
    colonnePanneau->addWidget(recherche_);
    colonne->addWidget(panneau);

    auto* l = new QVBoxLayout(chargement_);
    l->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));

    // Hundreds of parents: painted cards laid out a batch at a time.
    auto* liste = new QWidget;
    auto* colonneListe = new QVBoxLayout(liste);
    colonneListe->setContentsMargins(0, 12, 0, 0);
    colonneListe->setSpacing(4);
    colonneListe->addWidget(total_);
    vue_->setObjectName(QStringLiteral("parents_wa"));
    vue_->setModel(modele_);
    // The view is the delegate's parent and so deletes it; a view does not take ownership of a
    // delegate by itself.
    auto* delegue = new ParentWhatsAppDelegate(vue_);
    card_list::setUpCardView(vue_, delegue);
    card_list::layOutInBatches(vue_);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(delegue, &ParentWhatsAppDelegate::basculer, this, &ParentsWhatsAppPage::basculer);
    connect(delegue, &ParentWhatsAppDelegate::numero, this,
            [this](int row) { _numero(modele_->ligne(row).parent); });
    colonneListe->addWidget(vue_, 1);

    // The order matters: render and etatCorps rely on index 1 being the message and 2 the list.
    // The message is checked by index because the stack holds its centring wrapper, not the label.
    corps_->addWidget(chargement_);
    corps_->addWidget(centre(message_));
    corps_->addWidget(liste);
    colonne->addWidget(corps_, 1);
    ui::layOutUnderAppBar(this, appBar_, page);
}

QString ParentsWhatsAppPage::etatCorps() const {
    if (corps_->currentWidget() == chargement_)
        return QStringLiteral("chargement");
    return corps_->currentIndex() == 1 ? QStringLiteral("message") : QStringLiteral("liste");
}

QString ParentsWhatsAppPage::texteMessage() const {
    return message_->text();
}

void ParentsWhatsAppPage::render() {
    const auto valeur = watch(parentsWhatsAppProvider);
    if (valeur.isLoading()) {
        // During the reload that follows a saved change the list stays in place, so the user keeps
        // their position. Other loads, such as a new search, show the spinner.
        if (!garderListe_)
            corps_->setCurrentWidget(chargement_);
        return;
    }
    // The flag serves for one reload and is cleared by any outcome, success or error, so the next
    // load shows the spinner again.
    garderListe_ = false;
    if (valeur.hasError()) {
        message_->setText(communication::messageErreur(valeur.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    montrer(valeur.value());
    corps_->setCurrentIndex(2);
}

void ParentsWhatsAppPage::montrer(const ParentsWhatsApp& charge) {
    total_->setText(QStringLiteral("%1 parent(s) sur %2 ont accepté WhatsApp").arg(charge.accords).arg(charge.total));
    // An in-place change can alter the number of detail lines, and with it the row's height, so
    // the view must be laid out again.
    if (modele_->setParents(charge.parents))
        card_list::relayOut(vue_);
}

// Sends the opposite of the consent as loaded, together with the present number, because the
// request body carries both fields. The switch itself moves when the reloaded data arrives, not on
// the click.
void ParentsWhatsAppPage::basculer(int row) {
    const ParentWhatsApp& parent = modele_->ligne(row).parent;
    // Repeats the delegate's busy check so that the rule also holds for a direct call.
    if (!modele_->enCours(parent.id))
        async::fireAndForget(_maj(parent, !parent.whatsappOk, parent.whatsappNumero), QStringLiteral("Accord WhatsApp"));
}

void ParentsWhatsAppPage::_numero(const ParentWhatsApp& parent) {
    auto* dialogue = new NumeroWhatsAppDialog(parent, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The parent is captured by copy, as the list may reload while the dialog is open and the
    // model's rows be replaced. The dialog can still be read here: closing defers its deletion
    // until control returns to the event loop.
    connect(dialogue, &QDialog::accepted, this, [this, parent, dialogue] {
        // Only the switch changes consent: the number keeps the consent as loaded.
        async::fireAndForget(_maj(parent, parent.whatsappOk, dialogue->numero()), QStringLiteral("Numéro WhatsApp"));
    });
    // open() returns at once, so the result arrives through the accepted signal.
    dialogue->open();
}

// The parent and number are taken by value because the coroutine outlives its caller and the
// model's row may change meanwhile. The page can be destroyed during the wait, so after co_await
// members are reached through the QPointer, and the scope through a reference that must outlive
// the request.
QCoro::Task<> ParentsWhatsAppPage::_maj(ParentWhatsApp parent, bool whatsappOk, std::optional<QString> numero) {
    QPointer<ParentsWhatsAppPage> page(this);
    state::ProviderScope& scope = this->scope();
    QPointer<QWidget> fenetre(window());
    marquerEnCours(parent.id, true);
    const auto api = scope.read(apiClientProvider);
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    corps["whatsappOk"] = whatsappOk;
    corps["whatsappNumero"] = json::textValue(numero);
    // settle turns a failure into a value instead of an exception, so both outcomes run on to the
    // line that clears the busy mark. The school is read when the request is built, so a later
    // choice does not affect it.
    auto requete = async::settle(api->client().patch(QStringLiteral("/whatsapp/parents/") + http::pathSegment(parent.id),
                                                     std::move(corps),
                                                     {.query = _ecole(scope.read(ecoleSmsChoisieProvider))}));
    const auto fin = co_await std::move(requete);
    if (fin.error) {
        // The message is attached to the window, not the page, so it can still appear after the
        // user has left the page.
        if (fenetre)
            ui::showSnackBar(fenetre, communication::messageErreur(fin.error), ui::SnackBarKind::Error);
    } else {
        // Must be set before the invalidation: render tests it as soon as the provider goes back
        // to loading, and would otherwise swap the list for the spinner.
        if (page)
            page->garderListe_ = true;
        scope.invalidate(parentsWhatsAppProvider);
        scope.invalidate(compteSmsProvider);
    }
    // Reached after success and failure alike. After a failure no reload takes place, so the
    // switch simply returns to full opacity at its former position.
    if (page)
        page->marquerEnCours(parent.id, false);
}

void ParentsWhatsAppPage::marquerEnCours(const QString& id, bool oui) {
    modele_->setEnCours(id, oui);
    card_list::relayOut(vue_);
}

// ---------------------------------------------------------------------------------------------

RecusWhatsAppPage::RecusWhatsAppPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Réponses des parents (WhatsApp)"), this))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(texteCentre("message"))
    , liste_(new QWidget)
    , lignes_(new QVBoxLayout(liste_)) {
    setObjectName(QStringLiteral("recusWhatsAppPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::communication); });
    ui::onRefreshKey(this, this, &RecusWhatsAppPage::actualiser);
    auto* l = new QVBoxLayout(chargement_);
    l->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    lignes_->setContentsMargins(16, 12, 16, 16);
    lignes_->setSpacing(8);
    // Same order as in the other page: 1 is the message and 2 the list, as render and etatCorps
    // expect.
    corps_->addWidget(chargement_);
    corps_->addWidget(centre(message_));
    corps_->addWidget(defilement(liste_));
    ui::layOutUnderAppBar(this, appBar_, corps_);
}

QString RecusWhatsAppPage::etatCorps() const {
    if (corps_->currentWidget() == chargement_)
        return QStringLiteral("chargement");
    return corps_->currentIndex() == 1 ? QStringLiteral("message") : QStringLiteral("liste");
}

QString RecusWhatsAppPage::texteMessage() const {
    return message_->text();
}

void RecusWhatsAppPage::actualiser() {
    scope().invalidate(recusWhatsAppProvider);
}

void RecusWhatsAppPage::render() {
    const auto valeur = watch(recusWhatsAppProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        message_->setText(communication::messageErreur(valeur.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    // Empties the layout before the rebuild. takeAt hands over ownership of the item but does not
    // delete its widget, so both are deleted; for the spacing and the final stretch widget() is
    // null, and deleting null does nothing.
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty result is still a success: the text goes into the list itself, so etatCorps gives
    // "liste" and not "message".
    if (valeur.value().empty()) {
        lignes_->addSpacing(80);
        auto* vide = ui::makeText(ui::Text::Body, QStringLiteral("Aucun message reçu pour le moment."),
                                  {.tone = ui::Tone::Muted}, QStringLiteral("vide"));
        lignes_->addWidget(vide, 0, Qt::AlignHCenter);
    }
    for (const RecuWhatsApp& r : valeur.value()) {
        auto* cadre = new QWidget;
        cadre->setObjectName(QStringLiteral("recu"));
        auto* autour = new QVBoxLayout(cadre);
        autour->setContentsMargins(0, 0, 0, 0);
        auto* carte = new ui::Card;
        autour->addWidget(carte);
        auto* ligne = new QHBoxLayout(carte);
        ligne->setContentsMargins(16, 10, 16, 10);
        auto* bulle = new QLabel;
        bulle->setPixmap(pixmapIcone(QStringLiteral("smartphone"), kVertWhatsApp, 24));
        ligne->addWidget(bulle, 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        // The sender is titled by the parent's name when known, else by number.
        textes->addWidget(ui::makeText(ui::Text::Body, r.parent.value_or(r.numero), {.strong = true},
                                       QStringLiteral("titre")));
        // The first line has the local time, then the number if the title does not already show
        // it: "06/03/2026 14:05 · 90 12 34 56" for a known parent, "06/03/2026 14:05" for an
        // unknown one. Without a reception date the time part is empty.
        QString premiere = r.recuLe ? r.recuLe->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        if (r.parent)
            premiere += QStringLiteral(" · ") + r.numero;
        // A message without text shows its type in brackets instead, so a type of "image" gives
        // "(image)".
        const QString seconde = r.texte ? *r.texte : QStringLiteral("(%1)").arg(r.type);
        auto* detail = ui::makeText(ui::Text::Caption, premiere + QLatin1Char('\n') + seconde,
                                    {.tone = ui::Tone::Muted}, QStringLiteral("detail"));
        detail->setWordWrap(true);
        textes->addWidget(detail);
        ligne->addLayout(textes, 1);
        lignes_->addWidget(cadre);
    }
    // Takes up the spare height so that a few cards stay at the top instead of spreading out. The
    // next rebuild removes it with the rest.
    lignes_->addStretch(1);
    corps_->setCurrentIndex(2);
}

} // namespace korvane
