#pragma once

#include "core/errors/result.h"
#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "framework/state/async_value.h"
#include "framework/state/consumer_widget.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class StaleLine;
}

// The coloured band at the top of a class: level badge, name, level, stream, year and
// "ARCHIVÉE".
class EnTeteClasse : public QWidget {
    Q_OBJECT
public:
    explicit EnTeteClasse(QWidget* parent = nullptr);
    void setClasse(const Classe& classe);
    QColor couleur() const { return couleur_; }
    // Every text shown, in order.
    QStringList textes() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
    QLabel* badge_;
    QLabel* nom_;
    QLabel* niveau_;
    QLabel* filiere_;
    QLabel* annee_;
    QLabel* archivee_;
};

// The bar of the occupancy card.
class BarreOccupation : public QWidget {
    Q_OBJECT
public:
    explicit BarreOccupation(QWidget* parent = nullptr);
    void setValeur(double valeur, const QColor& couleur);
    double valeur() const { return valeur_; }
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override { return QSize(200, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double valeur_ = 0;
    QColor couleur_;
};

// The three figures of a class (current head count, capacity, free places), its occupancy bar
// and "<n> % de remplissage". Everything comes from the class record.
class CarteOccupation : public QWidget {
    Q_OBJECT
public:
    explicit CarteOccupation(QWidget* parent = nullptr);
    void setClasse(const Classe& classe);

    // Red above 90 %, amber above 75 %, else green.
    static QColor couleurBarre(double occupation);

    QLabel* effectifActuel() const { return actuel_; }
    QLabel* effectifMax() const { return max_; }
    QLabel* placesLibres() const { return libres_; }
    QColor couleurPlaces() const { return couleurPlaces_; }
    BarreOccupation* barre() const { return barre_; }
    QLabel* pourcentage() const { return pourcentage_; }

private:
    QLabel* actuel_;
    QLabel* max_;
    QLabel* libres_;
    QColor couleurPlaces_;
    BarreOccupation* barre_;
    QLabel* pourcentage_;
};

// The students of a class, numbered from 1.
class RosterModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEleves(std::vector<Eleve> eleves);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const Eleve& eleve(int row) const { return eleves_[std::size_t(row)]; }
    // "<matricule> · <age> ans".
    QString ligneSecondaire(int row) const;

private:
    std::vector<Eleve> eleves_;
};

// One roster row: number, initials avatar, full name, matricule and age, chevron.
class _RosterTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int hauteur = 64;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void ouvrir(int row);
};

// The documents sheet: "Liste de classe" and "Feuille de présence", each with its subtitle.
// Window-modal, deleted on closing; `onChoice` gets "liste" or "presence" and is not run when the
// sheet is dismissed.
class FeuilleDocuments : public QDialog {
    Q_OBJECT
public:
    static FeuilleDocuments* ouvrir(QWidget* page, std::function<void(QString)> onChoice);
    const std::vector<QWidget*>& entrees() const { return entrees_; }

private:
    explicit FeuilleDocuments(QWidget* parent);
    std::vector<QWidget*> entrees_;
};

// "Détail de la classe": the header, the occupancy card and the roster of one class, with its
// documents, its form and the assignment of students once the class has loaded. The class and its
// roster are read afresh at each opening and "Actualiser"; shown from this computer's copy, the
// page says so.
class ClasseDetailPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    ClasseDetailPage(state::ProviderScope& scope, QString classeId, QWidget* parent = nullptr);

    QString classeId() const { return classeId_; }
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonDocuments() const { return documents_; }
    QToolButton* boutonModifier() const { return modifier_; }
    // "Actualiser" (also F5): the class and its roster read again.
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAffecter() const { return affecter_; }
    // "chargement", "erreur" or "detail".
    QString etatCorps() const;
    QString texteErreur() const;
    EnTeteClasse* enTete() const { return enTete_; }
    CarteOccupation* occupation() const { return occupation_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etatRoster() const;
    QString texteErreurRoster() const;
    RosterModel* roster() const { return roster_; }
    QListView* vueRoster() const { return vueRoster_; }

    void _afficherMenuPdf();
    // "liste" prints the class list, "presence" the attendance sheet.
    void imprimer(const QString& document);
    void ouvrirEleve(int row);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _imprimerListe();
    void _imprimerPresence();
    void aller(const QString& location);
    void afficherRoster(const state::AsyncValue<Result<std::vector<Eleve>>>& eleves);
    void montrerRoster(QWidget* etat);

    QString classeId_;
    std::optional<Classe> classe_;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* documents_;
    QToolButton* modifier_;
    QToolButton* actualiser_;
    QPushButton* affecter_;
    ui::StaleLine* ligne_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QScrollArea* detail_;
    EnTeteClasse* enTete_;
    CarteOccupation* occupation_;
    QWidget* corpsRoster_;
    QWidget* chargementRoster_;
    QLabel* erreurRoster_;
    QWidget* videRoster_;
    QListView* vueRoster_;
    RosterModel* roster_;
    _RosterTile* tuile_;
};

} // namespace korvane
