/*
 * Builds the form that creates or edits an employee, together with the CNSS panel it embeds. The
 * constructor fills the widgets from the employee it was given, records those values in gardes_
 * and then follows employesListeProvider; a later read goes through reprendre, which compares it
 * with what is on screen before refilling. A submit runs from valider through lecture_.save to
 * envoyer, which checks the form and builds the payload, and ends in attendre, which closes the
 * dialog on success or shows the failure in the band. The string keys of champs_ are shared by the
 * filling, comparing and sending code, so a key has to be spelled the same in all of them.
 */
#include "features/rh/presentation/widgets/employe_form_dialog.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/rh/data/models/rh_payloads.h"
#include "features/rh/presentation/providers/rh_providers.h"
#include "features/rh/presentation/widgets/rh_dialog_parts.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace korvane {

using rh_dialogs::ChampDate;
using rh_dialogs::ChampPaie;

namespace {

// Code first, label second. The code is the item data that is sent and matched against the
// employee; the labels hold accents, hence fromUtf8 for them and fromLatin1 for the codes when the
// box is filled.
const std::pair<const char*, const char*> kSituations[] = {
    {"celibataire", "Célibataire"},
    {"marie", "Marié (e)"},
    {"divorce", "Divorcé (e)"},
    {"veuf", "Veuf (ve)"},
};

QString texteDeEmploye(const std::optional<QString>& valeur) {
    return valeur.value_or(QString());
}

// A style sheet rule that depends on a dynamic property is not applied again when the property
// changes, so the segment is unpolished and polished to take its new look. The chosen segment has
// an empty variant, the other one is "outlined".
void marquerSegment(QPushButton* segment, bool choisi) {
    segment->setProperty("variant", choisi ? QString() : QStringLiteral("outlined"));
    segment->style()->unpolish(segment);
    segment->style()->polish(segment);
}

} // namespace

ChoixCnss::ChoixCnss(std::optional<bool> initial, QWidget* parent)
    : QWidget(parent)
    , valeur_(initial)
    , declare_(new QPushButton(QStringLiteral("Déclaré")))
    , nonDeclare_(new QPushButton(QStringLiteral("Non déclaré")))
    , note_(ui::makeText(ui::Text::Caption, {})) {
    setObjectName(QStringLiteral("choixCnss"));
    declare_->setObjectName(QStringLiteral("segmentDeclare"));
    nonDeclare_->setObjectName(QStringLiteral("segmentNonDeclare"));
    declare_->setIcon(icone(QStringLiteral("verified"), palette::green, 18));
    nonDeclare_->setIcon(icone(QStringLiteral("person_off"), palette::amber, 18));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 10, 12, 10);
    colonne->setSpacing(6);
    colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Déclaration CNSS *"), {.strong = true}));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(declare_, 1);
    segments->addWidget(nonDeclare_, 1);
    colonne->addLayout(segments);
    note_->setObjectName(QStringLiteral("noteCnss"));
    note_->setWordWrap(true);
    colonne->addWidget(note_);
    connect(declare_, &QPushButton::clicked, this, [this] { choisir(true); });
    connect(nonDeclare_, &QPushButton::clicked, this, [this] { choisir(false); });
    afficher();
}

// An empty valeur_ equals neither true nor false, so a first click always sets a value. With true
// held, a click on "Déclaré" empties it, while a click on "Non déclaré" goes straight to false.
void ChoixCnss::choisir(bool valeur) {
    // A second click on the chosen segment takes the choice back.
    if (valeur_ == valeur)
        valeur_.reset();
    else
        valeur_ = valeur;
    afficher();
    emit changed();
}

// Does not emit changed(), unlike choisir: a value brought by a read is not announced as a click
// of the user.
void ChoixCnss::montrer(std::optional<bool> valeur) {
    valeur_ = valeur;
    afficher();
}

QString ChoixCnss::note() const {
    return note_->text();
}

// Tests whether a choice exists, not which one: an optional holding false still converts to true,
// so "Non déclaré" gives green as well.
QColor ChoixCnss::teinte() const {
    return valeur_ ? palette::green : palette::amber;
}

