/*
 * Builds the labelled text field, the date button, the two-column row and the heading that payroll
 * forms are laid out with, and turns what is typed into values or messages. The widgets only hand
 * out raw text; the free functions interpret it. lireMontant() is the one reading of an amount,
 * and entier() and montantFacultatif() both go through it, so the value and the message agree. An
 * empty optional means "no value" from the readings, but "accepted" from requis() and
 * montantFacultatif().
 */
#include "features/rh/presentation/widgets/rh_dialog_parts.h"

#include "core/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "framework/state/provider_scope.h"
#include "framework/text/decimal_text.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvane::rh_dialogs {

// The label and the field are created without a parent; the layout installed on this widget adopts
// them.
ChampPaie::ChampPaie(const QString& libelle, const QString& icone, QWidget* parent)
    : QWidget(parent)
    , libelle_(ui::makeText(ui::Text::Caption, libelle, {.strong = true}))
    , champ_(new ui::TextField) {
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    libelle_->setWordWrap(true);
    colonne->addWidget(libelle_);
    colonne->addWidget(champ_);
    // The label is a separate widget with no buddy link, so the line edit needs the name itself
    // for screen readers. setLibelle() must keep the two in step.
    edit()->setAccessibleName(libelle);
    if (!icone.isEmpty())
        edit()->addAction(korvane::icone(icone, AppTheme::light().colors().onSurfaceVariant, 20),
                          QLineEdit::LeadingPosition);
}

QLineEdit* ChampPaie::edit() const {
    return champ_->edit();
}

QString ChampPaie::libelle() const {
    return libelle_->text();
}

void ChampPaie::setLibelle(const QString& libelle) {
    libelle_->setText(libelle);
    // A hidden label takes no room in the layout, so the field moves up when the text is empty.
    libelle_->setVisible(!libelle.isEmpty());
    edit()->setAccessibleName(libelle);
}

QString ChampPaie::text() const {
    return champ_->text();
}

void ChampPaie::setText(const QString& texte) {
    edit()->setText(texte);
}

void ChampPaie::chiffresSeulement() {
    // The star also matches an empty text, so the field can be cleared. The validator belongs to
    // the line edit and checks typing only: setText() from code bypasses it.
    edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit()));
    edit()->setInputMethodHints(Qt::ImhDigitsOnly);
}

void ChampPaie::setAide(const QString& aide) {
    // The help line is created on the first call, so a field without help keeps its height; later
    // calls only replace the text.
    if (!aide_) {
        aide_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted});
        aide_->setWordWrap(true);
        // Room for two lines: with a line spacing of 16 the limit is 2 * 16 + 2 = 34 pixels. A
        // longer text is cut instead of stretching the form.
        aide_->setMaximumHeight(2 * aide_->fontMetrics().lineSpacing() + 2);
        // The cast holds because the constructor installs a QVBoxLayout; another kind of layout
        // there would break it.
        static_cast<QVBoxLayout*>(layout())->addWidget(aide_);
    }
    aide_->setText(aide);
}

ChampDate::ChampDate(const QString& libelle, const QString& icone, QWidget* parent)
    : QWidget(parent)
    , bouton_(new QPushButton) {
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(ui::makeText(ui::Text::Caption, libelle, {.strong = true}));
    bouton_->setProperty("variant", QStringLiteral("outlined"));
    bouton_->setIcon(korvane::icone(icone, palette::green, 20));
    bouton_->setAccessibleName(libelle);
    colonne->addWidget(bouton_);
    connect(bouton_, &QPushButton::clicked, this, &ChampDate::clicked);
}

QString ChampDate::texte() const {
    return bouton_->text();
}

void ChampDate::setTexte(const QString& texte) {
    bouton_->setText(texte);
}

// The returned layout has no parent, so the caller must add it to another layout or own it. Both
// halves use stretch 1, and the empty stretch that replaces a null second has the same factor,
// which keeps the first field at half width.
QHBoxLayout* paire(QWidget* premier, QWidget* second) {
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    ligne->setContentsMargins(0, 0, 0, 8);
    ligne->addWidget(premier, 1, Qt::AlignTop);
    if (second)
        ligne->addWidget(second, 1, Qt::AlignTop);
    else
        ligne->addStretch(1);
    return ligne;
}

QWidget* section(const QString& titre, QLabel** libelle) {
    auto* cadre = new QWidget;
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(0, 12, 0, 4);
    auto* texte = ui::makeText(ui::Text::Section, titre,
                               {.size = ui::TextSize::Small, .strong = true, .color = palette::green});
    texte->setWordWrap(true);
    colonne->addWidget(texte);
    // Gives the caller the heading's label to change later; it belongs to the returned frame and
    // dies with it.
    if (libelle)
        *libelle = texte;
    return cadre;
}

std::optional<QString> requis(const QString& valeur, const QString& libelle) {
    if (!valeur.trimmed().isEmpty())
        return std::nullopt;
    return libelle + QStringLiteral(" requis");
}

std::optional<QString> etabDuUser(state::ProviderScope& scope) {
    const std::optional<User> user = scope.read(currentUserProvider);
    if (!user || !user->etablissementId || user->etablissementId->isEmpty())
        return std::nullopt;
    return user->etablissementId;
}

QString jour(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString mois(const QDate& date) {
    return DateUtils::moisAnnee(date);
}

// "1.250 000" reads as 1250000. The point counts as a group separator, so "12.50" reads as 1250,
// while "12,5" and "-5" read as nothing because the comma and the sign are rejected.
std::optional<qint64> lireMontant(const QString& texte) {
    QString chiffres;
    chiffres.reserve(texte.size());
    for (const QChar c : texte) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('.'))
            continue;
        // Compared with '0' to '9' rather than by isDigit(), which also accepts the digits of
        // other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        chiffres.append(c);
    }
    // A text made of separators alone is no amount, not zero.
    if (chiffres.isEmpty())
        return std::nullopt;
    return text::readWholeNumber(chiffres);
}

// An unreadable text and a typed 0 give the same result here; montantFacultatif() tells them
// apart.
qint64 entier(const QString& texte) {
    return lireMontant(texte).value_or(0);
}

std::optional<QString> montantFacultatif(const QString& texte) {
    // The optional is tested for holding a value, not for being non-zero, so "0" passes.
    if (texte.trimmed().isEmpty() || lireMontant(texte))
        return std::nullopt;
    return QStringLiteral("Montant invalide");
}

// Both bounds are included: between 0 and 100, "100" is kept and "100,5" reads as nothing.
std::optional<double> lireDecimalEntre(const QString& texte, double min, double max) {
    const std::optional<double> valeur = text::readDecimal(texte, text::DecimalSeparator::CommaOrPoint);
    if (!valeur || *valeur < min || *valeur > max)
        return std::nullopt;
    return valeur;
}

QString tauxTexte(double taux) {
    return DecimalFormatter::upToTwoDecimals(taux);
}

} // namespace korvane::rh_dialogs
