#pragma once

#include "core/school_register/classe.h"
#include "core/widgets/card_delegate.h"

#include <QAbstractListModel>
#include <QColor>

#include <optional>
#include <vector>

namespace korvane {

// The colour of a level, shared by the card's badge and the detail page's header.
QColor _couleurNiveau(NiveauScolaire niveau);
// `couleur` made `delta` lighter in HSL lightness, capped at full lightness.
QColor plusClairHsl(const QColor& couleur, double delta);

// effectifActuel / effectifMax within 0..1; 0 without any place.
double occupationClasse(const Classe& classe);
// effectifMax − effectifActuel, never below 0.
qint64 placesLibres(const Classe& classe);

// How full a class looks on its card: full from effectifActuel ≥ effectifMax (so a class of no
// place is full), nearly full above 90 %, else normal.
enum class EtatOccupation { normal, presquePlein, plein };
EtatOccupation etatOccupation(const Classe& classe);
// The count's colour and the bar's colour of a card in that state.
QColor couleurEffectif(EtatOccupation etat);
QColor couleurBarreCarte(EtatOccupation etat);

// One row of the class list: a level-group heading, or a class.
struct LigneListeClasses {
    QString entete{};
    std::optional<Classe> classe{};
    bool estEntete() const { return !classe.has_value(); }
};

// The classes sorted by level order, lower-case name and year, each level group introduced by its
// heading "<groupe>  ·  <k> classe(s)", k counting the group's classes in the whole list.
std::vector<LigneListeClasses> grouperClasses(const std::vector<Classe>& classes);

// The rows of the class list, then one blank row that keeps the last card clear of the floating
// button.
class ClassesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EnteteRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setClasses(const std::vector<Classe>& classes);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Headings and classes, without the blank row.
    const std::vector<LigneListeClasses>& lignes() const { return lignes_; }
    // Null for a heading and for the blank row.
    const Classe* classe(int row) const;
    bool estEntete(int row) const;

private:
    std::vector<LigneListeClasses> lignes_;
};

// A class drawn as a card (level badge, name with "INACTIF", level and stream, the "Actions"
// button, the occupancy line), and the level-group headings between them. It only draws and
// reports presses: the page runs the actions.
class ClasseCard : public CardDelegate {
    Q_OBJECT
public:
    static constexpr int hauteurCarte = 104;
    static constexpr int hauteurEntete = 40;
    static constexpr int hauteurFin = 88;

    explicit ClasseCard(QObject* parent = nullptr)
        : CardDelegate(8, false, parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the "Actions" button of a card drawn in `rect` lies.
    static QRect zoneActions(const QRect& rect);

signals:
    // The "Actions" menu of a row, to open at `global`.
    void actions(int row, QPoint global);

protected:
    QRect buttonZone(const QRect& rect) const override { return zoneActions(rect); }
    void buttonPressed(int row, QPoint global) override { emit actions(row, global); }
    bool isCard(const QModelIndex& index) const override;

private:
    void peindreCarte(QPainter* p, const QStyleOptionViewItem& option, const Classe& c) const;
};

} // namespace korvane
