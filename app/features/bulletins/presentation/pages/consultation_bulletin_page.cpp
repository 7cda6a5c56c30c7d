/*
 * Lets the user pick a class, a student and a period, shows that student's report card and prints
 * it. The page holds the three choices; the pickers report a user's choice through callbacks, and
 * render() sends the choices back to them. Once a student and a period are known, afficherCorps()
 * puts up a _BulletinView for that pair, which waits for the student, the class's grades and the
 * card before it draws the heading, table and summary. The rank is added when the ranking is
 * there. Work that outlives a call, the student search and the printing, holds its widget by
 * QPointer and checks it after waiting.
 */
#include "features/bulletins/presentation/pages/consultation_bulletin_page.h"

#include "core/errors/exception_text.h"
#include "core/pdf/pdf_service.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/pdf/bulletin_pdf.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace korvane {

namespace {

using namespace std::chrono_literals;

const QColor kVertSucces(0x15, 0x80, 0x3D);
const QColor kGris(0x4B, 0x55, 0x63);
const QColor kOmbre(0xF3, 0xF4, 0xF6);
const QColor kAmbreClair(0xFE, 0xF3, 0xC7);

QColor teinteConsultation(QColor c, int alpha = 31) { // 31 of 255: 12 %
    c.setAlpha(alpha);
    return c;
}

// Takes `w` out of its layout at once (it may be the sender of what runs now: deleted later).
void retirer(QLayout* layout, QWidget* w) {
    // Null is accepted, so callers can pass a view that may not exist.
    if (!w)
        return;
    // removeWidget() leaves the widget a child of the page, and deleteLater() acts only on a later
    // turn of the event loop: without hide() it would stay drawn over its replacement until then.
    w->hide();
    layout->removeWidget(w);
    w->deleteLater();
}

QComboBox* listeDeroulanteConsultationBulletin() {
    auto* l = new QComboBox;
    // A long name is cut rather than widening the page.
    l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list asks for room for ten characters whatever its entries hold; the Expanding policy
    // below then lets it fill the row.
    l->setMinimumContentsLength(10);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return l;
}

// A row of the subject table; shaded rows are painted light grey.
class RangeeTableau : public QWidget {
public:
    explicit RangeeTableau(bool ombree) {
        // paintEvent() reads this property to decide whether to fill the row. An unshaded row
        // paints nothing and lets the card show through.
        setProperty("ombree", ombree);
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!property("ombree").toBool())
            return;
        QPainter p(this);
        p.fillRect(rect(), kOmbre);
    }
};

// The cells' widths beside the subject label, which takes the rest.
constexpr int kLargeurCoef = 70;
// The heading and the rows share these widths through rangeeCellules(), which is what keeps the
// columns aligned without a grid.
constexpr int kLargeurNote = 90;
constexpr int kLargeurPoints = 90;

QHBoxLayout* rangeeCellules(QWidget* rangee, QLabel* matiere, QLabel* coef, QLabel* note, QLabel* points) {
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(8);
    // Ignored keeps a long label from widening the table. In a row 600 wide, the margins take 24,
    // the three gaps 24 and the fixed cells 250, which leaves 302 for the subject.
    matiere->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(matiere, 1);
    coef->setFixedWidth(kLargeurCoef);
    coef->setAlignment(Qt::AlignCenter);
    l->addWidget(coef);
    note->setFixedWidth(kLargeurNote);
    note->setAlignment(Qt::AlignCenter);
    l->addWidget(note);
    points->setFixedWidth(kLargeurPoints);
    points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(points);
    return l;
}

} // namespace

// ----- _SelecteurClasse

