/*
 * Builds the cards, rows and gauges of the payment statistics from figures handed over at
 * construction. The constructors turn those figures into child widgets at once and keep no copy of
 * the statistics, so new figures call for new widgets. Carte supplies the frame and inner layout
 * that the larger cards and the small figure cards fill through corps(), and the percentages shown
 * as text go through p(). Jauge and Trait paint themselves, while ValeurAjustee picks its font
 * size again at each resize.
 */
#include "features/frais/statistiques/presentation/widgets/statistiques_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "framework/ui/card.h"
#include "framework/ui/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane::statistiques_ui {

namespace {

const QColor kPiste(0xF1, 0xF4, 0xF8);
const QColor kVertSucces(0x15, 0x80, 0x3D);
const QColor kGris(0x4B, 0x55, 0x63);
const QColor kTrait(0xE5, 0xE7, 0xEB);

QLabel* gris(const QString& t, const char* nom) {
    auto* l = ui::makeText(ui::Text::Caption, t, {.tone = ui::Tone::Muted}, nom);
    // Wrapping lets a long caption grow downwards instead of forcing its card wider.
    l->setWordWrap(true);
    return l;
}

class Trait : public QWidget {
public:
    // With a height of 9 the line is drawn at y = 9 / 2 = 4, which leaves four pixels free above
    // and below it.
    Trait() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), kTrait);
    }
};

} // namespace

QString p(double valeur) {
    static const QLocale fr(QLocale::French, QLocale::France);
    // Never "-0,0 %" for a value that rounds to zero.
    double arrondi = std::round(valeur * 10.0) / 10.0;
    // Negative zero equals 0, so this assignment swaps it for a positive one. For -0.04, the
    // rounding gives -0.0 and the text becomes "0,0 %".
    if (arrondi == 0)
        arrondi = 0;
    return fr.toString(arrondi, 'f', 1) + QStringLiteral(" %");
}

QString compte(qint64 nombre, const QString& nom) {
    return QString::number(nombre) + QLatin1Char(' ') + nom + (nombre >= 2 ? QStringLiteral("s") : QString());
}

// Two layouts are nested: the outer one stretches the ui::Card over the whole widget, and corps_
// sits on that card. Widgets added through corps() therefore become children of the inner card,
// not direct children of the Carte.
Carte::Carte(int marge, QWidget* parent)
    : QWidget(parent) {
    auto* fond = new ui::Card(this);
    fond->setRadius(12);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(fond);
    corps_ = new QVBoxLayout(fond);
    corps_->setContentsMargins(marge, marge, marge, marge);
    corps_->setSpacing(8);
}

Titre::Titre(const QString& t, QWidget* parent)
    : QLabel(parent) {
    ui::setTextLook(this, ui::Text::Section, {.strong = true});
    // Set before the text so that characters such as "<" are shown as they are and never read as
    // rich text.
    setTextFormat(Qt::PlainText);
    setText(t);
    setObjectName(QStringLiteral("titreSection"));
    setContentsMargins(2, 14, 0, 2);
}

// std::clamp lets NaN through, so values that are not finite are turned into 0 first. Otherwise
// 87.5 gives 0.875, 130 gives 1 and -5 gives 0.
Jauge::Jauge(double pourcentage, int epaisseur, QWidget* parent)
    : QWidget(parent)
    , remplissage_(std::isfinite(pourcentage) ? std::clamp(pourcentage / 100.0, 0.0, 1.0) : 0.0) {
    setObjectName(QStringLiteral("jauge"));
    setFixedHeight(epaisseur);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Jauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    painter.setBrush(kPiste);
    painter.drawRoundedRect(QRectF(rect()), r, r);
    // An empty gauge shows its track alone. Without this return, the minimum width below would
    // draw a dot for 0 %.
    if (remplissage_ <= 0)
        return;
    painter.setBrush(palette::green);
    // The fill is at least as wide as it is high, so a tiny share still shows as a full round dot.
    // In a gauge 200 wide and 10 high, 2 % would be 4 wide and is drawn 10 wide.
    painter.drawRoundedRect(QRectF(0, 0, std::max<qreal>(height(), width() * remplissage_), height()), r, r);
}

