/*
 * Provides the building blocks for editing and listing fee schedules: an editable form of a line,
 * helpers for messages and dates, and the cards and inputs that show them. A stored line enters
 * through LigneEditable::depuis, is shared with a LigneEditeur that writes each edit straight into
 * it and then calls onChange_, and leaves through versLigne. The amount stays as typed text in
 * between, so a half-typed value is kept and read as zero until it is valid. GrilleCard works the
 * other way: it takes its texts from a schedule once, when it is built.
 */
#include "features/frais/grilles/presentation/widgets/grilles_widgets.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/clock_id_generator.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/icone.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/async/clock.h"
#include "framework/ui/date_picker_dialog.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace korvane::grilles_ui {

namespace {

const QColor kGrisDiscret(0x6B, 0x72, 0x80);

// The section's icon in a rounded square of its colour at 12 %.
class CarreIcone : public QWidget {
public:
    // The icon is kept by name and drawn at paint time, so it can follow the pixel ratio of the
    // screen the widget is on.
    CarreIcone(const QString& icone, const QColor& couleur, QWidget* parent = nullptr)
        : QWidget(parent)
        , icone_(icone)
        , couleur_(couleur) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor teinte = couleur_;
        // Only the background is made translucent. The icon below is drawn with couleur_ itself,
        // at full strength.
        teinte.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(teinte);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        // The 20 pixel icon is centred in the 32 pixel square: 6 + 20 + 6. Passing the device
        // pixel ratio lets the pixmap be made for the screen's real resolution.
        p.drawPixmap(QRect(6, 6, 20, 20), pixmapIcone(icone_, couleur_, 20, devicePixelRatioF()));
    }

private:
    QString icone_;
    QColor couleur_;
};

} // namespace

// The single place where an editable line is put together; depuis goes through it as well. Without
// an id the line gets a new one from the shared clock generator, so that it can be told from the
// others before it is saved.
LigneEditable LigneEditable::nouvelle(const QString& libelle, Montant montant, qint64 ordre, TypeFrais type,
                                      std::optional<QDateTime> dateEcheance, std::optional<QString> id,
                                      bool obligatoire) {
    LigneEditable l;
    l.id = id ? *id : QString::number(ClockIdGenerator::nextMicroseconds());
    l.type = type;
    l.libelle = libelle;
    // Anything under 1 becomes an empty text, so a new line opens with a blank field instead of a
    // 0 to erase. 5000 becomes "5000", without separators, which montant() reads back.
    l.montantSaisi = montant < 1 ? QString() : QString::number(montant.francs());
    l.dateEcheance = std::move(dateEcheance);
    l.obligatoire = obligatoire;
    l.ordre = ordre;
    return l;
}

// Passes the stored id on, so that the edited line keeps its identity instead of being given a new
// one.
LigneEditable LigneEditable::depuis(const LigneTarifaire& ligne) {
    return nouvelle(ligne.libelle, ligne.montant, ligne.ordre, ligne.type, ligne.dateEcheance, ligne.id,
                    ligne.obligatoire);
}

// Reads the typed text anew on each call. A text that is empty or unreadable gives zero, so a
// total can be computed during typing; refusing such a text is the work of verifierMontant.
Montant LigneEditable::montant() const {
    return Montant::parseWhole(montantSaisi).value_or(Montant{});
}

// The label is trimmed here rather than while typing, where removing a trailing space would get in
// the way of the next word. Call it after validation: an unreadable amount comes out as zero.
LigneTarifaire LigneEditable::versLigne() const {
    return LigneTarifaire{.id = id,
                          .type = type,
                          .libelle = libelle.trimmed(),
                          .montant = montant(),
                          .dateEcheance = dateEcheance,
                          .obligatoire = obligatoire,
                          .ordre = ordre};
}

// Returns the message to show, or nothing when the amount is valid. An empty text, "0" and an
// unreadable text all give the same message, since a line here must have an amount.
std::optional<QString> verifierMontant(const QString& texte) {
    const auto n = Montant::parseWhole(texte);
    if (!n || *n <= 0)
        return QStringLiteral("Montant > 0");
    return std::nullopt;
}