_SelecteurClasse::_SelecteurClasse(state::ProviderScope& scope, std::function<void(QString)> onChange,
                                   QWidget* parent)
    : ConsumerWidget(scope, parent)
    , liste_(listeDeroulanteConsultationBulletin())
    , barre_(barreFine())
    , erreur_(libelleErreur()) {
    liste_->setObjectName(QStringLiteral("choixClasse"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(selecteur(QStringLiteral("Classe"), QStringLiteral("classes"), liste_, barre_, erreur_));
    // activated comes from a user's choice and not from setCurrentIndex(), so setSelection() can
    // move the list without calling onChange back and starting another render.
    connect(liste_, qOverload<int>(&QComboBox::activated), this,
            [this, onChange = std::move(onChange)](int i) { onChange(liste_->itemData(i).toString()); });
}

// The id is kept even when the list does not hold it yet. findData() then gives -1, which shows no
// choice, and render() passes selection_ along when it fills the list.
void _SelecteurClasse::setSelection(std::optional<QString> classeId) {
    selection_ = std::move(classeId);
    liste_->setCurrentIndex(selection_ ? liste_->findData(*selection_) : -1);
}

void _SelecteurClasse::render() {
    const auto valeur = watch(classesListeProvider);
    montrerEtat(valeur, barre_, erreur_, QStringLiteral("Erreur : "));
    std::vector<std::pair<QString, QString>> entrees;
    // While loading, on an error or on a failure the entries stay empty, and the list is filled
    // with none.
    if (valeur.isData() && valeur.value().isSuccess()) {
        const std::vector<Classe>& classes = valeur.value().value();
        // levelOrder() gives positions in `classes`, not the classes themselves, so the list
        // follows its order while the vector is left as it is.
        for (const std::size_t i : levelOrder(classes))
            entrees.emplace_back(classes[i].id, classes[i].libelleAffichage());
    }
    remplir(liste_, entrees, selection_);
}

// ----- _SelecteurPeriode

_SelecteurPeriode::_SelecteurPeriode(state::ProviderScope& scope, std::function<void(QString)> onChange,
                                     QWidget* parent)
    : ConsumerWidget(scope, parent)
    , liste_(listeDeroulanteConsultationBulletin())
    , barre_(barreFine())
    , erreur_(libelleErreur()) {
    liste_->setObjectName(QStringLiteral("choixPeriode"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(selecteur(QStringLiteral("Période"), QStringLiteral("calendar"), liste_, barre_, erreur_));
    connect(liste_, qOverload<int>(&QComboBox::activated), this,
            [this, onChange = std::move(onChange)](int i) { onChange(liste_->itemData(i).toString()); });
}

void _SelecteurPeriode::setSelection(std::optional<QString> periodeId) {
    selection_ = std::move(periodeId);
    liste_->setCurrentIndex(selection_ ? liste_->findData(*selection_) : -1);
}

void _SelecteurPeriode::render() {
    const auto valeur = watch(periodesListeProvider);
    montrerEtat(valeur, barre_, erreur_, QStringLiteral("Erreur : "));
    std::vector<std::pair<QString, QString>> entrees;
    // Unlike the classes, the periods keep the order in which the provider gives them.
    if (valeur.isData() && valeur.value().isSuccess())
        for (const PeriodeEvaluation& p : valeur.value().value())
            entrees.emplace_back(p.id, p.libelle);
    remplir(liste_, entrees, selection_);
}

// ----- _SelecteurEleve

_SelecteurEleve::_SelecteurEleve(state::ProviderScope& scope, std::function<void(QString)> onChange,
                                 QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , liste_(listeDeroulanteConsultationBulletin())
    , barre_(barreFine()) {
    liste_->setObjectName(QStringLiteral("choixEleve"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(selecteur(QStringLiteral("Élève"), QStringLiteral("person"), liste_, barre_, libelleErreur()));
    connect(liste_, qOverload<int>(&QComboBox::activated), this,
            [this, onChange = std::move(onChange)](int i) { onChange(liste_->itemData(i).toString()); });
}

// The page calls this on each render once a class is chosen, so the same class must not start a
// new search. The count lets the first call through whatever the id.
void _SelecteurEleve::setClasse(const QString& classeId) {
    if (classeId == classeId_ && recherches_ > 0)
        return;
    classeId_ = classeId;
    _charger();
}

// Only moves the list. The choice is also remembered for attendre(), which applies it once the
// students have arrived.
void _SelecteurEleve::setSelection(std::optional<QString> eleveId) {
    selection_ = std::move(eleveId);
    liste_->setCurrentIndex(selection_ ? liste_->findData(*selection_) : -1);
}

// isHidden() looks at the bar's own flag. isVisible() would also be false whenever a parent is not
// shown, even with a search running.
bool _SelecteurEleve::enRecherche() const {
    return !barre_->isHidden();
}

void _SelecteurEleve::_charger() {
    // Each search takes the next number, and attendre() compares its own with the latest. The list
    // is emptied at once so that no student of the former class can be picked during the wait.
    const int sequence = ++recherches_;
    liste_->clear();
    barre_->show();
    FiltreEleves filtre;
    filtre.classeId = classeId_;
    auto recherche = scope_.read(rechercherElevesUseCaseProvider);
    enCours_.start(
        [this, sequence, recherche, filtre] { return attendre(this, sequence, recherche, filtre); },
        QStringLiteral("Recherche des élèves"));
}

// Works through `moi` and arguments taken by value, since the widget may be destroyed while the
// search is suspended.
QCoro::Task<> _SelecteurEleve::attendre(QPointer<_SelecteurEleve> moi, int sequence,
                                        std::shared_ptr<RechercherElevesUseCase> recherche, FiltreEleves filtre) {
    // An error (rather than a failure result) leaves the bar running: nothing was answered.
    auto _futureEleves = recherche->call(std::move(filtre));
    const Result<std::vector<Eleve>> trouves = co_await std::move(_futureEleves);
    // A late answer is dropped. If class A starts search 1 and class B search 2, the answer to 1
    // finds recherches_ at 2 and leaves the list and the bar to search 2.
    if (!moi || moi->recherches_ != sequence)
        co_return;
    // A failure result gives an empty list and still stops the bar.
    std::vector<Eleve> eleves = trouves.isSuccess() ? trouves.value() : std::vector<Eleve>{};
    // Sorted by nom alone; students with the same nom keep the order of the search.
    std::stable_sort(eleves.begin(), eleves.end(), [](const Eleve& a, const Eleve& b) { return a.nom < b.nom; });
    moi->liste_->clear();
    // The matricule in brackets tells students of the same name apart. The id goes in as the
    // item's data, which is what findData() and onChange use.
    for (const Eleve& e : eleves)
        moi->liste_->addItem(e.nomComplet() + QStringLiteral(" (") + e.matricule + QLatin1Char(')'), e.id);
    // setSelection() could match nothing while the list was empty, so the choice is applied again
    // here.
    moi->liste_->setCurrentIndex(moi->selection_ ? moi->liste_->findData(*moi->selection_) : -1);
    moi->barre_->hide();
}

// ----- _EtatVide

_EtatVide::_EtatVide(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("etatVide"));
    auto* texte = ui::makeText(ui::Text::Body,
                               QStringLiteral("Sélectionnez une classe, un élève\net une période pour afficher le bulletin."),
                               {.tone = ui::Tone::Muted}, "texteInvitation");
    texte->setAlignment(Qt::AlignCenter);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(ui::centeredColumn({new page_parts::IconeRonde(QStringLiteral("document"), palette::green, 88),
                                           texte}));
}

// ----- _EnteteBulletin

_EnteteBulletin::_EnteteBulletin(const Bulletin& bulletin, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("enteteBulletin"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(18, 14, 18, 14);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Section, bulletin.nomComplet, {.tone = ui::Tone::OnPrimary, .strong = true},
                                    "nomEleve"));
    colonne->addWidget(ui::makeText(ui::Text::Body,
                                    QStringLiteral("Matricule : ") + bulletin.matricule + QStringLiteral(" · ") +
                                        bulletin.classeLibelle,
                                    {.tone = ui::Tone::OnPrimaryMuted}, "matriculeClasse"));
    colonne->addWidget(ui::makeText(ui::Text::Body,
                                    bulletin.periode.libelle + QStringLiteral(" · ") + bulletin.periode.anneeAcademique,
                                    {.tone = ui::Tone::OnPrimaryMuted}, "periodeAnnee"));
}

// Paints the green ground that the labels' on-primary tones are made to be read on.
void _EnteteBulletin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::green);
    p.drawRoundedRect(rect(), 12, 12);
}

// ----- _TableauMatieres

_TableauMatieres::_TableauMatieres(const Bulletin& bulletin, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tableauMatieres"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // Without subjects a notice takes the place of the table, and rangees_ gets no rows.
    if (bulletin.lignes.empty()) {
        auto* avis = new QWidget;
        avis->setObjectName(QStringLiteral("sansMatiere"));
        auto* l = new QVBoxLayout(avis);
        l->setContentsMargins(16, 14, 16, 14);
        auto* texte = ui::makeText(ui::Text::Body, QStringLiteral("Aucune matière affectée à cette classe pour cette année."),
                                   {.color = palette::amber}, "texteSansMatiere");
        texte->setWordWrap(true);
        l->addWidget(texte);
        // A plain widget does not paint its background by itself: the Window colour set below
        // shows only with this flag.
        avis->setAutoFillBackground(true);
        QPalette fond = avis->palette();
        fond.setColor(QPalette::Window, kAmbreClair);
        avis->setPalette(fond);
        colonne->addWidget(avis);
        return;
    }

    auto* carte = new ui::Card;
    auto* lignes = new QVBoxLayout(carte);
    lignes->setContentsMargins(0, 4, 0, 4);
    lignes->setSpacing(0);
    auto* entete = new QWidget;
    auto entre = [](const QString& t) {
        return ui::makeText(ui::Text::Caption, t, {.tone = ui::Tone::Muted, .strong = true});
    };
    rangeeCellules(entete, entre(QStringLiteral("Matière")), entre(QStringLiteral("Coef.")),
                   entre(QStringLiteral("Note")), entre(QStringLiteral("Points")));
    lignes->addWidget(entete);

    int numero = 0;
    for (const LigneBulletin& ligne : bulletin.lignes) {
        // The count goes up before the test, so the second, fourth and later even rows are shaded
        // and the first stays plain under the heading.
        auto* rangee = new RangeeTableau(++numero % 2 == 0);
        rangee->setProperty("matiere", ligne.matiere.libelle);
        const QString tiret = QStringLiteral("—");
        // The points stay a dash for a missing grade and for an absent student. A grade of 12.5
        // with coefficient 3 gives 37.5, printed with two decimals.
        QString points = tiret;
        if (ligne.note && !ligne.note->absent)
            points = DecimalFormatter::twoDecimals(ligne.note->valeur * double(ligne.coefficient));
        // A dash stands here only for a missing grade; an absent one is left to valeurAffichage().
        auto* note = ui::makeText(ui::Text::Body, ligne.note ? ligne.note->valeurAffichage() : tiret,
                                  {.strong = true, .color = couleurNote(ligne.note)}, "note");
        rangeeCellules(rangee, ui::makeText(ui::Text::Body, ligne.matiere.libelle, {}, "matiere"),
                       ui::makeText(ui::Text::Body, QString::number(ligne.coefficient), {}, "coef"), note,
                       ui::makeText(ui::Text::Body, points, {}, "points"));
        lignes->addWidget(rangee);
        rangees_ << rangee;
    }
    colonne->addWidget(carte);
}

// A missing or absent grade is tested first and gets grey, so that it is not coloured as a low
// one.
QColor _TableauMatieres::couleurNote(const std::optional<Note>& note) {
    if (!note || note->absent)
        return kGris;
    // By the grade as printed, as its comment is.
    const qint64 c = DecimalFormatter::hundredths(note->valeur).value_or(0);
    // The limits are in hundredths: 14 gives 1400 and is green, 13.99 gives 1399 and is blue, 9.5
    // is amber and 7.99 red. A value that cannot be turned into hundredths counts as 0 and is red.
    if (c >= 1400)
        return kVertSucces;
    if (c >= 1000)
        return palette::blue;
    if (c >= 800)
        return palette::amber;
    return palette::red;
}

// ----- _BlocSynthese

_BlocSynthese::_BlocSynthese(const Bulletin& bulletin, std::optional<RangEleve> rang, QWidget* parent)
    : QWidget(parent)
    , couleur_(couleurMention(bulletin.mention())) {
    setObjectName(QStringLiteral("blocSynthese"));
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(20, 16, 20, 16);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(4);
    gauche->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Moyenne générale"), {.tone = ui::Tone::Muted}));
    gauche->addWidget(ui::makeText(ui::Text::Figure,
                                   DecimalFormatter::twoDecimals(bulletin.moyenneGenerale()) + QStringLiteral(" / 20"),
                                   {.size = ui::TextSize::Large, .strong = true, .color = couleur_}, "moyenne"));
    gauche->addWidget(
        ui::makeText(ui::Text::Body, bulletin.mention().libelle(), {.strong = true, .color = couleur_}, "mention"));
    rangee->addLayout(gauche, 1);
    // The right half exists only with a rank. Until the ranking is read, or if the student is not
    // in it, the average and the mention take the whole width.
    if (rang) {
        auto* droite = new QVBoxLayout;
        droite->setSpacing(4);
        droite->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Rang"), {.tone = ui::Tone::Muted}, "legendeRang"),
                          0, Qt::AlignRight);
        droite->addWidget(ui::makeText(ui::Text::Figure, rang->rangAffichage(),
                                       {.size = ui::TextSize::Large, .strong = true}, "rang"),
                          0, Qt::AlignRight);
        // The class size comes from the card itself, not from the length of the ranking.
        droite->addWidget(ui::makeText(ui::Text::Caption,
                                       QStringLiteral("sur ") + QString::number(bulletin.effectif) +
                                           QStringLiteral(" élèves"),
                                       {.tone = ui::Tone::Muted}, "effectif"),
                          0, Qt::AlignRight);
        rangee->addLayout(droite);
    }
}

// The colour found here is used for the average, the mention and the frame. `insuffisant` leaves
// the switch and takes the red after it.
QColor _BlocSynthese::couleurMention(Mention mention) {
    switch (mention.value()) {
    case Mention::excellence:
    case Mention::tresBien:
        return kVertSucces;
    case Mention::bien:
    case Mention::assezBien:
        return palette::blue;
    case Mention::passable:
        return palette::amber;
    case Mention::insuffisant:
        break;
    }
    return palette::red;
}

void _BlocSynthese::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(couleur_, 1.5));
    p.setBrush(teinteConsultation(couleur_, 20));
    // The inset is half of the 1.5-pixel pen, which keeps the whole stroke inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
}

