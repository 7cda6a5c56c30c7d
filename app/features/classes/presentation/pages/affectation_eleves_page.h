#pragma once

#include "core/errors/result.h"
#include "core/school_register/eleve.h"
#include "framework/state/async_value.h"
#include "framework/state/consumer_widget.h"

#include <QFrame>
#include <QSet>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class BusyButton;
} // namespace ui

// One student of an assignment list: a tick box, the initials, the name and a line of details.
// A press anywhere on the row toggles it.
class EleveSelectableTile : public QFrame {
    Q_OBJECT
public:
    // `nomClasse` is shown on the details line when given.
    EleveSelectableTile(const Eleve& eleve, bool selectionne, const QString& nomClasse = {},
                        QWidget* parent = nullptr);

    QString eleveId() const { return eleveId_; }
    bool selectionne() const { return selectionne_; }
    QCheckBox* caseACocher() const { return case_; }
    QString details() const;

signals:
    void basculer(const QString& eleveId, bool selectionne);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString eleveId_;
    bool selectionne_;
    QCheckBox* case_;
    QLabel* details_;
};

// A coloured band with an icon and a line of text, above a tab's list.
class BandeauAffectation : public QFrame {
    Q_OBJECT
public:
    explicit BandeauAffectation(QWidget* parent = nullptr);
    void afficher(const QColor& couleur, const QString& icone, const QString& texte);
    QString texte() const;
    QColor couleur() const { return couleur_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor couleur_;
    QLabel* icone_;
    QLabel* texte_;
};

// Fills a class with students without class and empties it ("/classes/<id>/affectation").
class AffectationElevesPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    AffectationElevesPage(state::ProviderScope& scope, QString classeId, QWidget* parent = nullptr);

    QString classeId() const { return classeId_; }

    // One tab's widgets, for tests and captures.
    struct Onglet {
        QWidget* racine = nullptr;
        BandeauAffectation* bandeau = nullptr; // null on a tab that shows a lone message
        QStackedWidget* zone = nullptr;
        QLabel* message = nullptr; // loading errors and empty lists
        QLabel* iconeMessage = nullptr;
        QScrollArea* liste = nullptr;
        QCheckBox* toutSelectionner = nullptr;
        QLabel* libelleTout = nullptr;
        QLabel* compte = nullptr;
        ui::BusyButton* bouton = nullptr;
        QWidget* barre = nullptr;
    };

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonFermer() const { return fermer_; }
    QTabWidget* onglets() const { return onglets_; }
    // "chargement", "erreur" or "onglets".
    QString etatCorps() const;
    QString texteErreur() const;
    const Onglet& ajout() const { return ajout_; }
    const Onglet& retrait() const { return retrait_; }
    // The add tab's lone text when the user has no establishment, else empty.
    QString texteSansEtablissement() const;
    std::vector<EleveSelectableTile*> lignes(const Onglet& onglet) const;
    const QSet<QString>& selectionAjout() const { return selectionAjout_; }
    const QSet<QString>& selectionRetrait() const { return selectionRetrait_; }

    // `retrait`: the students were removed from the class; `differe`: the change waits on this
    // computer (Deferral).
    static QString texteSucces(int nombre, bool retrait, const Deferral& differe = {});

protected:
    void render() override;

private:
    Onglet construireOnglet(bool ajout);
    // The top bar names what the tab shown does to the class once it is loaded.
    void afficherTitre();
    void afficherListe(Onglet& onglet, const state::AsyncValue<Result<std::vector<Eleve>>>& valeur,
                       QSet<QString>& selection, const QString& nomClasse, const QString& vide,
                       const QString& sousTitreVide, const QString& iconeVide);
    void remplacerSelection(QSet<QString>& selection, QSet<QString> nouvelle);
    void reagir();
    void affecter();
    void retirer();

    QString classeId_;
    QString nomClasse_;
    QSet<QString> selectionAjout_;
    QSet<QString> selectionRetrait_;
    ui::AppBar* appBar_;
    QToolButton* fermer_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* erreur_;
    QLabel* texteErreur_;
    QTabWidget* onglets_;
    QStackedWidget* pileAjout_;
    QLabel* sansEtablissement_;
    Onglet ajout_;
    Onglet retrait_;
};

} // namespace korvane
