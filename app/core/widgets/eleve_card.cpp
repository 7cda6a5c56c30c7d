/*
 * Supplies the student list's model and paints each row as a card. The model keeps students and
 * class labels in two vectors matched by position, and `paint` reads both straight from it rather
 * than through roles. A card is laid out from its two ends: avatar on the left, button and badge
 * on the right, and the text takes the width left between them. The button's rectangle is computed
 * in one place for both drawing and hit testing.
 */
#include "core/widgets/eleve_card.h"

#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

const QColor avatarFille(0xE5, 0xB8, 0x2E);
const QColor vertInscrit(0x15, 0x80, 0x3D);
const QColor grey(0x4B, 0x55, 0x63);
const QColor bord(0xE5, 0xE7, 0xEB);

QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

} // namespace

QColor couleurStatut(StatutEleve statut) {
    switch (statut) {
    case StatutEleve::inscrit:
        return vertInscrit;
    case StatutEleve::redoublant:
        return palette::amber;
    case StatutEleve::transfere:
        return palette::blue;
    case StatutEleve::abandon:
        return palette::red;
    case StatutEleve::diplome:
        return palette::gold;
    }
    // Reached only by a value that matches no case above.
    return vertInscrit;
}

// An empty name is skipped, so the result may be one letter, or nothing when both are empty.
QString initialesEleve(const Eleve& eleve) {
    QString out;
    if (!eleve.prenoms.isEmpty())
        out += eleve.prenoms.left(1);
    if (!eleve.nom.isEmpty())
        out += eleve.nom.left(1);
    return out.toUpper();
}

void ElevesListModel::setEleves(std::vector<Eleve> eleves, std::vector<std::optional<QString>> labels) {
    beginResetModel();
    eleves_ = std::move(eleves);
    labels_ = std::move(labels);
    // Gives every student a label slot, which `classeLabel` relies on when it indexes by row: with
    // 3 students and 2 labels, the third gets an empty one and reads "Classe non affectée".
    // Surplus labels are dropped.
    labels_.resize(eleves_.size());
    endResetModel();
}

int ElevesListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(eleves_.size());
}

QString ElevesListModel::classeLabel(int row) const {
    const auto& label = labels_[std::size_t(row)];
    return label ? *label : QStringLiteral("Classe non affectée");
}

QVariant ElevesListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Eleve& e = eleves_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return e.nomComplet();
    case ClasseLabelRole:
        return classeLabel(index.row());
    default:
        return {};
    }
}

QRect EleveCard::zoneActions(const QRect& rect) {
    // The insets must stay equal to those in `paint` and to the side margin of 8 given to
    // `CardDelegate`. For a 400 by 92 row at the origin the card spans x 8 to 391, and the button
    // x 347 to 382 and y 27 to 62.
    const QRect carte = rect.adjusted(8, 4, -8, -4);
    return QRect(carte.right() - 44, carte.center().y() - 18, 36, 36);
}

QSize EleveCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), hauteur);
}

