/*
 * Turns a list of classes into grouped rows and paints them as cards. ClassesListModel::setClasses
 * flattens the classes through grouperClasses into header and card lines, and the model adds one
 * closing row that has no line behind it. ClasseCard asks the model what a row is, then sizes it
 * and paints a header, a card or nothing. The occupancy helpers are plain functions of a Classe,
 * so the count and the bar of a card are coloured from the same state.
 */
#include "features/classes/presentation/widgets/classe_card.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace korvane {

namespace {

const QColor vertSucces(0x15, 0x80, 0x3D);
const QColor grisClasseCard(0x4B, 0x55, 0x63);
const QColor bord(0xE5, 0xE7, 0xEB);
const QColor fondPiste(0xE5, 0xE7, 0xEB);
const QColor fondTag(0xF1, 0xF4, 0xF8);

// The card inside its row: 8 pixels free at each side and 4 above and below, so two cards in a row
// stand 8 apart. Painting and zoneActions both start from it and must keep doing so to agree.
QRect carteDans(const QRect& rect) {
    return rect.adjusted(8, 4, -8, -4);
}

} // namespace

QColor _couleurNiveau(NiveauScolaire niveau) {
    switch (niveau) {
    case NiveauScolaire::ci:
    case NiveauScolaire::cp:
    case NiveauScolaire::ce1:
    case NiveauScolaire::ce2:
    case NiveauScolaire::cm1:
    case NiveauScolaire::cm2:
        return vertSucces;
    case NiveauScolaire::sixieme:
    case NiveauScolaire::cinquieme:
    case NiveauScolaire::quatrieme:
    case NiveauScolaire::troisieme:
    case NiveauScolaire::elementaire:
        return palette::blue;
    case NiveauScolaire::seconde:
    case NiveauScolaire::premiere:
    case NiveauScolaire::terminale:
    case NiveauScolaire::moyen:
        return palette::amber;
    default:
        return palette::green;
    }
}

// Raises the lightness by delta and keeps hue and saturation. vertSucces has a lightness of about
// 0.29, so 0.12 more gives about 0.41. The cap matters because fromHslF refuses components above
// 1. The result is opaque whatever the alpha of the input.
QColor plusClairHsl(const QColor& couleur, double delta) {
    const QColor hsl = couleur.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                            float(std::min(1.0, double(hsl.lightnessF()) + delta)));
}

double occupationClasse(const Classe& classe) {
    // Without a positive maximum there is no ratio to compute; 0 avoids the division and leaves
    // the bar empty.
    if (classe.effectifMax <= 0)
        return 0;
    // An overfull class stays at 1, so 32 students for 30 places do not push the bar past its
    // track.
    return std::clamp(double(classe.effectifActuel) / double(classe.effectifMax), 0.0, 1.0);
}

qint64 placesLibres(const Classe& classe) {
    // 32 students for 30 places give 0 here, not -2.
    return std::max<qint64>(0, classe.effectifMax - classe.effectifActuel);
}

EtatOccupation etatOccupation(const Classe& classe) {
    // Tested on the raw counts and before the ratio, since a full class also exceeds 0.9. With 30
    // places, 27 students are still normal (exactly 0.9), 28 are presquePlein and 30 or more are
    // plein. A class with 0 places counts as plein even when empty, although its occupation is 0.
    if (classe.effectifActuel >= classe.effectifMax)
        return EtatOccupation::plein;
    if (occupationClasse(classe) > 0.9)
        return EtatOccupation::presquePlein;
    return EtatOccupation::normal;
}

QColor couleurEffectif(EtatOccupation etat) {
    switch (etat) {
    case EtatOccupation::plein:
        return palette::red;
    case EtatOccupation::presquePlein:
        return palette::amber;
    case EtatOccupation::normal:
        break;
    }
    // The normal count is written in the ordinary text colour, whereas couleurBarreCarte makes the
    // normal bar green; the two functions differ in this case only.
    return ui::textColor({});
}

QColor couleurBarreCarte(EtatOccupation etat) {
    switch (etat) {
    case EtatOccupation::plein:
        return palette::red;
    case EtatOccupation::presquePlein:
        return palette::amber;
    case EtatOccupation::normal:
        break;
    }
    return vertSucces;
}

