#pragma once

#include "features/rh/domain/entities/rh_entities.h"
#include "features/rh/presentation/widgets/fiche_textes.h"
#include "framework/ui/card.h"

#include <QLabel>

class QPushButton;
class QToolButton;

namespace korvane {

// A rounded pill: the label in its colour over the same colour at 12 %.
class BadgeRh : public QLabel {
    Q_OBJECT
public:
    BadgeRh(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
};

// One staff member: avatar, name, function line, matricule, contract; edit and "Paie".
class EmployeCard : public ui::Card {
    Q_OBJECT
public:
    explicit EmployeCard(const Employe& employe, QWidget* parent = nullptr);

    const Employe& employe() const { return employe_; }
    // Line 2 and line 4 as shown.
    QString ligneFonction() const;
    QString ligneContrat() const;
    QToolButton* boutonModifier() const { return modifier_; }
    QPushButton* boutonPaie() const { return paie_; }

    // "Comptable · CAT.10 · abatt. 12,5 % · Hors CNSS"
    static QString fonction(const Employe& employe);

signals:
    void modifier(const Employe& employe);
    void preparer(const Employe& employe);

private:
    Employe employe_;
    QLabel* fonction_;
    QLabel* contrat_;
    QToolButton* modifier_;
    QPushButton* paie_;
};

// One payslip: number and status, name, month, payment or reason, three amounts, its buttons.
class FicheCard : public ui::Card {
    Q_OBJECT
public:
    FicheCard(const FichePaie& fiche, const TextesFiche& textes, QWidget* parent = nullptr);

    const FichePaie& fiche() const { return fiche_; }
    const TextesFiche& textes() const { return textes_; }
    BadgeRh* badge() const { return badge_; }
    QPushButton* boutonPdf() const { return pdf_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QPushButton* boutonVerser() const { return verser_; }

signals:
    void imprimer(const FichePaie& fiche);
    void annuler(const FichePaie& fiche);
    void verser(const FichePaie& fiche);

private:
    FichePaie fiche_;
    TextesFiche textes_;
    BadgeRh* badge_;
    QPushButton* pdf_;
    QPushButton* annuler_ = nullptr;
    QPushButton* verser_ = nullptr;
};

} // namespace korvane