// Shows the day alone, leaving the time out: 5 March 2026 gives "05/03/2026".
QString texteEcheance(const std::optional<QDateTime>& date) {
    if (!date)
        return QStringLiteral("Aucune");
    return date->date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString texteEchecGrille(const FailurePtr& echec) {
    // No failure gives no text, so the caller need not test the pointer first.
    if (!echec)
        return QString();
    QString texte = echec->message();
    // A validation failure may carry a message per field. Each goes on its own bulleted line under
    // the general message, without the field's key: two field errors make three lines.
    if (const auto* validation = dynamic_cast<const ValidationFailure*>(echec.get());
        validation && validation->fieldErrors())
        for (const auto& [champ, message] : *validation->fieldErrors())
            texte += QStringLiteral("\n• ") + message;
    return texte;
}

// The agreement must match the French subject of the sentence: feminine singular for the schedule,
// feminine plural for the changes.
QString texteGrilleDifferee(bool creation, const Deferral& differee) {
    return creation
               ? keptHere(QStringLiteral("Grille tarifaire enregistrée"), differee, Agreement::feminine)
               : keptHere(QStringLiteral("Modifications enregistrées"), differee, Agreement::femininePlural);
}

FocusedWheelComboBox::FocusedWheelComboBox(QWidget* parent)
    : QComboBox(parent) {
    // StrongFocus accepts Tab and clicks but not the wheel. With the default policy of QComboBox,
    // turning the wheel over the box would itself give it the focus and defeat the test in
    // wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void FocusedWheelComboBox::wheelEvent(QWheelEvent* event) {
    // Ignoring the event passes it to the parent, so a surrounding scroll area goes on scrolling
    // instead of the value changing under the pointer.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

// ---- SectionCard

SectionCard::SectionCard(const QString& icone, const QColor& couleur, const QString& titre, QWidget* parent)
    : ui::Card(parent)
    , titre_(ui::makeText(ui::Text::Body, titre, {.strong = true}))
    , entete_(new QWidget)
    , contenu_(new QVBoxLayout) {
    // The layout has no margins of its own so that the line under the header runs across the full
    // width of the card; the header and the content bring their own margins.
    setObjectName(QStringLiteral("card"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* ligne = new QHBoxLayout(entete_);
    ligne->setContentsMargins(16, 12, 12, 12);
    ligne->setSpacing(10);
    ligne->addWidget(new CarreIcone(icone, couleur));
    ligne->addWidget(titre_);
    // Pushes what setAction adds later to the right-hand end of the header.
    ligne->addStretch(1);
    auto* trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    colonne->addWidget(entete_);
    colonne->addWidget(trait);
    contenu_->setContentsMargins(16, 12, 16, 16);
    contenu_->setSpacing(10);
    colonne->addLayout(contenu_);
}

// The card owns its action: the previous button is deleted, which also takes it out of the
// header's layout, and a null pointer leaves the header without one. Pass a different button from
// the current one, since that one is deleted first.
void SectionCard::setAction(QPushButton* action) {
    delete action_;
    action_ = action;
    // The cast relies on the constructor having given entete_ a QHBoxLayout; it must change if
    // that layout does.
    if (action)
        static_cast<QHBoxLayout*>(entete_->layout())->addWidget(action);
}

QString SectionCard::titre() const {
    return titre_->text();
}

// ---- LigneEditeur

LigneEditeur::LigneEditeur(std::shared_ptr<LigneEditable> ligne, std::function<void()> onRemove,
                           std::function<void()> onChange, QWidget* parent)
    : QWidget(parent)
    , ligne_(std::move(ligne))
    , onRemove_(std::move(onRemove))
    , onChange_(std::move(onChange))
    , type_(new FocusedWheelComboBox)
    , supprimer_(new QToolButton)
    , libelle_(new ui::TextField)
    , montant_(new ui::TextField)
    , echeance_(new QPushButton)
    , texteEcheance_(ui::makeText(ui::Text::Body))
    , obligatoire_(new QCheckBox(QStringLiteral("Obligatoire (compté dans le total)"))) {
    // The inputs are filled from ligne_ before any signal is connected, so opening an editor does
    // not count as a change and does not call onChange_.
    setObjectName(QStringLiteral("ligneEditeur"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 4, 0, 8);
    colonne->setSpacing(6);

    type_->setObjectName(QStringLiteral("choixType"));
    type_->setAccessibleName(QStringLiteral("Type"));
    // Each entry carries its kind's index as data, which the handler below uses to find the kind
    // again. Selecting the current entry by type.index() further requires values() to be listed in
    // index order.
    for (TypeFrais t : TypeFrais::values())
        type_->addItem(t.libelle(), t.index());
    type_->setCurrentIndex(ligne_->type.index());
    supprimer_->setObjectName(QStringLiteral("boutonSupprimer"));
    supprimer_->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
    supprimer_->setToolTip(QStringLiteral("Supprimer"));
    supprimer_->setAccessibleName(QStringLiteral("Supprimer"));
    supprimer_->setAutoRaise(true);
    auto* rangeeType = new QHBoxLayout;
    auto* blocType = new QVBoxLayout;
    blocType->setSpacing(2);
    blocType->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Type"), {.tone = ui::Tone::Muted}));
    blocType->addWidget(type_);
    rangeeType->addLayout(blocType, 1);
    rangeeType->addWidget(supprimer_, 0, Qt::AlignBottom);
    colonne->addLayout(rangeeType);

    libelle_->setObjectName(QStringLiteral("champLibelle"));
    libelle_->edit()->setPlaceholderText(QStringLiteral("Libellé"));
    libelle_->edit()->setAccessibleName(QStringLiteral("Libellé"));
    libelle_->edit()->setText(ligne_->libelle);
    // A label made of spaces counts as missing, in line with versLigne, which trims it.
    libelle_->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty())
            return QStringLiteral("Libellé requis");
        return std::nullopt;
    });
    auto* blocLibelle = new QVBoxLayout;
    blocLibelle->setSpacing(2);
    blocLibelle->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Libellé"), {.tone = ui::Tone::Muted}));
    blocLibelle->addWidget(libelle_);
    colonne->addLayout(blocLibelle);

    montant_->setObjectName(QStringLiteral("champMontant"));
    montant_->edit()->setAccessibleName(QStringLiteral("Montant (FCFA)"));
    montant_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The text as typed is put back, not the parsed amount, so an editor rebuilt on the same line
    // shows an unfinished entry unchanged.
    montant_->edit()->setText(ligne_->montantSaisi);
    montant_->setValidator(&verifierMontant);
    echeance_->setObjectName(QStringLiteral("boutonEcheance"));
    echeance_->setProperty("variant", QStringLiteral("outlined"));
    echeance_->setAccessibleName(QStringLiteral("Échéance (facultatif)"));
    echeance_->setMinimumHeight(44);
    {
        // A field-like button: the calendar icon, then the date or a grey "Aucune".
        auto* dedans = new QHBoxLayout(echeance_);
        dedans->setContentsMargins(12, 0, 12, 0);
        dedans->setSpacing(8);
        auto* image = new QLabel;
        image->setPixmap(pixmapIcone(QStringLiteral("event"), couleurs.primary, 18));
        // The labels lie on top of the button. Letting the mouse through them is what makes a
        // click on the icon or the date reach the button.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        texteEcheance_->setObjectName(QStringLiteral("texteEcheance"));
        texteEcheance_->setAttribute(Qt::WA_TransparentForMouseEvents);
        dedans->addWidget(image);
        dedans->addWidget(texteEcheance_, 1);
    }
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(12);
    auto* blocMontant = new QVBoxLayout;
    blocMontant->setSpacing(2);
    blocMontant->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Montant (FCFA)"), {.tone = ui::Tone::Muted}));
    blocMontant->addWidget(montant_);
    auto* blocEcheance = new QVBoxLayout;
    blocEcheance->setSpacing(2);
    blocEcheance->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Échéance (facultatif)"), {.tone = ui::Tone::Muted}));
    blocEcheance->addWidget(echeance_);
    // Keeps the button at the top of its column, level with the amount, when the amount's block
    // grows taller because of an error message.
    blocEcheance->addStretch(1);
    rangee->addLayout(blocMontant, 1);
    rangee->addLayout(blocEcheance, 1);
    colonne->addLayout(rangee);

    obligatoire_->setObjectName(QStringLiteral("caseObligatoire"));
    obligatoire_->setChecked(ligne_->obligatoire);
    colonne->addWidget(obligatoire_);
    afficherEcheance();

    // The handlers write to the shared line first and call onChange_ after, so the listener
    // already finds the new value there. onChange_ is called without a test and must therefore
    // hold a function, whereas onRemove_ may be empty.
    connect(type_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        // Goes back from the index kept in the entry's data to the kind itself; at() throws on an
        // index outside the list instead of reading past it.
        ligne_->type = TypeFrais::values().at(std::size_t(type_->itemData(index).toInt()));
        onChange_();
    });
    connect(supprimer_, &QToolButton::clicked, this, [this] {
        // The removal deletes this editor: run a copy.
        auto action = onRemove_;
        if (action)
            action();
    });
    // The text is stored untrimmed, so the line holds exactly what the field shows.
    connect(libelle_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        ligne_->libelle = t;
        onChange_();
    });
    connect(montant_->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        ligne_->montantSaisi = t;
        onChange_();
    });
    connect(echeance_, &QPushButton::clicked, this, &LigneEditeur::choisirEcheance);
    connect(obligatoire_, &QCheckBox::toggled, this, [this](bool coche) {
        ligne_->obligatoire = coche;
        onChange_();
    });
}

