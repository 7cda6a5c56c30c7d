#pragma once

// The pieces of the schedule list and of the schedule editor.

#include "core/errors/deferral.h"
#include "core/errors/failures.h"
#include "core/school_register/classe.h"
#include "core/utils/montant.h"
#include "features/frais/domain/entities/grille_tarifaire.h"
#include "framework/ui/card.h"
#include "framework/ui/clickable.h"

#include <QComboBox>
#include <QDate>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

namespace ui {
class TextField;
}

namespace grilles_ui {

// One line being edited. The editor widget writes into it; the page reads it when saving.
struct LigneEditable {
    QString id;
    TypeFrais type = TypeFrais::autre;
    QString libelle;
    // As typed.
    QString montantSaisi;
    std::optional<QDateTime> dateEcheance;
    bool obligatoire = true;
    qint64 ordre = 0;

    // Without an id, a fresh one from the clock in microseconds: unique even for lines made
    // within one tick, so the stored lines (keyed by id) never clash.
    static LigneEditable nouvelle(const QString& libelle, Montant montant, qint64 ordre, TypeFrais type,
                                  std::optional<QDateTime> dateEcheance = std::nullopt,
                                  std::optional<QString> id = std::nullopt, bool obligatoire = true);
    static LigneEditable depuis(const LigneTarifaire& ligne);

    // The trimmed amount read as a whole number; 0 when it does not read.
    Montant montant() const;
    LigneTarifaire versLigne() const;
};

// The amount field's check: a whole number above 0 once trimmed.
std::optional<QString> verifierMontant(const QString& texte);
// "Aucune" or dd/MM/yyyy.
QString texteEcheance(const std::optional<QDateTime>& date);
// A refused save of a schedule: the failure's message, then each field error on a line of its own.
QString texteEchecGrille(const FailurePtr& echec);
// The saved schedule kept on this machine, not received by the service yet, and when it leaves.
QString texteGrilleDifferee(bool creation, const Deferral& differee = true);

// A drop-down that the wheel changes only once it has the focus: scrolling the form over it
// scrolls the form instead of changing the choice.
class FocusedWheelComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FocusedWheelComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// A titled white card: the icon in a square tinted with the section's colour, the title, an
// optional action at the right, a divider, then the content.
class SectionCard : public ui::Card {
    Q_OBJECT
public:
    SectionCard(const QString& icone, const QColor& couleur, const QString& titre, QWidget* parent = nullptr);

    // The card takes ownership.
    void setAction(QPushButton* action);
    QPushButton* action() const { return action_; }
    QVBoxLayout* contenu() const { return contenu_; }
    QString titre() const;

private:
    QLabel* titre_;
    QPushButton* action_ = nullptr;
    QWidget* entete_;
    QVBoxLayout* contenu_;
};

// The editor of one line: type, label, amount, due date and compulsory flag. Every edit is
// written into the line, then `onChange` runs; the bin runs `onRemove`.
class LigneEditeur : public QWidget {
    Q_OBJECT
public:
    // The editor shares the line: a removal may outlive the page's copy by one event.
    LigneEditeur(std::shared_ptr<LigneEditable> ligne, std::function<void()> onRemove,
                 std::function<void()> onChange, QWidget* parent = nullptr);

    LigneEditable* ligne() const { return ligne_.get(); }
    void setOnRemove(std::function<void()> onRemove) { onRemove_ = std::move(onRemove); }
    // The label and amount checks; true when both pass.
    bool valider();
    // The first of the line's fields showing an error since the last check, in their order.
    ui::TextField* champEnErreur() const;

    QComboBox* choixType() const { return type_; }
    QToolButton* boutonSupprimer() const { return supprimer_; }
    ui::TextField* champLibelle() const { return libelle_; }
    ui::TextField* champMontant() const { return montant_; }
    QPushButton* boutonEcheance() const { return echeance_; }
    QString texteEcheance() const;
    QCheckBox* caseObligatoire() const { return obligatoire_; }

    // Opens the French calendar on the line's date, or today.
    void choisirEcheance();

private:
    void afficherEcheance();

    std::shared_ptr<LigneEditable> ligne_;
    std::function<void()> onRemove_;
    std::function<void()> onChange_;
    QComboBox* type_;
    QToolButton* supprimer_;
    ui::TextField* libelle_;
    ui::TextField* montant_;
    QPushButton* echeance_;
    QLabel* texteEcheance_;
    QCheckBox* obligatoire_;
};

// One schedule of the list.
class GrilleCard : public ui::ClickableCard {
    Q_OBJECT
public:
    GrilleCard(const GrilleTarifaire& grille, const QHash<QString, Classe>& classes,
               QWidget* parent = nullptr);

    QString grilleId() const { return grilleId_; }
    QString titre() const;
    QString sousTitre() const;
    // "Archivée" for an inactive schedule, empty otherwise.
    QString badge() const;

    // The class label, or "Classe " and the first six characters of the id, then "…".
    static QString titrePour(const GrilleTarifaire& grille, const QHash<QString, Classe>& classes);
    // "<n> ligne(s) · <compulsory total>".
    static QString sousTitrePour(const GrilleTarifaire& grille);

private:
    QString grilleId_;
    QLabel* titre_;
    QLabel* sousTitre_;
    QWidget* badge_ = nullptr;
};

} // namespace grilles_ui

} // namespace korvane
