/*
 * Edits the units of one semester and their elements in a dialog laid over the parent window, then
 * sends the whole set to the service. ues_ is the working copy: it is filled from the semester
 * received, updated by the fields as the user types, and read for the totals, the cards and the
 * JSON. Fields reach their entry by position, so adding or removing a unit rebuilds the cards,
 * whereas a new element only appends a row. The bulletin_ flag decides whether credits are typed
 * per unit or summed from its elements.
 */
#include "features/lmd/presentation/pages/maquette_semestre_page.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVertSuccesMaquetteSemestre(0x15, 0x80, 0x3D);
constexpr int kLargeurRetirer = 28;

using Json = nlohmann::ordered_json;

// Trimming takes place here, on the way to the JSON, so ues_ keeps the text exactly as typed, even
// in the middle of a word.
std::string utf8(const QString& texte) {
    return texte.trimmed().toStdString();
}

// A caption over its line edit, as the template's fields are labelled.
QWidget* champMaquetteSemestre(const QString& libelle, QLineEdit* edit, int largeur = 0) {
    auto* bloc = new QWidget;
    auto* col = new QVBoxLayout(bloc);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    col->addWidget(edit);
    // The default width of 0 leaves the block free to stretch with its layout.
    if (largeur > 0)
        bloc->setFixedWidth(largeur);
    return bloc;
}

// The text goes in through the constructor, before any caller connects textChanged, so the initial
// value does not come back as an edit.
QLineEdit* ligneMaquetteSemestre(const QString& texte, const QString& nom) {
    auto* edit = new QLineEdit(texte);
    edit->setObjectName(nom);
    return edit;
}

// Text that gives no whole number, an empty field included, counts as 0.
qint64 entierMaquetteSemestre(const QString& texte) {
    return text::readWholeNumber(texte).value_or(0);
}

// The counterpart of entierMaquetteSemestre: 0 is shown as an empty field, and an empty field is
// read back as 0.
QString siNonNul(qint64 valeur) {
    return valeur == 0 ? QString() : QString::number(valeur);
}

} // namespace

// The two forms share only the label. A bulletin sends the hours and the type, the other form
// sends the credits, so what is held for the other mode does not leave the dialog. The list of
// pairs, each starting with a text, becomes a JSON object.
Json SaisieEc::toJson(bool bulletin) const {
    if (bulletin)
        return Json{{"libelle", utf8(libelle)}, {"heures", heures}, {"type", stage ? "stage" : "cm"}};
    return Json{{"libelle", utf8(libelle)}, {"credits", credits}};
}

Json SaisieUe::toJson(bool bulletin) const {
    Json out{{"code", utf8(code)}, {"libelle", utf8(libelle)}};
    // Outside a bulletin the unit carries no credits of its own in the JSON; they appear on its
    // elements instead.
    if (bulletin)
        out["credits"] = credits;
    Json liste = Json::array();
    for (const SaisieEc& ec : ecs)
        liste.push_back(ec.toJson(bulletin));
    out["ecs"] = std::move(liste);
    return out;
}

// In a bulletin the unit's own figure counts. Otherwise its elements are added up: two elements of
// 2 and 3 credits make a unit of 5, and a unit without elements gives 0.
double MaquetteSemestrePage::creditsUe(const SaisieUe& ue, bool bulletin) {
    if (bulletin)
        return ue.credits;
    double somme = 0;
    for (const SaisieEc& ec : ue.ecs)
        somme += double(ec.credits);
    return somme;
}

