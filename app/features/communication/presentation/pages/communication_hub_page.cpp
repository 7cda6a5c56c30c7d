/*
 * Builds the communication page: an app bar over three tabs for announcements, SMS templates and
 * message history. Each tab's render() watches its own provider and passes the value to pret(),
 * which shows a spinner or a message, or hands back the data to draw. Buttons start actions on the
 * commActionProvider notifier without waiting; the page listens to that state, shows the outcome
 * in a snack bar and resets it. The first two tabs watch the same state to disable buttons while
 * work runs. A refresh invalidates the provider of the tab in front.
 */
#include "features/communication/presentation/pages/communication_hub_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/card_list_page.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "features/communication/presentation/widgets/compte_sms_card.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/confirm_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/retry_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kGris(0x75, 0x75, 0x75);
const QColor kTitre(0x21, 0x21, 0x21);
const QColor kSarcelle(0x00, 0x80, 0x80);
const QColor kGrisStatut(0x75, 0x75, 0x75);
// Side margin of the history's header and of its message cards, so both line up. The delegate uses
// it in sizeHint() and in paint(), which must agree on the text width.
constexpr int kMarge = 16;

QLabel* pastille(const QString& nom, const QColor& couleur, int taille) {
    auto* l = new QLabel;
    l->setPixmap(pixmapIcone(nom, couleur, taille));
    return l;
}

// Replaces a content whose own click may have led here.
void remplacer(QScrollArea* zone, QWidget* contenu) {
    // Read before the swap, as the scroll bar follows the content's height and the rebuilt list
    // should stay where the user left it.
    const int position = zone->verticalScrollBar()->value();
    // takeWidget() gives up ownership first: setWidget() would otherwise delete the old content at
    // once, perhaps in the middle of a click signal from one of its buttons. deleteLater() waits
    // for the event loop.
    if (QWidget* ancien = zone->takeWidget()) {
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    zone->setWidget(contenu);
    zone->verticalScrollBar()->setValue(position);
}

// An announcement id wins over a template label; a label that is absent or only spaces gives
// "SMS". MessageHistorique::de() uses the result as the title or as the first detail, depending on
// whether a pupil is named.
QString sourceSansEleve(const MessageSmsLigne& m) {
    if (m.annonceId)
        return QStringLiteral("Annonce");
    const QString modele = m.modeleLibelle.value_or(QString()).trimmed();
    return modele.isEmpty() ? QStringLiteral("SMS") : modele;
}

// A card drawn for each message: title, badges at the right, the detail lines under it.
class MessageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Used for both measuring and painting, so the height reserved by sizeHint() fits the text
    // drawn by paint().
    static QString corps(const QModelIndex& index) {
        const QString ligne = index.data(HistoriqueModel::LigneRole).toString();
        return ligne + QLatin1Char('\n') + index.data(HistoriqueModel::ContenuRole).toString();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics mt(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
        const QFontMetrics mp(ui::textFont(ui::Text::Caption, ui::TextSize::Regular, false));
        const int ligne = card_list::rowWidth(option);
        // Takes off the outer margins and the 16-pixel padding on both sides: a row of 800 leaves
        // 800 - 32 - 32 = 736 for the text. The floor of 100 keeps a very narrow view from
        // measuring against a negative width.
        const int largeur = std::max(100, ligne - 2 * kMarge - 32);
        const QRect texte = mp.boundingRect(QRect(0, 0, largeur, 100000), Qt::TextWordWrap, corps(index));
        // Top padding, title, gap, wrapped text, bottom padding, then 8 for the 4 pixels that
        // paint() leaves free above and below the card. With a title of 18 and a text of 40 the
        // row is 96 high. Changing an offset in paint() means changing this sum.
        return {ligne, 12 + mt.height() + 6 + texte.height() + 12 + 8};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRectF carte = QRectF(option.rect).adjusted(kMarge, 4, -kMarge, -4);
        // The painter is shared with the other rows; restore() at the end undoes the pen, brush,
        // font and antialiasing set here.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(palette::white);
        p->drawRoundedRect(carte, 12, 12);

        const QFont titre = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
        const QFont petit = ui::textFont(ui::Text::Caption, ui::TextSize::Regular, false);
        const QFontMetrics mt(titre);
        const QFontMetrics mp(petit);
        // Right edge still free on the title line. Each badge ends there and moves it left by its
        // width plus 6: a text of 40 gives a badge of 56, so an edge at 760 becomes 698.
        qreal droite = carte.right() - 16;
        const auto badge = [&](const QString& texte, const QColor& couleur) {
            const int w = mp.horizontalAdvance(texte) + 16;
            const QRectF r(droite - w, carte.top() + 12, w, mp.height() + 4);
            QColor fond = couleur;
            fond.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(fond);
            p->drawRoundedRect(r, 8, 8);
            p->setPen(couleur);
            p->setFont(petit);
            p->drawText(r, Qt::AlignCenter, texte);
            droite -= w + 6;
        };
        badge(index.data(HistoriqueModel::BadgeRole).toString(), index.data(HistoriqueModel::CouleurRole).value<QColor>());
        // Drawn second, so it stands to the left of the status badge.
        if (index.data(HistoriqueModel::WhatsAppRole).toBool())
            badge(QStringLiteral("WhatsApp"), kSarcelle);

        const qreal gauche = carte.left() + 16;
        p->setFont(titre);
        p->setPen(kTitre);
        // Drawn after the badges because only then is the width left for the title known; a longer
        // title ends in an ellipsis.
        p->drawText(QRectF(gauche, carte.top() + 12, droite - gauche, mt.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    mt.elidedText(index.data(HistoriqueModel::TitreRole).toString(), Qt::ElideRight,
                                  int(droite - gauche)));
        p->setFont(petit);
        p->setPen(kGris);
        p->drawText(QRectF(gauche, carte.top() + 12 + mt.height() + 6, carte.width() - 32, carte.height()),
                    Qt::TextWordWrap, corps(index));
        p->restore();
    }
};

} // namespace

// A status that is waiting, under way or unknown falls through to amber; a new code therefore
// looks pending until it gets a case here.
QColor couleurStatutSms(const QString& statut) {
    if (statut == QLatin1String("envoye") || statut == QLatin1String("livre"))
        return palette::green;
    if (statut == QLatin1String("echoue"))
        return palette::red;
    if (statut == QLatin1String("annule"))
        return kGrisStatut;
    return palette::amber;
}

// ---------------------------------------------------------------------------------------------

_Badge::_Badge(const QString& texte, const QColor& couleur, QWidget* parent)
    : QLabel(texte, parent)
    , couleur_(couleur) {
    setFont(ui::textFont(ui::Text::Caption, ui::TextSize::Small, true));
    setAlignment(Qt::AlignCenter);
}

// Leaves 8 pixels on each side of the text and 3 above and below, measured with the font set in
// the constructor.
QSize _Badge::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 16, m.height() + 6};
}

