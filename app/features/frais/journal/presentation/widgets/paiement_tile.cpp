/*
 * Draws the journal's payments as cards and supplies what goes with them: status colours, the
 * detail line and the menu entries a status allows. PaiementsListModel holds the payments, and
 * PaiementTile reads them by row through paiement() rather than through data() roles, so it needs
 * that model directly. A card is laid out from both edges inwards: icon on the left, menu and
 * amount on the right, with the receipt number and detail line sharing the width left between
 * them. zoneMenu gives the button's place both to the drawing and to buttonZone, which keeps the
 * two in step.
 */
#include "features/frais/journal/presentation/widgets/paiement_tile.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/presentation/widgets/caisse_widgets.h"
#include "framework/ui/text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace korvane {

namespace {

const QColor kVertSuccesTuile(0x15, 0x80, 0x3D);
const QColor kGrisTuile(0x4B, 0x55, 0x63);
const QColor kGrisClair(0x9C, 0xA3, 0xAF);
const QColor kBord(0xE5, 0xE7, 0xEB);

// c is a copy, so the caller's colour keeps its opacity; a runs from 0 to 255, and the 31 used
// below is about 12%.
QColor teinte(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

} // namespace

QColor couleurStatutPaiement(StatutPaiement statut) {
    switch (statut.value()) {
    case StatutPaiement::enregistre:
        return palette::amber;
    case StatutPaiement::valide:
        return kVertSuccesTuile;
    case StatutPaiement::annule:
        return palette::red;
    case StatutPaiement::rembourse:
        return palette::blue;
    }
    // A value outside the four cases falls back to the colour of a recorded payment.
    return palette::amber;
}

QString ligneDetailPaiement(const Paiement& p) {
    QString ligne = p.mode.libelle() + QStringLiteral(" • ") +
                    p.datePaiement.toLocalTime().toString(QStringLiteral("dd/MM HH:mm"));
    if (p.referenceTransaction && !p.referenceTransaction->isEmpty())
        ligne += QStringLiteral(" • Réf ") + *p.referenceTransaction;
    return ligne;
}

// An enregistre payment gives valider, annuler, voir_eleve; while its validation is under way,
// only the last two; an annule one gives voir_eleve alone.
std::vector<ActionPaiement> actionsPaiement(StatutPaiement statut, bool validationEnCours) {
    std::vector<ActionPaiement> actions;
    if (statut == StatutPaiement::enregistre && !validationEnCours)
        actions.push_back({QStringLiteral("valider"), QStringLiteral("Valider")});
    if (statut != StatutPaiement::annule)
        actions.push_back({QStringLiteral("annuler"), QStringLiteral("Annuler")});
    actions.push_back({QStringLiteral("voir_eleve"), QStringLiteral("Voir le dossier")});
    return actions;
}

void PaiementsListModel::setPaiements(std::vector<Paiement> paiements) {
    // The replacement sits between the two reset calls so that attached views drop their old
    // indexes and read the rows again; a reference taken from paiement() does not outlive it.
    beginResetModel();
    paiements_ = std::move(paiements);
    endResetModel();
}

int PaiementsListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(paiements_.size());
}

QVariant PaiementsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Paiement& p = paiements_[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return p.numeroRecu + QStringLiteral(" — ") + CurrencyFormatter::format(p.montantTotal);
    return {};
}

QRect PaiementTile::zoneMenu(const QRect& rect) {
    const QRect carte = rect.adjusted(12, 4, -12, -4);
    // For a rect at 0,0 of 400 by 76, the card covers x 12 to 387 and y 4 to 71, so the button is
    // the 36-pixel square at 343,19. paint() insets the card by the same 12 and 4; changing one
    // place alone would shift the button against its card.
    return QRect(carte.right() - 44, carte.center().y() - 18, 36, 36);
}

QSize PaiementTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), hauteur);
}