void ChoixCnss::afficher() {
    // Compared with the optional itself, not its content: while it is empty both tests are false
    // and both segments stay outlined.
    marquerSegment(declare_, valeur_ == true);
    marquerSegment(nonDeclare_, valeur_ == false);
    if (!valeur_)
        note_->setText(QStringLiteral("Choisissez : l'agent sortira dans l'état correspondant en fin de mois."));
    else if (*valeur_)
        note_->setText(QStringLiteral("CNSS 5,25 % retenue — figure dans le LIVRE DE PAIE."));
    else
        note_->setText(QStringLiteral("Pas de CNSS — figure dans le LIVRE DE PAIE (2)."));
    ui::setTextLook(note_, ui::Text::Caption,
                    valeur_ ? ui::TextLook{.tone = ui::Tone::Muted} : ui::TextLook{.color = palette::amber});
    // paintEvent takes its colours from teinte(), so the panel itself has to be repainted whenever
    // valeur_ may have changed.
    update();
}

void ChoixCnss::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = teinte();
    fond.setAlphaF(0.08);
    QColor bord = teinte();
    bord.setAlphaF(0.45);
    QPainterPath forme;
    // The half-pixel inset keeps the border inside the widget: the pen is centred on the path, so
    // on a panel 200 wide the outline runs from 0.5 to 199.5 instead of losing its outer half at
    // the edge.
    forme.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(forme, fond);
    p.setPen(bord);
    p.drawPath(forme);
}

namespace {

// Keys compared as trimmed text. "enfants" and "taux" are left out because they are compared as
// numbers. valeursSaisies uses champ() on each of these without a null test, so a key added here
// needs a field created in the constructor.
const char* const kTextes[] = {"nom", "prenoms", "fonction", "categorie", "service", "cnss",
                               "rib",  "adresse", "telephone"};

// What the text field `cle` shows of `e`.
QString texteEmploye(const Employe& e, const QString& cle) {
    if (cle == QLatin1String("nom"))
        return e.nom;
    if (cle == QLatin1String("prenoms"))
        return e.prenoms;
    if (cle == QLatin1String("fonction"))
        return e.fonction;
    if (cle == QLatin1String("categorie"))
        return e.categorie.value_or(QString());
    if (cle == QLatin1String("service"))
        return e.service.value_or(QString());
    if (cle == QLatin1String("cnss"))
        return e.cnss.value_or(QString());
    if (cle == QLatin1String("rib"))
        return e.rib.value_or(QString());
    if (cle == QLatin1String("adresse"))
        return e.adresse.value_or(QString());
    if (cle == QLatin1String("telephone"))
        return e.telephone.value_or(QString());
    if (cle == QLatin1String("enfants"))
        return QString::number(e.nombreEnfants);
    // A zero rate is shown as a blank field, which lireTaux reads back as 0, so showing and
    // reading agree.
    if (cle == QLatin1String("taux"))
        return e.tauxAbattementFamille == 0 ? QString() : rh_dialogs::tauxTexte(e.tauxAbattementFamille);
    return {};
}

// Keeps the first ten characters only, so a value such as "2021-03-15T08:00:00" gives 15 March
// 2021. A missing or unreadable date gives `sinon`.
QDate embaucheDe(const Employe& e, QDate sinon) {
    const QDate lue = e.dateEmbauche ? QDate::fromString(e.dateEmbauche->left(10), Qt::ISODate) : QDate();
    return lue.isValid() ? lue : sinon;
}

// Compared as the save reads them.
kept_input::Values valeursDe(const Employe& e, QDate embauche) {
    kept_input::Values v;
    for (const char* cle : kTextes)
        v.insert(QString::fromLatin1(cle), texteEmploye(e, QString::fromLatin1(cle)).trimmed());
    // Numbers are rewritten from their value, as valeursSaisies does, so that a difference of
    // spelling is not taken for a change: "03" typed for 3 children compares as "3".
    v.insert(QStringLiteral("enfants"), QString::number(e.nombreEnfants));
    v.insert(QStringLiteral("taux"), QString::number(e.tauxAbattementFamille));
    // A missing sex counts as "M", the entry the box shows in that case; otherwise an untouched
    // box would differ from the employee.
    v.insert(QStringLiteral("sexe"), e.sexe.value_or(QStringLiteral("M")));
    v.insert(QStringLiteral("situation"), e.situationMatrimoniale.value_or(QString()));
    // With no readable hire date, the date passed in stands for it, so an employee without one
    // compares equal to the date the dialog already shows.
    v.insert(QStringLiteral("embauche"), embaucheDe(e, embauche).toString(Qt::ISODate));
    v.insert(QStringLiteral("declareCnss"), e.declareCnss ? QStringLiteral("1") : QStringLiteral("0"));
    return v;
}

} // namespace

