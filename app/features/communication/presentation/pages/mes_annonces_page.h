#pragma once

#include "features/communication/domain/entities/communication_entities.h"
#include "framework/state/consumer_widget.h"

#include <QAbstractListModel>
#include <QDialog>

#include <vector>

class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace page_parts {
class MessageView;
}
namespace ui {
class AppBar;
}

// The icon and colour of an announcement type.
struct VisuelType {
    QString icone;
    QColor couleur;
};
VisuelType visuelTypeAnnonce(const QString& type);

// The signed-in user's announcements, one painted row each: unread ones bordered in their type's
// colour with a dot, read ones faded.
class MesAnnoncesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitreRole = Qt::DisplayRole,
        SousTitreRole = Qt::UserRole + 1, // "Information · 06/03/2026"
        ContenuRole,
        NonLueRole,
        IconeRole,
        CouleurRole,
        // "point_non_lu" on unread rows: the dot drawn at the end of the row.
        PointRole,
    };

    using QAbstractListModel::QAbstractListModel;
    void setAnnonces(std::vector<Annonce> annonces);
    const Annonce& annonce(int row) const { return annonces_.at(static_cast<std::size_t>(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Annonce> annonces_;
};

// One announcement in full, opened from its row.
class _Detail : public QDialog {
    Q_OBJECT
public:
    explicit _Detail(const Annonce& annonce, QWidget* parent = nullptr);
    QString ligneInfo() const { return info_; }

private:
    QString info_;
};

class MesAnnoncesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit MesAnnoncesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    // publieeLe, else createdAt, in local time as dd/MM/yyyy; empty when both are absent.
    static QString _date(const Annonce& annonce);

    // "chargement", "message", "echec" or "liste".
    QString etatCorps() const;
    QString texteMessage() const;
    QListView* liste() const { return vue_; }
    MesAnnoncesModel* modele() const { return modele_; }
    QPushButton* boutonReessayer() const { return reessayer_; }
    // Starts the read mark without waiting and opens the announcement at once.
    void ouvrir(int row);
    // Reloads the list and the unread count.
    void actualiser();

protected:
    void render() override;

private:
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    page_parts::MessageView* message_;
    QWidget* echec_;
    page_parts::MessageView* messageEchec_;
    QPushButton* reessayer_;
    QListView* vue_;
    MesAnnoncesModel* modele_;
};

} // namespace korvane
