#pragma once

#include "features/lmd/data/lmd_suivi_service.h"

#include <QDialog>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace page_parts {
class BandeErreur;
}

// One element of a template being edited.
struct SaisieEc {
    QString libelle;
    qint64 credits = 0;
    qint64 heures = 0;
    bool stage = false;

    nlohmann::ordered_json toJson(bool bulletin) const;
};

// One teaching unit of a template being edited; a new one holds one new element.
struct SaisieUe {
    QString code;
    QString libelle;
    double credits = 0;
    std::vector<SaisieEc> ecs{SaisieEc{}};

    nlohmann::ordered_json toJson(bool bulletin) const;
};

// Edits one semester's template over the whole window. Accepted after a save; rejected when
// left by its close button or Escape.
class MaquetteSemestrePage : public QDialog {
    Q_OBJECT
public:
    MaquetteSemestrePage(state::ProviderScope& scope, SemestreMaquette semestre, bool bulletin,
                         QWidget* parent = nullptr);

    const std::vector<SaisieUe>& ues() const { return ues_; }
    int revision() const { return revision_; }
    QLabel* total() const { return total_; }
    QLabel* aide() const { return aide_; }
    // Empty while no error is shown.
    QString erreur() const;
    QPushButton* boutonEnregistrer() const { return enregistrer_; }
    QToolButton* boutonFermer() const { return fermer_; }
    QPushButton* boutonAjouterUe() const { return ajouterUe_; }
    // The unit cards, in order.
    std::vector<QWidget*> cartes() const;

    static double creditsUe(const SaisieUe& ue, bool bulletin);

    void ajouterUe();
    void enregistrer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* carteUe(int i);
    QWidget* ligneEc(int i, int j, QToolButton** retirer);
    void reconstruire();
    void majTotaux();
    void setErreur(const QString& texte);
    static QCoro::Task<> envoyer(QPointer<MaquetteSemestrePage> moi, std::shared_ptr<LmdSuiviService> service,
                                 QString semestreId, nlohmann::ordered_json ues);

    state::ProviderScope& scope_;
    SemestreMaquette semestre_;
    bool bulletin_;
    std::vector<SaisieUe> ues_;
    int revision_ = 0;
    bool enregistrement_ = false;

    QToolButton* fermer_;
    QPushButton* enregistrer_;
    QLabel* total_;
    QLabel* aide_;
    page_parts::BandeErreur* erreur_;
    QWidget* cartesHote_;
    QVBoxLayout* cartesColonne_;
    QPushButton* ajouterUe_;
    std::vector<QLabel*> entetes_;
};

} // namespace korvane
