#pragma once

#include "core/errors/failures.h"
#include "features/examens/data/models/create_examen_payload.h"
#include "features/examens/domain/services/choix_examen.h"
#include "framework/state/widget_watcher.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QDialog>
#include <QTime>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

namespace ui {
class TextField;
}
namespace page_parts {
class BandeErreur;
}

// A drop-down over one look-up list, or in its place the list's loading bar, its failure (with
// "Réessayer") or the amber note of an empty offer.
class SelecteurExamen : public QWidget {
    Q_OBJECT
public:
    SelecteurExamen(const QString& libelle, QWidget* parent = nullptr);

    void setLibelle(const QString& libelle);
    QString libelle() const { return libelle_; }
    void afficherChargement();
    // The provider itself failed.
    void afficherIndisponible();
    void afficherEchec(const QString& message);
    // Shows `choisi` only when it is among `options`.
    void offrir(std::vector<examens::OptionChoix> options, const std::optional<QString>& choisi);

    // "chargement", "indisponible", "echec", "vide" or "liste".
    QString etat() const { return etat_; }
    // The line shown in place of the drop-down.
    QString texte() const;
    QColor couleurTexte() const;
    QComboBox* liste() const { return liste_; }
    QPushButton* boutonReessayer() const { return reessayer_; }
    const std::vector<examens::OptionChoix>& options() const { return options_; }
    // "Champ requis" under the drop-down when nothing is chosen; true when shown otherwise.
    bool valider();
    QString erreur() const;

signals:
    void choisi(const QString& id);
    void reessayerDemande();

private:
    void montrer(const QString& etat);

    QString libelle_;
    QString etat_;
    QLabel* titre_;
    QProgressBar* chargement_;
    QLabel* texte_;
    QPushButton* reessayer_;
    QWidget* ligneTexte_;
    QComboBox* liste_;
    QLabel* erreur_;
    std::vector<examens::OptionChoix> options_;
};

// "Planifier un examen": the establishment (chosen by itself when it is the only one), label, type,
// class, subject, period, room, date and times. "Créer" checks them, then waits for the creation:
// success closes the form, a failure stays on its red band with everything entered.
class ExamenFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExamenFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    // "etablissement", "classe", "matiere", "periode" or "salle".
    SelecteurExamen* selecteur(const QString& nom) const;
    ui::TextField* champLibelle() const { return libelle_; }
    QComboBox* choixType() const { return type_; }
    QLabel* noteEtablissement() const { return note_; }
    QPushButton* boutonDate() const { return boutonDate_; }
    QPushButton* boutonDebut() const { return boutonDebut_; }
    QPushButton* boutonFin() const { return boutonFin_; }
    QPushButton* boutonCreer() const { return creer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    // The red band's text, empty when hidden.
    QString erreur() const;
    QString annee() const { return annee_; }

    std::optional<QString> etablissementId() const { return etablissementId_; }
    std::optional<QString> classeId() const { return classeId_; }
    std::optional<QString> matiereId() const { return matiereId_; }
    std::optional<QString> periodeId() const { return periodeId_; }
    std::optional<QString> salleId() const { return salleId_; }
    void setHeures(QTime debut, QTime fin);

    static QString texteHeure(QTime heure);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void choisirEtablissement(const QString& id);
    void choisirDate();
    void choisirHeure(bool debut);
    void afficherHeures();
    void soumettre();
    QCoro::Task<> creer(CreateExamenPayload payload);

    state::ProviderScope& scope_;
    const QString annee_;
    state::WidgetWatcher watcher_;
    page_parts::BandeErreur* bande_;
    SelecteurExamen* etablissement_;
    ui::TextField* libelle_;
    QComboBox* type_;
    QLabel* note_;
    QWidget* choix_;
    SelecteurExamen* classe_;
    SelecteurExamen* matiere_;
    SelecteurExamen* periode_;
    SelecteurExamen* salle_;
    QPushButton* boutonDate_;
    QPushButton* boutonDebut_;
    QPushButton* boutonFin_;
    QPushButton* annuler_;
    QPushButton* creer_;

    std::optional<QString> etablissementId_;
    std::optional<QString> classeId_;
    std::optional<QString> matiereId_;
    std::optional<QString> periodeId_;
    std::optional<QString> salleId_;
    std::optional<QDate> date_;
    QTime debut_{8, 0};
    QTime fin_{10, 0};
};

} // namespace korvane
