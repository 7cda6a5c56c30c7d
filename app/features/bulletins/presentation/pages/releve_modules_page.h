/*
 * Declares the page that shows, edits and prints the module transcripts of a selected class. The
 * public methods start an action or expose widgets and state to callers; the private coroutines do
 * the waiting. They are static and take a QPointer, so a task can outlive the page and notice that
 * it has gone.
 */
#pragma once

#include "features/bulletins/data/releve_modules_service.h"
#include "framework/state/consumer_widget.h"

#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class Spinner;
} // namespace ui
namespace page_parts {
class MessageView;
} // namespace page_parts

class OngletModules;
class OngletEleves;
class SaisieEleveReleve;
class DialogueModele;

// Module transcripts of a class: its template ("Modules"), its students ("Élèves"), the
// document template and the prints. Online only.
class ReleveModulesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit ReleveModulesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QComboBox* choixClasse() const { return classes_; }
    // Does nothing for an id that is not in the loaded class list.
    void choisirClasse(const QString& id);
    // Empty until the selected class has loaded, and emptied again when a class is chosen.
    const std::optional<RelevesModules>& releves() const { return releves_; }
    // "vide", "erreur", "chargement", "refus" or "onglets".
    QString etatCorps() const;
    // The service's refusal of the class list, shown in place of the picker and the body ("refus").
    page_parts::MessageView* refus() const { return refus_; }
    bool choixClasseVisible() const;
    QLabel* texteErreur() const { return texteErreur_; }
    QTabBar* onglets() const { return onglets_; }
    OngletModules* ongletModules() const { return modules_; }
    OngletEleves* ongletEleves() const { return eleves_; }
    QToolButton* boutonModele() const { return modele_; }
    QToolButton* boutonImprimer() const { return imprimer_; }
    bool impressionEnCours() const { return impression_; }
    // Null when no student form is open.
    SaisieEleveReleve* saisie() const;
    DialogueModele* dialogueModele() const;

    void charger();
    // Ignored without figures, with an empty list or while another print runs.
    void imprimer(std::vector<EleveReleve> eleves);
    void ouvrirModele();
    void ouvrirEleve(const EleveReleve& eleve);

protected:
    void render() override;

private:
    void message(const QString& texte, bool erreur = false);
    void corps();
    void majActions();
    void setImpression(bool enCours);
    static QCoro::Task<> chargerTache(QPointer<ReleveModulesPage> moi, std::shared_ptr<ReleveModulesService> service,
                                      ClasseReleve classe);
    static QCoro::Task<> imprimerTache(QPointer<ReleveModulesPage> moi, RelevesModules releves,
                                       std::vector<EleveReleve> eleves);
    static QCoro::Task<> modeleTache(QPointer<ReleveModulesPage> moi, std::shared_ptr<ReleveModulesService> service,
                                     ClasseReleve classe);
    static QCoro::Task<> apresSauvegarde(QPointer<ReleveModulesPage> moi, QString texte);

    // The classes last put in the picker; choisirClasse() searches here.
    std::vector<ClasseReleve> listeClasses_;
    std::optional<ClasseReleve> classe_;
    // Kept during a reload of the same class, so the tabs stay on screen.
    std::optional<RelevesModules> releves_;
    // When set, it takes precedence over releves_ in the body.
    std::optional<QString> erreur_;
    // Null unless the class list was refused; it overrides the other states.
    FailurePtr refusClasses_;
    bool impression_ = false;
    // Identifies what modules_ was built for; corps() rebuilds that tab when it changes.
    QString cleModules_;

    // Page 0 is the main view; the student form goes on top.
    QStackedWidget* pile_;
    ui::AppBar* appBar_;
    QToolButton* modele_;
    QToolButton* imprimer_;
    ui::Spinner* anneau_;
    QTabBar* onglets_;
    QProgressBar* chargementClasses_;
    QWidget* erreurClasses_;
    QLabel* texteErreurClasses_;
    QComboBox* classes_;
    QWidget* zoneClasse_;
    QStackedWidget* corps_;
    QWidget* vide_;
    QWidget* erreurVue_;
    QLabel* texteErreur_;
    QWidget* chargement_;
    page_parts::MessageView* refus_;
    QStackedWidget* pileOnglets_;
    // Both tabs are null until the first figures arrive, and corps() replaces them afterwards.
    OngletModules* modules_ = nullptr;
    OngletEleves* eleves_ = nullptr;
    // These two delete themselves or are deleted after closing, so the pointers must clear on
    // their own.
    QPointer<SaisieEleveReleve> saisie_;
    QPointer<DialogueModele> dialogue_;
};

} // namespace korvane
