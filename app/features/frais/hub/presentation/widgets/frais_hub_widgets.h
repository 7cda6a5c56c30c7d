#pragma once

// The fees hub's view parts: the day's figures, the action tiles and the error box.

#include "core/widgets/kpi_card.h"
#include "features/frais/domain/entities/paiement.h"
#include "framework/ui/clickable.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace korvane::frais_hub {

// The day's figures of the given payments, three cards of equal width: "Total encaissé" (compact
// amount), "Espèces" and "Mobile Money" (counts). Only recorded and validated payments are
// takings: cancelled and refunded ones count in none of the three.
class StatsBloc : public QWidget {
    Q_OBJECT
public:
    explicit StatsBloc(QWidget* parent = nullptr);

    void afficher(const std::vector<Paiement>& paiements);

    KpiCard* total() const { return total_; }
    KpiCard* especes() const { return especes_; }
    KpiCard* mobileMoney() const { return mobileMoney_; }

private:
    KpiCard* total_;
    KpiCard* especes_;
    KpiCard* mobileMoney_;
};

// A white card leading somewhere: the icon in a square tinted with the tile's colour, the title on
// one line and the subtitle on at most two (both cut with an ellipsis), and a chevron. Pressing it
// anywhere runs the action.
class ActionTile : public ui::ClickableCard {
    Q_OBJECT
public:
    ActionTile(QString icone, QString titre, QString sousTitre, QColor couleur, std::function<void()> action,
               QWidget* parent = nullptr);

    QString titre() const { return titre_; }
    QString sousTitre() const { return sousTitre_; }
    QColor couleur() const { return couleur_; }
    // What the labels show once cut to the tile's width.
    QString titreAffiche() const;
    QString sousTitreAffiche() const;
    // Too narrow for the texts beside the icon: they stand below it.
    bool compacte() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placer();

    QString titre_;
    QString sousTitre_;
    QColor couleur_;
    QWidget* carre_;
    QLabel* titreLabel_;
    QLabel* sousTitreLabel_;
    QLabel* chevron_;
};

// The given text in small red type beside a red error icon, in a pale red box with a red border.
class ErreurBox : public QWidget {
    Q_OBJECT
public:
    explicit ErreurBox(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* texte_;
};

} // namespace korvane::frais_hub
