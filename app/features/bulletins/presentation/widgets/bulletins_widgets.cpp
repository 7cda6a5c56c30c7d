/*
 * Builds and paints the small parts the grades pages are made of. The two painted widgets share
 * one tint helper, so their background follows their text colour. corpsListe makes a stack of
 * pages, one for each state of a list, and the template afficherListe later picks the page to
 * show. Tiles made by managementTile carry a "tuile" property, which tuilesAffichees reads back to
 * find them in the scrolled content. The picker helpers work on a drop-down, bar and error label
 * that the caller creates and passes in.
 */
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/page_states.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Takes the colour by value, so the caller's own stays opaque: 31 of 255 is about 12 %.
QColor teinteBulletinsWidgets(QColor c) {
    c.setAlpha(31); // 12 %
    return c;
}
} // namespace

CarreCode::CarreCode(const QString& texte, const QColor& couleur, int cote, QWidget* parent)
    : QWidget(parent)
    , texte_(texte)
    , couleur_(couleur) {
    // The square never grows with its text, so the tooltip carries the whole of it when the
    // painted one is cut.
    setFixedSize(cote, cote);
    setToolTip(texte);
}

void CarreCode::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(teinteBulletinsWidgets(couleur_));
    p.drawRoundedRect(rect(), 10, 10);
    p.setPen(couleur_);
    QFont f = ui::textFont(ui::Text::Body, ui::TextSize::Small, true);
    p.setFont(f);
    // Leaves 3 px free on each side: a 44 px square gives the text 38 px before it is cut.
    const QRect zone = rect().adjusted(3, 0, -3, 0);
    p.drawText(zone, Qt::AlignCenter, p.fontMetrics().elidedText(texte_, Qt::ElideRight, zone.width()));
}

Puce::Puce(const QString& texte, const QColor& couleur, QWidget* parent)
    : QLabel(texte, parent)
    , couleur_(couleur) {
    ui::setTextLook(this, ui::Text::Caption, {.strong = true, .color = couleur});
    setContentsMargins(10, 3, 10, 3);
    setAlignment(Qt::AlignCenter);
}

// Paints the pill first and lets QLabel draw its text over it. The inner block ends the painter
// before QLabel opens its own, as two painters may not be active on one widget at once.
void Puce::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(teinteBulletinsWidgets(couleur_));
        // Half the height as radius makes the ends round: a chip 24 px high gets 12 px corners.
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }
    QLabel::paintEvent(e);
}

// Gives back plain pointers into a tree of widgets; the stack belongs to `parent`. The error text
// starts empty and is filled by afficherListe when a read fails, while the texts of the empty
// state are fixed here.
CorpsListe corpsListe(const QString& icone, const QString& titreVide, const QString& texteVide,
                      QPushButton* boutonVide, QWidget* parent) {
    CorpsListe c;
    c.pile = new QStackedWidget(parent);
    c.chargement = ui::centeredColumn({new ui::Spinner(40, 4)});
    c.texteErreur = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "texteErreur");
    c.texteErreur->setAlignment(Qt::AlignCenter);
    c.texteErreur->setWordWrap(true);
    c.erreur = ui::centeredColumn({c.texteErreur});
    auto* titre = ui::makeText(ui::Text::Section, titreVide, {}, "titreVide");
    titre->setAlignment(Qt::AlignCenter);
    auto* texte = ui::makeText(ui::Text::Body, texteVide, {.tone = ui::Tone::Muted}, "texteVide");
    texte->setAlignment(Qt::AlignCenter);
    c.vide = ui::centeredColumn(
        {new page_parts::IconeRonde(icone, palette::lightGreen, 96), titre, texte, boutonVide});
    c.liste = new QScrollArea;
    ui::setUpVerticalScroll(c.liste);
    stackStates(c.pile, c.chargement, c.erreur, c.vide, c.liste);
    c.refus = new page_parts::MessageView;
    c.refus->setObjectName(QStringLiteral("refus"));
    c.pile->addWidget(c.refus);
    return c;
}

QProgressBar* barreFine() {
    auto* b = new QProgressBar;
    // An equal minimum and maximum turn the bar into Qt's busy indicator, which shows no progress
    // value.
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedHeight(3);
    b->hide();
    return b;
}

QLabel* libelleErreur() {
    auto* l = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error});
    l->setWordWrap(true);
    l->hide();
    return l;
}

// A picker: its label and icon over the drop-down, a thin bar while its list loads, the error
// under it.
QWidget* selecteur(const QString& libelle, const QString& nomIcone, QComboBox* liste, QProgressBar* barre,
                   QLabel* erreur) {
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    auto* rangee = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(nomIcone, palette::green, 20));
    rangee->addWidget(icone);
    liste->setAccessibleName(libelle);
    liste->setPlaceholderText(libelle);
    rangee->addWidget(liste, 1);
    colonne->addLayout(rangee);
    colonne->addWidget(barre);
    colonne->addWidget(erreur);
    return cadre;
}

// Refills `liste` only when its entries changed: the drop-down may be the sender of this render.
void remplir(QComboBox* liste, const std::vector<std::pair<QString, QString>>& entrees,
             const std::optional<QString>& choisi) {
    QStringList contenu;
    // The line break keeps id and text apart: without it ("a", "bc") and ("ab", "c") would both
    // read "abc" and a changed list could pass for the same one.
    for (const auto& [id, texte] : entrees)
        contenu << id + QLatin1Char('\n') + texte;
    if (liste->property("contenu").toStringList() != contenu) {
        liste->clear();
        for (const auto& [id, texte] : entrees)
            liste->addItem(texte, id);
        liste->setProperty("contenu", contenu);
    }
    // Done on every call, refilled or not. findData gives -1 for an id that is no longer in the
    // list, which clears the selection just as no choice does.
    liste->setCurrentIndex(choisi ? liste->findData(*choisi) : -1);
}

ui::BusyButton* boutonEnregistrer() {
    auto* b = new ui::BusyButton(QStringLiteral("Enregistrer"));
    b->setObjectName(QStringLiteral("boutonEnregistrer"));
    b->setDefault(true);
    return b;
}

ManagementTile managementTile(const char* idProperty, const QString& id) {
    auto* carte = new ui::Card;
    carte->setProperty("tuile", true);
    carte->setProperty(idProperty, id);
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(14, 10, 10, 10);
    rangee->setSpacing(12);
    return {carte, rangee};
}

void addEditPencil(const ManagementTile& tile, std::function<void()> edit) {
    auto* crayon = new QToolButton;
    crayon->setObjectName(QStringLiteral("boutonModifier"));
    crayon->setIcon(icone(QStringLiteral("edit"), palette::green, 20));
    crayon->setToolTip(QStringLiteral("Modifier"));
    crayon->setAutoRaise(true);
    // The card is the context of the connection, so `edit` is no longer called once the card is
    // destroyed.
    QObject::connect(crayon, &QToolButton::clicked, tile.card, std::move(edit));
    tile.row->addWidget(crayon);
}

QList<QWidget*> tuilesAffichees(const CorpsListe& corps) {
    // The scroll area has no content until a first non-empty list has been shown.
    if (!corps.liste->widget())
        return {};
    QList<QWidget*> out;
    // The search goes through all levels, so a card nested in a tile turns up too; without the
    // property it reads as false and is left out.
    for (auto* carte : corps.liste->widget()->findChildren<ui::Card*>())
        if (carte->property("tuile").toBool())
            out << carte;
    return out;
}

} // namespace korvane