ValeurAjustee::ValeurAjustee(const QString& t, QWidget* parent)
    : QLabel(parent) {
    ui::setTextLook(this, ui::Text::Figure, {.strong = true});
    setTextFormat(Qt::PlainText);
    setText(t);
    // Keeps the full-size font before any reduction. ajuster() measures from it each time, so the
    // text grows back when the label widens.
    base_ = font();
    // The Ignored policy lets the layout make the label narrower than its text, which is what
    // triggers the reduction. The minimum height stays that of the full-size font, so the row does
    // not get lower when the text shrinks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(QFontMetrics(base_).height());
}

// A minimum width of zero keeps a long amount from widening its column.
QSize ValeurAjustee::minimumSizeHint() const {
    return {0, QFontMetrics(base_).height()};
}

void ValeurAjustee::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ajuster();
}

// Scales the font by the ratio of available width to full-size text width. A text 200 wide in a
// space of 150 gives 0.75, so a 24 px font becomes 18 px. The size stops at 6 px or 5 pt, and a
// text that already fits takes the full-size font again.
void ValeurAjustee::ajuster() {
    const int largeur = QFontMetrics(base_).horizontalAdvance(text());
    QFont f = base_;
    const int place = contentsRect().width();
    // A width of zero, possible before the label is laid out, would give a scale of 0, so the
    // full-size font is kept.
    if (largeur > place && place > 0) {
        const double echelle = double(place) / double(largeur);
        // pixelSize() is -1 for a font sized in points, and the reduction then works on the point
        // size.
        if (base_.pixelSize() > 0)
            f.setPixelSize(std::max(6, int(base_.pixelSize() * echelle)));
        else
            f.setPointSizeF(std::max(5.0, base_.pointSizeF() * echelle));
    }
    // A font change makes the label ask for a new layout, so an identical font is not set again.
    if (f != font())
        setFont(f);
}

Recouvrement::Recouvrement(const statistiques::StatistiquesPaiements& s, QWidget* parent)
    : Carte(16, parent) {
    setObjectName(QStringLiteral("recouvrement"));
    corps()->addWidget(gris(QStringLiteral("Taux de recouvrement"), "libelle"));
    corps()->addWidget(ui::makeText(ui::Text::Figure, p(s.tauxRecouvrement),
                                    {.size = ui::TextSize::Large, .strong = true, .color = palette::green},
                                    "tauxRecouvrement"));
    // The gauge limits the rate but the text above does not: a rate of 105 reads "105,0 %" beside
    // a full bar.
    corps()->addWidget(new Jauge(s.tauxRecouvrement, 10));
    corps()->addWidget(gris(CurrencyFormatter::format(s.encaisse) + QStringLiteral(" encaissés sur ") +
                                CurrencyFormatter::format(s.net) + QStringLiteral(" attendus"),
                            "ligneRecouvrement"));
}

namespace {

QWidget* carteChiffre(const QString& libelle, const QString& valeur, const std::optional<QString>& legende,
                      const char* nom) {
    // Created without a parent; the grid in ChiffresCles gives it one when the card is added.
    auto* carte = new Carte(12);
    carte->setObjectName(QString::fromLatin1(nom));
    carte->corps()->setSpacing(2);
    carte->corps()->addWidget(ui::makeText(
        ui::Text::Caption, libelle, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "libelle"));
    auto* v = new ValeurAjustee(valeur);
    v->setObjectName(QStringLiteral("valeur"));
    carte->corps()->addWidget(v);
    if (legende)
        carte->corps()->addWidget(gris(*legende, "legende"));
    // The stretch takes the spare height, so the content stays at the top when the neighbouring
    // card has a legend and is taller.
    carte->corps()->addStretch(1);
    return carte;
}

// A sum taken off the total: a minus before it, none before nothing.
QString montantDeduit(Montant montant) {
    if (montant == 0)
        return CurrencyFormatter::format(0);
    return QStringLiteral("\u2212 ") + CurrencyFormatter::format(montant);
}

} // namespace

