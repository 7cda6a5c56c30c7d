#pragma once

// The student account page's own view parts: they differ from the statistics page's and the
// journal's cards and titles.

#include "features/frais/data/compte_eleve_data.h"
#include "framework/ui/card.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QToolButton;

namespace korvane::compte_eleve_ui {

inline const QColor kVertSucces(0x15, 0x80, 0x3D);
inline const QColor kGris(0x4B, 0x55, 0x63);
inline const QColor kPiste(0xF1, 0xF4, 0xF8);

// A white card with rounded corners and, when given a colour, a band along its left edge. Lay
// the content out in corps(); the card itself keeps the object name the caller gives it.
class Carte : public QWidget {
    Q_OBJECT
public:
    explicit Carte(QColor bande = {}, QWidget* parent = nullptr);
    QColor bande() const { return bande_; }
    QWidget* corps() const { return corps_; }

private:
    QColor bande_;
    QWidget* corps_;
};

// A bold section line with an optional button at its right.
class Titre : public QWidget {
    Q_OBJECT
public:
    explicit Titre(const QString& texte, QWidget* bouton = nullptr, QWidget* parent = nullptr);
};

// A card holding grey text.
class Info : public Carte {
    Q_OBJECT
public:
    Info(const QString& texte, const char* nom, QWidget* parent = nullptr);
    QString texte() const;

private:
    QLabel* texte_;
};

// A status chip: bold text in its colour on that colour at 12 %, rounded ends.
class Puce : public QWidget {
    Q_OBJECT
public:
    Puce(const QString& texte, QColor couleur, QWidget* parent = nullptr);
    QString texte() const;
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* texte_;
    QColor couleur_;
};

class Separateur : public QWidget {
    Q_OBJECT
public:
    explicit Separateur(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ReductionTile : public Carte {
    Q_OBJECT
public:
    ReductionTile(const ReductionCompte& reduction, bool retirable, QWidget* parent = nullptr);
    QString titre() const;
    QString sousTitre() const;
    QString montant() const;
    QToolButton* boutonRetirer() const { return retirer_; }

signals:
    void retraitDemande();

private:
    QLabel* titre_;
    QLabel* sousTitre_;
    QLabel* montant_;
    QToolButton* retirer_ = nullptr;
};

} // namespace korvane::compte_eleve_ui

namespace korvane {

// Texts the account page composes, shared with its dialog, its cards and its tests.
namespace compte_eleve {

// "Réduction fratrie" for a discount without label, the type code itself when no type has it.
QString libelleType(const QString& categorie, const QString& type);
QString libelleReduction(const ReductionCompte& reduction);
// The fee-code label, the code itself when unknown.
QString libelleFrais(const QString& code);
QString libelleMode(const QString& code);
// "Remise · 10 % · sur Scolarité, Cantine · <organisme>"
QString sousTitreReduction(const ReductionCompte& reduction);
// "− 5 000 FCFA" for a negative amount, the formatted amount otherwise.
QString montantSigne(Montant montant);
// "d MMM yyyy" in French.
QString dateCourte(const QDateTime& date);

} // namespace compte_eleve

} // namespace korvane
