#pragma once

// The cash desk's view parts: the financial-file card, the fee-line tile, the section title and
// the message card.

#include "features/frais/domain/entities/dossier_financier.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace korvane::caisse_ui {

inline const QColor kVertSucces(0x15, 0x80, 0x3D);

QColor couleurStatut(StatutDossierFinancier statut);
// The colour the cash desk and the journal give a payment mode (its icon: ModePaiement::icone).
QColor couleurMode(ModePaiement mode);
// "67% acquitté": the percentage rounded to a whole number, halves up.
QString texteAcquitte(double pourcentage);
// "05/10/2025"
QString dateCourte(const QDateTime& date);
// "1 ligne en retard de paiement", "3 lignes en retard de paiement"
QString texteRetard(qsizetype n);

// A section heading with, when both are given, a text button at its right.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& titre, const QString& action = {},
                          std::function<void()> surAction = {}, QWidget* parent = nullptr);
    QString titre() const;
    QPushButton* bouton() const { return bouton_; }

private:
    QLabel* titre_;
    QPushButton* bouton_ = nullptr;
};

// A frame in one colour with an icon, a title in that colour and a text below.
class MessageCard : public QWidget {
    Q_OBJECT
public:
    MessageCard(QColor couleur, const QString& icone, const QString& titre, const QString& texte,
                QWidget* parent = nullptr);
    QColor couleur() const { return couleur_; }
    QString titre() const;
    QString texte() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
    QLabel* titre_;
    QLabel* texte_;
};

// A rounded bar filled to a fraction, in one colour.
class BarreCaisse : public QWidget {
    Q_OBJECT
public:
    BarreCaisse(double fraction, QColor couleur, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override { return {200, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    QColor couleur_;
};

// The summary of a financial file: status band and chip, three amounts, the share paid, the
// aids and one alert line.
class DossierFinancierCard : public QWidget {
    Q_OBJECT
public:
    explicit DossierFinancierCard(const DossierFinancier& dossier, QWidget* parent = nullptr);

    QColor couleur() const { return couleur_; }
    QString statut() const;
    QString acquitte() const;
    // The texts of the aid chips, in order.
    QStringList aides() const { return aides_; }
    // The alert line, empty when there is none.
    QString alerte() const;
    QString montant(const char* bloc) const;
    BarreCaisse* barre() const { return barre_; }

private:
    QColor couleur_;
    QLabel* statut_;
    QLabel* acquitte_;
    QLabel* alerte_ = nullptr;
    BarreCaisse* barre_;
    QStringList aides_;
};

// One fee line of a file: state colour and icon, label, due date, aid shares, amount and what
// remains.
class LigneEtatTile : public QWidget {
    Q_OBJECT
public:
    explicit LigneEtatTile(const EtatLigneTarifaire& etat, QWidget* parent = nullptr);

    QColor couleur() const { return couleur_; }
    QString libelle() const;
    // The due-date line as shown, " — DÉPASSÉE" included; empty without a due date.
    QString echeance() const;
    QString aides() const;
    QString montant() const;
    bool montantBarre() const;
    QString reste() const;

private:
    QColor couleur_;
    QLabel* libelle_;
    QLabel* echeance_ = nullptr;
    QLabel* depassee_ = nullptr;
    QLabel* aides_ = nullptr;
    QLabel* montant_;
    QLabel* reste_ = nullptr;
};

} // namespace korvane::caisse_ui
