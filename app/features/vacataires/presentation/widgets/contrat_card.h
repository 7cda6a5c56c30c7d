#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"
#include "framework/ui/card.h"

class QLabel;
class QPushButton;

namespace korvane::vacataires {

// "01/10/2025" from "2025-10-01"; any other text unchanged; "?" for none.
QString _date(const std::optional<QString>& texte);

// A status in its colour on a light tint of it.
class Badge : public QWidget {
    Q_OBJECT
public:
    Badge(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QString texte() const { return texte_; }
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString texte_;
    QColor couleur_;
};

// One teaching contract: reference and status, teacher, rate, dates, hours to report and amount
// paid, with its sessions and receipts buttons.
class ContratCard : public ui::Card {
    Q_OBJECT
public:
    explicit ContratCard(const ContratVacation& contrat, QWidget* parent = nullptr);

    const ContratVacation& contrat() const { return contrat_; }
    Badge* badge() const { return badge_; }
    // The label of that object name, null when the card has none.
    QLabel* texte(const char* nom) const;
    QPushButton* boutonSeances() const { return seances_; }
    QPushButton* boutonQuittances() const { return quittances_; }

signals:
    void seancesDemandees(const ContratVacation& contrat);
    void quittancesDemandees(const ContratVacation& contrat);

private:
    ContratVacation contrat_;
    Badge* badge_;
    QPushButton* seances_;
    QPushButton* quittances_;
};

} // namespace korvane::vacataires
