#pragma once

#include "core/widgets/card_delegate.h"
#include "features/frais/domain/entities/paiement.h"

#include <QAbstractListModel>
#include <QColor>

#include <vector>

namespace korvane {

// The colour the journal draws a status with (a mode's: caisse_ui::couleurMode).
QColor couleurStatutPaiement(StatutPaiement statut);

// The line under the receipt number: "Espèces • 03/03 10:00", then " • Réf <ref>" when the
// payment carries a non-empty reference.
QString ligneDetailPaiement(const Paiement& paiement);

// One entry of a tile's menu: its value ("valider", "annuler", "voir_eleve") and its text.
struct ActionPaiement {
    QString valeur;
    QString libelle;
    friend bool operator==(const ActionPaiement&, const ActionPaiement&) = default;
};
// "Valider" only for a recorded payment none of whose validations is under way or waiting (a
// second one would queue behind the first), "Annuler" unless cancelled, "Voir le dossier" always.
std::vector<ActionPaiement> actionsPaiement(StatutPaiement statut, bool validationEnCours = false);

// The payments of the journal, in the list's order.
class PaiementsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setPaiements(std::vector<Paiement> paiements);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const Paiement& paiement(int row) const { return paiements_[std::size_t(row)]; }

private:
    std::vector<Paiement> paiements_;
};

// One payment drawn as a journal card (_PaiementTile): the mode's icon on a tint of its colour,
// the receipt number (struck through when cancelled) with the status badge, the detail line,
// the amount (green, or grey and struck through when cancelled) and the menu button. It only
// draws and reports presses.
class PaiementTile : public CardDelegate {
    Q_OBJECT
public:
    static constexpr int hauteur = 76;

    explicit PaiementTile(QObject* parent = nullptr)
        : CardDelegate(12, true, parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the menu button of a card drawn in `rect` lies.
    static QRect zoneMenu(const QRect& rect);

signals:
    // The menu of a row, to open at `global`.
    void menu(int row, QPoint global);

protected:
    QRect buttonZone(const QRect& rect) const override { return zoneMenu(rect); }
    void buttonPressed(int row, QPoint global) override { emit menu(row, global); }
};

} // namespace korvane
