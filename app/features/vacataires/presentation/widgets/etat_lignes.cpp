/*
 * Turns a statement into what its list screen shows: a summary, one card per line and the action a
 * tap on a line leads to. LignesEtatModel::setEtat builds all cards at once through
 * LigneCard::depuis and keeps them; the delegate then measures rows from the subtitle role and
 * paints from the stored card. Texts and states are therefore decided here once per statement, and
 * painting only places them. Cards do not follow later changes: a new statement has to go through
 * setEtat.
 */
#include "features/vacataires/presentation/widgets/etat_lignes.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/vacataires/presentation/pdf/etat_vacation_pdf_generator.h"
#include "features/vacataires/presentation/widgets/etat_dialogs.h"
#include "framework/ui/text.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane::vacataires {

namespace {

const QColor kGrisLigneEtat = QColor::fromRgb(0x4B5563);
const QColor kBord = QColor::fromRgb(0xE5E7EB);
constexpr int kMarge = 16;
// Width kept at the right for the net and what lies under it. A card 400 wide leaves 400 - 2 × 16
// - 170 = 198 pixels for the title and subtitle.
constexpr int kLargeurFin = 170;

// The subtitle's lines travel as one text separated by line breaks. An empty text still splits
// into one empty entry, so a row is never measured with zero lines.
QStringList lignesSousTitre(const QModelIndex& index) {
    return index.data(Qt::UserRole).toString().split(QLatin1Char('\n'));
}

} // namespace

// Uses the PDF's own number format, so hours read the same on screen and on paper.
QString heuresEtat(double heures) {
    return heuresPdf(heures) + QStringLiteral(" h");
}

ResumeEtat ResumeEtat::depuis(const EtatVacation& etat) {
    ResumeEtat r;
    // total() takes the amount to add up as a function, hence these two small selectors.
    const auto brut = [](const LigneEtatVacation& l) { return l.brut; };
    const auto net = [](const LigneEtatVacation& l) { return l.net; };
    r.saisis = QStringLiteral("%1 / %2 vacataire(s) saisi(s)").arg(etat.nbSaisies()).arg(etat.lignes.size());
    r.totaux = heuresEtat(etat.totalHeures()) + QStringLiteral(" · brut ") + CurrencyFormatter::format(etat.total(brut)) +
               QStringLiteral(" · net ") + CurrencyFormatter::format(etat.total(net));
    r.colonnes = QStringLiteral("Colonnes : ") + QStringList(etat.colonnes.begin(), etat.colonnes.end()).join(QStringLiteral(" / "));

    // A closure wins over an earlier reopening: a month closed, reopened and closed again reads as
    // closed.
    if (etat.cloture) {
        r.statut = Statut::Cloture;
        r.texteStatut = QStringLiteral("Clôturé le ") + _quand(etat.cloture->le);
        if (etat.cloture->par)
            r.texteStatut += QStringLiteral(" par ") + *etat.cloture->par;
    } else if (etat.derniereReouverture) {
        const EvenementEtat& e = *etat.derniereReouverture;
        r.statut = Statut::Rouvert;
        r.texteStatut = QStringLiteral("Rouvert le ") + _quand(e.le);
        if (e.par)
            r.texteStatut += QStringLiteral(" par ") + *e.par;
        if (e.motif && !e.motif->isEmpty())
            r.texteStatut += QStringLiteral(" : « ") + *e.motif + QStringLiteral(" »");
        r.texteStatut += QStringLiteral(" — à reclôturer");
    } else {
        // Neither closed nor reopened: statut keeps the default it was created with.
        r.texteStatut = QStringLiteral("Non clôturé : les heures restent modifiables (état imprimé « provisoire »).");
    }

    const size_t payees = etat.lignesPayees().size();
    const size_t aPayer = etat.lignesAPayer().size();
    // A closed month shows the payment line even at zero paid; an open one shows it only if some
    // payment exists.
    r.montrerPayees = payees > 0 || etat.cloture.has_value();
    // Complete means nothing left to pay, which also holds at 0 / 0.
    r.payeesCompletes = aPayer == 0;
    // Unpaid lines count for zero. The typed qint64{0} gives both branches the same type as the
    // net.
    const qint64 netPaye = etat.total([](const LigneEtatVacation& l) { return l.paiement ? l.net : qint64{0}; });
    // The second figure adds paid lines and lines to pay, not all lines: 3 paid and 2 to pay read
    // "3 / 5" even if the statement has 8 lines.
    r.payees = QStringLiteral("Payées : %1 / %2 · net payé ").arg(payees).arg(payees + aPayer) +
               CurrencyFormatter::format(netPaye);
    return r;
}

