/*
 * Builds the search pane and the payment pane of the cash desk, with the list model, delegate and
 * painted widgets they use. In both, render turns provider values into one page of an inner
 * stacked widget. The search pane keeps no search of its own making: typed text goes out through
 * surTexte_, and the owner hands it back through setRecherche with a flag saying whether to
 * search. The payment pane rebuilds its left column for each answer but keeps the form on the
 * right while lines remain to be paid, so that a reload does not wipe what was typed.
 */
#include "features/frais/caisse/presentation/widgets/caisse_panes.h"

#include "core/core_providers.h"
#include "core/errors/store_failure.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "framework/routing/router_view.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QAbstractListModel>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace korvane {

// One provider per search text. The key is used as given, so callers trim it first: "ko" and "ko "
// then share one entry. A failure the use case returns travels inside the Result, whereas an
// exception shows up as the provider's own error.
const state::Family<state::FutureProvider<Result<std::vector<Eleve>>>, QString> elevesRechercheProvider(
    [](state::Ref& ref, const QString& texte) -> QCoro::Task<Result<std::vector<Eleve>>> {
        const auto useCase = ref.watch(rechercherElevesUseCaseProvider);
        FiltreEleves filtre;
        filtre.recherche = texte;
        auto awaited = useCase->call(std::move(filtre));
        co_return co_await std::move(awaited);
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose});

namespace {

// The store's refusal of a file a later version wrote, known before anything is typed: no search
// could use the characters the invite asks for. Null for a store this program opens.
const state::FutureProvider<FailurePtr> magasinPlusRecentProvider(
    [](state::Ref& ref) -> QCoro::Task<FailurePtr> {
        const auto database = ref.watch(databaseProvider);
        std::exception_ptr erreur;
        try {
            // The job is empty on purpose: all that counts is whether running it on the store
            // throws.
            auto ouverture = database->run([](sql::Connection&) {});
            co_await std::move(ouverture);
        } catch (...) {
            erreur = std::current_exception();
        }
        // Any other error also gives a null pointer here: it is not this provider's concern, and
        // the invite stays up. After a successful run isLaterVersionStore receives a null
        // exception pointer.
        co_return isLaterVersionStore(erreur) ? storeFailure(erreur) : FailurePtr{};
    },
    state::Options{.lifetime = state::Lifetime::AutoDispose});

} // namespace

// The name is trimmed first, so " koutal" gives "K" and a name made of blanks gives "?".
QString initialeEleve(const Eleve& eleve) {
    const QString nom = eleve.nom.trimmed();
    return nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper();
}

namespace caisse_ui {

const QColor kFondAvatar(0xE6, 0xF0, 0xEB);
const QColor kTrait(0xE5, 0xE7, 0xEB);
const QColor kGrisLoupe(0x9C, 0xA3, 0xAF);

// The students found, for the result list.
class ResultatsElevesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset calls must enclose the swap: they tell the view to drop its indexes and selection,
    // which would otherwise point at rows of the old vector.
    void definir(std::vector<Eleve> eleves) {
        beginResetModel();
        eleves_ = std::move(eleves);
        endResetModel();
    }
    const std::vector<Eleve>& eleves() const { return eleves_; }
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(eleves_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(eleves_.size()))
            return {};
        const Eleve& e = eleves_[std::size_t(index.row())];
        if (role == Qt::DisplayRole)
            return e.nomComplet();
        // The registration number travels under the accessibility role, so assistive tools and the
        // delegate, which draws it as the second line, read the same text.
        if (role == Qt::AccessibleDescriptionRole)
            return QStringLiteral("Matricule : ") + e.matricule;
        if (role == kRoleInitiale)
            return initialeEleve(e);
        return {};
    }

private:
    std::vector<Eleve> eleves_;
};

