/*
 * Draws the parts of the fees page: the three figure cards, the action tiles and the error box.
 * StatsBloc reduces a list of payments to one sum and two counts at each call, keeping nothing of
 * the list. ActionTile positions its children itself: each resize runs placer(), which picks a
 * narrow or a wide arrangement and cuts the full texts again to the room left. The labels
 * therefore hold only what is displayed, while the whole title and subtitle stay in the tile's
 * members.
 */
#include "features/frais/hub/presentation/widgets/frais_hub_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::frais_hub {

namespace {

const QColor kVertSucces(0x15, 0x80, 0x3D);
const QColor kOrange(0xEA, 0x58, 0x0C);
const QColor kFondErreur(0xFC, 0xEA, 0xEA);
// An alpha of 77 out of 255, about 30 %, lets the box's background show through the border.
const QColor kBordErreur(0xDC, 0x26, 0x26, 77);

constexpr int kCarreTile = 48;
constexpr int kCarreCompact = 36;
constexpr int kChevron = 20;
// Below this width the texts go under the icon.
constexpr int kLargeurCompacte = 200;

// The icon in the tile's colour on a square of that colour at 12 %.
class CarreIcone : public QWidget {
public:
    // The size set here is only a start: ActionTile::placer() shrinks the square to 36 in a narrow
    // tile.
    CarreIcone(QString icone, QColor couleur, QWidget* parent = nullptr)
        : QWidget(parent)
        , icone_(std::move(icone))
        , couleur_(couleur) {
        setFixedSize(kCarreTile, kCarreTile);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fond = couleur_;
        fond.setAlphaF(0.12f);
        QPainterPath carre;
        carre.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(carre, fond);
        // The icon stays at 26 pixels whatever the square's size, with a margin of 11 in a square
        // of 48 and 5 in one of 36. Passing the device pixel ratio keeps it sharp on dense
        // screens.
        const QPixmap pix = pixmapIcone(icone_, couleur_, 26, devicePixelRatioF());
        p.drawPixmap(QPointF((width() - 26) / 2.0, (height() - 26) / 2.0), pix);
    }

private:
    QString icone_;
    QColor couleur_;
};

// `texte` broken at `largeur` into at most `lignes` lines, the last one cut with an ellipsis when
// some text is left over.
QString couperLignes(const QString& texte, const QFont& police, int largeur, int lignes) {
    if (largeur <= 0)
        return {};
    QTextLayout mise(texte, police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    mise.beginLayout();
    QStringList resultat;
    for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
        // The width has to be set before the line's length is read, since it decides how much text
        // the line takes.
        ligne.setLineWidth(largeur);
        // The last allowed line takes all the remaining text, not just its own share, so that
        // elidedText() can see whether something is left over.
        if (resultat.size() + 1 == lignes) {
            const QString reste = texte.mid(ligne.textStart());
            resultat << QFontMetrics(police).elidedText(reste, Qt::ElideRight, largeur);
            break;
        }
        // Trimming removes the space on which the line was broken.
        resultat << texte.mid(ligne.textStart(), ligne.textLength()).trimmed();
    }
    mise.endLayout();
    return resultat.join(QLatin1Char('\n'));
}

} // namespace

// ----- StatsBloc

StatsBloc::StatsBloc(QWidget* parent)
    : QWidget(parent)
    , total_(new KpiCard(QStringLiteral("Total encaissé"), QStringLiteral("wallet"), palette::green,
                         KpiCard::Shape::Compact))
    , especes_(new KpiCard(QStringLiteral("Espèces"), QStringLiteral("payments"), kVertSucces,
                           KpiCard::Shape::Compact))
    , mobileMoney_(new KpiCard(QStringLiteral("Mobile Money"), QStringLiteral("phone"), kOrange,
                               KpiCard::Shape::Compact)) {
    total_->setObjectName(QStringLiteral("kpiTotal"));
    especes_->setObjectName(QStringLiteral("kpiEspeces"));
    mobileMoney_->setObjectName(QStringLiteral("kpiMobileMoney"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    for (KpiCard* carte : {total_, especes_, mobileMoney_})
        ligne->addWidget(carte, 1);
    // The cards read zero from the start, before any payment list arrives.
    afficher({});
}

// The first card shows an amount, the other two a number of payments. Cash 5000, mobile money 3000
// and another mode 2000 give a total of 10000, then 1 and 1: other modes count in the total alone.
void StatsBloc::afficher(const std::vector<Paiement>& paiements) {
    MontantSum total;
    int especes = 0;
    int mobile = 0;
    for (const Paiement& p : paiements) {
        // Refunds are not takings, as on the journal's bar.
        if (!p.compte())
            continue;
        total += p.montantTotal;
        if (p.mode == ModePaiement::especes)
            ++especes;
        else if (p.mode.categorie() == QLatin1String("mobile_money"))
            ++mobile;
    }
    total_->setValeur(total.value().compactText());
    especes_->setValeur(QString::number(especes));
    mobileMoney_->setValeur(QString::number(mobile));
}

// ----- ActionTile

ActionTile::ActionTile(QString icone, QString titre, QString sousTitre, QColor couleur,
                       std::function<void()> action, QWidget* parent)
    : ui::ClickableCard(parent)
    , titre_(std::move(titre))
    , sousTitre_(std::move(sousTitre))
    , couleur_(couleur)
    , carre_(new CarreIcone(std::move(icone), couleur_, this))
    , titreLabel_(ui::makeText(ui::Text::Body, {}, {.strong = true}, this))
    , sousTitreLabel_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, this))
    , chevron_(new QLabel(this)) {
    // Assistive tools get the full texts, since the labels may hold shortened ones.
    setAccessibleName(titre_);
    setAccessibleDescription(sousTitre_);
    setOnClick(std::move(action));
    // The grid imposes the size through setGeometry(), which a minimum size would override.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(0, 0);
    titreLabel_->setObjectName(QStringLiteral("titreTile"));
    sousTitreLabel_->setObjectName(QStringLiteral("sousTitreTile"));
    chevron_->setPixmap(
        pixmapIcone(QStringLiteral("chevron_right"), ui::textColor({.tone = ui::Tone::Muted}), kChevron));
    chevron_->setFixedSize(kChevron, kChevron);
    placer();
}