LigneCard LigneCard::depuis(const EtatVacation& etat, const LigneEtatVacation& ligne) {
    LigneCard c;
    c.titre = ligne.nomComplet;
    QStringList sous;
    // An absent discipline and an empty one are treated alike.
    sous << (ligne.discipline && !ligne.discipline->isEmpty() ? *ligne.discipline : QStringLiteral("Discipline à préciser"));
    QStringList sites;
    // Sites without hours are skipped: hours of 12, 0 and 4 list the first and third columns only.
    for (size_t i = 0; i < 3; ++i)
        if (ligne.heures[i] > 0)
            sites << etat.colonnes[i] + QStringLiteral(" : ") + heuresEtat(ligne.heures[i]);
    sous << (sites.isEmpty() ? QStringLiteral("Aucune heure saisie") : sites.join(QStringLiteral(" · ")));
    // Deductions get a line only when their sum is above zero, so a subtitle has two or three
    // entries and row heights vary with it.
    const qint64 retenues = ligne.isb + ligne.cumulAutresRetenues;
    if (retenues > 0)
        sous << QStringLiteral("Retenues : ") + CurrencyFormatter::format(retenues);
    c.sousTitre = sous.join(QLatin1Char('\n'));
    c.saisie = ligne.saisie;
    // Without entered hours the net, note and receipt number stay empty; paint relies on saisie to
    // draw an icon in their place.
    if (!ligne.saisie)
        return c;
    c.net = CurrencyFormatter::format(ligne.net);
    // The receipt number comes first, whether the month is open or closed. Failing that, amber
    // marks an amount that can be paid now, and grey covers the rest: an open month, or a closed
    // one with nothing to pay.
    if (ligne.paiement) {
        c.numeroQuittance = ligne.paiement->numeroQuittance;
    } else if (etat.cloture && ligne.net > 0) {
        c.note = Note::Ambre;
        c.texteNote = QStringLiteral("net · à payer");
    } else {
        c.note = Note::Gris;
        c.texteNote = QStringLiteral("net");
    }
    return c;
}

// The order of the tests is the rule. A paid line opens its receipt even on a reopened month; a
// closed month then allows payment if there is something to pay; an open one allows entry; what
// remains, closed with a net below 1, is locked.
ToucherLigne actionLigne(const EtatVacation& etat, const LigneEtatVacation& ligne) {
    if (ligne.paiement)
        return ToucherLigne::Quittance;
    if (etat.cloture && ligne.net >= 1)
        return ToucherLigne::PayerLigne;
    if (!etat.cloture)
        return ToucherLigne::Saisir;
    return ToucherLigne::Verrouille;
}

// The cards change between the begin and end calls, as Qt requires of a reset. Views drop their
// selection and current item when this happens.
void LignesEtatModel::setEtat(const EtatVacation& etat) {
    beginResetModel();
    cartes_.clear();
    cartes_.reserve(etat.lignes.size());
    for (const LigneEtatVacation& l : etat.lignes)
        cartes_.push_back(LigneCard::depuis(etat, l));
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int LignesEtatModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cartes_.size());
}

QVariant LignesEtatModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LigneCard& c = carte(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.titre;
    case Qt::UserRole:
        // Read back by lignesSousTitre to work out the row's height.
        return c.sousTitre;
    default:
        return {};
    }
}

