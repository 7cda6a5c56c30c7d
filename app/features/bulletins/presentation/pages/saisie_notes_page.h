#pragma once

#include "core/school_register/eleve.h"
#include "features/bulletins/domain/entities/note.h"
#include "features/bulletins/presentation/providers/saisie_notes_notifier.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/consumer_widget.h"
#include "framework/ui/stale_line.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

namespace async {
class Cancellation;
}

namespace page_parts {
class MessageView;
}
namespace ui {
class AppBar;
class Spinner;
} // namespace ui

// One grade per student of a class for one subject assignment and one period, saved all at once.
class SaisieNotesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    // One line of the table; the page owns its widgets.
    struct LigneSaisie {
        Eleve eleve;
        std::optional<Note> note;
        QWidget* tuile = nullptr;
        QLineEdit* champ = nullptr;
        QCheckBox* absent = nullptr;
        // The grade as the line was last filled, before the user changed it (valeurSaisie's form).
        QString vu;
        // Says the service holds another grade than the one typed and kept over its read.
        QLabel* avis = nullptr;
    };

    explicit SaisieNotesPage(state::ProviderScope& scope, QWidget* parent = nullptr);
    ~SaisieNotesPage() override;

    ui::AppBar* appBar() const { return appBar_; }
    QComboBox* choixClasse() const { return classes_; }
    // nullptr while the class has no assignment or none is chosen.
    QComboBox* choixMatiere() const;
    QComboBox* choixPeriode() const { return periodes_; }
    // "Aucune matière affectée à cette classe." when shown.
    QString texteSansMatiere() const;
    QPushButton* boutonEnregistrer() const { return enregistrer_; }
    const std::vector<LigneSaisie>& lignes() const { return lignes_; }
    bool chargement() const { return chargement_; }
    // "chargement", "vide", "erreur" or "lignes".
    QString etatCorps() const;
    QString texteEtatVide() const;
    // The failure of the last grade read, shown in red in place of the lines.
    QString texteErreur() const;
    // Shown in place of the pickers and the lines ("refus") while the account may not read a
    // list they need, or in place of the lines when it may not read the class's students or grades.
    page_parts::MessageView* refus() const { return refus_; }
    bool selecteursVisibles() const;

    void choisirClasse(const QString& classeId);
    void choisirAffectation(const QString& matiereClasseId);
    void choisirPeriode(const QString& periodeId);
    void enregistrerTout();

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void afficherClasses();
    void afficherMatieres();
    void afficherPeriodes();
    void afficherCorps();
    void viderLignes();
    void ajouterLigne(const Eleve& eleve, std::optional<Note> note);
    // What the user changed on the lines of the same choice stays over the lines just read.
    struct Saisie {
        QString vu;
        QString texte;
        bool absent = false;
        bool focus = false;
        int curseur = 0;
    };
    void reprendreSaisies(const QHash<QString, Saisie>& saisies);
    // `relire`: read again what a load's late part brought, asking the service nothing anew.
    void lancerChargement(bool relire = false);
    void afficher(const QString& texte, bool erreur);
    static QCoro::Task<> chargerTableau(QPointer<SaisieNotesPage> moi, int sequence, bool relire);
    // `envoyees`: each line's grade as the save read it, by student, for the lines of `choix`.
    static QCoro::Task<> envoyer(QPointer<SaisieNotesPage> moi, std::vector<Note> notes,
                                 QSet<QString> intactes, QStringList choix, QHash<QString, QString> envoyees);
    // What a save tells: the grades the service took, those kept here for the next synchronisation.
    static QString texteEnregistrement(const SaisieNotesSuccess& succes);

    std::optional<QString> classe_;
    std::optional<QString> affectation_;
    std::optional<QString> periode_;
    std::vector<LigneSaisie> lignes_;
    // The class, assignment and period the lines shown belong to.
    QStringList choixLignes_;
    bool chargement_ = false;
    // A load that reads again the lines shown keeps them on screen meanwhile.
    bool relecture_ = false;
    int sequence_ = 0;
    QString messageTableau_;
    // Of the pickers' lists at this render, and of the table's last load.
    FailurePtr refusSelecteurs_;
    FailurePtr refusTableau_;

    ui::AppBar* appBar_;
    QWidget* selecteurs_ = nullptr;
    QProgressBar* chargementClasses_;
    QLabel* erreurClasses_;
    QComboBox* classes_;
    QWidget* zoneMatiere_;
    QProgressBar* chargementMatieres_;
    QLabel* erreurMatieres_;
    QWidget* champMatiere_;
    QComboBox* matieres_;
    QLabel* sansMatiere_;
    QProgressBar* chargementPeriodes_;
    QLabel* erreurPeriodes_;
    QComboBox* periodes_;
    ui::StaleLine* ligne_;
    QStackedWidget* corps_;
    QWidget* attente_;
    page_parts::MessageView* vide_;
    page_parts::MessageView* refus_;
    QWidget* erreurTableau_;
    QLabel* texteErreurTableau_;
    QScrollArea* liste_;
    QWidget* contenuLignes_;
    QVBoxLayout* colonneLignes_ = nullptr;
    QPushButton* enregistrer_;
    ui::Spinner* attenteEnvoi_ = nullptr;
    // The table's loads: they end with the page (a save does not).
    async::OwnedWork chargements_;
    // The lines shown come from the store while the service is slow or silent; read again once
    // the service answers the load's late part.
    bool provisoireTableau_ = false;
    std::shared_ptr<async::Cancellation> travailTableau_;
    bool provisoireSelecteurs_ = false;
    std::shared_ptr<void> reponseTardive_;
};

} // namespace korvane
