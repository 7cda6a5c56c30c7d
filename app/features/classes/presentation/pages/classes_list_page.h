#pragma once

#include "core/school_register/classe.h"
#include "core/widgets/bloc_erreur.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/stale_line.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class ConfirmDialog;
class ListView;
} // namespace ui
class ClasseCard;
class ClassesListModel;
class FiltreClassesBar;

// "Classes": the filter bar, the count line and the classes under their level-group headings,
// with the way to each class's detail, form, assignment and deactivation.
class ClassesListPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ClassesListPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    FiltreClassesBar* filtreBar() const { return filtre_; }
    QLabel* compteur() const { return compteur_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etatCorps() const;
    BlocErreur* blocErreur() const { return erreur_; }
    ClassesListModel* modele() const { return modele_; }
    ui::ListView* liste() const { return liste_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonRafraichir() const { return rafraichir_; }
    QPushButton* boutonNouvelleClasse() const { return nouvelle_; }

    // A card's menu entry ("edit", "affecter", "delete"; anything else runs nothing).
    void actionCarte(int row, const QString& valeur);
    void ouvrirCarte(int row);

    // The question asked before archiving `classe`; its text, for the dialog.
    static QString texteArchivage(const Classe& classe);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _archiver(const Classe& classe);
    void aller(const QString& location);
    void ouvrirMenuActions(int row, QPoint global);

    static QCoro::Task<> archiver(QPointer<ClassesListPage> moi, Classe classe);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* rafraichir_;
    FiltreClassesBar* filtre_;
    QLabel* compteur_;
    ui::StaleLine* ligne_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    BlocErreur* erreur_;
    QWidget* vide_;
    ui::ListView* liste_;
    ClassesListModel* modele_;
    ClasseCard* carte_;
    QPushButton* nouvelle_;
};

} // namespace korvane