void _Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    fond.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(couleur_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------

MessageHistorique MessageHistorique::de(const MessageSmsLigne& m) {
    MessageHistorique h;
    // A message tied to a pupil is titled by name, another by its source; the number follows
    // either way.
    h.titre = m.eleveNom.value_or(sourceSansEleve(m)) + QStringLiteral(" · ") + m.numero;
    // The source goes in the detail line only when the title holds a pupil's name, or it would
    // appear twice.
    QStringList pieces;
    if (m.eleveNom)
        pieces << sourceSansEleve(m);
    // Dates read with a zone are held in UTC, hence the conversion before formatting.
    if (m.createdAt)
        pieces << m.createdAt->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    h.ligne = pieces.join(QStringLiteral(" · "));
    h.contenu = m.contenu;
    // Added to the content itself, so the delegate measures and draws the error with the rest of
    // the text.
    if (m.erreur)
        h.contenu += QStringLiteral("\nErreur : ") + *m.erreur;
    h.whatsapp = m.canal == QLatin1String("whatsapp");
    // A reading date outranks the status: a line still at "envoye" shows a blue "Lu" once luLe is
    // set.
    if (m.luLe) {
        h.badge = QStringLiteral("Lu");
        h.couleurBadge = palette::blue;
    } else {
        h.badge = libelleStatutSms(m.statut);
        h.couleurBadge = couleurStatutSms(m.statut);
    }
    return h;
}

void HistoriqueModel::setMessages(const std::vector<MessageSmsLigne>& messages) {
    // The whole list is replaced between the two reset signals, so the view does not read rows
    // while lignes_ changes. Texts and colours are worked out here once, which leaves data() with
    // plain lookups during scrolling.
    beginResetModel();
    lignes_.clear();
    lignes_.reserve(messages.size());
    for (const MessageSmsLigne& m : messages)
        lignes_.push_back(MessageHistorique::de(m));
    endResetModel();
}

int HistoriqueModel::rowCount(const QModelIndex& parent) const {
    // A flat list: Qt asks for the children of a row too, and a row has none.
    return parent.isValid() ? 0 : static_cast<int>(lignes_.size());
}

QVariant HistoriqueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MessageHistorique& m = message(index.row());
    switch (role) {
    case TitreRole:
        return m.titre;
    case LigneRole:
        return m.ligne;
    case ContenuRole:
        return m.contenu;
    case WhatsAppRole:
        return m.whatsapp;
    case BadgeRole:
        return m.badge;
    case CouleurRole:
        return m.couleurBadge;
    case Qt::ToolTipRole:
        return m.titre;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

_OngletHub::_OngletHub(state::ProviderScope& scope, QWidget* contenu, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(new QWidget)
    , vueMessage_(new page_parts::MessageView)
    , reessayer_(ui::retryButton())
    , contenu_(contenu) {
    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    auto* colonne = new QVBoxLayout(message_);
    colonne->addStretch(1);
    colonne->addWidget(vueMessage_);
    reessayer_->setObjectName(QStringLiteral("boutonReessayer"));
    reessayer_->setProperty("variant", QStringLiteral("outlined"));
    // The lambda calls the derived tab's actualiser() at click time, so one button serves each tab
    // built on this class.
    connect(reessayer_, &QPushButton::clicked, this, [this] { actualiser(); });
    colonne->addWidget(reessayer_, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
    // Page order matters: _HistoriqueTab fetches its content widget as page 2.
    corps_->addWidget(chargement_);
    corps_->addWidget(message_);
    corps_->addWidget(contenu_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(corps_);
}

QString _OngletHub::etat() const {
    if (corps_->currentWidget() == chargement_)
        return QStringLiteral("chargement");
    return corps_->currentWidget() == message_ ? QStringLiteral("message") : QStringLiteral("contenu");
}

QString _OngletHub::texteMessage() const {
    return vueMessage_->texte();
}

QString _OngletHub::iconeMessage() const {
    return vueMessage_->icone();
}

void _OngletHub::montrerChargement() {
    corps_->setCurrentWidget(chargement_);
}

void _OngletHub::montrerMessage(const QString& nom, const QColor& couleur, const QString& texte) {
    vueMessage_->afficher(nom, couleur, texte);
    corps_->setCurrentWidget(message_);
}

void _OngletHub::montrerContenu() {
    corps_->setCurrentWidget(contenu_);
}

// Filters a watched value down to usable data. An error of the provider shows in red, a value not
// yet there shows the spinner, and a failed Result shows in amber with the icon chosen by the tab;
// each of these returns null. The pointer returned points into valeur, so the caller must keep
// valeur alive while using it. On success the page in front is not changed: the caller fills the
// content, then calls montrerContenu().
template <typename V>
auto _OngletHub::pret(const V& valeur, const QString& iconeEchec) -> decltype(&valeur.value().value()) {
    if (valeur.hasError()) {
        montrerMessage(QStringLiteral("error"), palette::red, valeur.errorMessage());
        return nullptr;
    }
    if (!valeur.isData()) {
        montrerChargement();
        return nullptr;
    }
    if (valeur.value().isFailure()) {
        montrerMessage(iconeEchec, palette::amber, valeur.value().failure()->message());
        return nullptr;
    }
    return &valeur.value().value();
}

// ---------------------------------------------------------------------------------------------

_AnnoncesTab::_AnnoncesTab(state::ProviderScope& scope, QWidget* parent)
    : _OngletHub(scope, new QScrollArea, parent)
    , liste_(nullptr)
    , nouvelle_(page_parts::boutonFlottant(QStringLiteral("Nouvelle annonce"), this)) {
    setObjectName(QStringLiteral("onglet_annonces"));
    // The base class received the scroll area as its content and placed it in the stack; it is
    // fetched back here by type, which works as long as the tab holds no other.
    liste_ = findChild<QScrollArea*>();
    ui::setUpVerticalScroll(liste_);
    nouvelle_->setObjectName(QStringLiteral("nouvelle_annonce"));
    connect(nouvelle_, &QPushButton::clicked, this, [this] {
        // open() returns at once, so the dialog must live on the heap; WA_DeleteOnClose frees it
        // at closing instead of letting closed dialogs pile up under the tab.
        auto* dialogue = new AnnonceFormDialog(this->scope(), this);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
    });
}

void _AnnoncesTab::resizeEvent(QResizeEvent* event) {
    _OngletHub::resizeEvent(event);
    // The button floats outside any layout, so its place is worked out again at each resize.
    page_parts::placerBoutonFlottant(nouvelle_, this);
}

void _AnnoncesTab::actualiser() {
    scope().invalidate(annoncesListeProvider);
}

void _AnnoncesTab::render() {
    watch(commActionProvider); // the publish buttons follow the publications under way
    const auto valeur = watch(annoncesListeProvider);
    const auto* annonces = pret(valeur, QStringLiteral("warning"));
    // Done before the early returns, so the button stays above the stack and can be clicked while
    // loading, on an error or with an empty list.
    nouvelle_->raise();
    if (!annonces)
        return;
    if (annonces->empty()) {
        montrerMessage(QStringLiteral("megaphone"), kGris, QStringLiteral("Aucune annonce."));
        return;
    }
    const CommActionNotifier& notifier = scope().read(commActionProvider.notifier());
    auto* contenu = new QWidget;
    auto* colonne = page_parts::colonneCentree(contenu, 12);
    for (const Annonce& a : *annonces)
        colonne->addWidget(_AnnonceCard(a, notifier.publicationEnCours(a.id)));
    colonne->addStretch(1);
    // The rebuild can be set off by a "Publier" button inside the old content, hence the delayed
    // deletion in remplacer(). The content is shown last, once filled.
    remplacer(liste_, contenu);
    montrerContenu();
}

QWidget* _AnnoncesTab::_AnnonceCard(const Annonce& a, bool enCours) {
    auto* cadre = new QWidget;
    cadre->setObjectName(QStringLiteral("annonce_") + a.id);
    auto* l = new QVBoxLayout(cadre);
    l->setContentsMargins(0, 0, 0, 0);
    auto* carte = new ui::Card;
    l->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    auto* haut = new QHBoxLayout;
    auto* titre = ui::makeText(ui::Text::Body, a.titre, {.strong = true}, QStringLiteral("titre"));
    titre->setWordWrap(true);
    haut->addWidget(titre, 1);
    auto* statut = a.estPubliee() ? new _Badge(QStringLiteral("Publiée"), palette::green)
                                  : new _Badge(QStringLiteral("Brouillon"), palette::amber);
    statut->setObjectName(QStringLiteral("statut"));
    haut->addWidget(statut, 0, Qt::AlignTop);
    colonne->addLayout(haut);
    auto* contenu = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, QStringLiteral("contenu"));
    contenu->setWordWrap(true);
    const QFontMetrics m(contenu->font());
    // Two lines at most: the end of a longer text gives way to an ellipsis.
    QString court = a.contenu;
    // Measured at a fixed 700 pixels, since the card has no width of its own until it is laid out.
    const int largeur = 700;
    if (m.boundingRect(QRect(0, 0, largeur, 10000), Qt::TextWordWrap, court).height() > 2 * m.lineSpacing()) {
        // Cuts an eighth of what is left at each turn, so a long text needs few measurements: 800
        // characters become 700, then 613. At least one character goes each time, as size / 8 is 0
        // below 8 and the loop would not end.
        while (!court.isEmpty() &&
               m.boundingRect(QRect(0, 0, largeur, 10000), Qt::TextWordWrap, court + QStringLiteral("…")).height() >
                   2 * m.lineSpacing())
            court.chop(std::max<qsizetype>(1, court.size() / 8));
        court += QStringLiteral("…");
    }
    contenu->setText(court);
    colonne->addWidget(contenu);
    auto* info = new QHBoxLayout;
    info->addWidget(pastille(QStringLiteral("label"), kGris, 16));
    info->addWidget(ui::makeText(ui::Text::Caption, libelleTypeAnnonce(a.type), {.tone = ui::Tone::Muted},
                                 QStringLiteral("type")));
    info->addStretch(1);
    const qint64 destinataires = a.nbDestinataires.value_or(0);
    // An unknown or zero number of recipients hides the line, which avoids "Lue par 0 / 0".
    if (a.estPubliee() && destinataires > 0) {
        info->addWidget(pastille(QStringLiteral("check"), palette::green, 16));
        info->addWidget(ui::makeText(ui::Text::Caption,
                                     QStringLiteral("Lue par %1 / %2").arg(a.nbLus.value_or(0)).arg(destinataires),
                                     {.tone = ui::Tone::Muted}, QStringLiteral("lue_par")));
    }
    if (a.createdAt)
        info->addWidget(ui::makeText(ui::Text::Caption, a.createdAt->toString(QStringLiteral("dd/MM/yyyy")),
                                     {.tone = ui::Tone::Muted}, QStringLiteral("date")));
    colonne->addLayout(info);
    if (!a.estPubliee()) {
        auto* trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        trait->setFrameShadow(QFrame::Sunken);
        colonne->addWidget(trait);
        auto* bouton = new QPushButton(icone(QStringLiteral("arrow_forward"), palette::green, 18),
                                       QStringLiteral("Publier"));
        bouton->setObjectName(QStringLiteral("publier"));
        bouton->setProperty("variant", QStringLiteral("outlined"));
        // One request per announcement: a second confirmation while it is sent does nothing.
        bouton->setEnabled(!enCours);
        // The announcement is captured by value: the list it comes from may be gone by the time of
        // the click.
        connect(bouton, &QPushButton::clicked, this, [this, a] { publier(a); });
        colonne->addWidget(bouton, 0, Qt::AlignRight);
    }
    return cadre;
}

void _AnnoncesTab::publier(const Annonce& a) {
    QString texte = QStringLiteral("« %1 » sera envoyée aux destinataires").arg(a.titre);
    if (a.canaux.contains(QStringLiteral("sms")))
        texte += QStringLiteral(", avec un SMS à chaque numéro connu");
    texte += QStringLiteral(". Cette action est définitive.");
    // The confirmation's callback holds the scope and the id but not the tab or the card, which
    // may have been rebuilt while the dialog was open.
    state::ProviderScope* scope = &this->scope();
    ui::ConfirmDialog::ask(this, QStringLiteral("Publier l'annonce ?"), texte, QStringLiteral("Publier"),
                           [scope, id = a.id] {
                               async::fireAndForget(scope->read(commActionProvider.notifier()).publierAnnonce(id),
                                                    QStringLiteral("Publication d'une annonce"));
                           });
}

// ---------------------------------------------------------------------------------------------

_SmsTab::_SmsTab(state::ProviderScope& scope, QWidget* parent)
    : _OngletHub(scope, new QScrollArea, parent)
    , defilement_(findChild<QScrollArea*>())
    , compte_(new CompteSmsCard(scope))
    , modeles_(nullptr)
    , envoyer_(page_parts::boutonFlottant(QStringLiteral("Envoyer un SMS"), this))
    , modele_(new QPushButton(this)) {
    setObjectName(QStringLiteral("onglet_sms"));
    ui::setUpVerticalScroll(defilement_);
    auto* contenu = new QWidget;
    auto* colonne = page_parts::colonneCentree(contenu, 12);
    // The account card is added once, outside modeles_, so the rebuild in render() leaves it and
    // whatever it shows in place.
    colonne->addWidget(compte_);
    // Holds the zone of templates that render() replaces as a whole.
    modeles_ = new QVBoxLayout;
    modeles_->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(modeles_);
    colonne->addStretch(1);
    defilement_->setWidget(contenu);

    envoyer_->setObjectName(QStringLiteral("envoyer_sms"));
    envoyer_->setIcon(icone(QStringLiteral("arrow_forward"), palette::white, 20));
    connect(envoyer_, &QPushButton::clicked, this, [this] {
        auto* dialogue = new EnvoyerSmsDialog(this->scope(), this);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
    });
    modele_->setObjectName(QStringLiteral("nouveau_modele"));
    modele_->setIcon(icone(QStringLiteral("add"), palette::white, 20));
    modele_->setToolTip(QStringLiteral("Nouveau modèle"));
    modele_->setAccessibleName(QStringLiteral("Nouveau modèle"));
    modele_->setFixedSize(44, 44);
    connect(modele_, &QPushButton::clicked, this, [this] {
        auto* dialogue = new TemplateFormDialog(this->scope(), this);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
    });
}

void _SmsTab::resizeEvent(QResizeEvent* event) {
    _OngletHub::resizeEvent(event);
    page_parts::placerBoutonFlottant(envoyer_, this);
    // Placed from the position of envoyer_, so it must come after the call above. In a tab 800
    // wide x is 800 - 44 - 24 = 732; with envoyer_ at y 500, y is 500 - 44 - 12 = 444.
    modele_->move(width() - modele_->width() - 24, envoyer_->y() - modele_->height() - 12);
    modele_->raise();
}

void _SmsTab::actualiser() {
    scope().invalidate(templatesListeProvider);
}

// Splits the templates into the automatic ones, in the order of codesSmsAuto and at most one per
// code, and the rest in their given order. For a manual template, then an automatic
// "retard_paiement" and an automatic "paiement_confirme", the first list is "paiement_confirme",
// "retard_paiement" and the second holds the manual one.
std::pair<std::vector<TemplateSms>, std::vector<TemplateSms>> _SmsTab::repartir(const std::vector<TemplateSms>& modeles) {
    std::vector<TemplateSms> automatiques;
    // Marks templates by position, not by code: a second automatic template with the same code, or
    // one with an unlisted code, stays unmarked and lands among the manual ones, so none is lost.
    std::vector<bool> pris(modeles.size(), false);
    for (const QString& code : codesSmsAuto) {
        for (std::size_t i = 0; i < modeles.size(); ++i) {
            if (modeles[i].isAuto && modeles[i].code == code) {
                automatiques.push_back(modeles[i]);
                pris[i] = true;
                break;
            }
        }
    }
    std::vector<TemplateSms> manuels;
    for (std::size_t i = 0; i < modeles.size(); ++i)
        if (!pris[i])
            manuels.push_back(modeles[i]);
    return {std::move(automatiques), std::move(manuels)};
}

void _SmsTab::render() {
    // Watched before the early return, so that the start and the end of an action both redraw the
    // tab. An action under way disables the controls of the whole automatic card, not only the one
    // clicked.
    const bool occupe = watch(commActionProvider).is<CommSubmitting>();
    const auto valeur = watch(templatesListeProvider);
    const auto* modeles = pret(valeur, QStringLiteral("warning"));
    envoyer_->raise();
    modele_->raise();
    if (!modeles)
        return;
    const auto [automatiques, manuels] = repartir(*modeles);
    auto* zone = new QWidget;
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    colonne->addWidget(_SmsAutoCard(automatiques, occupe));
    colonne->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Modèles pour les envois manuels"), {},
                                    QStringLiteral("titre_manuels")));
    if (manuels.empty())
        colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Aucun modèle. Créez-en un avec le bouton +."),
                                        {.tone = ui::Tone::Muted}, QStringLiteral("aucun_modele")));
    for (const TemplateSms& t : manuels) {
        auto* carte = new ui::Card;
        auto* cadre = new QWidget;
        cadre->setObjectName(QStringLiteral("modele_manuel"));
        auto* l = new QVBoxLayout(cadre);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(carte);
        auto* c = new QVBoxLayout(carte);
        c->setContentsMargins(16, 12, 16, 12);
        auto* haut = new QHBoxLayout;
        haut->addWidget(ui::makeText(ui::Text::Body, t.libelle, {.strong = true}, QStringLiteral("libelle")));
        auto* code = new _Badge(t.code, palette::blue);
        code->setObjectName(QStringLiteral("code"));
        haut->addWidget(code);
        haut->addStretch(1);
        c->addLayout(haut);
        auto* texte = ui::makeText(ui::Text::Body, t.contenu, {.tone = ui::Tone::Muted}, QStringLiteral("contenu"));
        texte->setWordWrap(true);
        c->addWidget(texte);
        colonne->addWidget(cadre);
    }
    // Same care as in remplacer(): the click that led here may come from a button in the old zone,
    // so that zone is hidden and detached now but deleted later.
    if (courant_) {
        courant_->hide();
        courant_->setParent(nullptr);
        courant_->deleteLater();
    }
    courant_ = zone;
    modeles_->addWidget(zone);
    montrerContenu();
}