void PaiementTile::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Behind a proxy model the cast gives null and nothing is drawn.
    const auto* model = qobject_cast<const PaiementsListModel*>(index.model());
    if (!model)
        return;
    const Paiement& paiement = model->paiement(index.row());
    const bool annule = paiement.statut == StatutPaiement::annule;
    // The view's other items use the same painter, so the pen, brush, font and antialiasing set
    // here are undone by restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect carte = option.rect.adjusted(12, 4, -12, -4);
    const bool survol = option.state & QStyle::State_MouseOver;
    p->setPen(QPen(kBord, 1));
    p->setBrush(survol ? palette::hoverFill : palette::white);
    // The half-pixel inset keeps the 1-pixel border, which is centred on its path, wholly inside
    // the card.
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    // Mode icon on a tint of its colour.
    const QColor couleurMode = caisse_ui::couleurMode(paiement.mode);
    const QRect pastille(carte.left() + 14, carte.center().y() - 22, 44, 44);
    p->setPen(Qt::NoPen);
    p->setBrush(teinte(couleurMode, 31));
    p->drawRoundedRect(pastille, 10, 10);
    p->drawPixmap(pastille.center() - QPoint(12, 12), pixmapIcone(paiement.mode.icone(), couleurMode, 24));

    // Menu button and amount on the right.
    const QRect menu = zoneMenu(option.rect);
    p->drawPixmap(menu.center() - QPoint(12, 12), pixmapIcone(QStringLiteral("more_vert"), kGrisTuile, 24));
    QFont montantFont = ui::textFont(ui::Text::Body, ui::TextSize::Large, true);
    montantFont.setStrikeOut(annule);
    const QString montant = CurrencyFormatter::format(paiement.montantTotal);
    const int largeurMontant = QFontMetrics(montantFont).horizontalAdvance(montant);
    const QRect zoneMontant(menu.left() - 8 - largeurMontant, carte.top(), largeurMontant, carte.height());
    p->setFont(montantFont);
    p->setPen(annule ? kGrisClair : palette::green);
    p->drawText(zoneMontant, Qt::AlignRight | Qt::AlignVCenter, montant);

    // Receipt number and status badge, then the detail line.
    const int gauche = pastille.right() + 14;
    // In the 400-pixel example the text starts at 83 and a 100-pixel amount at 235, which leaves
    // 235 - 16 - 83 = 136. The floor of 0 covers a card too narrow for its amount.
    const int largeur = std::max(0, zoneMontant.left() - 16 - gauche);
    QFont numeroFont = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
    numeroFont.setStrikeOut(annule);
    const QFontMetrics fmNumero(numeroFont);
    QFont badgeFont = ui::textFont(ui::Text::Caption, ui::TextSize::Small, true);
    badgeFont.setPixelSize(11);
    const QString statut = paiement.statut.libelle();
    const int largeurBadge = QFontMetrics(badgeFont).horizontalAdvance(statut) + 16;
    const int haut = carte.top() + 14;
    // The badge keeps its full width and the number gives way: with 136 available and a 60-pixel
    // badge, the number is cut to 68.
    const QString numero =
        fmNumero.elidedText(paiement.numeroRecu, Qt::ElideRight, std::max(0, largeur - largeurBadge - 8));
    p->setFont(numeroFont);
    p->setPen(ui::textColor({}));
    // Measured on the cut text, so the badge, placed from this right edge, follows what is really
    // drawn.
    const QRect ligneNumero(gauche, haut, fmNumero.horizontalAdvance(numero), 22);
    p->drawText(ligneNumero, Qt::AlignLeft | Qt::AlignVCenter, numero);
    const QColor couleurStatut = couleurStatutPaiement(paiement.statut);
    const QRect badge(ligneNumero.right() + 8, haut + 1, largeurBadge, 20);
    p->setPen(Qt::NoPen);
    p->setBrush(teinte(couleurStatut, 31));
    p->drawRoundedRect(badge, 10, 10);
    p->setPen(couleurStatut);
    p->setFont(badgeFont);
    p->drawText(badge, Qt::AlignCenter, statut);

    QFont petit = ui::textFont(ui::Text::Caption);
    const QFontMetrics fmPetit(petit);
    p->setFont(petit);
    p->setPen(kGrisTuile);
    p->drawText(QRect(gauche, ligneNumero.bottom() + 6, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                fmPetit.elidedText(ligneDetailPaiement(paiement), Qt::ElideRight, largeur));
    p->restore();
}

} // namespace korvane