namespace {

// One found student: round initial, full name, registration number and a chevron.
class DelegueEleve : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The fixed height matches the offsets in paint. Of the 68 pixels, 4 are left free above and
    // below, giving a card of 60; the name takes 10 to 34 from its top and the number 34 to 54.
    // Changing one means changing the others.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, 68}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for all its rows, so pen, brush, font and hints are put back
        // at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF carte = QRectF(option.rect).adjusted(2, 4, -2, -4);
        p->setPen(QPen(kTrait, 1));
        p->setBrush(option.state & QStyle::State_MouseOver ? palette::hoverFill : palette::white);
        p->drawRoundedRect(carte, 10, 10);
        const QRectF rond(carte.left() + 14, carte.center().y() - 20, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(kFondAvatar);
        p->drawEllipse(rond);
        p->setPen(palette::green);
        p->setFont(ui::textFont(ui::Text::Section, ui::TextSize::Regular, true));
        p->drawText(rond, Qt::AlignCenter, index.data(kRoleInitiale).toString());
        const int x = int(rond.right()) + 14;
        // Leaves 40 pixels on the right for the chevron. In a row 300 wide starting at 0, the card
        // ends at 298 and the circle at 56, so the text runs from 70 for 188 pixels, to 258; the
        // chevron starts at 264. Longer texts are elided to this width.
        const int largeur = int(carte.right()) - x - 40;
        const QFont nomFont = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
        p->setFont(nomFont);
        p->setPen(ui::textColor({}));
        p->drawText(QRect(x, int(carte.top()) + 10, largeur, 24), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nomFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                     largeur));
        const QFont petit = ui::textFont(ui::Text::Caption);
        p->setFont(petit);
        p->setPen(ui::textColor({.tone = ui::Tone::Muted}));
        p->drawText(QRect(x, int(carte.top()) + 34, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(petit).elidedText(index.data(Qt::AccessibleDescriptionRole).toString(),
                                                   Qt::ElideRight, largeur));
        p->drawPixmap(
            int(carte.right()) - 34, int(carte.center().y()) - 10,
            pixmapIcone(QStringLiteral("chevron_right"), ui::textColor({.tone = ui::Tone::Muted}), 20));
        p->restore();
    }
};

// The initial on a translucent square, on the green banner.
class AvatarCarre : public QLabel {
public:
    explicit AvatarCarre(const QString& lettre) {
        // The letter comes from stored data; plain text keeps QLabel from looking for markup in
        // it.
        setTextFormat(Qt::PlainText);
        setText(lettre);
        setAlignment(Qt::AlignCenter);
        setFixedSize(48, 48);
        ui::setTextLook(this, ui::Text::Title, {.tone = ui::Tone::OnPrimary});
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::whiteAt(46));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // Two painters may not be active on one widget, so this one ends before QLabel opens its
        // own to draw the letter over the square.
        p.end();
        QLabel::paintEvent(event);
    }
};

// A button drawn light on the green banner.
class BoutonBandeau : public QPushButton {
public:
    explicit BoutonBandeau(const QString& texte)
        : QPushButton(texte) {
        setFont(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent picks its fill
        // from underMouse() and would otherwise keep the old one.
        setAttribute(Qt::WA_Hover);
    }
    // The text width plus icon 18, gap 8 and padding 32, in step with paintEvent: a text 50 wide
    // gives 108, is drawn from x = 40 (14 + 18 + 8) and leaves 18 on its right.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 18 + 8 + 32, 38}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::whiteAt(150), 1));
        // Keyboard focus gets the same brighter fill as the pointer: the base paintEvent is not
        // called, so the style draws no focus mark.
        p.setBrush(palette::whiteAt(underMouse() || hasFocus() ? 56 : 28));
        // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp
        // and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.drawPixmap(14, (height() - 18) / 2, pixmapIcone(QStringLiteral("person"), palette::white, 18));
        p.setPen(palette::white);
        p.setFont(font());
        p.drawText(QRect(14 + 18 + 8, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

class Bandeau : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette::green);
    }
};

// Empties a layout for good. takeAt hands over the item, so it is deleted here; a nested layout is
// emptied first, because deleting a layout does not delete the widgets it arranges. Widgets go at
// once and not through deleteLater: pointers to them dangle afterwards, and the call must not come
// from a signal of a widget inside.
void viderLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* l = item->layout())
            viderLayout(l);
        delete item;
    }
}

} // namespace

} // namespace caisse_ui

