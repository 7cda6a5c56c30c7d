#pragma once

// The pieces of the module transcripts page: the student entry page, the modules tab, the
// students tab and the document-template dialog. Private to the module.

#include "features/bulletins/data/releve_modules_service.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
}

namespace releve {

// A coefficient as people write it: "1", "2,5".
QString coef(double valeur);
// A typed grade or coefficient: blanks trimmed, "," read as ".", nothing when empty or unreadable.
std::optional<double> valeur(const QString& texte);
// The totals box of the "bulletin" layout for the typed values, one per module.
QString apercuTotaux(const std::vector<ModuleMaquette>& modules, const std::vector<std::optional<double>>& valeurs);
// The pass or fail observation the web service would print, when everything is typed.
std::optional<QString> observationCalculee(const RelevesModules& releves,
                                           const std::vector<std::optional<double>>& valeurs,
                                           std::optional<bool> stage);
// The print job of these students: blanks become "_".
QString nomTache(const RelevesModules& releves, const std::vector<EleveReleve>& eleves);

} // namespace releve

// A grade field whose background tells a pass from a fail.
class ChampNote : public QLineEdit {
    Q_OBJECT
public:
    explicit ChampNote(QWidget* parent = nullptr);
    // White when invalid.
    QColor fond() const { return fond_; }
    void setFond(const QColor& fond);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fond_;
};

// One student's grades, internship and observation, as a full page. Ends with `fermee(true)`
// after a save, `fermee(false)` when left.
class SaisieEleveReleve : public QWidget {
    Q_OBJECT
public:
    SaisieEleveReleve(state::ProviderScope& scope, ClasseReleve classe, RelevesModules releves, EleveReleve eleve,
                      QWidget* parent = nullptr);

    ChampNote* champ(int index) const { return champs_.at(static_cast<std::size_t>(index)); }
    QLabel* apercu() const { return apercu_; }
    QLabel* aide() const { return aide_; }
    QLineEdit* observation() const { return obs_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    QPushButton* segmentStage(std::optional<bool> choix) const;
    void choisirStage(std::optional<bool> choix);
    void enregistrer();

signals:
    void fermee(bool enregistre);

private:
    void actualiser();
    std::vector<std::optional<double>> valeurs() const;
    static QCoro::Task<> envoyer(QPointer<SaisieEleveReleve> moi, std::shared_ptr<ReleveModulesService> service,
                                 ReleveModulesService::SaisieEleve saisie);

    state::ProviderScope& scope_;
    ClasseReleve classe_;
    RelevesModules releves_;
    EleveReleve eleve_;
    std::optional<bool> stage_;
    std::vector<ChampNote*> champs_;
    QLabel* apercu_ = nullptr;
    QLabel* aide_;
    QLineEdit* obs_;
    std::vector<std::pair<std::optional<bool>, QPushButton*>> segments_;
    ui::BusyButton* enregistrer_;
};

struct LigneModule {
    QString libelle;
    double coefficient = 1;
    bool sansBilan = false;
    bool noteMarque = false;

    nlohmann::ordered_json toJson() const;
};

// The class's template: its modules added, edited, reordered, removed, then saved at once.
class OngletModules : public QWidget {
    Q_OBJECT
public:
    // `apresEnregistrement` runs after a successful save; the page reloads then.
    OngletModules(state::ProviderScope& scope, ClasseReleve classe, const RelevesModules& releves,
                  std::function<QCoro::Task<>()> apresEnregistrement, QWidget* parent = nullptr);

    const std::vector<LigneModule>& lignes() const { return lignes_; }
    bool verrouillee(int index) const;
    bool modifie() const { return modifie_; }
    QLineEdit* champNouveau() const { return nouveau_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    QLabel* compte() const { return compte_; }
    // The cards in order; each holds "libelle", "sousTitre", "badge" and the "retirer" button.
    std::vector<QWidget*> cartes() const;

    void ajouter();
    // Positions from 0, `nouveau` counted before the line is taken out.
    void deplacer(int ancien, int nouveau);
    void retirer(int index);
    // The edit dialog of that line, open; it applies itself on "OK".
    QDialog* modifier(int index);
    void enregistrer();

private:
    void dessiner();
    void marquerModifie();
    void appliquer(int index, const QString& libelle, const QString& coefficient, bool sansBilan);
    static QCoro::Task<> chargerVerrous(QPointer<OngletModules> moi, std::shared_ptr<ReleveModulesService> service,
                                        ClasseReleve classe);
    static QCoro::Task<> sauver(QPointer<OngletModules> moi, std::shared_ptr<ReleveModulesService> service,
                                ClasseReleve classe, std::vector<ModuleMaquette> modules,
                                std::function<QCoro::Task<>()> apres);

    state::ProviderScope& scope_;
    ClasseReleve classe_;
    std::function<QCoro::Task<>()> apres_;
    std::vector<LigneModule> lignes_;
    std::set<QString> verrous_;
    bool modifie_ = false;
    // Unlike `modifie_`, stays set after a save: a template answer older than the first change
    // would otherwise undo the saved lines.
    bool touche_ = false;
    QLineEdit* nouveau_;
    QLabel* compte_;
    QScrollArea* liste_;
    QWidget* vide_;
    ui::BusyButton* enregistrer_;

};

// The class's students with their transcript state; a card opens the entry, its button prints.
class OngletEleves : public QWidget {
    Q_OBJECT
public:
    OngletEleves(const RelevesModules& releves, bool impression, std::function<void(const EleveReleve&)> ouvrir,
                 std::function<void(const EleveReleve&)> imprimer, QWidget* parent = nullptr);
    std::vector<QWidget*> cartes() const;
};

// The class's document layout and header.
class DialogueModele : public QDialog {
    Q_OBJECT
public:
    DialogueModele(state::ProviderScope& scope, ClasseReleve classe, const ModeleReleve& modele,
                   QWidget* parent = nullptr);

    QPushButton* segment(const QString& modele) const;
    void choisir(const QString& modele);
    QLabel* explication() const { return explication_; }
    QLabel* aideSignature() const { return aideSignature_; }
    QLabel* erreur() const { return erreur_; }
    ui::BusyButton* boutonEnregistrer() const { return enregistrer_; }
    void enregistrer();

private:
    static QCoro::Task<> envoyer(QPointer<DialogueModele> moi, std::shared_ptr<ReleveModulesService> service,
                                 QString classeId, ModeleReleve modele);

    state::ProviderScope& scope_;
    ClasseReleve classe_;
    QString choix_;
    std::vector<std::pair<QString, QPushButton*>> segments_;
    QLabel* explication_;
    QLabel* aideSignature_;
    QLineEdit* filiere_;
    QPlainTextEdit* tutelles_;
    QLineEdit* ecole_;
    QLineEdit* systeme_;
    QPlainTextEdit* coordonnees_;
    QLineEdit* signataire_;
    QLabel* erreur_;
    QPushButton* annuler_;
    ui::BusyButton* enregistrer_;
};

// A grey icon over a grey message, centred.
QWidget* videReleve(const QString& icone, const QString& message);

} // namespace korvane