// Covers the two fields the user types in. The kind comes from a fixed list and the due date is
// optional, so they need no check.
bool LigneEditeur::valider() {
    return ui::validateAll({libelle_, montant_});
}

// Gives the first field showing an error, the label before the amount, or nullptr. It reads the
// messages already on display and checks nothing itself, so valider() has to run first.
ui::TextField* LigneEditeur::champEnErreur() const {
    for (ui::TextField* champ : {libelle_, montant_})
        if (!champ->errorText().isEmpty())
            return champ;
    return nullptr;
}

QString LigneEditeur::texteEcheance() const {
    return texteEcheance_->text();
}

void LigneEditeur::afficherEcheance() {
    // The namespace is spelled out because the member function of the same name would otherwise
    // hide the free function that formats the date.
    texteEcheance_->setText(grilles_ui::texteEcheance(ligne_->dateEcheance));
    // The look is set again each time, so the grey of "Aucune" gives way to the normal tone once a
    // date is chosen.
    ui::setTextLook(texteEcheance_, ui::Text::Body,
                    {.tone = ligne_->dateEcheance ? ui::Tone::Normal : ui::Tone::Muted});
}

// Opens the date picker and returns; the chosen date arrives later in the callback, which updates
// the line, then the text, then tells the listener.
void LigneEditeur::choisirEcheance() {
    ui::DatePickerOptions options;
    options.initialDate =
        ligne_->dateEcheance ? ligne_->dateEcheance->date() : async::clock().nowUtc().toLocalTime().date();
    options.firstDate = QDate(2020, 1, 1);
    options.lastDate = QDate(2035, 1, 1);
    options.helpText = QStringLiteral("Échéance");
    // The editor can be deleted while the picker is open, for example when its line is removed, so
    // the callback checks it through a QPointer before use.
    QPointer<LigneEditeur> moi(this);
    ui::pickDate(this, options, [moi](std::optional<QDate> date) {
        // Dismissing keeps the date: a set due date is replaced, never removed.
        if (!moi || !date)
            return;
        // The due date is a day, stored as midnight in local time.
        moi->ligne_->dateEcheance = QDateTime(*date, QTime(0, 0));
        moi->afficherEcheance();
        moi->onChange_();
    });
}