MaquetteSemestrePage::MaquetteSemestrePage(state::ProviderScope& scope, SemestreMaquette semestre, bool bulletin,
                                           QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , semestre_(std::move(semestre))
    , bulletin_(bulletin)
    , fermer_(appBarButton(QStringLiteral("close"), QStringLiteral("Fermer")))
    , enregistrer_(new QPushButton(QStringLiteral("ENREGISTRER")))
    , total_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "totalCredits"))
    , aide_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "aide"))
    , erreur_(new page_parts::BandeErreur)
    , cartesHote_(new QWidget)
    , cartesColonne_(new QVBoxLayout(cartesHote_))
    , ajouterUe_(new QPushButton(QStringLiteral("Ajouter une UE"))) {
    setObjectName(QStringLiteral("maquetteSemestrePage"));
    setWindowTitle(QStringLiteral("Maquette — Semestre ") + QString::number(semestre_.numero));
    // Without a window frame there is no title bar, so the close button of the app bar takes over
    // its role.
    setWindowFlag(Qt::FramelessWindowHint);

    // Copies the template received into the editable form; semestre_ itself is not changed by the
    // edits. An element's coefficient becomes its credits, and its type is reduced to being a
    // "stage" or not.
    for (const UeMaquette& u : semestre_.ues) {
        SaisieUe ue{.code = u.code, .libelle = u.libelle, .credits = u.ects, .ecs = {}};
        for (const EcMaquette& e : u.ecs)
            ue.ecs.push_back({.libelle = e.libelle, .credits = e.coefficient, .heures = e.heures,
                              .stage = e.type == QLatin1String("stage")});
        ues_.push_back(std::move(ue));
    }
    // An empty semester opens on one blank unit, so there is a card to fill in at once.
    if (ues_.empty())
        ues_.emplace_back();

    auto* barre = new ui::AppBar(windowTitle());
    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    barre->setLeading(fermer_);
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer_->setProperty("variant", QStringLiteral("text"));
    barre->addAction(enregistrer_);
    connect(fermer_, &QToolButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &MaquetteSemestrePage::enregistrer);

    aide_->setWordWrap(true);
    // The wording follows the mode, since the place where credits are typed differs between the
    // two.
    aide_->setText(bulletin_ ? QStringLiteral("Bulletin : crédits par UE (22,5 accepté), volume horaire par EC ; "
                                              "moyenne d'UE = moyenne simple des EC. La maquette ne se modifie plus "
                                              "une fois des notes saisies.")
                             : QStringLiteral("Les crédits de chaque UE sont la somme de ses EC. La maquette ne se "
                                              "modifie plus une fois des notes saisies."));
    erreur_->setObjectName(QStringLiteral("erreur"));
    // Hidden explicitly, because erreur() takes a visible band to mean that there is a message.
    erreur_->setHidden(true);
    cartesColonne_->setContentsMargins(0, 0, 0, 0);
    cartesColonne_->setSpacing(12);
    ajouterUe_->setObjectName(QStringLiteral("ajouterUe"));
    ajouterUe_->setProperty("variant", QStringLiteral("outlined"));
    ajouterUe_->setIcon(icone(QStringLiteral("add"), palette::green, 18));
    connect(ajouterUe_, &QPushButton::clicked, this, &MaquetteSemestrePage::ajouterUe);

    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 10);
    colonne->addWidget(total_);
    colonne->addWidget(aide_);
    colonne->addWidget(erreur_);
    colonne->addWidget(cartesHote_);
    colonne->addWidget(ajouterUe_);
    colonne->addStretch(1);
    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidgetResizable(true);
    defilement->setWidget(contenu);
    ui::layOutUnderAppBar(this, barre, defilement);

    // Comes last, as it fills the card column and the total label set up above.
    reconstruire();
}

void MaquetteSemestrePage::showEvent(QShowEvent* event) {
    // A page over the whole window rather than a floating box.
    if (QWidget* hote = parentWidget())
        setGeometry(QRect(hote->window()->mapToGlobal(QPoint(0, 0)), hote->window()->size()));
    QDialog::showEvent(event);
}

// Relies on setErreur hiding the band whenever its text is empty.
QString MaquetteSemestrePage::erreur() const {
    return erreur_->isHidden() ? QString() : erreur_->texte();
}

