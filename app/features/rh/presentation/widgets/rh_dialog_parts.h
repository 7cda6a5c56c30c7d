#pragma once

// The pieces every payroll dialog is built from, and the readings of what their fields hold.

#include <QDate>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class TextField;
}

namespace rh_dialogs {

// A field of a payroll form: its label above, an optional icon inside, its message under it.
class ChampPaie : public QWidget {
    Q_OBJECT
public:
    ChampPaie(const QString& libelle, const QString& icone = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const;
    ui::TextField* champ() const { return champ_; }
    QString libelle() const;
    void setLibelle(const QString& libelle);
    QString text() const;
    void setText(const QString& texte);
    // Only digits can be typed.
    void chiffresSeulement();
    void setAide(const QString& aide);

private:
    QLabel* libelle_;
    ui::TextField* champ_;
    QLabel* aide_ = nullptr;
};

// A date (or month) shown in a field that opens its picker when pressed.
class ChampDate : public QWidget {
    Q_OBJECT
public:
    ChampDate(const QString& libelle, const QString& icone, QWidget* parent = nullptr);

    QPushButton* bouton() const { return bouton_; }
    QString texte() const;
    void setTexte(const QString& texte);

signals:
    void clicked();

private:
    QPushButton* bouton_;
};

// Two fields of equal width side by side, top-aligned; a null second leaves its half empty.
QHBoxLayout* paire(QWidget* premier, QWidget* second);
// A heading inside a form, bold, in the accent green.
QWidget* section(const QString& titre, QLabel** libelle = nullptr);
// "Nom requis" for a blank value.
std::optional<QString> requis(const QString& valeur, const QString& libelle);
// The signed-in user's establishment; nothing when nobody is signed in or it is empty.
std::optional<QString> etabDuUser(state::ProviderScope& scope);
// "05/03/2026"
QString jour(const QDate& date);
// "mars 2026"
QString mois(const QDate& date);

// An amount as typed: blanks, U+00A0, U+202F and "." removed, then digits only within 64 bits;
// anything else reads as nothing.
std::optional<qint64> lireMontant(const QString& texte);
// The amount, 0 when it does not read.
qint64 entier(const QString& texte);
// Blank passes; otherwise the amount must read, else "Montant invalide".
std::optional<QString> montantFacultatif(const QString& texte);
// A decimal typed with a comma or a point, read strictly ("NaN", "inf" and "1e1" read as nothing),
// then kept only within [min, max].
std::optional<double> lireDecimalEntre(const QString& texte, double min, double max);
// "12,5", "50": at most two decimals, trailing zeros dropped.
QString tauxTexte(double taux);

} // namespace rh_dialogs

} // namespace korvane