// Works on indices from levelOrder, so the classes are copied once, into their lines. Two classes
// in a first group and one in a second give five lines: a header ending in "2 classes", two cards,
// a header ending in "1 classe", one card. No classes give no lines.
std::vector<LigneListeClasses> grouperClasses(const std::vector<Classe>& classes) {
    const std::vector<std::size_t> ordre = levelOrder(classes);

    // Groups by level index: the group names are made once, not once per class.
    const auto& niveaux = NiveauScolaire::values();
    std::vector<QString> groupeDe(niveaux.size());
    for (std::size_t n = 0; n < niveaux.size(); ++n)
        groupeDe[n] = niveaux[n].groupe();
    QHash<QString, int> parGroupe;
    // Counted in a first pass, because a header shows its group's total before the group's cards
    // are reached. The lookup relies on index() being the position of the level in values().
    for (const Classe& c : classes)
        ++parGroupe[groupeDe[std::size_t(c.niveau.index())]];

    std::vector<LigneListeClasses> lignes;
    lignes.reserve(classes.size() + std::size_t(parGroupe.size()));
    const QString* groupePrecedent = nullptr;
    for (std::size_t i : ordre) {
        const Classe& c = classes[i];
        const QString& groupe = groupeDe[std::size_t(c.niveau.index())];
        // Compares group names, not levels, so neighbouring levels of one group share a header.
        // This needs an order that keeps a group together; a split group would get its header
        // twice, each with the full total.
        if (!groupePrecedent || groupe != *groupePrecedent) {
            const int k = parGroupe.value(groupe);
            lignes.push_back({groupe + QStringLiteral("  ·  ") + QString::number(k) +
                                  QStringLiteral(" classe") + (k >= 2 ? QStringLiteral("s") : QString()),
                              std::nullopt});
            // Points into groupeDe, which is not resized after it is filled, so the pointer stays
            // valid through the loop.
            groupePrecedent = &groupe;
        }
        lignes.push_back({QString(), c});
    }
    return lignes;
}

void ClassesListModel::setClasses(const std::vector<Classe>& classes) {
    // The reset tells the views to drop their indexes. Pointers obtained from classe() or
    // references into lignes() do not survive it either.
    beginResetModel();
    lignes_ = grouperClasses(classes);
    endResetModel();
}

int ClassesListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || lignes_.empty())
        return 0;
    // One extra row closes the list: five lines make six rows, and row 5 has neither class nor
    // text. An empty list returns 0 above, so the closing row never stands alone.
    return int(lignes_.size()) + 1;
}

// Null for a header, for the closing row and for a row out of range. The pointer leads into
// lignes_ and holds only until the next setClasses.
const Classe* ClassesListModel::classe(int row) const {
    if (row < 0 || row >= int(lignes_.size()) || !lignes_[std::size_t(row)].classe)
        return nullptr;
    return &*lignes_[std::size_t(row)].classe;
}

bool ClassesListModel::estEntete(int row) const {
    return row >= 0 && row < int(lignes_.size()) && lignes_[std::size_t(row)].estEntete();
}

QVariant ClassesListModel::data(const QModelIndex& index, int role) const {
    // The closing row is a valid index beyond the lines, so it must be turned away before lignes_
    // is indexed.
    if (!index.isValid() || index.row() >= int(lignes_.size()))
        return {};
    const LigneListeClasses& l = lignes_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return l.classe ? l.classe->nom : l.entete;
    case EnteteRole:
        return l.estEntete();
    default:
        return {};
    }
}

QRect ClasseCard::zoneActions(const QRect& rect) {
    const QRect carte = carteDans(rect);
    // A 36 by 36 square at the top right of the card. For a row from x 0 with width 400, the card
    // ends at 391 and the square covers 347 to 382. peindreCarte centres the icon in it and ends
    // the text 8 pixels before it.
    return QRect(carte.right() - 44, carte.top() + 10, 36, 36);
}

QSize ClasseCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ClassesListModel*>(index.model());
    // The closing row, and any row of another model, gets the height hauteurFin; paint leaves the
    // same rows blank.
    if (!model || index.row() >= int(model->lignes().size()))
        return QSize(option.rect.width(), hauteurFin);
    return QSize(option.rect.width(), model->estEntete(index.row()) ? hauteurEntete : hauteurCarte);
}