// Goes through the layout rather than the child widgets: after a rebuild the old cards remain
// children until their delayed deletion, but they have already left the layout.
std::vector<QWidget*> MaquetteSemestrePage::cartes() const {
    std::vector<QWidget*> out;
    for (int i = 0; i < cartesColonne_->count(); ++i)
        if (QWidget* w = cartesColonne_->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

void MaquetteSemestrePage::setErreur(const QString& texte) {
    erreur_->setTexte(texte);
    erreur_->setHidden(texte.isEmpty());
}

// The rebuild can run straight away here, because the button that was clicked lies outside the
// cards and survives it.
void MaquetteSemestrePage::ajouterUe() {
    ues_.emplace_back();
    ++revision_;
    reconstruire();
}

// Every card is built again from ues_, so fields never show a removed unit's or element's text.
void MaquetteSemestrePage::reconstruire() {
    // takeAt hands over the layout item, and deleting that item does not delete its widget, so the
    // card is released separately. deleteLater puts this off to the event loop, after any event
    // still being handled in the card.
    while (QLayoutItem* item = cartesColonne_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The labels listed here belong to the cards just discarded. carteUe appends the new ones, so
    // the list must be empty first for position i to match unit i again.
    entetes_.clear();
    for (int i = 0; i < int(ues_.size()); ++i)
        cartesColonne_->addWidget(carteUe(i));
    // The cards are built with empty headers; this call writes them, together with the total.
    majTotaux();
}

// Refreshes the headers and the total without touching the fields, so it can run on each keystroke
// without disturbing the cursor.
void MaquetteSemestrePage::majTotaux() {
    double somme = 0;
    for (std::size_t i = 0; i < ues_.size(); ++i) {
        const double credits = creditsUe(ues_[i], bulletin_);
        somme += credits;
        if (i < entetes_.size())
            entetes_[i]->setText(QStringLiteral("UE %1  ·  %2 crédits").arg(i + 1).arg(fmtCredits(credits)));
    }
    // Compared as printed, so 16.1 + 13.8 + 0.1 is the 30 it shows.
    const bool complet = DecimalFormatter::hundredths(somme) == 3000;
    total_->setText(QStringLiteral("Crédits du semestre : ") + fmtCredits(somme) + QStringLiteral(" / 30"));
    // With units of 22.5 and 7.5 the sum is 3000 hundredths and the total turns green; with 22.5
    // and 7 it is 2950 and stays amber. The colour is only a sign: enregistrer does not look at
    // the total.
    ui::setTextLook(total_, ui::Text::Body, {.strong = true, .color = complet ? kVertSuccesMaquetteSemestre : palette::amber});
}

// Builds the card of unit i and connects its fields. The index has to be valid in ues_, and cards
// must be built in increasing order, because each adds its header to the end of entetes_.
QWidget* MaquetteSemestrePage::carteUe(int i) {
    // This reference serves only while the card is being built. The handlers below capture the
    // index instead, since adding a unit can move the vector's contents and leave a reference
    // dangling.
    SaisieUe& ue = ues_[std::size_t(i)];
    auto* carte = new ui::Card;
    auto* col = new QVBoxLayout(carte);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);

    auto* entete = new QHBoxLayout;
    auto* titre = ui::makeText(ui::Text::Body, {}, {.strong = true}, "enteteUe");
    entetes_.push_back(titre);
    entete->addWidget(titre, 1);
    // A lone unit gets no delete button. The test can be made once per card because adding or
    // removing a unit rebuilds every card.
    if (ues_.size() >= 2) {
        auto* corbeille = new QToolButton;
        corbeille->setObjectName(QStringLiteral("supprimerUe"));
        corbeille->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
        corbeille->setToolTip(QStringLiteral("Supprimer l'UE"));
        corbeille->setAutoRaise(true);
        // Removing unit 0 of three moves the others to positions 0 and 1, so the indexes held by
        // the remaining cards are out of date until the rebuild has run.
        connect(corbeille, &QToolButton::clicked, this, [this, i] {
            ues_.erase(ues_.begin() + i);
            ++revision_;
            // Later: the button is deleted with its card.
            QMetaObject::invokeMethod(this, &MaquetteSemestrePage::reconstruire, Qt::QueuedConnection);
        });
        entete->addWidget(corbeille);
    }
    col->addLayout(entete);

    auto* identite = new QHBoxLayout;
    auto* code = ligneMaquetteSemestre(ue.code, QStringLiteral("ue_code_%1").arg(i));
    code->setInputMethodHints(Qt::ImhUppercaseOnly);
    // The placeholder only suggests a form of code; an empty field is stored and sent as empty
    // text.
    code->setPlaceholderText(bulletin_ ? QStringLiteral("UE%1").arg(i + 1) : QStringLiteral("MSS1111"));
    connect(code, &QLineEdit::textChanged, this, [this, i](const QString& t) { ues_[std::size_t(i)].code = t; });
    identite->addWidget(champMaquetteSemestre(bulletin_ ? QStringLiteral("Code") : QStringLiteral("Code UE"), code, bulletin_ ? 80 : 110));
    auto* libelle = ligneMaquetteSemestre(ue.libelle, QStringLiteral("ue_libelle_%1").arg(i));
    connect(libelle, &QLineEdit::textChanged, this,
            [this, i](const QString& t) { ues_[std::size_t(i)].libelle = t; });
    identite->addWidget(champMaquetteSemestre(QStringLiteral("Unité d'enseignement"), libelle), 1);
    if (bulletin_) {
        // Zero credits leave the field empty, ready for typing.
        auto* credits = ligneMaquetteSemestre(ue.credits != 0 ? fmtCredits(ue.credits) : QString(), QStringLiteral("ue_credits_%1").arg(i));
        // Keeps out letters and signs but not a badly formed number: "1..2" can be typed, and
        // reading it is left to the handler below.
        credits->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), credits));
        credits->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(credits, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            // The comma is replaced in a copy, so the field keeps what was typed: "22,5" is read
            // as 22.5 while still showing its comma. Text that cannot be read counts as 0 in the
            // totals.
            QString texte = t;
            texte.replace(QLatin1Char(','), QLatin1Char('.'));
            ues_[std::size_t(i)].credits = text::readDecimal(texte, text::DecimalSeparator::PointOnly).value_or(0);
            majTotaux();
        });
        identite->addWidget(champMaquetteSemestre(QStringLiteral("Crédits"), credits, 76));
    }
    col->addLayout(identite);

    auto* lignesEc = new QVBoxLayout;
    lignesEc->setSpacing(6);
    // Shared between this function and the handler of the add button, which outlives it. With a
    // copy each, a button added later would be missing from the list that montrerRetirers goes
    // through.
    auto retirers = std::make_shared<std::vector<QToolButton*>>();
    for (int j = 0; j < int(ue.ecs.size()); ++j) {
        QToolButton* retirer = nullptr;
        lignesEc->addWidget(ligneEc(i, j, &retirer));
        retirers->push_back(retirer);
    }
    // Offers removal only from two elements up. The count is read at each call, so the first row
    // regains its button as soon as a second one is added.
    const auto montrerRetirers = [this, i, retirers] {
        const bool plusieurs = ues_[std::size_t(i)].ecs.size() >= 2;
        for (QToolButton* r : *retirers)
            r->setVisible(plusieurs);
    };
    // The buttons already sit inside their rows, so making them visible here does not open them as
    // separate windows.
    montrerRetirers();
    col->addLayout(lignesEc);

    auto* ajouterEc = new QPushButton(QStringLiteral("Ajouter un EC"));
    ajouterEc->setObjectName(QStringLiteral("ajouterEc"));
    ajouterEc->setProperty("variant", QStringLiteral("text"));
    ajouterEc->setIcon(icone(QStringLiteral("add"), palette::green, 18));
    // The card keeps its fields: only a row is added.
    connect(ajouterEc, &QPushButton::clicked, this, [this, i, lignesEc, retirers, montrerRetirers] {
        // The entry must exist before its row is built, because ligneEc reads its values from
        // ues_. The new row takes the last position, so the indexes held by the earlier rows
        // remain right.
        auto& ecs = ues_[std::size_t(i)].ecs;
        ecs.emplace_back();
        QToolButton* retirer = nullptr;
        lignesEc->addWidget(ligneEc(i, int(ecs.size()) - 1, &retirer));
        retirers->push_back(retirer);
        montrerRetirers();
    });
    auto* bas = new QHBoxLayout;
    bas->addWidget(ajouterEc);
    bas->addStretch(1);
    col->addLayout(bas);
    return carte;
}

