/*
 * Supplies the building blocks of an account view (framed cards, titles, notes, chips, separators
 * and reduction tiles) and the functions that turn codes, percentages, signed amounts and dates
 * into French text. A Carte wraps an inner Fond that paints the frame, and the widgets derived
 * from it lay out their content on corps(). ReductionTile gets its title and subtitle from the
 * text functions and reports a removal click by a signal, leaving the change itself to whoever
 * listens. Codes that the lookups do not know come back unchanged, so they are shown raw instead
 * of disappearing.
 */
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"

#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/domain/entities/type_bourse.h"
#include "features/frais/domain/entities/type_remise.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvane::compte_eleve_ui {

namespace {
// Used both for the card's radius and for the clip of the band; if they differed, the band would
// not follow the card's corners.
constexpr int kRayon = 12;
const QColor kTrait(0xE5, 0xE7, 0xEB);
} // namespace

namespace {

// A card with a five-pixel band of colour down its left edge. An invalid QColor, which is what {}
// gives, means no band; Info and ReductionTile use that.
class Fond : public ui::Card {
public:
    Fond(QColor bande, QWidget* parent)
        : ui::Card(parent)
        , bande_(bande) {
        setRadius(kRayon);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, otherwise its background would cover the band.
        ui::Card::paintEvent(event);
        if (!bande_.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(rect()), kRayon, kRayon);
        // The band is a plain rectangle; clipping it to the card's rounded shape keeps its corners
        // from sticking out.
        p.setClipPath(forme);
        p.fillRect(QRect(0, 0, 5, height()), bande_);
    }

private:
    QColor bande_;
};

} // namespace

Carte::Carte(QColor bande, QWidget* parent)
    : QWidget(parent)
    , bande_(bande)
    , corps_(new Fond(bande, this)) {
    // This layout holds only the frame. A widget can have one layout, so content needs its own on
    // corps(); a second one set on the Carte would be refused by Qt.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(corps_);
}

Titre::Titre(const QString& texte, QWidget* bouton, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("titreSection"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(2, 12, 0, 2);
    auto* l = ui::makeText(ui::Text::Section, texte, {.strong = true}, this);
    l->setObjectName(QStringLiteral("texteTitre"));
    ligne->addWidget(l, 1);
    // The button is optional. When given, it becomes a child of this title through the layout and
    // is destroyed with it.
    if (bouton)
        ligne->addWidget(bouton);
}

Info::Info(const QString& texte, const char* nom, QWidget* parent)
    : Carte({}, parent)
    , texte_(ui::makeText(ui::Text::Body, texte, {.tone = ui::Tone::Muted}, this)) {
    setObjectName(QString::fromLatin1(nom));
    texte_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(corps());
    ligne->setContentsMargins(16, 14, 16, 14);
    // The label was created as a child of this widget; adding it to the layout of corps() moves it
    // under the inner frame.
    ligne->addWidget(texte_);
}

QString Info::texte() const {
    return texte_->text();
}

// DossierFinancierCard looks up the first QLabel in this chip to read the status, so the text
// should stay the only label here.
Puce::Puce(const QString& texte, QColor couleur, QWidget* parent)
    : QWidget(parent)
    , texte_(ui::makeText(ui::Text::Caption, texte, {.strong = true, .color = couleur}, this))
    , couleur_(couleur) {
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(10, 3, 10, 3);
    ligne->addWidget(texte_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Puce::texte() const {
    return texte_->text();
}

void Puce::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    fond.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    const qreal r = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), r, r);
}

Separateur::Separateur(QWidget* parent)
    : QWidget(parent) {
    // An odd height leaves equal room around the line: 9 / 2 is 4, so the one-pixel line at y = 4
    // has four pixels above and four below.
    setFixedHeight(9);
}

void Separateur::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() / 2, width(), 1), kTrait);
}

// The minus sign is added here, so montantCalcule is expected as a positive figure. Zero is shown
// without a sign. When retirable is false, no button is made and retirer_ is left as it was
// initialised.
ReductionTile::ReductionTile(const ReductionCompte& r, bool retirable, QWidget* parent)
    : Carte({}, parent)
    , titre_(ui::makeText(ui::Text::Body, compte_eleve::libelleReduction(r), {.strong = true}, this))
    , sousTitre_(ui::makeText(ui::Text::Caption, compte_eleve::sousTitreReduction(r),
                              {.tone = ui::Tone::Muted}, this))
    , montant_(ui::makeText(ui::Text::Body,
                            r.montantCalcule == 0 ? CurrencyFormatter::format(0)
                                                  : QStringLiteral("\u2212 ") +
                                                        CurrencyFormatter::format(r.montantCalcule),
                            {.strong = true, .color = kVertSucces}, this)) {
    setObjectName(QStringLiteral("reductionTile"));
    sousTitre_->setWordWrap(true);
    auto* ligne = new QHBoxLayout(corps());
    ligne->setContentsMargins(16, 10, 8, 10);
    ligne->setSpacing(12);
    auto* icone = new QLabel(this);
    icone->setPixmap(
        pixmapIcone(r.categorie == QLatin1String("bourse") ? QStringLiteral("school") : QStringLiteral("tag"),
                    kVertSucces, 24));
    ligne->addWidget(icone, 0, Qt::AlignVCenter);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(titre_);
    col->addWidget(sousTitre_);
    ligne->addLayout(col, 1);
    ligne->addWidget(montant_, 0, Qt::AlignVCenter);
    if (retirable) {
        retirer_ = new QToolButton(this);
        retirer_->setObjectName(QStringLiteral("boutonRetirer"));
        // The namespace is needed because the local label named icone hides the function of that
        // name.
        retirer_->setIcon(korvane::icone(QStringLiteral("delete"), palette::red, 20));
        retirer_->setToolTip(QStringLiteral("Retirer la réduction"));
        retirer_->setAccessibleName(QStringLiteral("Retirer la réduction"));
        retirer_->setAutoRaise(true);
        retirer_->setCursor(Qt::PointingHandCursor);
        // The click is only passed on as retraitDemande; the tile neither removes the reduction
        // nor hides itself.
        connect(retirer_, &QToolButton::clicked, this, &ReductionTile::retraitDemande);
        ligne->addWidget(retirer_, 0, Qt::AlignVCenter);
    }
}