// ----- _BulletinView

_BulletinView::_BulletinView(state::ProviderScope& scope, QString eleveId, QString periodeId,
                             std::function<void(Bulletin)> onPrint, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , periodeId_(std::move(periodeId))
    , onPrint_(std::move(onPrint))
    , colonne_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("bulletinView"));
    colonne_->setContentsMargins(0, 0, 0, 0);
}

// The label is looked up by name in the current content, so the text is empty in the other states
// and no pointer to a replaced label is kept.
QString _BulletinView::texteErreur() const {
    auto* l = contenu_ ? contenu_->findChild<QLabel*>(QStringLiteral("texteErreur")) : nullptr;
    return l ? l->text() : QString();
}

// Takes over `contenu` and retires what was shown. The former content is not deleted on the spot,
// as this may run from one of its own signals.
void _BulletinView::montrer(QWidget* contenu, QString etat) {
    retirer(colonne_, contenu_);
    contenu_ = contenu;
    colonne_->addWidget(contenu_, 1);
    etat_ = std::move(etat);
}

// Goes step by step: the student, the refresh of the class's grades, the card, then the ranking. A
// step still loading ends the call with the spinner, so the later providers are not watched yet; a
// change in a watched one brings render() back.
void _BulletinView::render() {
    // A spinner already shown is kept, so that it does not start again as the wait passes from one
    // provider to the next.
    auto attendre = [this] {
        if (etat_ != QStringLiteral("chargement"))
            montrer(ui::centeredColumn({new ui::Spinner(40, 4)}), QStringLiteral("chargement"));
    };
    // The card is computed from the store alone: the student's class's grades are brought into it
    // first, else a store that never saw them (a new computer, grades entered on another one)
    // would give a card without them. A student that cannot be read leaves the card to say why.
    const auto eleve = watch(eleveDetailProvider(eleveId_));
    if (eleve.isLoading())
        return attendre();
    if (eleve.isData() && eleve.value().isSuccess()) {
        // A student without a class has no class grades to bring in and goes straight to the card.
        const QString classe = eleve.value().value().classeId.value_or(QString());
        // Only the loading state holds the card back. A refresh that ended in an error does not:
        // the card is then computed from what the store holds.
        if (!classe.isEmpty() && watch(classGradesRefreshProvider(ClassementKey{classe, periodeId_})).isLoading())
            return attendre();
    }
    const auto valeur = watch(bulletinProvider(BulletinKey{eleveId_, periodeId_}));
    if (valeur.isLoading())
        return attendre();
    auto erreur = [this](const QString& texte) {
        auto* l = ui::makeText(ui::Text::Body, texte, {.color = palette::red}, "texteErreur");
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        montrer(ui::centeredColumn({l}), QStringLiteral("erreur"));
    };
    // A provider error is shown with the prefix "Erreur : "; a failure result, handled next, has a
    // message of its own and is shown as it is.
    if (valeur.hasError()) {
        erreur(QStringLiteral("Erreur : ") + valeur.errorMessage());
        return;
    }
    if (valeur.value().isFailure()) {
        erreur(valeur.value().failure()->message());
        return;
    }
    const Bulletin& bulletin = valeur.value().value();
    // The class is the card's own. The card does not wait for the ranking: it is drawn without a
    // rank first and again when the ranking arrives.
    const auto classement = watch(classementClasseProvider(ClassementKey{bulletin.classeId, periodeId_}));
    std::optional<RangEleve> rang;
    if (classement.isData() && classement.value().isSuccess())
        for (const RangEleve& r : classement.value().value())
            if (r.eleveId == eleveId_) {
                rang = r;
                break;
            }

    // The content is built anew on each pass that reaches this point, so its parts need no update
    // methods; montrer() retires the former one.
    auto* contenu = new QWidget;
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 16);
    colonne->setSpacing(14);
    colonne->addWidget(new _EnteteBulletin(bulletin));
    colonne->addWidget(new _TableauMatieres(bulletin));
    colonne->addWidget(new _BlocSynthese(bulletin, rang));
    auto* imprimer = new QPushButton(icone(QStringLiteral("picture_as_pdf"), palette::white, 20),
                                     QStringLiteral("Imprimer le bulletin"));
    imprimer->setObjectName(QStringLiteral("boutonImprimer"));
    imprimer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The lambda copies the card, because `bulletin` refers to a value that ends with this call
    // while the click comes later.
    connect(imprimer, &QPushButton::clicked, this, [this, bulletin] { onPrint_(bulletin); });
    colonne->addWidget(imprimer);
    colonne->addStretch(1);
    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(contenu);
    montrer(defilement, QStringLiteral("bulletin"));
}

