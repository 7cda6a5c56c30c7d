#pragma once

#include "core/school_register/eleve.h"
#include "core/widgets/card_delegate.h"

#include <QAbstractListModel>
#include <QColor>

#include <optional>
#include <vector>

namespace korvane {

// The colour of each status, for its badge.
QColor couleurStatut(StatutEleve statut);
// "AD" for Awa Diallo: first letter of the first names, then of the family name.
QString initialesEleve(const Eleve& eleve);

// The students of the list with the class label each card shows.
class ElevesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { EleveRole = Qt::UserRole + 1, ClasseLabelRole };

    using QAbstractListModel::QAbstractListModel;

    void setEleves(std::vector<Eleve> eleves, std::vector<std::optional<QString>> labels);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Eleve& eleve(int row) const { return eleves_[std::size_t(row)]; }
    // The label shown: the one given, else "Classe non affectée".
    QString classeLabel(int row) const;

private:
    std::vector<Eleve> eleves_;
    std::vector<std::optional<QString>> labels_;
};

// One student drawn as a card: initials avatar, name, matricule and age, class and enrolment date,
// the status badge (_StatutBadge) and the "Actions" button. It only draws and reports presses.
class EleveCard : public CardDelegate {
    Q_OBJECT
public:
    static constexpr int hauteur = 92;

    explicit EleveCard(QObject* parent = nullptr)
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
};

} // namespace korvane
