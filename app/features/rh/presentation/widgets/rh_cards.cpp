/*
 * Builds the cards for staff members and payslips, and the coloured pill both of them use. The
 * staff card composes its own lines from the employee, whereas the payslip card lays out texts
 * prepared beforehand and only decides which lines and buttons appear. Neither card carries out an
 * action: a click emits a signal with the card's employee or payslip, and the receiver does the
 * work. Widgets are created without a parent and get the card as parent once their layout is
 * attached to it.
 */
#include "features/rh/presentation/widgets/rh_cards.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "features/rh/presentation/widgets/rh_dialog_parts.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A small caption over an amount; the emphasised one in bold dark green.
QWidget* montant(const QString& libelle, const QString& valeur, bool accent, const char* nom) {
    // The frame has no parent on return, so the caller must put it in a layout, which then takes
    // care of its ownership.
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(2);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted}));
    auto* chiffre = ui::makeText(ui::Text::Body, valeur,
                                 accent ? ui::TextLook{.strong = true, .color = palette::green} : ui::TextLook{});
    chiffre->setObjectName(QString::fromLatin1(nom));
    colonne->addWidget(chiffre);
    return cadre;
}

QPushButton* bouton(const QString& texte, const QString& nomIcone, const QColor& couleur, const char* nom) {
    auto* b = new QPushButton(icone(nomIcone, couleur, 18), texte);
    b->setObjectName(QString::fromLatin1(nom));
    // A dynamic property that a style sheet can select on. Qt evaluates such selectors when it
    // polishes the widget, so it is set before the button is shown.
    b->setProperty("variant", QStringLiteral("text"));
    return b;
}

} // namespace

BadgeRh::BadgeRh(const QString& texte, const QColor& couleur, QWidget* parent)
    : QLabel(texte, parent)
    , couleur_(couleur) {
    setObjectName(QStringLiteral("badge"));
    ui::setTextLook(this, ui::Text::Caption, {.strong = true, .color = couleur});
    // These margins count in the label's size hint and leave room around the text for the rounded
    // ends drawn in paintEvent.
    setContentsMargins(10, 3, 10, 3);
    setAlignment(Qt::AlignCenter);
}

void BadgeRh::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = couleur_;
    // Only the local copy is made translucent, so the tint stays light and couleur_ keeps its full
    // strength.
    fond.setAlphaF(0.12);
    QPainterPath forme;
    const QRectF r = QRectF(rect());
    // A radius of half the height gives a pill, and a full circle when the badge is square: the 40
    // by 40 avatar gets a radius of 20.
    forme.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(forme, fond);
    // QLabel::paintEvent opens its own painter on this widget, and two cannot be active at once,
    // so this one ends first. The background is filled before the call because the text must land
    // on top.
    p.end();
    QLabel::paintEvent(event);
}

// Joins the parts that apply, in a fixed order: a job "Comptable" in category "B", with no family
// allowance rate and not declared, gives "Comptable · B · Hors CNSS". It reads only its argument,
// which lets the constructor call it while the members are still being initialised.
QString EmployeCard::fonction(const Employe& e) {
    QStringList morceaux{e.fonction};
    if (e.categorie && !e.categorie->isEmpty())
        morceaux << *e.categorie;
    if (e.tauxAbattementFamille > 0)
        morceaux << QStringLiteral("abatt. ") + rh_dialogs::tauxTexte(e.tauxAbattementFamille) + QStringLiteral(" %");
    if (!e.declareCnss)
        morceaux << QStringLiteral("Hors CNSS");
    return morceaux.join(QStringLiteral(" · "));
}

EmployeCard::EmployeCard(const Employe& employe, QWidget* parent)
    : ui::Card(parent)
    , employe_(employe)
    , fonction_(ui::makeText(ui::Text::Caption, fonction(employe), {.tone = ui::Tone::Muted}))
    , contrat_(ui::makeText(ui::Text::Caption, {}))
    , modifier_(new QToolButton)
    , paie_(new QPushButton(icone(QStringLiteral("receipt"), palette::green, 18), QStringLiteral("Paie"))) {
    setObjectName(QStringLiteral("card"));
    // The avatar shows the first letter of the given names, "A" for "Awa", or a question mark when
    // there are none.
    const QString initiale = employe_.prenoms.isEmpty() ? QStringLiteral("?") : employe_.prenoms.left(1);
    auto* avatar = new BadgeRh(initiale.toUpper(), palette::green);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(40, 40);

    auto* nom = ui::makeText(ui::Text::Body, employe_.nomComplet(), {.strong = true});
    nom->setObjectName(QStringLiteral("nom"));
    fonction_->setObjectName(QStringLiteral("fonction"));
    fonction_->setWordWrap(true);
    auto* matricule = ui::makeText(ui::Text::Caption, employe_.matricule);
    matricule->setObjectName(QStringLiteral("matricule"));
    matricule->setFont(monospaceFont(matricule->font()));
    contrat_->setObjectName(QStringLiteral("contrat"));
    // contratActif is optional and is dereferenced only in the other branch. Its absence is
    // written in bold amber so that it stands out from an ordinary contract line.
    if (!employe_.contratActif) {
        contrat_->setText(QStringLiteral("Aucun contrat"));
        ui::setTextLook(contrat_, ui::Text::Caption, {.strong = true, .color = palette::amber});
    } else {
        const ContratEmploi& c = *employe_.contratActif;
        // A type outside the known list gets an empty label, leaving just the separator and the
        // base salary on the line.
        const QString libelle = ContratEmploi::types().contains(c.type) ? c.typeLibelle() : QString();
        contrat_->setText(libelle + QStringLiteral(" · ") + CurrencyFormatter::format(c.salaireBaseFcfa));
    }

    modifier_->setObjectName(QStringLiteral("boutonModifier"));
    modifier_->setIcon(icone(QStringLiteral("edit"), AppTheme::light().colors().onSurfaceVariant, 20));
    modifier_->setToolTip(QStringLiteral("Modifier"));
    // The button shows only an icon, so this name is what a screen reader can announce.
    modifier_->setAccessibleName(QStringLiteral("Modifier"));
    modifier_->setAutoRaise(true);
    paie_->setObjectName(QStringLiteral("boutonPaie"));
    paie_->setProperty("variant", QStringLiteral("outlined"));
    // Passing this as context ends the connection with the card, so the lambda cannot run on a
    // destroyed object.
    connect(modifier_, &QToolButton::clicked, this, [this] { emit modifier(employe_); });
    connect(paie_, &QPushButton::clicked, this, [this] { emit preparer(employe_); });

    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(nom);
    textes->addWidget(fonction_);
    textes->addWidget(matricule);
    textes->addWidget(contrat_);
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(14, 12, 14, 12);
    ligne->setSpacing(12);
    ligne->addWidget(avatar, 0, Qt::AlignTop);
    // The texts alone have a stretch factor, so they take the spare width and the buttons keep to
    // the right edge.
    ligne->addLayout(textes, 1);
    ligne->addWidget(modifier_, 0, Qt::AlignVCenter);
    ligne->addWidget(paie_, 0, Qt::AlignVCenter);
}

