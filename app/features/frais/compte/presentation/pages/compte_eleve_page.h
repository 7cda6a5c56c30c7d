#pragma once

#include "core/utils/montant.h"
#include "features/frais/data/compte_eleve_data.h"
#include "features/frais/presentation/widgets/compte_eleve_widgets.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
}

// The fee account the web service keeps for one student: header and status, summary, instalments,
// reductions (added and withdrawn by authorised users) and payments. Online only.
class CompteElevePage : public state::ConsumerWidget {
    Q_OBJECT
public:
    CompteElevePage(state::ProviderScope& scope, QString eleveId, QWidget* parent = nullptr);

    QString eleveId() const { return eleveId_; }

    // For tests: "chargement", "erreur" or "liste"; the error's text; the shown widgets.
    QString etatCorps() const;
    QString texteErreur() const;
    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonEncaisser() const { return encaisser_; }
    QPushButton* boutonReessayer() const { return reessayer_; }
    QWidget* contenu() const;

    void recharger();

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void afficher(const CompteEleve& compte);
    bool autorise();
    void ajouterReduction(const CompteEleve& compte);
    void supprimerReduction(const ReductionCompte& reduction);
    static QCoro::Task<> retirer(QPointer<CompteElevePage> moi, std::shared_ptr<CompteEleveDataSource> source,
                                 QString reductionId);
    void retour();

    QString eleveId_;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QPushButton* reessayer_;
    QScrollArea* liste_;
    QPushButton* encaisser_;
    std::optional<CompteEleve> affiche_;
    bool afficheAutorise_ = false;
};


} // namespace korvane
