/*
 * Edits one parent as a framed block of fields bound to a ParentFormData that the caller owns. The
 * constructor fills the widgets from the data, then connects them so that later changes are
 * written back at once, and shows the errors given for this index. Clicks on the principal and
 * remove buttons are only reported through callbacks; the section changes neither the flag nor the
 * list. Header and field texts are set once, so a change made to the data from outside needs a
 * rebuilt section to show there.
 */
#include "features/eleves/presentation/widgets/parent_form_section.h"

#include "core/theme/palette.h"
#include "core/utils/validators.h"
#include "core/widgets/icone.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kFondPrincipal(0xFB, 0xF4, 0xDD);
const QColor kBordPrincipal(0xE5, 0xB8, 0x2E);
const QColor kFondSimple(0xF1, 0xF4, 0xF8);
const QColor kBordSimple(0xE5, 0xE7, 0xEB);
const QColor kTexteEtiquette(0x1F, 0x29, 0x37);

// Text that is empty or only spaces gives no value, and " Comptable " gives "Comptable".
std::optional<QString> texteOuRien(const QString& texte) {
    const QString t = texte.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The small gold tag of the principal parent.
class Etiquette : public QLabel {
public:
    Etiquette(const QString& texte, QWidget* parent)
        : QLabel(texte, parent) {
        setTextFormat(Qt::PlainText);
        QFont f = font();
        f.setPointSize(11);
        f.setBold(true);
        setFont(f);
        setContentsMargins(8, 2, 8, 2);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, kTexteEtiquette);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kBordPrincipal);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // QLabel's own painting opens another painter on this widget, and only one may be active
        // at a time. The background must also come first, or it would cover the text.
        p.end();
        QLabel::paintEvent(event);
    }
};

} // namespace

ParentFormData ParentFormData::vide(bool principal) {
    ParentFormData d;
    d.estPrincipal = principal;
    return d;
}

// An absent e-mail or profession becomes empty text for editing, and toEntity() turns empty text
// back into none, so an untouched parent keeps these absences.
ParentFormData ParentFormData::depuis(const ParentEleve& parent) {
    ParentFormData d;
    d.id = parent.id;
    d.nom = parent.nom;
    d.prenoms = parent.prenoms;
    d.lien = parent.lien;
    d.telephone = parent.telephone;
    d.email = parent.email.value_or(QString());
    d.profession = parent.profession.value_or(QString());
    d.estPrincipal = parent.estPrincipal;
    d.adresse = parent.adresse;
    d.numeroPiece = parent.numeroPiece;
    return d;
}

// Trimming happens here and not while typing, because the section stores each text exactly as it
// stands in the field.
ParentEleve ParentFormData::toEntity(const QString& defaultId) const {
    ParentEleve p;
    // Data made by vide() has no id and takes the default; a loaded parent keeps its own, so it is
    // still the same record after editing.
    p.id = id.isEmpty() ? defaultId : id;
    p.nom = nom.trimmed();
    p.prenoms = prenoms.trimmed();
    p.telephone = telephone.trimmed();
    p.email = texteOuRien(email);
    p.profession = texteOuRien(profession);
    p.lien = lien;
    p.estPrincipal = estPrincipal;
    p.adresse = adresse;
    p.numeroPiece = numeroPiece;
    return p;
}