QWidget* _SmsTab::_SmsAutoCard(const std::vector<TemplateSms>& automatiques, bool occupe) {
    auto* cadre = new QWidget;
    cadre->setObjectName(QStringLiteral("carte_sms_auto"));
    auto* l = new QVBoxLayout(cadre);
    l->setContentsMargins(0, 0, 0, 0);
    auto* carte = new ui::Card;
    carte->setAccent(palette::green, 4);
    l->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 14, 16, 12);
    auto* haut = new QHBoxLayout;
    haut->addWidget(pastille(QStringLiteral("schedule"), palette::green, 22));
    haut->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("SMS automatiques aux parents")), 1);
    colonne->addLayout(haut);
    auto* explication = ui::makeText(
        ui::Text::Caption,
        QStringLiteral("Préparés tout seuls au paiement, à l'absence ou au retard d'un élève, au numéro du parent "
                       "principal. Ils partent comme indiqué dans « Envoi des SMS » (suivi dans l'onglet Historique)."),
        {.tone = ui::Tone::Muted});
    explication->setWordWrap(true);
    colonne->addWidget(explication);
    state::ProviderScope* scope = &this->scope();
    // repartir() gives at most one template per code, so fewer than four means that a code has
    // none. The 4 must follow the length of codesSmsAuto.
    if (automatiques.size() < 4) {
        auto* activer = new QPushButton(icone(QStringLiteral("check_circle"), palette::green, 18),
                                        automatiques.empty() ? QStringLiteral("Activer les SMS automatiques")
                                                             : QStringLiteral("Ajouter les modèles manquants"));
        activer->setObjectName(QStringLiteral("activer_sms_auto"));
        activer->setProperty("variant", QStringLiteral("outlined"));
        activer->setEnabled(!occupe);
        connect(activer, &QPushButton::clicked, this, [scope] {
            async::fireAndForget(scope->read(commActionProvider.notifier()).activerSmsAuto(),
                                 QStringLiteral("SMS automatiques"));
        });
        colonne->addWidget(activer, 0, Qt::AlignLeft);
    }
    bool relance = false;
    for (const TemplateSms& t : automatiques) {
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("auto_") + t.code);
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 4, 0, 4);
        auto* textes = new QVBoxLayout;
        textes->addWidget(ui::makeText(ui::Text::Body, t.libelle, {}, QStringLiteral("libelle")));
        auto* sous = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, QStringLiteral("contenu"));
        // Shortened to 1200 pixels as one line, then wrapped; the maximum height set below holds
        // it to two lines.
        sous->setText(QFontMetrics(sous->font()).elidedText(t.contenu, Qt::ElideRight, 1200));
        sous->setWordWrap(true);
        sous->setMaximumHeight(2 * QFontMetrics(sous->font()).lineSpacing() + 2);
        textes->addWidget(sous);
        h->addLayout(textes, 1);
        auto* bascule = new QCheckBox;
        bascule->setObjectName(QStringLiteral("actif"));
        bascule->setAccessibleName(t.libelle);
        bascule->setChecked(t.actif);
        bascule->setEnabled(!occupe);
        // clicked() reports a user's action only, unlike toggled(), which setChecked() can also
        // emit. The template is copied into the lambda since the vector does not outlive render().
        connect(bascule, &QCheckBox::clicked, this, [scope, t](bool on) {
            async::fireAndForget(scope->read(commActionProvider.notifier()).basculerTemplate(t, on),
                                 QStringLiteral("Modèle automatique"));
        });
        h->addWidget(bascule);
        colonne->addWidget(ligne);
        // The reminder is offered only while its own template exists and is active.
        if (t.code == QLatin1String("retard_paiement") && t.actif)
            relance = true;
    }
    if (relance) {
        auto* trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        trait->setFrameShadow(QFrame::Sunken);
        colonne->addWidget(trait);
        auto* relancer = new QPushButton(icone(QStringLiteral("bell_ring"), palette::amber, 18),
                                         QStringLiteral("Relancer les frais en retard"));
        relancer->setObjectName(QStringLiteral("relancer_retards"));
        relancer->setProperty("variant", QStringLiteral("outlined"));
        relancer->setEnabled(!occupe);
        // The outer lambda needs the tab as the dialog's parent; the inner one, run after
        // confirmation, needs the scope alone.
        connect(relancer, &QPushButton::clicked, this, [this, scope] {
            ui::ConfirmDialog::ask(this, QStringLiteral("Relancer les frais en retard ?"),
                                   QStringLiteral("Un SMS sera préparé pour le parent de chaque élève dont une tranche "
                                                  "est échue et pas soldée (au plus une fois par semaine et par élève)."),
                                   QStringLiteral("Relancer"), [scope] {
                                       async::fireAndForget(scope->read(commActionProvider.notifier()).relancerRetards(),
                                                            QStringLiteral("Relance des retards"));
                                   });
        });
        colonne->addWidget(relancer, 0, Qt::AlignRight);
    }
    return cadre;
}