// ----- ConsultationBulletinPage

ConsultationBulletinPage::ConsultationBulletinPage(state::ProviderScope& scope, std::optional<QString> eleveId,
                                                   QWidget* parent)
    : ConsumerWidget(scope, parent)
    , eleveId_(std::move(eleveId))
    , eleve_(eleveId_)
    , appBar_(new ui::AppBar(QStringLiteral("Consulter un bulletin"), this))
    , classes_(new _SelecteurClasse(scope, [this](QString id) { choisirClasse(id); }))
    , eleves_(new _SelecteurEleve(scope, [this](QString id) { choisirEleve(id); }))
    , periodes_(new _SelecteurPeriode(scope, [this](QString id) { choisirPeriode(id); }))
    , refus_(new page_parts::MessageView)
    , corps_(new QVBoxLayout) {
    // eleve_ starts as the student the page was opened with, if one was given. Choosing a period
    // is then enough to show a card, without going through a class.
    setObjectName(QStringLiteral("consultationBulletinPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] {
        if (routing::Router* router = routing::RouterView::routerOf(this))
            router->go(AppRoutes::bulletins);
    });

    auto* carte = new ui::Card;
    // The card that holds the three pickers is kept so that afficherCorps() can hide them all in
    // one step.
    selection_ = carte;
    auto* selection = new QVBoxLayout(carte);
    selection->setContentsMargins(16, 14, 16, 14);
    selection->setSpacing(10);
    selection->addWidget(classes_);
    selection->addWidget(eleves_);
    selection->addWidget(periodes_);
    // The student picker needs a class to search in; render() shows it once there is one.
    eleves_->hide();

    auto* corps = new QWidget;
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(24, 16, 24, 0);
    colonne->setSpacing(14);
    colonne->addWidget(carte);
    corps_->setContentsMargins(0, 0, 0, 0);
    // This view is created once and then shown or hidden, unlike vue_ and vide_, which are created
    // when needed and retired afterwards.
    refus_->setObjectName(QStringLiteral("refus"));
    refus_->hide();
    corps_->addWidget(refus_, 1);
    colonne->addLayout(corps_, 1);
    ui::layOutUnderAppBar(this, appBar_, corps);
    // No period is chosen yet, so this puts up the invitation and the page is not blank before its
    // first render.
    afficherCorps(nullptr);
}

