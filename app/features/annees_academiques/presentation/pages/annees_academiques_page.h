#pragma once

#include "features/annees_academiques/data/annees_academiques_data.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}
class AnneeCard;

// The academic years the web service holds for the user: create, change and delete them. The
// page calls the years' data source itself and shows its errors.
class AnneesAcademiquesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit AnneesAcademiquesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonAjouter() const { return ajouter_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etatCorps() const;
    QString texteErreur() const;
    std::vector<AnneeCard*> cartes() const;

    void ouvrirCreation();
    void ouvrirModification(const AnneeAcademique& annee);
    void demanderSuppression(const AnneeAcademique& annee);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ouvrirDialogue(std::optional<AnneeAcademique> annee);
    void retour();
    static QCoro::Task<> supprimer(QPointer<AnneesAcademiquesPage> moi,
                                   std::shared_ptr<AnneesAcademiquesDataSource> source, QString id);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QWidget* vide_;
    QScrollArea* liste_;
    QPushButton* ajouter_;
};

} // namespace korvane
