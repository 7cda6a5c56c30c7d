#pragma once

#include "features/annees_academiques/data/annees_academiques_data.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui

// A new academic year (no year given) or the change of one. Closes with Accepted after a
// save the web service took, with Rejected when cancelled. The super administrator also
// picks the establishment, which only a creation sends.
class AnneeAcademiqueFormDialog : public QDialog {
    Q_OBJECT
public:
    AnneeAcademiqueFormDialog(state::ProviderScope& scope, std::optional<AnneeAcademique> annee,
                              QWidget* parent = nullptr);
    ~AnneeAcademiqueFormDialog() override;

    ui::TextField* champLibelle() const { return libelle_; }
    // Only for the super administrator; nullptr otherwise.
    QComboBox* choixEtablissement() const { return etablissement_; }
    // What stands in the picker's place: "Erreur etab : ...", "Liste indisponible" or
    // "Choisir un établissement" (under the picker), else empty.
    QString texteEtablissement() const;
    bool chargementEtablissements() const;
    QPushButton* boutonDebut() const { return boutonDebut_; }
    QPushButton* boutonFin() const { return boutonFin_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonPrincipal() const { return principal_; }
    std::optional<QDate> dateDebut() const { return debut_; }
    std::optional<QDate> dateFin() const { return fin_; }
    void setDates(std::optional<QDate> debut, std::optional<QDate> fin);
    bool enregistrementEnCours() const { return enCours_; }

    // Where the pickers open on an empty field: 1 October of the clock's year for the start,
    // 31 July of the next year for the end.
    static QDate debutParDefaut();
    // The text after "Erreur : ": the service's message for an error of the HTTP client (its
    // transport text when no answer came), else the error's own text.
    static QString texteErreur(const std::exception_ptr& erreur);
    static QDate finParDefaut();

    void choisirDebut();
    void choisirFin();
    void enregistrer();

private:
    void afficherEtablissements();
    QString raisonListe() const;
    void afficherDates();
    void setEnCours(bool enCours);
    static QCoro::Task<> sauver(QPointer<AnneeAcademiqueFormDialog> moi,
                                std::shared_ptr<AnneesAcademiquesDataSource> source,
                                std::optional<AnneeAcademique> annee, QString libelle, QDate debut, QDate fin,
                                std::optional<QString> etablissementId);

    state::ProviderScope& scope_;
    std::optional<AnneeAcademique> annee_;
    ui::TextField* libelle_;
    QComboBox* etablissement_ = nullptr;
    QProgressBar* chargement_ = nullptr;
    QLabel* texteEtablissement_ = nullptr;
    QPushButton* boutonDebut_;
    QPushButton* boutonFin_;
    QPushButton* annuler_;
    ui::BusyButton* principal_;
    std::optional<QDate> debut_;
    std::optional<QDate> fin_;
    bool enCours_ = false;
};

} // namespace korvane
