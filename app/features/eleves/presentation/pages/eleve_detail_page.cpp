/*
 * Shows one student's sheet and starts the print preview of it. The constructor builds the fixed
 * frame: an app bar, a line for stale data and a stack of three bodies (loading, error, sheet).
 * render reads the student and the class list from their providers, picks the body and, for a
 * student, keeps a copy in eleve_ and has remplir rebuild the sheet from scratch. Printing works
 * from that copy, so it prints the student on screen. The helpers at the top draw the cards, rows
 * and parent tiles that remplir puts together.
 */
#include "features/eleves/presentation/pages/eleve_detail_page.h"

#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/widgets/detail_read.h"
#include "core/widgets/eleve_card.h"
#include "core/widgets/header_parts.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_states.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/pdf/fiche_eleve_pdf_generator.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/stale_line.h"
#include "framework/ui/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor fond(0xF1, 0xF4, 0xF8);
const QColor gris(0x4B, 0x55, 0x63);
const QColor orPale(0xFB, 0xF4, 0xDD);
const QColor orVif(0xE5, 0xB8, 0x2E);
const QColor vertPale(0xE6, 0xF2, 0xEC);
const QColor separateur(0xE5, 0xE7, 0xEB);
const QString nomEtablissementDocuments = QStringLiteral("Établissement Scolaire");

// Raises the lightness in HSL and keeps hue and saturation. The sum is capped because fromHslF
// accepts nothing above 1: with a delta of 0.12, 0.30 gives 0.42 and 0.95 gives 1.0. The result is
// opaque, whatever the alpha of the colour given.
QColor plusClair(const QColor& c, double delta) {
    const QColor hsl = c.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                            std::min(1.0, double(hsl.lightnessF()) + delta));
}

// A section's icon on a rounded square in a pale tint of the same colour. The 20 pixel icon sits
// at 6 because (32 - 20) / 2 = 6; change the sizes and the offset together.
class BadgeIcone : public QWidget {
public:
    BadgeIcone(const QString& icone, const QColor& couleur)
        : icone_(icone)
        , couleur_(couleur) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The alpha goes on a copy, about 12 % (31 of 255), so the icon below is still drawn in
        // the full colour.
        QColor teinte = couleur_;
        teinte.setAlpha(31);
        p.setPen(Qt::NoPen);
        p.setBrush(teinte);
        p.drawRoundedRect(rect(), 8, 8);
        p.drawPixmap(6, 6, pixmapIcone(icone_, couleur_, 20));
    }

private:
    QString icone_;
    QColor couleur_;
};

// A rounded background that takes its size from the layout put in it. Child widgets are painted
// after their parent, so the contents appear on top of the fill.
class Tuile : public QWidget {
public:
    explicit Tuile(const QColor& couleur)
        : couleur_(couleur) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(couleur_);
        p.drawRoundedRect(rect(), 8, 8);
    }

private:
    QColor couleur_;
};

// The round mark of a parent: a white star on gold for the main one, a green figure on pale green
// for the others. The offset of 8 centres the icon, (36 - 20) / 2.
class AvatarParent : public QWidget {
public:
    explicit AvatarParent(bool principal)
        : principal_(principal) {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(principal_ ? orVif : vertPale);
        p.drawEllipse(rect());
        p.drawPixmap(8, 8,
                     pixmapIcone(principal_ ? QStringLiteral("star") : QStringLiteral("person"),
                                 principal_ ? palette::white : palette::green, 20));
    }

private:
    bool principal_;
};