void ClasseCard::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ClassesListModel*>(index.model());
    if (!model || index.row() >= int(model->lignes().size()))
        return;
    if (const Classe* c = model->classe(index.row())) {
        peindreCarte(p, option, *c);
        return;
    }
    p->save();
    QFont f = ui::textFont(ui::Text::Section, ui::TextSize::Regular, true);
    f.setPixelSize(15);
    p->setFont(f);
    p->setPen(palette::green);
    const QRect zone = option.rect.adjusted(12, 12, -12, -4);
    const QString texte = model->lignes()[std::size_t(index.row())].entete;
    p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, texte);
    // The rule starts 12 pixels after the measured text and runs at mid height to the right edge,
    // so the text must be measured in the font it was drawn with.
    const int fin = zone.left() + QFontMetrics(f).horizontalAdvance(texte) + 12;
    p->setPen(QPen(bord, 1));
    p->drawLine(fin, zone.center().y(), zone.right(), zone.center().y());
    p->restore();
}

void ClasseCard::peindreCarte(QPainter* p, const QStyleOptionViewItem& option, const Classe& c) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect carte = carteDans(option.rect);
    const bool survol = option.state & QStyle::State_MouseOver;
    p->setPen(QPen(bord, 1));
    p->setBrush(survol ? palette::hoverFill : palette::white);
    // The half pixel inset puts the centre of the 1 pixel pen on pixel centres; without it,
    // antialiasing would smear the straight edges over two pixels.
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    // Level badge.
    const QColor couleur = _couleurNiveau(c.niveau);
    const QRect badge(carte.left() + 16, carte.top() + 16, 56, 56);
    QLinearGradient degrade(badge.topLeft(), badge.bottomRight());
    degrade.setColorAt(0, couleur);
    degrade.setColorAt(1, plusClairHsl(couleur, 0.12));
    p->setPen(Qt::NoPen);
    p->setBrush(degrade);
    p->drawRoundedRect(badge, 12, 12);
    QFont badgeFont = ui::textFont(ui::Text::Body, ui::TextSize::Large, true);
    const QString abreviation = c.niveau.abreviation();
    // An abbreviation wider than 48 pixels, the badge less 4 at each side, is set 3 pixels smaller
    // but not below 10: size 16 becomes 13, and 12 becomes 10.
    if (QFontMetrics(badgeFont).horizontalAdvance(abreviation) > badge.width() - 8)
        badgeFont.setPixelSize(std::max(10, badgeFont.pixelSize() - 3));
    p->setFont(badgeFont);
    p->setPen(palette::white);
    p->drawText(badge, Qt::AlignCenter, abreviation);

    // "Actions".
    const QRect actions = zoneActions(option.rect);
    p->drawPixmap(actions.center() - QPoint(12, 12), pixmapIcone(QStringLiteral("more_vert"), grisClasseCard, 24));

    // right() is the last pixel inside the badge, so adding 17 leaves 16 free pixels before the
    // text.
    const int gauche = badge.right() + 17;
    const int droite = actions.left() - 8;

    // Name, then "INACTIF".
    const QFont nomFont = ui::textFont(ui::Text::Body, ui::TextSize::Large, true);
    QFont tagFont = ui::textFont(ui::Text::Caption, ui::TextSize::Small, true);
    tagFont.setPixelSize(10);
    const QString tag = QStringLiteral("INACTIF");
    // Room for the tag: its text, 12 pixels of padding and the 8 pixel gap before it. An active
    // class reserves nothing and its name may use the full width.
    const int largeurTag = c.actif ? 0 : QFontMetrics(tagFont).horizontalAdvance(tag) + 12 + 8;
    const QFontMetrics fmNom(nomFont);
    const QString nom = fmNom.elidedText(c.nom, Qt::ElideRight, std::max(0, droite - gauche - largeurTag));
    const QRect ligne1(gauche, carte.top() + 12, droite - gauche, 24);
    p->setFont(nomFont);
    p->setPen(ui::textColor({}));
    p->drawText(ligne1, Qt::AlignLeft | Qt::AlignVCenter, nom);
    if (!c.actif) {
        // Placed after the name as shortened, not at the right edge. The name gave up largeurTag
        // beforehand and the gap is taken off the width again, so the tag ends at droite at the
        // latest.
        const QRect zoneTag(gauche + fmNom.horizontalAdvance(nom) + 8, ligne1.center().y() - 9,
                            largeurTag - 8, 18);
        p->setPen(Qt::NoPen);
        p->setBrush(fondTag);
        p->drawRoundedRect(zoneTag, 4, 4);
        p->setFont(tagFont);
        p->setPen(grisClasseCard);
        p->drawText(zoneTag, Qt::AlignCenter, tag);
    }

    // Level and stream.
    QFont petit = ui::textFont(ui::Text::Caption);
    petit.setPixelSize(13);
    const QFontMetrics fmPetit(petit);
    QString niveau = c.niveau.libelle();
    if (c.filiere)
        niveau += QStringLiteral(" — ") + c.filiere->libelle();
    p->setFont(petit);
    p->setPen(grisClasseCard);
    const QRect ligne2(gauche, ligne1.bottom() + 2, droite - gauche, 20);
    p->drawText(ligne2, Qt::AlignLeft | Qt::AlignVCenter,
                fmPetit.elidedText(niveau, Qt::ElideRight, ligne2.width()));

    // Occupancy: people, count, bar, then the year at the end.
    const EtatOccupation etat = etatOccupation(c);
    const int y3 = carte.bottom() - 30;
    // This line lies below the actions button and may therefore run further right than the name,
    // to 16 pixels from the card's edge.
    const int droiteLigne = carte.right() - 16;
    int x = gauche;
    p->drawPixmap(x, y3 + 2, pixmapIcone(QStringLiteral("groups"), grisClasseCard, 16));
    x += 22;
    QFont compteFont = petit;
    compteFont.setWeight(QFont::DemiBold);
    const QString compte =
        QString::number(c.effectifActuel) + QStringLiteral(" / ") + QString::number(c.effectifMax);
    p->setFont(compteFont);
    p->setPen(couleurEffectif(etat));
    const int largeurCompte = QFontMetrics(compteFont).horizontalAdvance(compte);
    p->drawText(QRect(x, y3, largeurCompte + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, compte);
    x += largeurCompte + 12;

    const int largeurAnnee = fmPetit.horizontalAdvance(c.anneeAcademique);
    // The year is laid out from the right: its text, 20 pixels for the icon, then a 16 pixel gap
    // where the bar must end. The bar gets what is left between the count and that point.
    const int debutAnnee = droiteLigne - largeurAnnee - 20;
    const int finBarre = debutAnnee - 16;
    // On a narrow card the bar is the part that gives way: with 8 pixels or fewer it is left out,
    // while the count and the year are still drawn.
    if (finBarre > x + 8) {
        const QRectF piste(x, y3 + 7, finBarre - x, 6);
        p->setPen(Qt::NoPen);
        p->setBrush(fondPiste);
        p->drawRoundedRect(piste, 3, 3);
        const double occupation = occupationClasse(c);
        if (occupation > 0) {
            p->setBrush(couleurBarreCarte(etat));
            // The fill is a share of the track: 24 of 30 students on a 100 pixel track fill 80
            // pixels.
            p->drawRoundedRect(QRectF(piste.left(), piste.top(), piste.width() * occupation, piste.height()),
                               3, 3);
        }
    }
    p->drawPixmap(debutAnnee, y3 + 2, pixmapIcone(QStringLiteral("calendar"), grisClasseCard, 16));
    // The count changed the font to DemiBold; the year was measured in petit and must be drawn in
    // it to fit its rectangle.
    p->setFont(petit);
    p->setPen(grisClasseCard);
    p->drawText(QRect(debutAnnee + 20, y3, largeurAnnee + 2, 20), Qt::AlignLeft | Qt::AlignVCenter,
                c.anneeAcademique);
    p->restore();
}

bool ClasseCard::isCard(const QModelIndex& index) const {
    const auto* classes = qobject_cast<const ClassesListModel*>(index.model());
    // False for headers, for the closing row and for any index of another model.
    return classes && classes->classe(index.row());
}

} // namespace korvane