using namespace caisse_ui;

// ---- search pane ----

RechercheElevePane::RechercheElevePane(state::ProviderScope& scope,
                                       std::function<void(const QString&)> surTexte,
                                       std::function<void(const Eleve&)> surChoix, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , surTexte_(std::move(surTexte))
    , surChoix_(std::move(surChoix))
    , champ_(new QLineEdit)
    , corps_(new QStackedWidget)
    , texteInvite_(ui::makeText(ui::Text::Body,
                                QStringLiteral("Saisissez au moins 2 caractères pour démarrer la recherche"),
                                {.tone = ui::Tone::Muted}))
    , chargement_(ui::centeredColumn({new ui::Spinner(36, 4)}, 12, 2))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.color = palette::red}))
    , vide_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}))
    , refus_(new page_parts::MessageView)
    , liste_(new QListView)
    , modele_(new ResultatsElevesModel(this)) {
    setObjectName(QStringLiteral("rechercheElevePane"));
    auto* racine = new QHBoxLayout(this);
    racine->setContentsMargins(24, 20, 24, 12);
    auto* colonneWidget = new QWidget;
    colonneWidget->setMaximumWidth(760);
    auto* col = new QVBoxLayout(colonneWidget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Rechercher un élève")));
    auto* aide = ui::makeText(
        ui::Text::Body, QStringLiteral("Tapez le matricule ou le nom de l'élève pour ouvrir son dossier."),
        {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    col->addWidget(aide);
    col->addSpacing(6);
    col->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Matricule ou nom de l'élève"),
                                {.tone = ui::Tone::Muted, .strong = true}));
    champ_->setObjectName(QStringLiteral("champRecherche"));
    champ_->setPlaceholderText(QStringLiteral("Ex: 24-001 ou KOUTAL"));
    champ_->setAccessibleName(QStringLiteral("Matricule ou nom de l'élève"));
    champ_->addAction(icone(QStringLiteral("search"), palette::green, 20), QLineEdit::LeadingPosition);
    champ_->setClearButtonEnabled(true);
    champ_->setMinimumHeight(44);
    // The pane does not search by itself here. The owner receives the text, decides whether it is
    // long enough and answers through setRecherche.
    connect(champ_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (surTexte_)
            surTexte_(t);
    });
    col->addWidget(champ_);
    col->addSpacing(6);

    auto* loupe = new QLabel;
    loupe->setPixmap(pixmapIcone(QStringLiteral("search"), kGrisLoupe, 64));
    texteInvite_->setObjectName(QStringLiteral("texteInvite"));
    texteInvite_->setAlignment(Qt::AlignCenter);
    invite_ = ui::centeredColumn({loupe, texteInvite_}, 12, 2);
    invite_->setObjectName(QStringLiteral("invite"));
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));
    erreur_->setWordWrap(true);
    erreur_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    vide_->setObjectName(QStringLiteral("vide"));
    vide_->setWordWrap(true);
    vide_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    refus_->setObjectName(QStringLiteral("refus"));
    liste_->setObjectName(QStringLiteral("resultats"));
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegueEleve(liste_));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setMouseTracking(true);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->viewport()->setAutoFillBackground(false);
    liste_->setCursor(Qt::PointingHandCursor);
    // clicked serves the mouse and activated the Enter key. Where the style activates on a single
    // click, both can arrive for one press; the first choice makes the page clear the search and
    // so the model, and the row check in choisir then drops the second.
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex& i) { choisir(i.row()); });
    connect(liste_, &QListView::activated, this, [this](const QModelIndex& i) { choisir(i.row()); });
    // The casts give the braced list a single element type. invite_ goes in first, which makes it
    // the page shown until render picks another.
    for (QWidget* w : {invite_, chargement_, static_cast<QWidget*>(erreur_), static_cast<QWidget*>(vide_),
                       static_cast<QWidget*>(refus_), static_cast<QWidget*>(liste_)})
        corps_->addWidget(w);
    col->addWidget(corps_, 1);

    // The 1 : 100 : 1 stretch gives the column nearly all the width until it reaches its maximum
    // of 760; beyond that the sides share the rest and centre it. At 1000 pixels, less margins of
    // 24 each, 192 remain, about 96 per side.
    racine->addStretch(1);
    racine->addWidget(colonneWidget, 100);
    racine->addStretch(1);
}