// The handlers and the painting use data through the stored pointer, so it must stay at the same
// address while the section lives; a vector that reallocates would move it. erreurs is read only
// during construction. index counts from 0: the first section is named "parentSection0" and titled
// "Parent / tuteur 1".
ParentFormSection::ParentFormSection(int index, ParentFormData* data, std::function<void()> onPrincipal,
                                     std::function<void()> onRetirer, bool retirable,
                                     const FieldErrors& erreurs, QWidget* parent)
    : QFrame(parent)
    , index_(index)
    , data_(data) {
    setObjectName(QStringLiteral("parentSection%1").arg(index));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    colonne->setSpacing(12);

    // Header.
    auto* entete = new QHBoxLayout;
    entete->setSpacing(8);
    auto* personne = new QLabel(this);
    personne->setPixmap(
        pixmapIcone(QStringLiteral("person"), data->estPrincipal ? palette::gold : palette::green, 20));
    entete->addWidget(personne);
    entete->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Parent / tuteur %1").arg(index + 1),
                                   {.strong = true}, this));
    if (data->estPrincipal)
        entete->addWidget(new Etiquette(QStringLiteral("PRINCIPAL"), this));
    entete->addStretch(1);
    // principal_ and retirer_ stay null when their button is not built, so callers of
    // boutonPrincipal() and boutonRetirer() must expect null.
    if (!data->estPrincipal) {
        principal_ = new QPushButton(icone(QStringLiteral("star_outline"), palette::gold, 16),
                                     QStringLiteral("Principal"), this);
        principal_->setObjectName(QStringLiteral("boutonPrincipal"));
        principal_->setProperty("variant", QStringLiteral("text"));
        principal_->setCursor(Qt::PointingHandCursor);
        connect(principal_, &QPushButton::clicked, this, [onPrincipal] { onPrincipal(); });
        entete->addWidget(principal_);
    }
    if (retirable) {
        retirer_ = new QToolButton(this);
        retirer_->setObjectName(QStringLiteral("boutonRetirer"));
        retirer_->setIcon(icone(QStringLiteral("delete"), palette::red, 20));
        retirer_->setIconSize(QSize(20, 20));
        retirer_->setAutoRaise(true);
        retirer_->setToolTip(QStringLiteral("Retirer ce parent"));
        retirer_->setAccessibleName(QStringLiteral("Retirer ce parent"));
        retirer_->setCursor(Qt::PointingHandCursor);
        // Queued: the click removes this very section.
        connect(
            retirer_, &QToolButton::clicked, this, [onRetirer] { onRetirer(); }, Qt::QueuedConnection);
        entete->addWidget(retirer_);
    }
    colonne->addLayout(entete);
    auto* trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    trait->setObjectName(QStringLiteral("separateur"));
    colonne->addWidget(trait);

    // Kinship.
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Lien de parenté *"), {}, this));
    lien_ = new QComboBox(this);
    lien_->setObjectName(QStringLiteral("lien"));
    for (const LienParente l : LienParente::values())
        lien_->addItem(l.libelle(), l.index());
    // Selects by position, so values() must list the kinships in the order of their index(). The
    // handler below relies on the same order to turn a row back into a value.
    lien_->setCurrentIndex(data->lien.index());
    // activated comes only from the user's choice, so the setCurrentIndex() above does not write
    // into data_.
    connect(lien_, &QComboBox::activated, this,
            [this](int i) { data_->lien = LienParente::values().at(std::size_t(i)); });
    colonne->addWidget(lien_);

    auto* noms = new QHBoxLayout;
    noms->setSpacing(12);
    auto* nom = ajouterChamp(QStringLiteral("nom"), QStringLiteral("Nom *"), data->nom);
    nom->setValidator([](const QString& t) { return Validators::requis(t, QStringLiteral("Le nom")); });
    // Connected after ajouterChamp() has put in the text, so filling the field writes nothing
    // back. The text is stored whether valid or not, which lets an unfinished entry survive a
    // rebuild.
    connect(nom->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { data_->nom = t; });
    auto* prenoms = ajouterChamp(QStringLiteral("prenoms"), QStringLiteral("Prénoms *"), data->prenoms);
    prenoms->setValidator(
        [](const QString& t) { return Validators::requis(t, QStringLiteral("Les prénoms")); });
    connect(prenoms->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { data_->prenoms = t; });
    // parentWidget() is the small box made by ajouterChamp(), so the caption moves with its field.
    // Equal stretches share the width evenly.
    noms->addWidget(nom->parentWidget(), 1);
    noms->addWidget(prenoms->parentWidget(), 1);
    colonne->addLayout(noms);

    auto* telephone =
        ajouterChamp(QStringLiteral("telephone"), QStringLiteral("Téléphone *"), data->telephone);
    telephone->edit()->setPlaceholderText(QStringLiteral("8 chiffres (ex. 90123456)"));
    telephone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    telephone->edit()->addAction(icone(QStringLiteral("phone"), palette::green, 18),
                                 QLineEdit::LeadingPosition);
    telephone->setValidator([](const QString& t) { return Validators::telephone(t); });
    connect(telephone->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { data_->telephone = t; });
    colonne->addWidget(telephone->parentWidget());

    auto* contacts = new QHBoxLayout;
    contacts->setSpacing(12);
    auto* email = ajouterChamp(QStringLiteral("email"), QStringLiteral("Email"), data->email);
    email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email->edit()->addAction(icone(QStringLiteral("email"), palette::green, 18), QLineEdit::LeadingPosition);
    email->setValidator([](const QString& t) { return Validators::email(t); });
    connect(email->edit(), &QLineEdit::textChanged, this, [this](const QString& t) { data_->email = t; });
    auto* profession =
        ajouterChamp(QStringLiteral("profession"), QStringLiteral("Profession"), data->profession);
    profession->edit()->addAction(icone(QStringLiteral("work"), palette::green, 18),
                                  QLineEdit::LeadingPosition);
    // No validator is set: profession is optional, and toEntity() turns a blank one into none.
    connect(profession->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { data_->profession = t; });
    contacts->addWidget(email->parentWidget(), 1);
    contacts->addWidget(profession->parentWidget(), 1);
    colonne->addLayout(contacts);

    // For index 1 the keys read "parents[1].nom", "parents[1].telephone" and so on, and must match
    // those in erreurs. This step comes last because champs_ must already hold the fields.
    const QString prefixe = QStringLiteral("parents[%1].").arg(index);
    for (const auto& [cle, champ] : champs_)
        if (const auto message = fieldError(erreurs, prefixe + cle))
            champ->setErrorText(*message);
}