// ---------------------------------------------------------------------------------------------

_HistoriqueTab::_HistoriqueTab(state::ProviderScope& scope, QWidget* parent)
    : _OngletHub(scope, new QWidget, parent)
    , totauxWidget_(new QWidget)
    , note_(ui::makeText(ui::Text::Caption,
                         QStringLiteral("Les SMS en attente partent par le fournisseur SMS ou le téléphone de l'école, "
                                        "selon le réglage « Envoi des SMS » de l'onglet SMS."),
                         {.tone = ui::Tone::Muted}, QStringLiteral("note_attente")))
    , vide_(new QWidget)
    , vue_(new QListView)
    , modeleMessages_(new HistoriqueModel(this)) {
    setObjectName(QStringLiteral("onglet_historique"));
    // The plain widget given to the base class has no distinct type to search by, so it is taken
    // from the stack by its position.
    auto* contenu = findChild<QStackedWidget*>()->widget(2);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 12, 0, 0);
    auto* haut = new QVBoxLayout;
    haut->setContentsMargins(kMarge, 0, kMarge, 0);
    totauxWidget_->setObjectName(QStringLiteral("totaux"));
    // Constructed with a parent widget, the layout installs itself there; montrer() relies on it
    // being a QHBoxLayout.
    new QHBoxLayout(totauxWidget_);
    totauxWidget_->layout()->setContentsMargins(0, 0, 0, 0);
    haut->addWidget(totauxWidget_);
    note_->setWordWrap(true);
    haut->addWidget(note_);
    colonne->addLayout(haut);
    auto* v = new QVBoxLayout(vide_);
    v->addSpacing(80);
    v->addWidget(pastille(QStringLiteral("horloge"), kGris, 56), 0, Qt::AlignHCenter);
    v->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Aucun SMS pour le moment."), {.tone = ui::Tone::Muted},
                              QStringLiteral("texte_vide")),
                 0, Qt::AlignHCenter);
    v->addStretch(1);
    colonne->addWidget(vide_, 1);
    vue_->setObjectName(QStringLiteral("messages"));
    vue_->setModel(modeleMessages_);
    card_list::setUpCardView(vue_, new MessageDelegate(vue_));
    // Thousands of messages.
    card_list::layOutInBatches(vue_);
    colonne->addWidget(vue_, 1);
}