// Uses the same fonts as paint, and the two must change together. With a 20-pixel title, 16-pixel
// captions and three lines, the height is 8 + 12 + 20 + 4 + 48 + 12 + 8 = 112; paint draws a card
// of 104 in it, whose text ends 84 pixels down.
QSize LigneCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QFontMetrics titre(ui::textFont(ui::Text::Body, ui::TextSize::Regular, true));
    const QFontMetrics petit(ui::textFont(ui::Text::Caption));
    const int lignes = int(lignesSousTitre(index).size());
    return {400, 8 + 12 + titre.height() + 4 + lignes * petit.height() + 12 + 8};
}

void LigneCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The card comes from the model itself and not through roles, so the view must use
    // LignesEtatModel directly: behind a proxy model nothing would be drawn.
    const auto* model = qobject_cast<const LignesEtatModel*>(index.model());
    if (!model)
        return;
    const LigneCard& c = model->carte(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Four pixels off the top and bottom of each row leave a gap of eight between neighbouring
    // cards.
    const QRect carte = option.rect.adjusted(0, 4, 0, -4);
    p->setPen(QPen(kBord, 1));
    p->setBrush(option.state & QStyle::State_MouseOver ? palette::hoverFill : palette::white);
    // Half a pixel inwards centers the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing and inside the card.
    p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const int gauche = carte.left() + kMarge;
    const int largeur = carte.width() - 2 * kMarge - kLargeurFin;
    const QFont titreFont = ui::textFont(ui::Text::Body, ui::TextSize::Regular, true);
    const QFont petitFont = ui::textFont(ui::Text::Caption);
    const QFontMetrics titreM(titreFont);
    const QFontMetrics petitM(petitFont);
    int y = carte.top() + 12;
    p->setFont(titreFont);
    p->setPen(ui::textColor({}));
    // Long titles end in an ellipsis instead of running under the amount.
    p->drawText(QRect(gauche, y, largeur, titreM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                titreM.elidedText(c.titre, Qt::ElideRight, largeur));
    y += titreM.height() + 4;
    p->setFont(petitFont);
    p->setPen(ui::textColor({.tone = ui::Tone::Muted}));
    for (const QString& l : c.sousTitre.split(QLatin1Char('\n'))) {
        p->drawText(QRect(gauche, y, largeur, petitM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    petitM.elidedText(l, Qt::ElideRight, largeur));
        y += petitM.height();
    }

    // QRect::right() is the last pixel inside, not the one after: for a card from x 0 to 399, this
    // column runs from 213 to 382.
    const QRect fin(carte.right() - kMarge - kLargeurFin, carte.top(), kLargeurFin, carte.height());
    if (!c.saisie) {
        p->drawPixmap(QPoint(fin.right() - 22, fin.center().y() - 11), pixmapIcone(QStringLiteral("notes"), palette::amber, 22));
        // The early exit needs its own restore to balance the save above.
        p->restore();
        return;
    }
    // The net ends at the card's middle and the second line starts two pixels below it, so the
    // pair sits around the center.
    const int haut = fin.center().y() - titreM.height();
    p->setFont(titreFont);
    p->setPen(palette::green);
    p->drawText(QRect(fin.left(), haut, fin.width(), titreM.height()), Qt::AlignRight | Qt::AlignVCenter, c.net);
    const QRect dessous(fin.left(), haut + titreM.height() + 2, fin.width(), petitM.height());
    p->setFont(petitFont);
    if (!c.numeroQuittance.isEmpty()) {
        const QColor vert = QColor::fromRgb(0x15803D);
        p->setPen(vert);
        // The number is right-aligned, so its width tells where it begins. With a right edge at
        // 382 and a width of 80, the number starts at 303 and the 14-pixel icon fills 284 to 297,
        // just before it.
        const int l = petitM.horizontalAdvance(c.numeroQuittance);
        p->drawText(dessous, Qt::AlignRight | Qt::AlignVCenter, c.numeroQuittance);
        p->drawPixmap(QPoint(dessous.right() - l - 18, dessous.center().y() - 7), pixmapIcone(QStringLiteral("check_circle"), vert, 14));
    } else {
        p->setPen(c.note == LigneCard::Note::Ambre ? palette::amber : kGrisLigneEtat);
        p->drawText(dessous, Qt::AlignRight | Qt::AlignVCenter, c.texteNote);
    }
    p->restore();
}

} // namespace korvane::vacataires