ConsultationBulletinPage::~ConsultationBulletinPage() = default;

// isVisibleTo() answers for the card within this page, so the result is right even when the page
// itself is not on screen.
bool ConsultationBulletinPage::selecteursVisibles() const {
    return selection_->isVisibleTo(this);
}

// The student is dropped, as the former one may not be in the new class; the period is kept. The
// card gives way to the invitation until a student is chosen.
void ConsultationBulletinPage::choisirClasse(const QString& classeId) {
    classe_ = classeId;
    eleve_.reset();
    renderNow();
}

void ConsultationBulletinPage::choisirEleve(const QString& eleveId) {
    eleve_ = eleveId;
    renderNow();
}

void ConsultationBulletinPage::choisirPeriode(const QString& periodeId) {
    periode_ = periodeId;
    renderNow();
}

// The page's fields are the reference: the pickers are set from them on each pass. Classes are
// checked for a refusal first, and the periods only if there was none.
void ConsultationBulletinPage::render() {
    classes_->setSelection(classe_);
    periodes_->setSelection(periode_);
    eleves_->setVisible(classe_.has_value());
    if (classe_) {
        // The class goes before the selection because a new class empties the list and starts its
        // search; the selection is then remembered for when the students arrive.
        eleves_->setClasse(*classe_);
        eleves_->setSelection(eleve_);
    }
    FailurePtr refus = refusDe(watch(classesListeProvider));
    if (!refus)
        refus = refusDe(watch(periodesListeProvider));
    afficherCorps(refus);
}