// Adds a titled card at the end of the given column and returns the layout inside it, below the
// heading and its rule. The caller fills that layout; the card owns it, so it must not be deleted
// or installed elsewhere.
QVBoxLayout* section(QVBoxLayout* colonne, const QString& icone, const QColor& couleur,
                     const QString& titre) {
    auto* carte = new ui::Card;
    carte->setRadius(12);
    auto* interieur = new QVBoxLayout(carte);
    interieur->setContentsMargins(16, 16, 16, 16);
    interieur->setSpacing(8);
    auto* entete = new QHBoxLayout;
    entete->setSpacing(10);
    entete->addWidget(new BadgeIcone(icone, couleur));
    QLabel* libelle = ui::makeText(ui::Text::Section, titre);
    // QLabel gives its font read-only, so a copy is changed and set back.
    QFont f = libelle->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    libelle->setFont(f);
    entete->addWidget(libelle, 1);
    interieur->addLayout(entete);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setForegroundRole(QPalette::Mid);
    interieur->addWidget(trait);
    colonne->addWidget(carte);
    return interieur;
}

// Adds one label and value row to a section. The fixed label width of 150 makes the values line up
// from row to row and from card to card, while a long value wraps in the space left.
void ligne(QVBoxLayout* section, const QString& label, const QString& valeur, bool mono = false) {
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(8);
    QLabel* l = ui::makeText(ui::Text::Body, label, {.tone = ui::Tone::Muted});
    l->setFixedWidth(150);
    // Aligned to the top so that the label stays beside the first line of a value that wraps.
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* v = ui::makeText(ui::Text::Body, valeur, {.strong = true});
    v->setWordWrap(true);
    if (mono)
        v->setFont(monospaceFont(v->font()));
    rangee->addWidget(l);
    rangee->addWidget(v, 1);
    section->addLayout(rangee);
}

// Builds the tile of one parent: name and relationship, then phone and e-mail, then profession.
// The main parent gets a gold background and a tag. The tile is returned without a parent widget,
// and the layout it is added to takes it over.
QWidget* tuileParent(const ParentEleve& parent) {
    auto* tuile = new Tuile(parent.estPrincipal ? orPale : fond);
    auto* rangee = new QHBoxLayout(tuile);
    rangee->setContentsMargins(12, 12, 12, 12);
    rangee->setSpacing(12);
    rangee->addWidget(new AvatarParent(parent.estPrincipal), 0, Qt::AlignTop);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* premiere = new QHBoxLayout;
    premiere->setSpacing(6);
    // Trimming removes the space left over when the title or the name is empty.
    const QString nom = (parent.civilite() + QLatin1Char(' ') + parent.nomComplet()).trimmed();
    premiere->addWidget(ui::makeText(ui::Text::Body, nom, {.strong = true}));
    premiere->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("— ") + parent.lien.libelle(),
                                     {.tone = ui::Tone::Muted}));
    if (parent.estPrincipal)
        premiere->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("PRINCIPAL"),
                                         {.strong = true, .color = palette::gold}));
    premiere->addStretch(1);
    colonne->addLayout(premiere);
    auto* seconde = new QHBoxLayout;
    seconde->setSpacing(4);
    auto* tel = new QLabel;
    tel->setPixmap(pixmapIcone(QStringLiteral("phone"), gris, 14));
    seconde->addWidget(tel);
    seconde->addWidget(ui::makeText(ui::Text::Caption, parent.telephone, {.tone = ui::Tone::Muted}));
    // Unset and empty are treated alike: no icon, no gap and no label.
    if (parent.email && !parent.email->isEmpty()) {
        seconde->addSpacing(12);
        auto* at = new QLabel;
        at->setPixmap(pixmapIcone(QStringLiteral("email"), gris, 14));
        seconde->addWidget(at);
        QLabel* mail = ui::makeText(ui::Text::Caption, *parent.email, {.tone = ui::Tone::Muted});
        // With the Ignored policy a long address does not widen the tile, and the label takes the
        // room it is given. The minimum of 40 keeps it from shrinking to nothing.
        mail->setMinimumWidth(40);
        mail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        seconde->addWidget(mail, 1);
    }
    seconde->addStretch(1);
    colonne->addLayout(seconde);
    if (parent.profession && !parent.profession->isEmpty())
        colonne->addWidget(ui::makeText(ui::Text::Caption,
                                        QStringLiteral("Profession : ") + *parent.profession,
                                        {.tone = ui::Tone::Muted}));
    rangee->addLayout(colonne, 1);
    return tuile;
}

