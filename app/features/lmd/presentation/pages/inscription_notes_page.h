/*
 * Puts one enrolment's grades on screen in layers: a route widget that keeps two ids and holds the
 * page, the page itself with a card list and a field per element, and a jury dialog opened over
 * it. Fields are found by element id, and the buttons of a semester by its number. Loading, saving
 * and printing run in static coroutines that take a QPointer to the page and copies of the data
 * they work on, so the page may be destroyed while one of them is suspended.
 */
#pragma once

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class BusyButton;
}

// The jury's figures of one semester; "Enregistrer" closes it only when every figure reads.
class JuryDialog : public QDialog {
    Q_OBJECT
public:
    JuryDialog(const ReleveNotes& releve, qint64 numero, QWidget* parent = nullptr);

    QLineEdit* champMoyenne() const { return moyenne_; }
    QLineEdit* champObservation() const { return observation_; }
    // The unit fields, in the transcript's order.
    const std::vector<std::pair<QString, QLineEdit*>>& champsUe() const { return ues_; }
    QLabel* erreur() const { return erreur_; }
    QPushButton* boutonEnregistrer() const { return enregistrer_; }

    // The optional keeps "no figure" apart from 0, which is itself a figure within the accepted
    // range.
    std::optional<double> moyenne() const;
    std::optional<QString> observation() const;
    NotesParEc moyennesUe() const;

    // Nothing and "—" keep the computed figure; otherwise 0 to 20 with one decimal separator at most.
    static bool valeurAcceptee(const QString& texte);
    static std::optional<double> valeur(const QString& texte);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void valider();

    QLabel* erreur_;
    QLineEdit* moyenne_;
    QLineEdit* observation_;
    std::vector<std::pair<QString, QLineEdit*>> ues_;
    // Keyed by the field's own pointer, so a text can be found from the field at hand; the hash
    // does not own the fields.
    QHash<QLineEdit*, QString> libelles_;
    QPushButton* enregistrer_;
    QScrollArea* defilement_ = nullptr;
};

// One enrolment's grades by semester and session, the jury's overrides and its transcripts.
class InscriptionNotesPage : public QWidget {
    Q_OBJECT
public:
    // session_ starts on this key, so a new page is in the first session until choisirSession is
    // called.
    static inline const QString kSession1 = QStringLiteral("session_1");
    static inline const QString kSession2 = QStringLiteral("session_2");
    static inline const QString kTout = QStringLiteral("tout");

    InscriptionNotesPage(state::ProviderScope& scope, ProgrammeDetail programme, InscriptionSuivi inscription,
                         QWidget* parent = nullptr);

    bool enChargement() const { return chargement_; }
    QString session() const { return session_; }
    void choisirSession(const QString& session);
    // An unknown id gives a null pointer, the default value of QHash::value, so callers have to
    // test the result.
    QLineEdit* champ(const QString& ecId) const { return champs_.value(ecId); }
    QLabel* ligneNiveau() const { return ligneNiveau_; }
    QLabel* texteVide() const { return vide_; }
    QToolButton* boutonAnnee() const { return annee_; }
    std::vector<QWidget*> cartes() const { return cartes_; }
    ui::BusyButton* boutonReleve(qint64 numero) const;
    ui::BusyButton* boutonEnregistrer(qint64 numero) const;
    QPushButton* boutonJury(qint64 numero) const;
    std::optional<QString> marqueImpression() const { return marque_; }
    // Null before the first dialog and again once the dialog is destroyed, because jury_ is a
    // QPointer.
    JuryDialog* dialogueJury() const { return jury_; }

    void enregistrer(const SemestreMaquette& semestre);
    // One semester, or every semester of the level.
    void imprimer(std::optional<SemestreMaquette> semestre);
    void ouvrirJury(const SemestreMaquette& semestre);

private:
    const NiveauMaquette* niveau() const;
    QWidget* carte(const SemestreMaquette& semestre);
    void remplir();
    void marquerSession();
    void majBoutons();
    void message(const QString& texte, bool erreur);

    // The parameters are taken by value because a coroutine keeps its own copies across a
    // suspension, whereas a reference could outlive what it names. After each co_await, moi has to
    // be tested before the page is touched.
    static QCoro::Task<> charger(QPointer<InscriptionNotesPage> moi, std::shared_ptr<LmdSuiviService> service,
                                 QString inscriptionId);
    // Unlike moi, scope is a plain pointer that does not turn null, so the scope must outlive the
    // use made of it here.
    static QCoro::Task<> envoyerNotes(QPointer<InscriptionNotesPage> moi, state::ProviderScope* scope,
                                      std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                      QString inscriptionId, QString session, SemestreMaquette semestre,
                                      NotesParEc notes, QSet<QString> absents);
    static QCoro::Task<> executerImpression(QPointer<InscriptionNotesPage> moi, state::ProviderScope* scope,
                                            InscriptionSuivi inscription,
                                            std::vector<SemestreMaquette> semestres);
    static QCoro::Task<> preparerJury(QPointer<InscriptionNotesPage> moi,
                                      std::shared_ptr<LmdSuiviService> service, QString inscriptionId,
                                      SemestreMaquette semestre);
    static QCoro::Task<> envoyerJury(QPointer<InscriptionNotesPage> moi, state::ProviderScope* scope,
                                     std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                     QString inscriptionId, qint64 numero, QString semestreId,
                                     std::optional<double> moyenne, std::optional<QString> observation,
                                     NotesParEc moyennesUe);

    // Held by reference, so the scope must outlive the page.
    state::ProviderScope& scope_;
    ProgrammeDetail programme_;
    InscriptionSuivi inscription_;
    QString session_ = kSession1;
    std::vector<NoteSaisie> notes_;
    // True from construction, so enChargement() already answers true before the first load has
    // begun.
    bool chargement_ = true;
    std::optional<QString> enregistrement_;
    std::optional<QString> marque_;

    QStackedWidget* corps_;
    QWidget* attente_;
    QScrollArea* defilement_;
    QLabel* ligneNiveau_;
    QLabel* vide_ = nullptr;
    QToolButton* annee_ = nullptr;
    QButtonGroup* sessions_;
    // These containers only point at widgets. Whatever rebuilds the cards has to empty them too,
    // or champ() and cartes() would hand out deleted widgets.
    QHash<QString, QLineEdit*> champs_;
    std::vector<QWidget*> cartes_;
    QHash<qint64, ui::BusyButton*> releves_;
    QHash<qint64, ui::BusyButton*> enregistrers_;
    QHash<qint64, QPushButton*> jurys_;
    // Leads from a semester's number, the key of the button hashes, to a text id; envoyerJury
    // takes both.
    QHash<qint64, QString> semestreIds_;
    // A QPointer, unlike the neighbouring members, since the dialog can go away before the page
    // does.
    QPointer<JuryDialog> jury_;
};

// What the route opens: the programme and the enrolment loaded from their ids, then the grade page.
class InscriptionNotesRoute : public state::ConsumerWidget {
    Q_OBJECT
public:
    InscriptionNotesRoute(state::ProviderScope& scope, QString programmeId, QString inscriptionId,
                          QWidget* parent = nullptr);

    InscriptionNotesPage* page() const { return page_; }

protected:
    void render() override;

private:
    QString programmeId_;
    QString inscriptionId_;
    QStackedWidget* corps_;
    QLabel* info_;
    // Null until the page is created, and page() returns it as it is.
    InscriptionNotesPage* page_ = nullptr;
};

} // namespace korvane