void EleveCard::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The index must come directly from an `ElevesListModel`; through a proxy model the cast fails
    // and the row stays blank.
    const auto* model = qobject_cast<const ElevesListModel*>(index.model());
    if (!model)
        return;
    const Eleve& e = model->eleve(index.row());
    // The view paints its rows with one painter, so the pen, brush and font set here must not leak
    // into the next row.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect carte = option.rect.adjusted(8, 4, -8, -4);
    const bool survol = option.state & QStyle::State_MouseOver;
    p->setPen(QPen(bord, 1));
    p->setBrush(survol ? palette::hoverFill : palette::white);
    // A 1 pixel pen is centred on its path; the half pixel inset puts the border on whole pixels,
    // inside the card.
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    // Avatar.
    const QRect avatar(carte.left() + 16, carte.center().y() - 26, 52, 52);
    paintInitialsDisc(p, avatar, e.sexe == Sexe::feminin ? avatarFille : palette::green,
                      ui::textFont(ui::Text::Body, ui::TextSize::Large, true), initialesEleve(e));

    // Badge and actions on the right.
    const QRect actions = zoneActions(option.rect);
    p->drawPixmap(actions.center() - QPoint(12, 12), pixmapIcone(QStringLiteral("more_vert"), grey, 24));
    const QColor couleur = couleurStatut(e.statut);
    QFont badgeFont = ui::textFont(ui::Text::Caption, ui::TextSize::Small, true);
    badgeFont.setPixelSize(11);
    badgeFont.setWeight(QFont::DemiBold);
    const QString libelle = e.statut.libelle();
    // The badge grows with its label, 12 pixels of padding on each side, and is placed leftwards
    // from the button. A 50 pixel label makes it 74 wide, starting at x 265 in a 400 pixel row.
    const int largeurBadge = QFontMetrics(badgeFont).horizontalAdvance(libelle) + 24;
    const QRect badge(actions.left() - 8 - largeurBadge, carte.center().y() - 12, largeurBadge, 24);
    // The status colour at about 30% for the border and 12% for the fill.
    p->setPen(QPen(alpha(couleur, 77), 1));
    p->setBrush(alpha(couleur, 31));
    p->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->setPen(couleur);
    p->setFont(badgeFont);
    p->drawText(badge, Qt::AlignCenter, libelle);

    // Three lines of text between avatar and badge.
    const int gauche = avatar.right() + 17;
    const int largeur = badge.left() - 12 - gauche;
    const QFont nomFont = ui::textFont(ui::Text::Body, ui::TextSize::Large, true);
    p->setFont(nomFont);
    p->setPen(ui::textColor({}));
    const QRect ligne1(gauche, carte.top() + 12, largeur, 22);
    p->drawText(ligne1, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nomFont).elidedText(e.nomComplet(), Qt::ElideRight, largeur));

    QFont petit = ui::textFont(ui::Text::Caption);
    petit.setPixelSize(12);
    const QFont mono = monospaceFont(petit);
    const QFontMetrics fmPetit(petit);
    const QFontMetrics fmMono(mono);
    // Draws an icon and its text at `x`, then moves `x` past them so the next call continues the
    // line. If the column starts at 92 and is 161 wide, a 60 pixel text puts the next piece at 182
    // with 53 left for its text. A long first piece can use up the line, hence the clamp to zero.
    auto morceau = [&](int& x, int y, const QString& icone, const QString& texte, const QFont& font) {
        p->drawPixmap(x, y + 3, pixmapIcone(icone, grey, 14));
        x += 18;
        p->setFont(font);
        p->setPen(grey);
        const QFontMetrics fm(font);
        const int reste = gauche + largeur - x;
        const QString vu = fm.elidedText(texte, Qt::ElideRight, std::max(0, reste));
        p->drawText(QRect(x, y, std::max(0, reste), 20), Qt::AlignLeft | Qt::AlignVCenter, vu);
        x += fm.horizontalAdvance(vu) + 12;
    };
    int x = gauche;
    // In a row starting at y 0 the three lines begin at 16, 41 and 61 and end at 80, within a card
    // that ends at 87; a change to `hauteur` has to leave room for them.
    const int y2 = ligne1.bottom() + 4;
    morceau(x, y2, QStringLiteral("badge"), e.matricule, mono);
    morceau(x, y2, QStringLiteral("cake"), QString::number(e.age()) + QStringLiteral(" ans"), petit);
    x = gauche;
    const int y3 = y2 + 20;
    morceau(x, y3, QStringLiteral("school"), model->classeLabel(index.row()), petit);
    morceau(x, y3, QStringLiteral("calendar"), DateUtils::formatDate(e.dateInscription), petit);
    Q_UNUSED(fmPetit);
    Q_UNUSED(fmMono);
    p->restore();
}

} // namespace korvane