// Returns the field and not the box around it, so the caller has to lay out parentWidget(). cle
// serves as object name, as key for champ() and as the end of the error key; renaming one affects
// all three uses.
ui::TextField* ParentFormSection::ajouterChamp(const QString& cle, const QString& libelle,
                                               const QString& texte) {
    // A caption above the field, both in one small column.
    auto* boite = new QWidget(this);
    auto* colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {}, boite));
    auto* champ = new ui::TextField(boite);
    champ->setObjectName(cle);
    champ->edit()->setText(texte);
    champ->edit()->setAccessibleName(libelle);
    colonne->addWidget(champ);
    champs_.emplace_back(cle, champ);
    return champ;
}

// Gives null for a key that has no text field. "lien" is such a key, since the combo box is
// reached through lien().
ui::TextField* ParentFormSection::champ(const QString& nom) const {
    for (const auto& [cle, champ] : champs_)
        if (cle == nom)
            return champ;
    return nullptr;
}

bool ParentFormSection::validate() {
    bool ok = true;
    // The call stands before && so that it runs even after a failure. With ok first, the first
    // invalid field would leave the following ones unchecked.
    for (const auto& [cle, champ] : champs_)
        ok = champ->validate() && ok;
    return ok;
}

void ParentFormSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool principal = data_->estPrincipal;
    const qreal largeur = principal ? 1.5 : 1.0;
    p.setPen(QPen(principal ? kBordPrincipal : kBordSimple, largeur));
    p.setBrush(principal ? kFondPrincipal : kFondSimple);
    // A stroke is centred on its path, so without the inset its outer half would fall outside the
    // widget and be cut off. The inset is half the width: 0.75 for the principal parent's 1.5
    // line, 0.5 for the others.
    p.drawRoundedRect(QRectF(rect()).adjusted(largeur / 2, largeur / 2, -largeur / 2, -largeur / 2), 8, 8);
}

} // namespace korvane