void _HistoriqueTab::actualiser() {
    scope().invalidate(historiqueSmsProvider);
}

QStringList _HistoriqueTab::totaux() const {
    QStringList textes;
    // Badges come in the order montrer() added them; the closing stretch is not a widget and
    // leaves no entry.
    for (const _Badge* b : totauxWidget_->findChildren<_Badge*>())
        textes << b->text();
    return textes;
}

QString _HistoriqueTab::note() const {
    // isHidden() tells whether the note was hidden on purpose; isVisible() would also be false
    // while another tab is in front.
    return note_->isHidden() ? QString() : note_->text();
}

QString _HistoriqueTab::texteVide() const {
    return vide_->isHidden() ? QString() : vide_->findChild<QLabel*>(QStringLiteral("texte_vide"))->text();
}

void _HistoriqueTab::render() {
    const auto valeur = watch(historiqueSmsProvider);
    if (const auto* historique = pret(valeur, QStringLiteral("lock")))
        montrer(*historique);
}

void _HistoriqueTab::montrer(const HistoriqueSms& h) {
    auto* ligne = static_cast<QHBoxLayout*>(totauxWidget_->layout());
    // takeAt() hands over the item but not its widget, so both are deleted; for the stretch
    // widget() is null and that delete does nothing. The badges go at once, so totaux() cannot
    // find old ones.
    while (QLayoutItem* item = ligne->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto total = [&h](const char* code) {
        const auto it = h.totaux.find(QString::fromLatin1(code));
        return it == h.totaux.end() ? qint64(0) : it->second;
    };
    for (const char* code : {"en_attente", "en_cours", "envoye", "livre", "echoue"}) {
        const qint64 n = total(code);
        // The waiting count is shown even at 0, the others only above 0: with 12 sent and nothing
        // else the line reads "En attente : 0" and "Envoyé : 12". Cancelled messages have no
        // badge, as "annule" is not in the list.
        if (n > 0 || qstrcmp(code, "en_attente") == 0) {
            const QString statut = QString::fromLatin1(code);
            ligne->addWidget(new _Badge(libelleStatutSms(statut) + QStringLiteral(" : ") + QString::number(n),
                                        couleurStatutSms(statut)));
        }
    }
    ligne->addStretch(1);
    note_->setVisible(total("en_attente") > 0);
    modeleMessages_->setMessages(h.messages);
    // Exactly one of the two is visible; both have stretch 1 and would otherwise share the height.
    vide_->setVisible(h.messages.empty());
    vue_->setVisible(!h.messages.empty());
    montrerContenu();
}

// ---------------------------------------------------------------------------------------------

CommunicationHubPage::CommunicationHubPage(state::ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , appBar_(new ui::AppBar(QStringLiteral("Communication"), this))
    , onglets_(new QTabWidget)
    , annonces_(new _AnnoncesTab(scope))
    , sms_(new _SmsTab(scope))
    , historique_(new _HistoriqueTab(scope)) {
    setObjectName(QStringLiteral("communicationHubPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::dashboard); });
    onglets_->setObjectName(QStringLiteral("onglets"));
    onglets_->addTab(annonces_, icone(QStringLiteral("megaphone"), kGris, 18),
                     QStringLiteral("Annonces"));
    onglets_->addTab(sms_, icone(QStringLiteral("smartphone"), kGris, 18), QStringLiteral("SMS"));
    onglets_->addTab(historique_, icone(QStringLiteral("horloge"), kGris, 18), QStringLiteral("Historique"));
    ui::layOutUnderAppBar(this, appBar_, onglets_);
    ui::onRefreshKey(this, this, &CommunicationHubPage::actualiser);

    // The one place in the page where outcomes are shown, whichever tab started the action. The
    // text is handed to the snack bar before reset(), since succes and erreur point into the state
    // about to be replaced. States other than success and error are ignored here.
    scope_.listen(commActionProvider, this, [this](const CommActionState& etat) {
        if (const auto* succes = etat.as<CommSuccess>()) {
            ui::showSnackBar(this, succes->message, ui::SnackBarKind::Success);
            scope_.read(commActionProvider.notifier()).reset();
        } else if (const auto* erreur = etat.as<CommError>()) {
            ui::showSnackBar(this, erreur->failure->message(), ui::SnackBarKind::Error);
            scope_.read(commActionProvider.notifier()).reset();
        }
    });
}

void CommunicationHubPage::actualiser() {
    // Refreshes the tab in front only; the others keep their data. qobject_cast gives null when
    // there is no current tab.
    if (auto* onglet = qobject_cast<_OngletHub*>(onglets_->currentWidget()))
        onglet->actualiser();
}

} // namespace korvane