// A coroutine of its own so that the service lives in its frame until the preview ends. The
// document and the task name are taken by value because the caller does not wait and its own
// variables are gone by then.
QCoro::Task<> previsualiser(pdf::LaidOutDocument document, QString nomTache) {
    PdfService service;
    auto impression = service.previsualiser(std::move(document), std::move(nomTache));
    co_await std::move(impression);
}

} // namespace

// The coloured band at the top of the sheet: initials, full name, and pills for the matricule and
// the status. The base colour is chosen once here, gold for a girl and green otherwise, and
// paintEvent draws the gradient from it.
EnTeteEleve::EnTeteEleve(const Eleve& eleve, QWidget* parent)
    : QWidget(parent)
    , couleur_(eleve.sexe == Sexe::feminin ? palette::gold : palette::green) {
    setObjectName(QStringLiteral("enTeteEleve"));
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(20, 20, 20, 20);
    rangee->setSpacing(16);
    auto* initiales = ui::makeText(ui::Text::Title, initialesEleve(eleve),
                                   {.tone = ui::Tone::OnPrimary, .size = ui::TextSize::Large});
    initiales->setObjectName(QStringLiteral("initiales"));
    initiales->setFixedSize(72, 72);
    initiales->setAlignment(Qt::AlignCenter);
    fillTranslucent(initiales);
    rangee->addWidget(initiales);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(8);
    auto* nom = ui::makeText(ui::Text::Title, eleve.nomComplet(), {.tone = ui::Tone::OnPrimary});
    nom->setWordWrap(true);
    colonne->addWidget(nom);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    puces->addWidget(headerPill(eleve.matricule, false, true));
    puces->addWidget(headerPill(eleve.statut.libelle(), false, false));
    puces->addStretch(1);
    colonne->addLayout(puces);
    rangee->addLayout(colonne, 1);
}