QString EmployeCard::ligneFonction() const {
    return fonction_->text();
}

QString EmployeCard::ligneContrat() const {
    return contrat_->text();
}

// The texts must come from the same payslip: the card displays textes but its buttons emit fiche,
// and nothing here compares the two.
FicheCard::FicheCard(const FichePaie& fiche, const TextesFiche& textes, QWidget* parent)
    : ui::Card(parent)
    , fiche_(fiche)
    , textes_(textes)
    , badge_(new BadgeRh(textes.statut, textes.couleurStatut))
    , pdf_(bouton(QStringLiteral("PDF"), QStringLiteral("picture_as_pdf"), palette::blue, "boutonPdf")) {
    setObjectName(QStringLiteral("card"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(14, 12, 14, 8);
    colonne->setSpacing(4);

    auto* numero = ui::makeText(ui::Text::Body, textes_.numero, {.strong = true});
    numero->setObjectName(QStringLiteral("numero"));
    QFont chiffres = monospaceFont(numero->font());
    // Bold is set on the monospace font itself, since setFont replaces the font that the strong
    // look gave the label.
    chiffres.setBold(true);
    numero->setFont(chiffres);
    auto* tete = new QHBoxLayout;
    tete->addWidget(numero, 1);
    tete->addWidget(badge_, 0, Qt::AlignRight);
    colonne->addLayout(tete);
    // An empty text adds no label at all, so an unpaid payslip shows no blank row or extra spacing
    // where the payment line would be.
    const auto ligne = [&](const QString& texte, const char* nom, ui::TextLook look) {
        if (texte.isEmpty())
            return;
        auto* l = ui::makeText(ui::Text::Caption, texte, look);
        l->setObjectName(QString::fromLatin1(nom));
        l->setWordWrap(true);
        colonne->addWidget(l);
    };
    ligne(textes_.nom, "nom", {.strong = true});
    ligne(textes_.mois, "mois", {.tone = ui::Tone::Muted});
    ligne(textes_.versement, "versement", {.tone = ui::Tone::Muted});
    ligne(textes_.motif, "motif", {.color = palette::red});

    auto* montants = new QHBoxLayout;
    montants->setContentsMargins(0, 6, 0, 0);
    // Equal stretch factors split the width into three equal columns, whatever the length of the
    // amounts.
    montants->addWidget(montant(QStringLiteral("Salaire total"), textes_.brut, false, "brut"), 1);
    montants->addWidget(montant(QStringLiteral("Retenues"), textes_.retenues, false, "retenues"), 1);
    montants->addWidget(montant(QStringLiteral("Net"), textes_.net, true, "net"), 1);
    colonne->addLayout(montants);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(pdf_);
    connect(pdf_, &QPushButton::clicked, this, [this] { emit imprimer(fiche_); });
    // The cancel and pay buttons are created only for a payslip whose texts allow actions;
    // otherwise the row holds the PDF button alone.
    if (textes_.actions) {
        annuler_ = bouton(QStringLiteral("Annuler"), QStringLiteral("cancel"), palette::red, "boutonAnnuler");
        verser_ = bouton(QStringLiteral("Verser"), QStringLiteral("payments"), palette::green, "boutonVerser");
        boutons->addWidget(annuler_);
        boutons->addWidget(verser_);
        connect(annuler_, &QPushButton::clicked, this, [this] { emit annuler(fiche_); });
        connect(verser_, &QPushButton::clicked, this, [this] { emit verser(fiche_); });
    }
    // Attaching the row to the card's layout is what gives its buttons their parent, so it must
    // follow their creation in either case.
    colonne->addLayout(boutons);
}

} // namespace korvane