// Builds the row of element j in unit i and hands its remove button back through retirer, which
// must not be null. The caller decides on the button's visibility, as that depends on the other
// rows.
QWidget* MaquetteSemestrePage::ligneEc(int i, int j, QToolButton** retirer) {
    // Valid only during this call, because a later addition may move the elements; the handlers
    // therefore look the entry up again by i and j.
    const SaisieEc& ec = ues_[std::size_t(i)].ecs[std::size_t(j)];
    auto* rangee = new QWidget;
    rangee->setObjectName(QStringLiteral("ec_%1_%2").arg(i).arg(j));
    auto* l = new QHBoxLayout(rangee);
    l->setContentsMargins(0, 0, 0, 0);
    auto* libelle = ligneMaquetteSemestre(ec.libelle, QStringLiteral("ec_libelle_%1_%2").arg(i).arg(j));
    connect(libelle, &QLineEdit::textChanged, this,
            [this, i, j](const QString& t) { ues_[std::size_t(i)].ecs[std::size_t(j)].libelle = t; });
    l->addWidget(champMaquetteSemestre(QStringLiteral("EC %1").arg(j + 1), libelle), 1);
    // Digits only, with no sign or separator. The validator is a child of the field and goes with
    // it.
    const auto chiffres = [](QLineEdit* e) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setInputMethodHints(Qt::ImhDigitsOnly);
    };
    // A bulletin row asks for hours and the stage mark; the other form asks for credits, which
    // feed the unit's sum and hence the totals.
    if (bulletin_) {
        auto* heures = ligneMaquetteSemestre(siNonNul(ec.heures), QStringLiteral("ec_heures_%1_%2").arg(i).arg(j));
        chiffres(heures);
        connect(heures, &QLineEdit::textChanged, this,
                [this, i, j](const QString& t) { ues_[std::size_t(i)].ecs[std::size_t(j)].heures = entierMaquetteSemestre(t); });
        l->addWidget(champMaquetteSemestre(QStringLiteral("Heures"), heures, 64));
        auto* stage = new QCheckBox;
        stage->setObjectName(QStringLiteral("ec_stage_%1_%2").arg(i).arg(j));
        stage->setToolTip(QStringLiteral("EC de stage (« Validé »)"));
        stage->setChecked(ec.stage);
        connect(stage, &QCheckBox::toggled, this, [this, i, j](bool coche) {
            ues_[std::size_t(i)].ecs[std::size_t(j)].stage = coche;
            majTotaux();
        });
        l->addWidget(stage, 0, Qt::AlignBottom);
    } else {
        auto* credits = ligneMaquetteSemestre(siNonNul(ec.credits), QStringLiteral("ec_credits_%1_%2").arg(i).arg(j));
        chiffres(credits);
        connect(credits, &QLineEdit::textChanged, this, [this, i, j](const QString& t) {
            ues_[std::size_t(i)].ecs[std::size_t(j)].credits = entierMaquetteSemestre(t);
            majTotaux();
        });
        l->addWidget(champMaquetteSemestre(QStringLiteral("Crédits"), credits, 64));
    }
    auto* bouton = new QToolButton;
    bouton->setObjectName(QStringLiteral("retirerEc"));
    bouton->setIcon(icone(QStringLiteral("close"), AppTheme::light().colors().outline, 16));
    bouton->setToolTip(QStringLiteral("Retirer l'EC"));
    bouton->setAutoRaise(true);
    bouton->setFixedWidth(kLargeurRetirer);
    // Hidden, it still holds its width, so the rows stay aligned.
    QSizePolicy garde = bouton->sizePolicy();
    garde.setRetainSizeWhenHidden(true);
    bouton->setSizePolicy(garde);
    connect(bouton, &QToolButton::clicked, this, [this, i, j] {
        auto& ecs = ues_[std::size_t(i)].ecs;
        // Tested again at the click because the rebuild is queued: the old buttons remain until it
        // runs, and the last element must be kept.
        if (ecs.size() < 2)
            return;
        ecs.erase(ecs.begin() + j);
        ++revision_;
        QMetaObject::invokeMethod(this, &MaquetteSemestrePage::reconstruire, Qt::QueuedConnection);
    });
    l->addWidget(bouton, 0, Qt::AlignBottom);
    *retirer = bouton;
    return rangee;
}