void EnTeteEleve::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from corner to corner, from the base colour to one 0.12 lighter, and follows the
    // widget's size at each repaint.
    QLinearGradient degrade(rect().topLeft(), rect().bottomRight());
    degrade.setColorAt(0, couleur_);
    degrade.setColorAt(1, plusClair(couleur_, 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(degrade);
    p.drawRoundedRect(rect(), 16, 16);
}

// Builds the parts that stay for the life of the page; the student's data comes later, through
// render. Widgets created without a parent here receive one when they are added to a layout or to
// the stack.
EleveDetailPage::EleveDetailPage(state::ProviderScope& scope, QString eleveId, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , appBar_(new ui::AppBar(QStringLiteral("Fiche élève"), this))
    , retour_(appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour")))
    , compte_(appBarButton(QStringLiteral("wallet"), QStringLiteral("Compte élève (frais)")))
    , imprimer_(appBarButton(QStringLiteral("picture_as_pdf"), QStringLiteral("Imprimer la fiche")))
    , modifier_(appBarButton(QStringLiteral("edit"), QStringLiteral("Modifier")))
    , ligne_(new ui::StaleLine)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , erreur_(new BlocErreur)
    , fiche_(new QScrollArea) {
    setObjectName(QStringLiteral("eleveDetailPage"));
    appBar_->setLeading(retour_);
    // Never the copy an earlier opening or the list left: the student as the service has it now.
    actualiser_ = detail_read::readAfresh(this, appBar_, eleveDetailProvider(eleveId_));
    appBar_->addAction(compte_);
    appBar_->addAction(imprimer_);
    appBar_->addAction(modifier_);
    connect(retour_, &QToolButton::clicked, this, [this] {
        // The router is looked up at the click, when the page has its place in the widget tree;
        // without one the button does nothing.
        if (auto* r = routing::RouterView::routerOf(this))
            r->go(AppRoutes::inscriptions);
    });
    connect(compte_, &QToolButton::clicked, this, [this] {
        if (auto* r = routing::RouterView::routerOf(this))
            r->push(AppRoutes::fraisDossier(eleveId_));
    });
    connect(modifier_, &QToolButton::clicked, this, [this] {
        if (auto* r = routing::RouterView::routerOf(this))
            r->go(AppRoutes::inscriptionsModifier(eleveId_));
    });
    connect(imprimer_, &QToolButton::clicked, this, &EleveDetailPage::_imprimerFiche);

    auto* centre = new QVBoxLayout(chargement_);
    centre->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    erreur_->setObjectName(QStringLiteral("erreur"));
    connect(erreur_->reessayer(), &QPushButton::clicked, this,
            [this] { this->scope().invalidate(eleveDetailProvider(eleveId_)); });
    fiche_->setObjectName(QStringLiteral("fiche"));
    ui::setUpVerticalScroll(fiche_);
    // Left unfilled so that the page's own background, drawn in paintEvent, shows behind the
    // cards.
    fiche_->viewport()->setAutoFillBackground(false);
    corps_->addWidget(chargement_);
    corps_->addWidget(erreur_);
    corps_->addWidget(fiche_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(appBar_);
    colonne->addWidget(ligne_);
    colonne->addWidget(corps_, 1);
    // These three need a loaded student, so they start hidden and render shows them; the back
    // button stays available during loading and after an error.
    for (QToolButton* b : {compte_, imprimer_, modifier_})
        b->setVisible(false);
}

// Gives the object name of the body on show: "chargement", "erreur" or "fiche". The names are set
// in the constructor, so renaming one there changes this answer.
QString EleveDetailPage::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

// Gathers the texts of the labels in the sheet, at any depth. Labels that carry only an icon have
// no text and are skipped, and before the first student is shown the list is empty.
QStringList EleveDetailPage::textes() const {
    QStringList out;
    if (fiche_->widget())
        for (QLabel* l : fiche_->widget()->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                out << l->text();
    return out;
}

// Brings the page in line with the two providers. The student decides which body is shown; the
// class list only serves to put a name to the class id.
void EleveDetailPage::render() {
    const auto valeur = watch(eleveDetailProvider(eleveId_));
    ligne_->follow(valeur);
    const auto classes = watch(classesProvider);
    // Two levels must hold: the read has delivered, and the Result it delivered is a success.
    // isData is tested first because value() is meaningful only then.
    const bool charge = valeur.isData() && valeur.value().isSuccess();
    for (QToolButton* b : {compte_, imprimer_, modifier_})
        b->setVisible(charge);
    const Eleve* trouve = shownData(valeur, corps_, chargement_, erreur_, QStringLiteral("Erreur : "),
                                    [this](const QString& m) {
                                        // Forgetting the student here makes _imprimerFiche return
                                        // at once until another one is shown.
                                        eleve_.reset();
                                        erreur_->setMessage(m);
                                    });
    if (!trouve)
        return;
    const Eleve& eleve = *trouve;
    QString classe = QStringLiteral("Non affecté");
    if (eleve.classeId && classes.isData() && classes.value().isSuccess())
        for (const Classe& c : classes.value().value())
            if (c.id == *eleve.classeId)
                classe = c.libelleAffichage();
    // A copy, since the student found belongs to the provider's value while printing happens at a
    // later click.
    eleve_ = eleve;
    remplir(eleve, classe);
    corps_->setCurrentWidget(fiche_);
}

// Builds a complete new content widget and swaps it in, so no row of the previous student can
// remain. The class name is passed in already resolved, as the student holds only its id.
void EleveDetailPage::remplir(const Eleve& e, const QString& classe) {
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(16, 16, 16, 32);
    colonne->setSpacing(12);
    enTete_ = new EnTeteEleve(e);
    colonne->addWidget(enTete_);
    colonne->addSpacing(4);

    auto* civil = section(colonne, QStringLiteral("person"), palette::green, QStringLiteral("État civil"));
    ligne(civil, QStringLiteral("Nom"), e.nom.toUpper());
    ligne(civil, QStringLiteral("Prénoms"), e.prenoms);
    ligne(civil, QStringLiteral("Sexe"), e.sexe.libelle());
    ligne(civil, QStringLiteral("Date de naissance"), DateUtils::formatLongDate(e.dateNaissance));
    ligne(civil, QStringLiteral("Âge"), QString::number(e.age()) + QStringLiteral(" ans"));
    ligne(civil, QStringLiteral("Lieu de naissance"), e.lieuNaissance);
    ligne(civil, QStringLiteral("Nationalité"), e.nationalite);

    auto* scolarite = section(colonne, QStringLiteral("school"), palette::blue, QStringLiteral("Scolarité"));
    ligne(scolarite, QStringLiteral("Matricule"), e.matricule, true);
    ligne(scolarite, QStringLiteral("Statut"), e.statut.libelle());
    ligne(scolarite, QStringLiteral("Date d'inscription"), DateUtils::formatLongDate(e.dateInscription));
    ligne(scolarite, QStringLiteral("Classe"), classe);

    auto* parents =
        section(colonne, QStringLiteral("groups"), palette::gold,
                QStringLiteral("Parents / Tuteurs (") + QString::number(e.parents.size()) + QLatin1Char(')'));
    // The card stays even with no parent: its heading then counts 0 and this line takes the place
    // of the tiles.
    if (e.parents.empty()) {
        QLabel* aucun =
            ui::makeText(ui::Text::Body, QStringLiteral("Aucun parent renseigné"), {.tone = ui::Tone::Muted});
        QFont f = aucun->font();
        f.setItalic(true);
        aucun->setFont(f);
        parents->addWidget(aucun);
    } else {
        for (const ParentEleve& p : e.parents)
            parents->addWidget(tuileParent(p));
    }

    // Unlike the parents' card, this one is left out altogether when the text is unset or blank.
    if (e.observations && !e.observations->trimmed().isEmpty()) {
        auto* obs = section(colonne, QStringLiteral("notes"), gris, QStringLiteral("Observations"));
        QLabel* texte = ui::makeText(ui::Text::Body, *e.observations);
        texte->setWordWrap(true);
        obs->addWidget(texte);
    }
    colonne->addStretch(1);
    // takeWidget hands the old content over to the caller, so it is deleted here; on the first
    // fill it returns null, and deleting null does nothing. enTete_ already points into the new
    // content by now, so it is not left on a deleted header.
    delete fiche_->takeWidget();
    fiche_->setWidget(contenu);
    // Must come after setWidget, which turns this property on; set earlier, it would be undone and
    // the content would cover the page's background.
    contenu->setAutoFillBackground(false);
}

// Prints the student last put on show, without fetching anything again.
void EleveDetailPage::_imprimerFiche() {
    if (!eleve_)
        return;
    std::optional<Classe> classe;
    // A one-time read, as this runs on a click and not inside render, where the page watches the
    // same provider.
    const auto classes = scope().read(classesProvider);
    if (eleve_->classeId && classes.isData() && classes.value().isSuccess())
        for (const Classe& c : classes.value().value())
            if (c.id == *eleve_->classeId)
                classe = c;
    // The class stays unset when the student has none or when its id is not found in a loaded
    // list. The document is laid out in full before the preview starts, so the task holds its own
    // data and reads nothing from the page.
    auto document = FicheElevePdfGenerator().generer(classe, *eleve_, nomEtablissementDocuments);
    async::fireAndForget(previsualiser(std::move(document), QStringLiteral("Fiche ") + eleve_->matricule),
                         QStringLiteral("Impression d'une fiche élève"));
}

// Fills the whole page first; the scroll area and its content are left transparent so that this
// colour shows between the cards.
void EleveDetailPage::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), fond);
}

} // namespace korvane
