#pragma once

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QPlainTextEdit;

namespace korvane {

namespace ui {
class AppBar;
class BusyButton;
} // namespace ui
class MaquetteSemestrePage;
class OngletEtudiants;
class OngletMaquette;
class ProcesVerbalDialog;
class ProgrammeEditDialog;

// One programme: its structure ("Maquette") and its enrolments ("Étudiants"), the minutes and the
// edit dialog from the app bar.
class ProgrammeLmdPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    ProgrammeLmdPage(state::ProviderScope& scope, QString id, QString code, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonProcesVerbal() const { return procesVerbal_; }
    QToolButton* boutonModifier() const { return modifier_; }
    // "chargement", "info" or "onglets".
    QString etatCorps() const;
    QString texteInfo() const;
    QTabWidget* onglets() const { return onglets_; }
    OngletMaquette* ongletMaquette() const;
    OngletEtudiants* ongletEtudiants() const;

    ProcesVerbalDialog* ouvrirProcesVerbal();
    ProgrammeEditDialog* ouvrirModification();

protected:
    void render() override;

private:
    QString id_;
    std::optional<ProgrammeDetail> affiche_;
    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* procesVerbal_;
    QToolButton* modifier_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* info_;
    QLabel* texteInfo_;
    QTabWidget* onglets_;
};

// The structure tab: levels, semesters and their templates, and the creation of what is missing.
class OngletMaquette : public QWidget {
    Q_OBJECT
public:
    OngletMaquette(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent = nullptr);

    QLabel* entete() const { return entete_; }
    // Null when the programme has all its semesters.
    QWidget* carteStructure() const { return carteStructure_; }
    QPushButton* boutonCreerStructure() const { return creer_; }
    // The semester cards, in order.
    std::vector<QWidget*> cartesSemestres() const;
    bool occupe() const { return occupe_; }

    void creerStructure();
    MaquetteSemestrePage* ouvrirMaquette(const SemestreMaquette& semestre);

private:
    QWidget* carteSemestre(const SemestreMaquette& semestre);
    static QCoro::Task<> executer(QPointer<OngletMaquette> moi, state::ProviderScope* scope,
                                  std::shared_ptr<LmdSuiviService> service, ProgrammeDetail programme);

    state::ProviderScope& scope_;
    ProgrammeDetail programme_;
    bool occupe_ = false;
    QLabel* entete_;
    QWidget* carteStructure_ = nullptr;
    QPushButton* creer_ = nullptr;
    std::vector<QWidget*> cartes_;
};

// Two exclusive choices side by side, the chosen one filled.
class ChoixSegmente : public QWidget {
    Q_OBJECT
public:
    ChoixSegmente(std::vector<std::pair<QString, QString>> choix, const QString& valeur, QWidget* parent = nullptr);
    QString valeur() const { return valeur_; }
    void choisir(const QString& valeur);
    QPushButton* segment(const QString& valeur) const;

signals:
    void choisi(const QString& valeur);

private:
    std::vector<std::pair<QString, QPushButton*>> segments_;
    QString valeur_;
};

// The programme's texts and transcript model; every key is sent, trimmed, and nothing is checked.
class ProgrammeEditDialog : public QDialog {
    Q_OBJECT
public:
    ProgrammeEditDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent = nullptr);

    ChoixSegmente* modele() const { return modele_; }
    ChoixSegmente* arrondi() const { return arrondi_; }
    QLabel* explication() const { return explication_; }
    QLineEdit* intitule() const { return libelle_; }
    QLineEdit* option() const { return option_; }
    QLineEdit* departement() const { return departement_; }
    QLineEdit* signataire() const { return signataire_; }
    QPlainTextEdit* entete() const { return entete_; }
    QWidget* blocBulletin() const { return blocBulletin_; }
    QLabel* erreur() const { return erreur_; }
    QPushButton* boutonEnregistrer() const { return enregistrer_; }

    void ok();

private:
    void montrerModele();
    static QCoro::Task<> envoyer(QPointer<ProgrammeEditDialog> moi, state::ProviderScope* scope,
                                 std::shared_ptr<LmdSuiviService> service, QString id,
                                 ModificationProgramme modification);

    state::ProviderScope& scope_;
    ProgrammeDetail programme_;
    ChoixSegmente* modele_;
    QLabel* explication_;
    QLabel* erreur_;
    QLineEdit* libelle_;
    QLineEdit* option_;
    QLineEdit* departement_;
    QLineEdit* signataire_;
    QWidget* blocBulletin_;
    ChoixSegmente* arrondi_;
    QPlainTextEdit* entete_;
    QPushButton* enregistrer_;
};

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