// Sends all the units as they stand in ues_. Nothing is checked here, so any refusal comes from
// the service's answer.
void MaquetteSemestrePage::enregistrer() {
    // The flag stops a second submission while one is under way. It is lowered only after a
    // failure, since a success closes the dialog.
    if (enregistrement_)
        return;
    setErreur({});
    enregistrement_ = true;
    enregistrer_->setEnabled(false);
    Json liste = Json::array();
    for (const SaisieUe& ue : ues_)
        liste.push_back(ue.toJson(bulletin_));
    // The JSON is complete before the task starts and is moved into it, so later typing does not
    // alter what is being sent. The shared pointer keeps the service alive even if the dialog goes
    // away first.
    async::fireAndForget(envoyer(QPointer<MaquetteSemestrePage>(this), scope_.read(lmdSuiviProvider), semestre_.id,
                                 std::move(liste)),
                         QStringLiteral("Maquette du semestre"));
}

QCoro::Task<> MaquetteSemestrePage::envoyer(QPointer<MaquetteSemestrePage> moi, std::shared_ptr<LmdSuiviService> service,
                                            QString semestreId, Json ues) {
    // The error is read from the settled result below rather than caught, so success and failure
    // both pass through the same test of moi.
    auto appel = async::settle(service->definirMaquette(semestreId, std::move(ues)));
    auto fin = co_await std::move(appel);
    // The dialog may have been destroyed while the request was running, and its members must then
    // be left alone.
    if (!moi)
        co_return;
    // The flag and the button have to be restored together: with only one of them, either the
    // click would be ignored or the button would stay grey. The cards keep what was typed for
    // another attempt.
    if (fin.error) {
        moi->setErreur(LmdSuiviService::messageApi(fin.error));
        moi->enregistrement_ = false;
        moi->enregistrer_->setEnabled(true);
        co_return;
    }
    // Closes with the accepted result, so whoever opened the dialog can tell a saved template from
    // one abandoned with the close button.
    moi->accept();
}

} // namespace korvane