void RechercheElevePane::setRecherche(const QString& texte, bool active) {
    texte_ = texte;
    active_ = active;
    // The text and the flag are plain members that no provider announces, so the pane has to be
    // rendered explicitly.
    renderNow();
}

// Goes the same way as typing: textChanged fires, surTexte_ runs and the owner resets the search.
// On an already empty field nothing fires.
void RechercheElevePane::effacer() {
    champ_->clear();
}

// The state is the object name of the visible page, so the names given in the constructor
// ("invite", "chargement", "erreur", "vide", "refus", "resultats") are values callers receive, not
// mere labels.
QString RechercheElevePane::etat() const {
    return corps_->currentWidget()->objectName();
}

// Empty while the spinner or the result list is showing, as neither has a line of text to report.
QString RechercheElevePane::message() const {
    if (corps_->currentWidget() == invite_)
        return texteInvite_->text();
    if (corps_->currentWidget() == erreur_)
        return erreur_->text();
    if (corps_->currentWidget() == vide_)
        return vide_->text();
    if (corps_->currentWidget() == refus_)
        return refus_->texte();
    return {};
}

std::vector<Eleve> RechercheElevePane::resultats() const {
    return modele_->eleves();
}

void RechercheElevePane::choisir(int rang) {
    if (rang < 0 || rang >= int(modele_->eleves().size()) || !surChoix_)
        return;
    // A copy, not a reference into the model: surChoix_ leads the page to clear the search, which
    // empties the model's vector while the callback is still using the student.
    const Eleve eleve = modele_->eleves()[std::size_t(rang)];
    surChoix_(eleve);
}

void RechercheElevePane::showEvent(QShowEvent* event) {
    ConsumerWidget::showEvent(event);
    champ_->setFocus(Qt::OtherFocusReason);
}

void RechercheElevePane::render() {
    if (!active_) {
        modele_->definir({});
        // The store is checked only while no search is active. As long as the check is pending, or
        // when it finds nothing to refuse, the invite is shown.
        const auto magasin = watch(magasinPlusRecentProvider);
        if (magasin.hasValue() && magasin.value()) {
            refus_->afficherRefus(*magasin.value());
            corps_->setCurrentWidget(refus_);
            return;
        }
        corps_->setCurrentWidget(invite_);
        return;
    }
    const auto valeur = watch(elevesRechercheProvider(texte_.trimmed()));
    // An error here is an exception from the provider. Failures returned by the use case arrive as
    // a value and are sorted further down.
    if (valeur.hasError()) {
        modele_->definir({});
        erreur_->setText(QStringLiteral("Erreur : ") + valeur.errorMessage());
        corps_->setCurrentWidget(erreur_);
        return;
    }
    if (!valeur.hasValue()) {
        // The model is left alone while loading: the spinner hides the previous rows, and the
        // answer then replaces or clears them.
        corps_->setCurrentWidget(chargement_);
        return;
    }
    const Result<std::vector<Eleve>>& resultat = valeur.value();
    // Students the account may not read are not "not found".
    if (resultat.isFailure() && page_parts::estRefus(resultat.failure())) {
        modele_->definir({});
        refus_->afficherRefus(*resultat.failure());
        corps_->setCurrentWidget(refus_);
        return;
    }
    // The order matters: value() is asked for only once a failure has been ruled out. The message
    // quotes the text as typed, not the trimmed key.
    if (resultat.isFailure() || resultat.value().empty()) {
        modele_->definir({});
        vide_->setText(QStringLiteral("Aucun élève trouvé pour « ") + texte_ + QStringLiteral(" »"));
        corps_->setCurrentWidget(vide_);
        return;
    }
    modele_->definir(resultat.value());
    corps_->setCurrentWidget(liste_);
}