// Leaves one thing in the body: the refusal, the invitation or the card. It can be called again
// with nothing changed and then keeps the widgets it has.
void ConsultationBulletinPage::afficherCorps(const FailurePtr& refus) {
    // Classes or periods the account may not read are not empty: the reason replaces the pickers.
    selection_->setVisible(!refus);
    refus_->setVisible(bool(refus));
    if (refus) {
        refus_->afficherRefus(*refus);
        // The pointer is cleared as the widget is retired, so a later call cannot reach a widget
        // that is waiting to be deleted.
        retirer(corps_, std::exchange(vue_, nullptr));
        retirer(corps_, std::exchange(vide_, nullptr));
        return;
    }
    if (!eleve_ || !periode_) {
        retirer(corps_, std::exchange(vue_, nullptr));
        // An invitation already in place is reused rather than built again.
        if (!vide_) {
            vide_ = new _EtatVide;
            corps_->addWidget(vide_, 1);
        }
        return;
    }
    // The same student and period keep their view, which follows its own providers. Without this
    // test each render of the page would start the card over. The two properties compared are set
    // just after the view is created, so they must stay in step with it.
    if (vue_ && vue_->property("eleveId").toString() == *eleve_ && vue_->property("periodeId").toString() == *periode_)
        return;
    retirer(corps_, std::exchange(vide_, nullptr));
    retirer(corps_, std::exchange(vue_, nullptr));
    // The callback holds a guarded pointer and the card by value, so that printing does not depend
    // on the page or the view staying alive.
    QPointer<ConsultationBulletinPage> moi(this);
    vue_ = new _BulletinView(scope(), *eleve_, *periode_, [moi](Bulletin b) {
        if (moi)
            async::fireAndForget(_imprimer(moi, std::move(b)), QStringLiteral("Impression du bulletin"));
    });
    vue_->setProperty("eleveId", *eleve_);
    vue_->setProperty("periodeId", *periode_);
    corps_->addWidget(vue_, 1);
    vue_->show();
}

// Runs as a coroutine with its own copies. A matricule of "M01" gives a task name that starts with
// "Bulletin_M01_" and ends with the period's code.
QCoro::Task<> ConsultationBulletinPage::_imprimer(QPointer<ConsultationBulletinPage> moi, Bulletin bulletin) {
    const QString tache = QStringLiteral("Bulletin_") + bulletin.matricule + QLatin1Char('_') +
                          bulletin.periode.codeAffichage();
    // The error's text is kept outside the try block, so the message is shown after the handler
    // has ended. Layout and preview share the block, and an exception from either ends up here.
    QString erreur;
    try {
        auto apercu = PdfService().previsualiser(BulletinPdfGenerator::mettreEnPage(bulletin), tache);
        co_await std::move(apercu);
    } catch (...) {
        erreur = describeException(std::current_exception());
    }
    // The page may have been closed or left during the wait: the message appears only if it still
    // exists and is on screen.
    if (!erreur.isEmpty() && moi && moi->isVisible())
        ui::showSnackBar(moi, QStringLiteral("Erreur PDF : ") + erreur, ui::SnackBarKind::Error, 4s);
}

} // namespace korvane