QString ActionTile::titreAffiche() const {
    return titreLabel_->text();
}

QString ActionTile::sousTitreAffiche() const {
    return sousTitreLabel_->text();
}

bool ActionTile::compacte() const {
    return width() < kLargeurCompacte;
}

void ActionTile::resizeEvent(QResizeEvent* event) {
    ui::ClickableCard::resizeEvent(event);
    placer();
}

// Wide enough, the texts stand at the right of the icon; in a narrow tile, below it.
void ActionTile::placer() {
    // The labels' own fonts give the line heights, so the layout follows the theme's text sizes.
    const QFontMetrics mt(titreLabel_->font());
    const QFontMetrics ms(sousTitreLabel_->font());
    const bool etroite = compacte();
    const int marge = etroite ? 12 : 16;
    const int cote = etroite ? kCarreCompact : kCarreTile;
    carre_->setFixedSize(cote, cote);
    // In a wide tile this leaves the width less 114: margin 16, square 48, gap 12, then gap 8,
    // chevron 20 and right margin 10. A tile of 241 has 127 pixels for its texts.
    const int largeurTexte = etroite ? width() - 2 * marge : width() - marge - cote - 12 - 8 - kChevron - 10;
    // A tile narrower than its two margins would give a negative width; at 0, couperLignes()
    // returns an empty text.
    const int largeur = std::max(0, largeurTexte);
    titreLabel_->setText(mt.elidedText(titre_, Qt::ElideRight, largeur));
    // A narrow tile has room for one line of subtitle.
    const int lignes = etroite && height() < marge + cote + 6 + mt.height() + 2 * ms.height() + marge ? 1 : 2;
    sousTitreLabel_->setText(couperLignes(sousTitre_, sousTitreLabel_->font(), largeur, lignes));
    // Counts the lines actually produced, which may be fewer than allowed; the geometry below
    // depends on it, so the text must be set first.
    const int hauteurSous = ms.height() * int(sousTitreLabel_->text().count(QLatin1Char('\n')) + 1);
    if (etroite) {
        carre_->move(marge, marge);
        chevron_->move(width() - marge - kChevron + 4, marge + (cote - kChevron) / 2);
        const int y = marge + cote + 6;
        titreLabel_->setGeometry(marge, y, largeur, mt.height());
        sousTitreLabel_->setGeometry(marge, y + mt.height() + 2, largeur, hauteurSous);
    } else {
        carre_->move(marge, (height() - cote) / 2);
        chevron_->move(width() - 10 - kChevron, (height() - kChevron) / 2);
        const int x = marge + cote + 12;
        // Title, gap and subtitle are centred as one block, so a one-line subtitle sits as well
        // balanced as one of two lines.
        const int bloc = mt.height() + 4 + hauteurSous;
        const int y = (height() - bloc) / 2;
        titreLabel_->setGeometry(x, y, largeur, mt.height());
        sousTitreLabel_->setGeometry(x, y + mt.height() + 4, largeur, hauteurSous);
    }
}

// ----- ErreurBox

ErreurBox::ErreurBox(QWidget* parent)
    : QWidget(parent)
    , texte_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error})) {
    texte_->setObjectName(QStringLiteral("texteErreur"));
    texte_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(14, 12, 14, 12);
    ligne->setSpacing(10);
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("error"), palette::red, 20));
    // Aligned to the top, the icon stays beside the first line when a long message wraps.
    ligne->addWidget(icone, 0, Qt::AlignTop);
    ligne->addWidget(texte_, 1);
}

void ErreurBox::setMessage(const QString& message) {
    texte_->setText(message);
}

QString ErreurBox::message() const {
    return texte_->text();
}

void ErreurBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forme;
    // The half-pixel inset puts the centre of the 1-pixel border in the middle of a pixel row; on
    // the edge itself, half of it would be clipped and the rest blurred.
    forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(forme, kFondErreur);
    p.setPen(QPen(kBordErreur, 1));
    p.drawPath(forme);
}

} // namespace korvane::frais_hub