QString ReductionTile::titre() const {
    return titre_->text();
}
QString ReductionTile::sousTitre() const {
    return sousTitre_->text();
}
QString ReductionTile::montant() const {
    return montant_->text();
}

} // namespace korvane::compte_eleve_ui

namespace korvane {

namespace compte_eleve {

// "bourse" looks the type up among the scholarships and any other category among the discounts. A
// scholarship type that is not found is not tried as a discount: the raw code is returned.
QString libelleType(const QString& categorie, const QString& type) {
    if (categorie == QLatin1String("bourse")) {
        if (auto t = TypeBourse::fromCode(type))
            return t->libelle();
    } else if (auto t = TypeRemise::fromCode(type)) {
        return t->libelle();
    }
    return type;
}

QString libelleReduction(const ReductionCompte& reduction) {
    // A label entered on the reduction wins over the one for its type; an empty label counts as
    // absent.
    if (reduction.libelle && !reduction.libelle->isEmpty())
        return *reduction.libelle;
    return libelleType(reduction.categorie, reduction.type);
}

QString libelleFrais(const QString& code) {
    static const std::pair<const char*, const char*> table[] = {
        {"inscription", "Inscription"}, {"scolarite", "Scolarité"}, {"cantine", "Cantine"},
        {"transport", "Transport"},     {"uniforme", "Uniforme"},   {"fournitures", "Fournitures"},
        {"examen", "Examen"},           {"sortie", "Sortie"},       {"autre", "Autre"},
    };
    // The comparison is exact, case included. The codes are plain ASCII, but the labels hold
    // accents and therefore have to be decoded as UTF-8.
    for (const auto& [c, libelle] : table)
        if (code == QLatin1String(c))
            return QString::fromUtf8(libelle);
    return code;
}

QString libelleMode(const QString& code) {
    static const std::pair<const char*, const char*> table[] = {
        {"especes", "Espèces"},
        {"mobile_money", "Mobile Money"},
        {"nita_transfert", "Nita transfert"},
        {"amanata", "Amanata"},
        {"airtel_money", "Airtel Money"},
        {"cheque", "Chèque"},
        {"virement", "Virement"},
        {"carte", "Carte"},
    };
    for (const auto& [c, libelle] : table)
        if (code == QLatin1String(c))
            return QString::fromUtf8(libelle);
    return code;
}

namespace {

// "#,##0.##" in French: at most two decimals, none when whole.
QString pourcentage(double valeur) {
    const QLocale fr(QLocale::French, QLocale::France);
    // Two decimals are always written, then the surplus is cut: 12.5 goes from "12,50" to "12,5",
    // and 33.333 is rounded to "33,33".
    QString texte = fr.toString(std::round(valeur * 100.0) / 100.0, 'f', 2);
    const QString virgule = fr.decimalPoint();
    // The decimal comma ends the loop, so the zeros of the whole part survive: "100,00" shrinks to
    // "100," and no further, and the step below drops the comma.
    while (texte.endsWith(QLatin1Char('0')) && texte.contains(virgule))
        texte.chop(1);
    if (texte.endsWith(virgule))
        texte.chop(virgule.size());
    return texte;
}

} // namespace

// Builds up to four parts in a fixed order: category, value, scope and funding body. A half
// scholarship limited to two fees reads "Bourse · 50 % · sur Scolarité, Transport".
QString sousTitreReduction(const ReductionCompte& r) {
    QStringList parts;
    parts << (r.categorie == QLatin1String("bourse") ? QStringLiteral("Bourse") : QStringLiteral("Remise"));
    // A percentage takes precedence over a fixed amount when both are set; with neither, the value
    // part is left out.
    if (r.pourcentage)
        parts << pourcentage(*r.pourcentage) + QStringLiteral(" %");
    else if (r.montant)
        parts << CurrencyFormatter::format(*r.montant);
    // An empty list of fee types means no restriction, hence the whole total, not that nothing is
    // covered.
    if (r.limitesAuxTypes.isEmpty()) {
        parts << QStringLiteral("sur le total");
    } else {
        QStringList libelles;
        for (const QString& code : r.limitesAuxTypes)
            libelles << libelleFrais(code);
        parts << QStringLiteral("sur ") + libelles.join(QStringLiteral(", "));
    }
    if (r.organismeFinanceur)
        parts << *r.organismeFinanceur;
    return parts.join(QStringLiteral(" · "));
}

// The amount is negated before it is formatted, so the typographic minus and its space replace the
// sign that the number itself would carry. Zero and positive amounts get no sign.
QString montantSigne(Montant montant) {
    // The most negative amount shows the largest magnitude there is.
    if (montant < 0)
        return QStringLiteral("\u2212 ") + (-montant).text();
    return montant.text();
}

QString dateCourte(const QDateTime& date) {
    static const QLocale fr(QLocale::French, QLocale::France);
    // The day is taken as stored, in the time zone the value carries, with no conversion to local
    // time. The month is abbreviated in French whatever the system language.
    return fr.toString(date.date(), QStringLiteral("d MMM yyyy"));
}

} // namespace compte_eleve

} // namespace korvane
