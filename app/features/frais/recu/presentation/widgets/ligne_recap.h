#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace korvane {

// One line of the receipt dialog's recap: the label in a fixed 100-px column, letter-spaced
// grey, then the value in bold, in `couleur` when one is given.
class LigneRecap : public QWidget {
    Q_OBJECT
public:
    LigneRecap(const QString& libelle, const QString& valeur, const QColor& couleur = {},
               QWidget* parent = nullptr);

    QLabel* libelle() const { return libelle_; }
    QLabel* valeur() const { return valeur_; }

private:
    QLabel* libelle_;
    QLabel* valeur_;
};

} // namespace korvane
