#pragma once

#include "features/communication/presentation/providers/whatsapp_providers.h"
#include "framework/state/consumer_widget.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QStyledItemDelegate>

#include <qcoro/qcorotask.h>

#include <set>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class AppBar;
class TextField;
} // namespace ui

// The number on which a parent uses WhatsApp. Saving keeps the parent's consent as loaded; a
// blank field clears the number.
class NumeroWhatsAppDialog : public QDialog {
    Q_OBJECT
public:
    NumeroWhatsAppDialog(const ParentWhatsApp& parent, QWidget* widgetParent = nullptr);
    ui::TextField* champ() const { return champ_; }
    // None for a blank field; the checked number (blanks, dots, hyphens, parentheses removed).
    std::optional<QString> numero() const;

private:
    void enregistrer();

    ui::TextField* champ_;
};

// One parent's row as `_ligne` builds it.
struct LigneParentWhatsApp {
    ParentWhatsApp parent;
    // The subtitle's lines joined by line breaks.
    QString detail;
    // The card's height for the width it was measured at (the delegate's).
    mutable int largeurMesuree = -1;
    mutable int hauteur = 0;
};

// The parents' rows. A reload with the same parents in the same order changes only the rows
// that differ, so one consent change leaves the other rows and their measures alone.
class ParentsWhatsAppModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NomRole = Qt::DisplayRole, IdRole = Qt::UserRole + 1, DetailRole, AccordRole, EnCoursRole };
    using QAbstractListModel::QAbstractListModel;

    static LigneParentWhatsApp _ligne(const ParentWhatsApp& parent);
    // True when rows changed in place (their heights may differ); another list resets the model.
    bool setParents(const std::vector<ParentWhatsApp>& parents);
    void setEnCours(const QString& id, bool enCours);
    bool enCours(const QString& id) const { return enCours_.count(id) > 0; }
    // -1 for a parent not listed.
    int ligneDe(const QString& id) const;
    const LigneParentWhatsApp& ligne(int row) const { return lignes_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<LigneParentWhatsApp> lignes_;
    std::set<QString> enCours_;
};

// A parent's card: the name, the subtitle lines, the consent switch and the number button at the
// right. A release on the switch (or Space on the current row) asks `basculer`, unless the
// parent's update is under way; a release on the button asks `numero`.
class ParentWhatsAppDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect zoneAccord(const QRect& ligne);
    static QRect zoneNumero(const QRect& ligne);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void basculer(int row);
    void numero(int row);
};

class ParentsWhatsAppPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ParentsWhatsAppPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* recherche() const { return recherche_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    QString texteMessage() const;
    bool enCours(const QString& id) const { return modele_->enCours(id); }
    ParentsWhatsAppModel* modele() const { return modele_; }
    QListView* vue() const { return vue_; }
    QLabel* total() const { return total_; }
    // The loaded list shown: the total, and the rows changed in place when the parents are the same.
    void montrer(const ParentsWhatsApp& charge);
    // Sends a parent's consent and number; a failure shows its text in a red snack bar.
    QCoro::Task<> _maj(ParentWhatsApp parent, bool whatsappOk, std::optional<QString> numero);
    void _numero(const ParentWhatsApp& parent);

protected:
    void render() override;

private:
    void basculer(int row);
    void marquerEnCours(const QString& id, bool oui);

    ui::AppBar* appBar_;
    QLineEdit* recherche_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* message_;
    QLabel* total_;
    QListView* vue_;
    ParentsWhatsAppModel* modele_;
    // The reload that follows an update keeps the list shown until its answer changes the rows.
    bool garderListe_ = false;
};

class RecusWhatsAppPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit RecusWhatsAppPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QString etatCorps() const;
    QString texteMessage() const;
    // Reloads the replies (the desktop's pull-down).
    void actualiser();

protected:
    void render() override;

private:
    ui::AppBar* appBar_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QLabel* message_;
    QWidget* liste_;
    QVBoxLayout* lignes_;
};

} // namespace korvane
