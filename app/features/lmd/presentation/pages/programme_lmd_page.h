#pragma once

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class BusyButton;
}

// The "Étudiants" tab of a programme: its enrolments as cards, and the enrolment dialog.
class OngletEtudiants : public state::ConsumerWidget {
    Q_OBJECT
public:
    OngletEtudiants(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent = nullptr);

    // "chargement", "info" or "liste".
    QString etatCorps() const;
    QString texteInfo() const;
    QPushButton* boutonInscrire() const { return inscrire_; }
    std::vector<QWidget*> cartes() const;
    // Reloads the programme's enrolments; the list stays on screen meanwhile.
    void actualiser();
    class InscriptionDialog* ouvrirInscription();

signals:
    // A card was tapped: the host opens that enrolment's grades.
    void inscriptionOuverte(const InscriptionSuivi& inscription);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* carte(const InscriptionSuivi& inscription);

    ProgrammeDetail programme_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* info_;
    QLabel* texteInfo_;
    QScrollArea* liste_;
    QPushButton* inscrire_;
};

// Enrols one already registered student in the programme at a level for a year. Closes itself
// on success, after invalidating the enrolments and the programme list.
class InscriptionDialog : public QDialog {
    Q_OBJECT
public:
    InscriptionDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent = nullptr);

    QLineEdit* champRecherche() const { return recherche_; }
    QListWidget* resultats() const { return resultats_; }
    QWidget* choixEtudiant() const { return choix_; }
    QLabel* nomChoisi() const { return nomChoisi_; }
    QToolButton* boutonRetirer() const { return retirer_; }
    QComboBox* niveaux() const { return niveaux_; }
    QComboBox* annees() const { return annees_; }
    QLabel* erreur() const { return erreur_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonInscrire() const { return inscrire_; }

    void choisir(int index);
    void retirerChoix();
    void inscrire();

    // Four years around the current one, oldest first; the current one is the third.
    static QStringList anneesProposees(const QString& anneeCourante);

private:
    void rechercher(const QString& texte);
    void afficherResultats();
    void setErreur(const QString& texte);
    static QCoro::Task<> chercher(QPointer<InscriptionDialog> moi, std::shared_ptr<LmdSuiviService> service,
                                  QString texte, quint64 numero);
    static QCoro::Task<> envoyer(QPointer<InscriptionDialog> moi, state::ProviderScope* scope,
                                 std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                 QString etudiantId, QString niveauId, QString annee);

    state::ProviderScope& scope_;
    ProgrammeDetail programme_;
    std::vector<EtudiantChoix> hits_;
    std::optional<EtudiantChoix> choisi_;
    // Searches overlap; only an answer newer than the last one shown replaces the hits.
    quint64 derniereEnvoyee_ = 0;
    quint64 derniereAppliquee_ = 0;

    QLabel* erreur_;
    QWidget* recherchePanneau_;
    QLineEdit* recherche_;
    QListWidget* resultats_;
    QWidget* choix_;
    QLabel* nomChoisi_;
    QLabel* matriculeChoisi_;
    QToolButton* retirer_;
    QComboBox* niveaux_;
    QComboBox* annees_;
    QPushButton* annuler_;
    ui::BusyButton* inscrire_;
};

} // namespace korvane
