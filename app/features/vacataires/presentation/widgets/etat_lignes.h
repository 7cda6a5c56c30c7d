#pragma once

#include "features/vacataires/domain/entities/vacataires_entities.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>

#include <vector>

namespace korvane::vacataires {

// "7 h", "7,5 h", "7,33 h": the statement's way of writing hours, on screen as on paper.
QString heuresEtat(double heures);

// The summary of a statement, worked out once.
struct ResumeEtat {
    enum class Statut { Cloture, Rouvert, Ouvert };
    QString saisis;
    QString totaux;
    QString colonnes;
    Statut statut = Statut::Ouvert;
    QString texteStatut;
    bool montrerPayees = false;
    // No line is left to pay.
    bool payeesCompletes = false;
    QString payees;

    static ResumeEtat depuis(const EtatVacation& etat);
};

// What one line's card shows.
struct LigneCard {
    enum class Note { Aucune, Gris, Ambre };
    QString titre;
    QString sousTitre;
    bool saisie = false;
    QString net;
    // Empty without payment.
    QString numeroQuittance;
    Note note = Note::Aucune;
    QString texteNote;

    static LigneCard depuis(const EtatVacation& etat, const LigneEtatVacation& ligne);
};

// What a tap on a line opens: the first rule that applies.
enum class ToucherLigne { Quittance, PayerLigne, Saisir, Verrouille };
ToucherLigne actionLigne(const EtatVacation& etat, const LigneEtatVacation& ligne);

// The line cards of one statement; their texts are made when the statement is set.
class LignesEtatModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setEtat(const EtatVacation& etat);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const LigneCard& carte(int row) const { return cartes_.at(static_cast<size_t>(row)); }

private:
    std::vector<LigneCard> cartes_;
};

// Draws a line card: name, discipline, hours per site and deductions, then the net at the end.
class LigneCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace korvane::vacataires