// Shared by the field's validator, valeursSaisies and envoyer, so the rate that passes the check
// is the rate compared and sent. A blank gives a real 0.0 and not an empty optional, which is what
// lets the field be left empty.
std::optional<double> EmployeFormDialog::lireTaux(const QString& texte) {
    if (texte.trimmed().isEmpty())
        return 0.0;
    return rh_dialogs::lireDecimalEntre(texte, 0, 50);
}

// Members are initialised in the order of their declaration, so employe_ is filled before cnss_
// and valider_ test it; keep it declared ahead of them, as the parameter of nearly the same name
// has been moved from. A new employee starts with no CNSS choice, and envoyer refuses to send
// until one is made.
EmployeFormDialog::EmployeFormDialog(state::ProviderScope& scope, std::optional<Employe> employe,
                                     QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , employe_(std::move(employe))
    , cnss_(new ChoixCnss(employe_ ? std::optional<bool>(employe_->declareCnss) : std::nullopt))
    , sexe_(new QComboBox)
    , situation_(new QComboBox)
    , embauche_(new ChampDate(QStringLiteral("Date d'embauche *"), QStringLiteral("calendar")))
    , bande_(new page_parts::BandeErreur)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , valider_(new ui::BusyButton(employe_ ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"))) {
    setObjectName(QStringLiteral("employeFormDialog"));
    const QString titre = employe_ ? QStringLiteral("Modifier — ") + employe_->nomComplet()
                                   : QStringLiteral("Nouvel employé");
    setWindowTitle(titre);
    resize(540, 680);

    // Creates a field and registers it in champs_ under the key that also serves as its object
    // name. It gets its parent later, when the layouts below take it in.
    const auto nouveau = [this](const char* cle, const QString& libelle, const QString& icone = {}) {
        auto* c = new ChampPaie(libelle, icone);
        c->setObjectName(QString::fromLatin1(cle));
        champs_[QString::fromLatin1(cle)] = c;
        return c;
    };
    auto* nom = nouveau("nom", QStringLiteral("Nom *"));
    // Only a hint for the input method: lower case is neither converted nor refused here, and
    // envoyer sends the name as typed apart from the trim.
    nom->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    nom->champ()->setValidator([](const QString& v) { return rh_dialogs::requis(v, QStringLiteral("Nom")); });
    auto* prenoms = nouveau("prenoms", QStringLiteral("Prénoms *"));
    prenoms->champ()->setValidator(
        [](const QString& v) { return rh_dialogs::requis(v, QStringLiteral("Prénoms")); });
    auto* fonction = nouveau("fonction", QStringLiteral("Fonction *"));
    fonction->champ()->setValidator(
        [](const QString& v) { return rh_dialogs::requis(v, QStringLiteral("Fonction")); });
    auto* categorie = nouveau("categorie", QStringLiteral("Catégorie"));
    categorie->edit()->setPlaceholderText(QStringLiteral("CAT.10"));
    auto* service = nouveau("service", QStringLiteral("Service"));
    auto* enfants = nouveau("enfants", QStringLiteral("Enfants"));
    enfants->chiffresSeulement();
    auto* taux = nouveau("taux", QStringLiteral("Taux d'abattement 3 (%)"), QStringLiteral("pourcentage"));
    taux->setAide(QStringLiteral("Charges de famille, en % du RBGi (ex : 10, 13, 14, 15). Vide = 0."));
    // Tests that a rate was read, not that it differs from zero, so both "0" and a blank pass.
    taux->champ()->setValidator([](const QString& v) -> std::optional<QString> {
        if (lireTaux(v))
            return std::nullopt;
        return QStringLiteral("Entre 0 et 50 %");
    });
    auto* numeroCnss = nouveau("cnss", QStringLiteral("N° CNSS"));
    auto* rib = nouveau("rib", QStringLiteral("N° compte"));
    auto* adresse = nouveau("adresse", QStringLiteral("Adresse"));
    auto* telephone = nouveau("telephone", QStringLiteral("Téléphone"));
    telephone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    sexe_->setObjectName(QStringLiteral("sexe"));
    sexe_->addItem(QStringLiteral("Masculin"), QStringLiteral("M"));
    sexe_->addItem(QStringLiteral("Féminin"), QStringLiteral("F"));
    situation_->setObjectName(QStringLiteral("situation"));
    situation_->setPlaceholderText(QStringLiteral("Situation"));
    for (const auto& [code, libelle] : kSituations)
        situation_->addItem(QString::fromUtf8(libelle), QString::fromLatin1(code));
    // No situation is chosen at first, so the placeholder shows. Index -1 is also what envoyer
    // tests to leave the situation out of the payload.
    situation_->setCurrentIndex(-1);

    // Today stands as the hire date until a readable one from the employee replaces it, and stays
    // for a new employee.
    dateEmbauche_ = async::clock().nowLocal().date();
    if (employe_) {
        const Employe& e = *employe_;
        nom->setText(e.nom);
        prenoms->setText(e.prenoms);
        fonction->setText(e.fonction);
        categorie->setText(texteDeEmploye(e.categorie));
        service->setText(texteDeEmploye(e.service));
        numeroCnss->setText(texteDeEmploye(e.cnss));
        rib->setText(texteDeEmploye(e.rib));
        adresse->setText(texteDeEmploye(e.adresse));
        telephone->setText(texteDeEmploye(e.telephone));
        enfants->setText(QString::number(e.nombreEnfants));
        taux->setText(e.tauxAbattementFamille == 0 ? QString() : rh_dialogs::tauxTexte(e.tauxAbattementFamille));
        // findData gives -1 for a code the box does not hold; the box then falls back to its first
        // entry, "Masculin". The situation box below takes the -1 as it is and shows its
        // placeholder.
        const int indexSexe = sexe_->findData(e.sexe.value_or(QStringLiteral("M")));
        sexe_->setCurrentIndex(indexSexe < 0 ? 0 : indexSexe);
        if (e.situationMatrimoniale)
            situation_->setCurrentIndex(situation_->findData(*e.situationMatrimoniale));
        if (e.dateEmbauche) {
            const QDate lue = QDate::fromString(e.dateEmbauche->left(10), Qt::ISODate);
            if (lue.isValid())
                dateEmbauche_ = lue;
        }
    } else {
        enfants->setText(QStringLiteral("0"));
    }
    embauche_->setObjectName(QStringLiteral("dateEmbauche"));
    embauche_->setTexte(rh_dialogs::jour(dateEmbauche_));
    connect(embauche_, &ChampDate::clicked, this, &EmployeFormDialog::choisirDateEmbauche);

    auto* sexeCadre = new QWidget;
    auto* sexeColonne = new QVBoxLayout(sexeCadre);
    sexeColonne->setContentsMargins(0, 0, 0, 0);
    sexeColonne->setSpacing(4);
    sexeColonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Sexe"), {.strong = true}));
    sexeColonne->addWidget(sexe_);
    sexeColonne->addWidget(gardes_.note(QStringLiteral("sexe")));
    auto* situationCadre = new QWidget;
    auto* situationColonne = new QVBoxLayout(situationCadre);
    situationColonne->setContentsMargins(0, 0, 0, 0);
    situationColonne->setSpacing(4);
    situationColonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Situation"), {.strong = true}));
    situationColonne->addWidget(situation_);
    situationColonne->addWidget(gardes_.note(QStringLiteral("situation")));

    auto* formulaire = new QWidget;
    formulaire->setFixedWidth(480);
    auto* champs = new QVBoxLayout(formulaire);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(0);
    bande_->setContentsMargins(0, 0, 0, 12);
    champs->addWidget(bande_);
    champs->addWidget(cnss_);
    champs->addSpacing(12);
    champs->addLayout(rh_dialogs::paire(nom, prenoms));
    champs->addLayout(rh_dialogs::paire(fonction, categorie));
    champs->addLayout(rh_dialogs::paire(service, sexeCadre));
    champs->addWidget(embauche_);
    champs->addWidget(gardes_.note(QStringLiteral("embauche")));
    champs->addWidget(rh_dialogs::section(QStringLiteral("Situation de famille (abattement 3 du bulletin)")));
    champs->addLayout(rh_dialogs::paire(situationCadre, enfants));
    champs->addWidget(taux);
    champs->addWidget(rh_dialogs::section(QStringLiteral("Bulletin")));
    champs->addLayout(rh_dialogs::paire(numeroCnss, rib));
    champs->addLayout(rh_dialogs::paire(adresse, telephone));
    champs->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    // The form's layout is set before this call, as QScrollArea requires; setWidget also makes the
    // scroll area the owner of the form.
    defilement->setWidget(formulaire);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    valider_->setObjectName(QStringLiteral("boutonValider"));
    valider_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(valider_, &QPushButton::clicked, this, &EmployeFormDialog::valider);
    // lecture_ is given the same button that envoyer sets busy, so a busy button can mean two
    // things: a save waiting for the read, or one already sent. reprendre tells them apart with
    // saveWaiting().
    lecture_.setButton(valider_);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(valider_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addWidget(defilement, 1);
    colonne->addLayout(boutons);
    colonne->addWidget(lecture_.waitingLine());

    if (employe_) {
        // Never the list the page read earlier: the employee as they are now.
        gardes_.filled(valeursDe(*employe_, dateEmbauche_));
        // Index 2 falls just after the band (0) and the CNSS panel (1), ahead of the 12-pixel
        // space. Adding a row above those changes the number.
        champs->insertWidget(2, gardes_.note(QStringLiteral("declareCnss")));
        // Puts each field's note inside the field's own column, right under its input. A field
        // whose layout is not a QVBoxLayout gets none.
        for (const auto& [cle, c] : champs_)
            if (auto* l = qobject_cast<QVBoxLayout*>(c->layout()))
                l->addWidget(gardes_.note(cle));
        kept_input::followAfresh(
            scope_, employesListeProvider, this,
            [this](const state::AsyncValue<Result<std::vector<Employe>>>& valeur) {
                // A read still loading or failed leaves the form as it stands. So does a list in
                // which the employee's id is not found.
                if (!valeur.isData() || !valeur.value().isSuccess())
                    return;
                for (const Employe& e : valeur.value().value())
                    if (e.id == employe_->id)
                        reprendre(e);
            },
            lecture_);
    }
}

// Has to give the same keys and the same spelling of values as valeursDe, since the two are
// compared: a difference in format alone would make an untouched field look typed in.
kept_input::Values EmployeFormDialog::valeursSaisies() const {
    kept_input::Values v;
    for (const char* cle : kTextes)
        v.insert(QString::fromLatin1(cle), champ(QString::fromLatin1(cle))->text().trimmed());
    v.insert(QStringLiteral("enfants"),
             QString::number(text::readWholeNumber(champ(QStringLiteral("enfants"))->text().trimmed()).value_or(0)));
    // An unreadable rate becomes -1, outside the 0 to 50 range, so it is not confused with a
    // blank, which reads as 0.
    v.insert(QStringLiteral("taux"), QString::number(lireTaux(champ(QStringLiteral("taux"))->text()).value_or(-1)));
    v.insert(QStringLiteral("sexe"), sexe_->currentData().toString());
    v.insert(QStringLiteral("situation"), situation_->currentData().toString());
    v.insert(QStringLiteral("embauche"), dateEmbauche_.toString(Qt::ISODate));
    // Three outcomes: "0", "1", or an empty string when the user has taken the choice back.
    // valeursDe gives only the first two, so a cleared choice matches neither.
    v.insert(QStringLiteral("declareCnss"), cnss_->valeur() == std::optional<bool>(false) ? QStringLiteral("0")
                                            : cnss_->valeur()                            ? QStringLiteral("1")
                                                                                         : QString());
    return v;
}

// Merges a fresh read into the form. refill gets the values read, those on screen, and two
// callbacks by key: remplir writes the value into its widget, texte words it for the user.
void EmployeFormDialog::reprendre(const Employe& lu) {
    // A save under way has nothing to read.
    if (valider_->isBusy() && !lecture_.saveWaiting())
        return;
    const auto remplir = [&](const QString& cle) {
        if (cle == QLatin1String("sexe")) {
            const int i = sexe_->findData(lu.sexe.value_or(QStringLiteral("M")));
            sexe_->setCurrentIndex(i < 0 ? 0 : i);
        } else if (cle == QLatin1String("situation"))
            situation_->setCurrentIndex(
                lu.situationMatrimoniale ? situation_->findData(*lu.situationMatrimoniale) : -1);
        else if (cle == QLatin1String("embauche")) {
            // dateEmbauche_ and the text of embauche_ have to move together, as the payload is
            // built from the date and not from the text.
            dateEmbauche_ = embaucheDe(lu, dateEmbauche_);
            embauche_->setTexte(rh_dialogs::jour(dateEmbauche_));
        } else if (cle == QLatin1String("declareCnss"))
            cnss_->montrer(lu.declareCnss);
        else if (auto* c = champ(cle))
            c->setText(texteEmploye(lu, cle));
    };
    const auto texte = [&](const QString& cle) {
        // Any code other than "F" is worded as "Masculin", in line with the box, which falls back
        // to that entry for an unknown code.
        if (cle == QLatin1String("sexe"))
            return lu.sexe.value_or(QStringLiteral("M")) == QLatin1String("F") ? QStringLiteral("« Féminin »")
                                                                                : QStringLiteral("« Masculin »");
        if (cle == QLatin1String("situation")) {
            const int i = lu.situationMatrimoniale ? situation_->findData(*lu.situationMatrimoniale) : -1;
            return kept_input::quoted(i >= 0 ? situation_->itemText(i) : QString());
        }
        if (cle == QLatin1String("embauche"))
            return rh_dialogs::jour(embaucheDe(lu, dateEmbauche_));
        if (cle == QLatin1String("declareCnss"))
            return lu.declareCnss ? QStringLiteral("l'agent déclaré à la CNSS")
                                  : QStringLiteral("l'agent non déclaré à la CNSS");
        return kept_input::quoted(texteEmploye(lu, cle));
    };
    // employe_ is replaced only when refill returns true. From then on envoyer takes the
    // establishment and id from this read.
    if (gardes_.refill(valeursDe(lu, dateEmbauche_), valeursSaisies(), remplir, texte))
        // The save starts from the latest read.
        employe_ = lu;
}

// Gives null for an unknown key. The callers that pass fixed keys use the result directly and
// count on the constructor having registered them.
rh_dialogs::ChampPaie* EmployeFormDialog::champ(const QString& cle) const {
    const auto it = champs_.find(cle);
    return it == champs_.end() ? nullptr : it->second;
}

QString EmployeFormDialog::texteErreur() const {
    return bande_->isHidden() ? QString() : bande_->texte();
}

void EmployeFormDialog::choisirDateEmbauche() {
    const QDate aujourdhui = async::clock().nowLocal().date();
    ui::DatePickerOptions options;
    options.initialDate = dateEmbauche_;
    // The range opens on 1 January 45 years back and ends today: on 10 May 2024 it runs from 1
    // January 1979 to 10 May 2024.
    options.firstDate = QDate(aujourdhui.year() - 45, 1, 1);
    options.lastDate = aujourdhui;
    options.helpText = QStringLiteral("Date d'embauche");
    // The answer may come after the dialog is gone, so it is reached through a QPointer. An empty
    // date leaves the current one in place.
    ui::pickDate(this, options, [moi = QPointer<EmployeFormDialog>(this)](std::optional<QDate> choisie) {
        if (!moi || !choisie)
            return;
        moi->dateEmbauche_ = *choisie;
        moi->embauche_->setTexte(rh_dialogs::jour(*choisie));
    });
}

void EmployeFormDialog::valider() {
    // Over the employee as the dialog's read brings them, once that read has come.
    if (!valider_->isBusy())
        lecture_.save([this] { envoyer(); });
}

// Refuses in turn an invalid field, a missing CNSS choice and an unknown establishment. Nothing is
// sent and the button is not set busy before all three have passed.
void EmployeFormDialog::envoyer() {
    bool valide = true;
    // validate() stands on the left of && so that it runs for each field even after a failure. The
    // other way round, the first error would keep the following fields from being checked.
    for (const char* cle : {"nom", "prenoms", "fonction", "taux"})
        valide = champ(QString::fromLatin1(cle))->champ()->validate() && valide;
    if (!valide)
        return;
    if (!cnss_->valeur()) {
        bande_->setTexte(QStringLiteral("Indiquez si l'agent est déclaré ou non à la CNSS."));
        return;
    }
    std::optional<QString> etablissement;
    // The employee's own establishment comes first; an absent or empty one, or a new employee,
    // falls back to that of the signed-in user.
    if (employe_ && employe_->etablissementId && !employe_->etablissementId->isEmpty())
        etablissement = employe_->etablissementId;
    else
        etablissement = rh_dialogs::etabDuUser(scope_);
    if (!etablissement) {
        bande_->setTexte(QStringLiteral("Votre compte n'est rattaché à aucun établissement."));
        return;
    }
    const auto texte = [this](const char* cle) { return champ(QString::fromLatin1(cle))->text(); };
    EmployePayload payload;
    payload.nom = texte("nom").trimmed();
    payload.prenoms = texte("prenoms").trimmed();
    payload.fonction = texte("fonction").trimmed();
    payload.dateEmbauche = dateEmbauche_.toString(Qt::ISODate);
    payload.etablissementId = *etablissement;
    payload.sexe = sexe_->currentData().toString();
    payload.cnss = texte("cnss");
    payload.telephone = texte("telephone");
    payload.adresse = texte("adresse");
    payload.rib = texte("rib");
    payload.categorie = texte("categorie");
    payload.service = texte("service");
    if (situation_->currentIndex() >= 0)
        payload.situationMatrimoniale = situation_->currentData().toString();
    payload.nombreEnfants = text::readWholeNumber(texte("enfants").trimmed()).value_or(0);
    // The validator has already accepted the rate, so the fallback to 0 is not expected to serve
    // here.
    payload.tauxAbattementFamille = lireTaux(texte("taux")).value_or(0);
    payload.declareCnss = *cnss_->valeur();

    bande_->setTexte({});
    valider_->setBusy(true);
    // The presence of an id is what makes attendre modify an employee rather than create one.
    std::optional<QString> id;
    if (employe_)
        id = employe_->id;
    async::fireAndForget(attendre(this, scope_.read(rhActionProvider.notifier()), std::move(id), std::move(payload)),
                         QStringLiteral("Employé"));
}

// Parameters, not lambda captures: they live in the coroutine's frame across the await.
QCoro::Task<> EmployeFormDialog::attendre(QPointer<EmployeFormDialog> moi, RhActionNotifier& notifier,
                                          std::optional<QString> id, EmployePayload payload) {
    FailurePtr echec;
    if (id) {
        auto modification = notifier.modifierEmploye(std::move(*id), std::move(payload));
        echec = co_await std::move(modification);
    } else {
        auto creation = notifier.creerEmploye(std::move(payload));
        echec = co_await std::move(creation);
    }
    // The dialog may have been deleted or closed during the wait. The pointer is tested first,
    // because isVisible() can only be asked of a dialog that still exists.
    if (!moi || !moi->isVisible())
        co_return;
    if (!echec) {
        moi->accept();
        co_return;
    }
    // The dialog stays open with its fields untouched, and clearing the busy state lets valider
    // accept another try.
    moi->bande_->setTexte(echec->message());
    moi->valider_->setBusy(false);
}

} // namespace korvane