ChiffresCles::ChiffresCles(const statistiques::StatistiquesPaiements& s, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chiffresCles"));
    // Share of the net still to be collected: 250 left out of 1000 gives 25. A net of zero gives 0
    // instead of a division by zero.
    const double part = s.net == 0 ? 0.0 : double(s.reste) * 100.0 / double(s.net);
    QWidget* cartes[] = {
        carteChiffre(QStringLiteral("Total des frais"), CurrencyFormatter::format(s.brut), std::nullopt,
                     "chiffreBrut"),
        carteChiffre(QStringLiteral("Réductions"),
                     montantDeduit(s.reductions),
                     p(s.tauxReduction) + QStringLiteral(" du total"), "chiffreReductions"),
        carteChiffre(QStringLiteral("Net attendu"), CurrencyFormatter::format(s.net), std::nullopt,
                     "chiffreNet"),
        carteChiffre(QStringLiteral("Reste à encaisser"), CurrencyFormatter::format(s.reste), p(part),
                     "chiffreReste"),
        carteChiffre(QStringLiteral("Encaissé ce mois"), CurrencyFormatter::format(s.encaisseMois),
                     std::nullopt, "chiffreMois"),
        carteChiffre(QStringLiteral("À valider"), CurrencyFormatter::format(s.enAttenteValidation),
                     compte(s.nombreEnAttenteValidation, QStringLiteral("paiement")), "chiffreAValider"),
    };
    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(8);
    // Position i goes to row i / 2 and column i % 2, so the fourth card (i = 3) lands in row 1,
    // column 1. The bound must follow the size of cartes.
    for (int i = 0; i < 6; ++i)
        grille->addWidget(cartes[i], i / 2, i % 2);
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
}

SituationEleves::SituationEleves(const statistiques::StatistiquesPaiements& s, QWidget* parent)
    : Carte(12, parent) {
    setObjectName(QStringLiteral("situationEleves"));
    struct Statut {
        const char* code;
        const char* libelle;
        const char* icone;
        QColor couleur;
    };
    // This array sets the order of the rows, and a code of parStatut that it does not list gets no
    // row.
    const Statut statuts[] = {
        {"solde", "Soldés", "check_circle", kVertSucces},
        {"exonere", "Exonérés", "verified", kVertSucces},
        {"a_jour", "À jour", "schedule", palette::blue},
        {"en_retard", "En retard", "warning", palette::red},
        {"sans_echeancier", "Sans échéancier", "help", kGris},
    };
    for (const Statut& st : statuts) {
        const auto it = s.parStatut.find(QString::fromLatin1(st.code));
        if (it == s.parStatut.end() || it->second.nombre <= 0)
            continue;
        auto* ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("statut_") + QString::fromLatin1(st.code));
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        auto* icone = new QLabel;
        icone->setPixmap(pixmapIcone(QString::fromLatin1(st.icone), st.couleur, 20));
        h->addWidget(icone);
        // The labels contain accents and need UTF-8 decoding, while the codes and icon names are
        // plain ASCII.
        h->addWidget(ui::makeText(ui::Text::Body, QString::fromUtf8(st.libelle), {}, "libelle"), 1);
        h->addWidget(
            ui::makeText(ui::Text::Body, QString::number(it->second.nombre), {.strong = true}, "nombre"));
        auto* part = ui::makeText(ui::Text::Caption, p(it->second.part), {.tone = ui::Tone::Muted}, "part");
        // Each row has its own layout, so a fixed width with right alignment is what lines the
        // percentages up from row to row.
        part->setFixedWidth(72);
        part->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(part);
        corps()->addWidget(ligne);
    }
    corps()->addWidget(new Trait);
    auto* total = new QWidget;
    total->setObjectName(QStringLiteral("totalEleves"));
    auto* h = new QHBoxLayout(total);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Total élèves"), {.strong = true}, "libelle"),
                 1);
    // The total comes from the statistics and is not summed from the rows above, so statuses
    // without a row do not lower it.
    h->addWidget(ui::makeText(ui::Text::Body, QString::number(s.totalEleves), {.strong = true}, "nombre"));
    corps()->addWidget(total);
}

BarreTaux::BarreTaux(const QString& titre, const std::optional<QString>& sousTitre, double pourcentage,
                     const QString& detail, const QString& suffixe, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("barreTaux"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 4, 0, 4);
    colonne->setSpacing(4);
    auto* haut = new QHBoxLayout;
    auto* t = ui::makeText(ui::Text::Body, titre, {.strong = true}, "titre");
    t->setWordWrap(true);
    haut->addWidget(t, 1);
    // The title takes the spare width and may wrap; top alignment keeps the percentage level with
    // its first line.
    haut->addWidget(ui::makeText(ui::Text::Body, p(pourcentage), {.strong = true}, "pourcentage"), 0,
                    Qt::AlignTop);
    colonne->addLayout(haut);
    if (sousTitre)
        colonne->addWidget(gris(*sousTitre, "sousTitre"));
    colonne->addWidget(new Jauge(pourcentage, 8));
    colonne->addWidget(
        gris(detail + QStringLiteral(" · ") + p(pourcentage) + QLatin1Char(' ') + suffixe, "detail"));
}

} // namespace korvane::statistiques_ui