// ---- payment pane ----

PaiementPane::PaiementPane(state::ProviderScope& scope, Eleve eleve, bool enCours,
                           std::optional<FieldErrors> fieldErrors, std::function<void()> surChanger,
                           PaiementFormWidget::OnSubmit surEncaisser, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleve_(std::move(eleve))
    , enCours_(enCours)
    , fieldErrors_(std::move(fieldErrors))
    , surChanger_(std::move(surChanger))
    , surEncaisser_(std::move(surEncaisser))
    , avatar_(new AvatarCarre(initialeEleve(eleve_)))
    , nom_(ui::makeText(ui::Text::Title, eleve_.nomComplet(),
                        {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Small}))
    , ligne_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::OnPrimaryMuted, .strong = true}))
    , changer_(new BoutonBandeau(QStringLiteral("Changer")))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}, 12, 2))
    , defilement_(new QScrollArea)
    , gauche_(new QWidget)
    , droite_(new QWidget) {
    setObjectName(QStringLiteral("paiementPane"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* bandeau = new Bandeau;
    bandeau->setObjectName(QStringLiteral("bandeauEleve"));
    auto* ligneBandeau = new QHBoxLayout(bandeau);
    ligneBandeau->setContentsMargins(24, 8, 24, 8);
    ligneBandeau->setSpacing(14);
    avatar_->setObjectName(QStringLiteral("avatarEleve"));
    ligneBandeau->addWidget(avatar_);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    nom_->setObjectName(QStringLiteral("nomEleve"));
    ligne_->setObjectName(QStringLiteral("ligneEleve"));
    textes->addWidget(nom_);
    textes->addWidget(ligne_);
    ligneBandeau->addLayout(textes, 1);
    changer_->setObjectName(QStringLiteral("boutonChanger"));
    connect(changer_, &QPushButton::clicked, this, [this] {
        if (surChanger_)
            surChanger_();
    });
    ligneBandeau->addWidget(changer_, 0, Qt::AlignVCenter);
    racine->addWidget(bandeau);

    chargement_->setObjectName(QStringLiteral("chargement"));
    defilement_->setObjectName(QStringLiteral("defilement"));
    ui::setUpVerticalScroll(defilement_);
    auto* contenu = new QWidget;
    auto* colonnes = new QHBoxLayout(contenu);
    colonnes->setContentsMargins(20, 12, 20, 20);
    colonnes->setSpacing(20);
    auto* colG = new QVBoxLayout(gauche_);
    colG->setContentsMargins(0, 0, 0, 0);
    colG->setSpacing(6);
    auto* colD = new QVBoxLayout(droite_);
    colD->setContentsMargins(0, 0, 0, 0);
    colD->setSpacing(6);
    // The columns share the width 5 to 6: at 1160 pixels, margins and gap take 60 and leave 500
    // and 600. Top alignment keeps the shorter column from being stretched to the height of the
    // other.
    colonnes->addWidget(gauche_, 5, Qt::AlignTop);
    colonnes->addWidget(droite_, 6, Qt::AlignTop);
    defilement_->setWidget(contenu);
    corps_->addWidget(chargement_);
    corps_->addWidget(defilement_);
    racine->addWidget(corps_, 1);
}

QString PaiementPane::avatar() const {
    return avatar_->text();
}

QString PaiementPane::ligneEleve() const {
    return ligne_->text();
}

// Looks the tiles up in the live widget tree, so there is no list to keep in step. The pointers
// hold until the left column is next emptied.
std::vector<LigneEtatTile*> PaiementPane::tuiles() const {
    std::vector<LigneEtatTile*> out;
    for (LigneEtatTile* t : gauche_->findChildren<LigneEtatTile*>())
        out.push_back(t);
    return out;
}

void PaiementPane::setEnCours(bool enCours) {
    // Stored as well as passed on, because the form may not exist yet: afficherDossier gives the
    // stored value to the form it creates. setFieldErrors follows the same rule.
    enCours_ = enCours;
    if (formulaire_)
        formulaire_->setEnCours(enCours);
}

void PaiementPane::setFieldErrors(std::optional<FieldErrors> fieldErrors) {
    fieldErrors_ = std::move(fieldErrors);
    if (formulaire_)
        formulaire_->setFieldErrors(fieldErrors_);
}

// Empties the left column alone. The right one holds the form, which must outlive a reload, so
// callers that want it gone clear it themselves. The three pointers are nulled because their
// widgets have just been deleted.
void PaiementPane::viderColonnes() {
    viderLayout(gauche_->layout());
    carte_ = nullptr;
    message_ = nullptr;
    voirTout_ = nullptr;
}

void PaiementPane::render() {
    const QString annee = watch(anneeAcademiqueCouranteProvider);
    ligne_->setText(QStringLiteral("Matricule ") + eleve_.matricule + QStringLiteral(" • Année ") + annee);
    // The key joins student and year, so a change of the current year asks for another file.
    const DossierEleveKey cle{eleve_.id, annee};
    const auto valeur = watch(dossierFinancierProvider(cle));
    if (valeur.hasValue()) {
        const Result<DossierFinancier>& resultat = valeur.value();
        if (resultat.isFailure()) {
            const FailurePtr echec = resultat.failure();
            const QString raison =
                echec && !echec->message().isEmpty() ? echec->message() : QStringLiteral("Erreur inconnue");
            // Offline, or refused the fees, nothing is known of the schedule: no advice about it.
            const bool sansConseil = echec && (echec->is<OfflineFailure>() || echec->is<ForbiddenFailure>());
            afficherMessage(
                QStringLiteral("indisponible"), palette::amber, QStringLiteral("warning"),
                QStringLiteral("Dossier indisponible"),
                sansConseil
                    ? raison
                    : raison + QStringLiteral("\n\nVérifiez qu'une grille tarifaire est définie pour la "
                                              "classe de cet élève."));
        } else {
            afficherDossier(resultat.value());
        }
        // Remembers which file the screen now stands for, a failure included, so that the loading
        // branch below can tell a reload from a first load.
        cleAffichee_ = cle;
        return;
    }
    if (valeur.hasError()) {
        afficherMessage(QStringLiteral("erreur"), palette::red, QStringLiteral("error"),
                        QStringLiteral("Erreur de chargement"), valeur.errorMessage());
        cleAffichee_ = cle;
        return;
    }
    // A reload after a payment keeps the file on screen, and the form with what was typed.
    if (cleAffichee_ == cle && corps_->currentWidget() == defilement_)
        return;
    // Reached on the first load, or when the year has changed and what is on screen belongs to
    // another key.
    corps_->setCurrentWidget(chargement_);
}

void PaiementPane::afficherMessage(const QString& etat, QColor couleur, const QString& nomIcone,
                                   const QString& titre, const QString& texte) {
    viderColonnes();
    // The form is deleted before its column: it sits inside a card there, and its destructor
    // detaches it from that card, so viderLayout does not meet it again. Deleting a null pointer
    // does nothing, which covers a pane that never had a form. Anything typed is lost on this
    // path.
    delete formulaire_;
    formulaire_ = nullptr;
    viderLayout(droite_->layout());
    droite_->hide();
    message_ = new MessageCard(couleur, nomIcone, titre, texte);
    message_->setObjectName(QStringLiteral("carteMessage"));
    gauche_->layout()->addWidget(message_);
    etat_ = etat;
    corps_->setCurrentWidget(defilement_);
}

void PaiementPane::afficherDossier(const DossierFinancier& dossier) {
    // Emptying the left column can shrink the content and move the scroll bar, so the position is
    // noted first and put back at the end.
    const int position = defilement_->verticalScrollBar()->value();
    viderColonnes();
    auto* colG = static_cast<QVBoxLayout*>(gauche_->layout());
    carte_ = new DossierFinancierCard(dossier);
    carte_->setObjectName(QStringLiteral("carteDossier"));
    colG->addWidget(carte_);

    // Points at the dossier's own entries; these pointers serve within this call only, and each
    // tile is built from the entry itself.
    std::vector<const EtatLigneTarifaire*> ouvertes;
    for (const EtatLigneTarifaire& e : dossier.etats())
        if (!e.estSolde())
            ouvertes.push_back(&e);

    // With no line left to pay there is nothing to enter, so the form goes as in afficherMessage
    // and the left column takes the full width. A file without lines ends up here too.
    if (ouvertes.empty()) {
        delete formulaire_;
        formulaire_ = nullptr;
        viderLayout(droite_->layout());
        droite_->hide();
        message_ =
            new MessageCard(kVertSucces, QStringLiteral("check_circle"), QStringLiteral("Dossier soldé"),
                            QStringLiteral("Dossier entièrement soldé pour cette année."));
        message_->setObjectName(QStringLiteral("carteMessage"));
        colG->addSpacing(6);
        colG->addWidget(message_);
        etat_ = QStringLiteral("solde");
        corps_->setCurrentWidget(defilement_);
        return;
    }

    auto* titre =
        new SectionTitle(QStringLiteral("Lignes à payer"), QStringLiteral("Voir tout le détail"), [this] {
            if (routing::Router* router = routing::RouterView::routerOf(this))
                router->push(AppRoutes::fraisDossier(eleve_.id));
        });
    voirTout_ = titre->bouton();
    colG->addWidget(titre);
    // Shows at most the first five open lines in the dossier's order: of eight, three are left to
    // the full detail page behind the title's button. The form still receives the whole dossier.
    for (std::size_t i = 0; i < ouvertes.size() && i < 5; ++i)
        colG->addWidget(new LigneEtatTile(*ouvertes[i]));

    if (formulaire_) {
        // An existing form is handed the new figures instead of being rebuilt, so its entries are
        // not thrown away with the widget.
        formulaire_->setDossier(dossier);
    } else {
        auto* colD = static_cast<QVBoxLayout*>(droite_->layout());
        viderLayout(colD);
        colD->addWidget(new SectionTitle(QStringLiteral("Saisir le paiement")));
        auto* carte = new ui::Card;
        auto* dansCarte = new QVBoxLayout(carte);
        dansCarte->setContentsMargins(0, 0, 0, 0);
        // The form starts with the busy flag and field errors received so far. It also gets
        // surChanger_, so a change of student can be asked for from inside the form as well as
        // from the banner.
        formulaire_ = new PaiementFormWidget(dossier, surEncaisser_, surChanger_, enCours_, fieldErrors_);
        dansCarte->addWidget(formulaire_);
        colD->addWidget(carte);
    }
    droite_->show();
    etat_ = QStringLiteral("dossier");
    corps_->setCurrentWidget(defilement_);
    // The scroll bar clamps the value to its range, so a position beyond the end of a shorter file
    // stops at the end.
    defilement_->verticalScrollBar()->setValue(position);
}

} // namespace korvane
