#pragma once

// The payment statistics page's own view parts: they differ from the student account page's
// cards and titles.

#include "features/frais/statistiques/data/statistiques_paiements_data.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace korvane::statistiques_ui {

// A percentage of the page: one decimal, decimal comma, then " %" ("87,5 %").
QString p(double valeur);
// "3 élèves", "1 paiement", "0 paiement": the noun takes an "s" from 2.
QString compte(qint64 nombre, const QString& nom);

// A full-width white card with rounded corners; lay the content out in corps(), whose inner
// margin is `marge` on every side.
class Carte : public QWidget {
    Q_OBJECT
public:
    explicit Carte(int marge = 12, QWidget* parent = nullptr);
    QVBoxLayout* corps() const { return corps_; }

private:
    QVBoxLayout* corps_;
};

// A bold section title.
class Titre : public QLabel {
    Q_OBJECT
public:
    explicit Titre(const QString& texte, QWidget* parent = nullptr);
};

// A progress bar with ends rounded by half its thickness, filled to the percentage ÷ 100 within 0..1.
class Jauge : public QWidget {
    Q_OBJECT
public:
    Jauge(double pourcentage, int epaisseur, QWidget* parent = nullptr);
    // The share filled, 0..1.
    double remplissage() const { return remplissage_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double remplissage_;
};

// Bold text reduced to fit its width, never cut.
class ValeurAjustee : public QLabel {
    Q_OBJECT
public:
    explicit ValeurAjustee(const QString& texte, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ajuster();
    QFont base_;
};

// The recovery card: rate, gauge, "<encaisse> encaissés sur <net> attendus".
class Recouvrement : public Carte {
    Q_OBJECT
public:
    explicit Recouvrement(const statistiques::StatistiquesPaiements& s, QWidget* parent = nullptr);
};

// Six figure cards, two per row.
class ChiffresCles : public QWidget {
    Q_OBJECT
public:
    explicit ChiffresCles(const statistiques::StatistiquesPaiements& s, QWidget* parent = nullptr);
};

// One row per account status that counts students, then "Total élèves".
class SituationEleves : public Carte {
    Q_OBJECT
public:
    explicit SituationEleves(const statistiques::StatistiquesPaiements& s, QWidget* parent = nullptr);
};

// One bar row: title and percentage, optional subtitle, gauge, "<detail> · <p> <suffix>".
class BarreTaux : public QWidget {
    Q_OBJECT
public:
    BarreTaux(const QString& titre, const std::optional<QString>& sousTitre, double pourcentage,
              const QString& detail, const QString& suffixe, QWidget* parent = nullptr);
};

} // namespace korvane::statistiques_ui
