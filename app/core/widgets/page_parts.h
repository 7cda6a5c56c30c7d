#pragma once

// Pieces the list pages and forms of several features share (establishments, years, users,
// fee schedules, students, classes).

#include "core/errors/failures.h"

#include <QColor>
#include <QScrollArea>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <type_traits>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane::page_parts {

// The rounded button floating at the bottom right of a page, with a plus icon.
QPushButton* boutonFlottant(const QString& libelle, QWidget* page);
void placerBoutonFlottant(QPushButton* bouton, QWidget* page);

// The content of a list page: a column at most 820 wide, centred, with room under it for the
// floating button. Gives the column's layout; its widget is `contenu`.
QVBoxLayout* colonneCentree(QWidget* contenu, int espacement);
// Puts a new content in the list, where the old one was scrolled to.
void remplacerContenu(QScrollArea* liste, QWidget* contenu);

// An icon, large, in a lightly tinted circle of the same colour.
class IconeRonde : public QWidget {
public:
    IconeRonde(const QString& icone, const QColor& couleur, int diametre, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icone_;
    QColor couleur_;
    int diametre_;
};

// Whether a read's failure keeps the data from this account: the service refused it
// (ForbiddenFailure), this account never read it online and the network is gone
// (OfflineFailure), or the store was written by a later version of the program
// (isLaterVersionFailure). A page shows its text where the data would be, never an empty state
// nor an invitation to create what it could not read.
bool estRefus(const FailurePtr& echec);

// A centred column: a round icon and a text under it.
class MessageView : public QWidget {
public:
    explicit MessageView(QWidget* parent = nullptr);
    void afficher(const QString& icone, const QColor& couleur, const QString& texte);
    // A refusal (estRefus) in amber: a lock for the service's refusal, a cloud struck out for
    // data not opened online yet, a warning for a store of a later version.
    void afficherRefus(const Failure& refus);
    QString texte() const;
    QString icone() const { return icone_; }

private:
    QWidget* cadreIcone_;
    IconeRonde* rond_ = nullptr;
    QLabel* texte_;
    QString icone_;
};

// The body of a list page: a spinner, a message or the list, one at a time; the three are
// named "chargement", "message" and "liste".
class CorpsListe : public QStackedWidget {
public:
    // A page whose list is pulled to refresh gives its own scroll area.
    explicit CorpsListe(QScrollArea* liste = nullptr, QWidget* parent = nullptr);

    void montrerChargement();
    void montrerMessage(const QString& icone, const QColor& couleur, const QString& texte);
    void montrerListe(QWidget* contenu);
    // "chargement", "message" or "liste".
    QString etat() const;
    MessageView* message() const { return message_; }
    QScrollArea* liste() const { return liste_; }

    // The cards of one kind the list shows, in order.
    template <typename Carte> std::vector<Carte*> cartes() const {
        std::vector<Carte*> out;
        if (liste_->widget())
            for (Carte* carte : liste_->widget()->findChildren<Carte*>())
                out.push_back(carte);
        return out;
    }

    enum class AuRechargement { Chargement, GarderLaListe };
    struct Vide {
        QString icone;
        QColor couleur;
        QString texte;
    };
    // Shows the state of a list read through a provider: the spinner while it loads, an error
    // in `couleurErreur`, a failure in amber, `vide` for an empty list. Gives the rows to lay
    // out, or nothing when one of those states is shown.
    template <typename Valeur>
    auto suivre(const Valeur& valeur, const QColor& couleurErreur, const Vide& vide,
                AuRechargement rechargement = AuRechargement::Chargement)
        -> const std::remove_cvref_t<decltype(valeur.value().value())>* {
        const bool garder = rechargement == AuRechargement::GarderLaListe && valeur.hasValue();
        if (valeur.isLoading() && !garder) {
            montrerChargement();
            return nullptr;
        }
        if (valeur.hasError()) {
            montrerMessage(QStringLiteral("error"), couleurErreur, valeur.errorMessage());
            return nullptr;
        }
        if (!valeur.hasValue())
            return nullptr;
        const auto& resultat = valeur.value();
        if (resultat.isFailure()) {
            montrerMessage(QStringLiteral("warning"), couleurEchec(), resultat.failure()->message());
            return nullptr;
        }
        if (resultat.value().empty()) {
            montrerMessage(vide.icone, vide.couleur, vide.texte);
            return nullptr;
        }
        return &resultat.value();
    }

    // The rows given point into `valeur`: it must outlive them.
    template <typename Valeur>
    requires(!std::is_lvalue_reference_v<Valeur>) void suivre(
        Valeur&&, const QColor&, const Vide&, AuRechargement = AuRechargement::Chargement) = delete;

private:
    static QColor couleurEchec();

    QWidget* chargement_;
    MessageView* message_;
    QScrollArea* liste_;
};

// A light red band with its message, at the top of a form. A message set scrolls the form to it.
class BandeErreur : public QWidget {
public:
    explicit BandeErreur(QWidget* parent = nullptr);
    void setTexte(const QString& texte);
    QString texte() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void montrer();

    QLabel* texte_;
};

} // namespace korvane::page_parts