// ---- GrilleCard

QString GrilleCard::titrePour(const GrilleTarifaire& grille, const QHash<QString, Classe>& classes) {
    // A class missing from the map still gets a title, made from the first six characters of its
    // id: "a1b2c3d4" gives "Classe a1b2c3…".
    const auto it = classes.constFind(grille.classeId);
    if (it != classes.constEnd())
        return it->libelleAffichage();
    return QStringLiteral("Classe ") + grille.classeId.left(6) + QStringLiteral("\u2026");
}

// The plural starts at two, as in French: "0 ligne", "1 ligne", "2 lignes". The count takes in all
// the lines, while the amount is the schedule's mandatory total, so the two need not cover the
// same lines.
QString GrilleCard::sousTitrePour(const GrilleTarifaire& grille) {
    const auto n = qint64(grille.lignes.size());
    return QString::number(n) + (n >= 2 ? QStringLiteral(" lignes") : QStringLiteral(" ligne")) +
           QStringLiteral(" · ") + CurrencyFormatter::format(grille.montantTotalObligatoire());
}

// The texts are worked out once and the schedule itself is not kept, apart from its id. A changed
// schedule or class name therefore needs a new card.
GrilleCard::GrilleCard(const GrilleTarifaire& grille, const QHash<QString, Classe>& classes, QWidget* parent)
    : ui::ClickableCard(parent)
    , grilleId_(grille.id)
    , titre_(ui::makeText(ui::Text::Body, titrePour(grille, classes), {.strong = true}))
    , sousTitre_(ui::makeText(ui::Text::Caption, sousTitrePour(grille), {.tone = ui::Tone::Muted})) {
    setObjectName(QStringLiteral("card"));
    const AppColorScheme couleurs = AppTheme::light().colors();
    titre_->setObjectName(QStringLiteral("titre"));
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    auto* ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 12, 12, 12);
    ligne->setSpacing(12);
    auto* icone = new QLabel;
    icone->setPixmap(pixmapIcone(QStringLiteral("list"), couleurs.primary, 24));
    ligne->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(titre_);
    textes->addWidget(sousTitre_);
    ligne->addLayout(textes, 1);
    // An active schedule gets no badge, and badge() then returns an empty text.
    if (!grille.actif) {
        badge_ = new compte_eleve_ui::Puce(QStringLiteral("Archivée"), palette::amber);
        badge_->setObjectName(QStringLiteral("badge"));
        ligne->addWidget(badge_);
    }
    auto* chevron = new QLabel;
    chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), kGrisDiscret, 20));
    ligne->addWidget(chevron);
    // The card is clickable as a whole, so it carries the title as its name for screen readers.
    setAccessibleName(titre_->text());
}

QString GrilleCard::titre() const {
    return titre_->text();
}

QString GrilleCard::sousTitre() const {
    return sousTitre_->text();
}

QString GrilleCard::badge() const {
    // The cast is valid because the constructor puts nothing but a Puce in badge_. A null pointer
    // passes through it unchanged and is tested on the next line.
    auto* puce = static_cast<compte_eleve_ui::Puce*>(badge_);
    return puce ? puce->texte() : QString();
}

} // namespace korvane::grilles_ui
