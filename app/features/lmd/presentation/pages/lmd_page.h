#pragma once

#include "features/lmd/domain/entities/lmd_entities.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvane {

namespace ui {
class AppBar;
class BusyButton;
class TextField;
} // namespace ui
namespace page_parts {
class BandeErreur;
class MessageView;
} // namespace page_parts
struct CreateProgrammePayload;
class ProgrammeFormDialog;

// "Programmes LMD": one card per programme, a refresh, and the creation dialog.
class LmdPage : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit LmdPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::AppBar* appBar() const { return appBar_; }
    QToolButton* boutonRetour() const { return retour_; }
    QToolButton* boutonActualiser() const { return actualiser_; }
    QPushButton* boutonProgramme() const { return programme_; }
    // "chargement", "message" or "liste".
    QString etatCorps() const;
    page_parts::MessageView* message() const { return message_; }
    std::vector<QWidget*> cartes() const;

    ProgrammeFormDialog* ouvrirCreation();
    void actualiser();

    // The colour and the label of a cycle; an unknown cycle is grey and shown as received.
    static QColor couleurCycle(const QString& cycle);
    static QString libelleCycle(const QString& cycle);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* carte(const ProgrammeLmd& programme);

    ui::AppBar* appBar_;
    QToolButton* retour_;
    QToolButton* actualiser_;
    QStackedWidget* corps_;
    QWidget* chargement_;
    page_parts::MessageView* message_;
    QScrollArea* liste_;
    QPushButton* programme_;
};

// Creates a programme for the user's establishment; closes on success, the list page then
// announcing it.
class ProgrammeFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgrammeFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::TextField* code() const { return code_; }
    ui::TextField* libelle() const { return libelle_; }
    QComboBox* cycle() const { return cycle_; }
    // The drop-down of a doctorat's duration; hidden for the other cycles.
    QComboBox* dureeDoctorat() const { return dureeDoctorat_; }
    // The read-only duration of the other cycles.
    QLineEdit* duree() const { return duree_; }
    QLineEdit* domaine() const { return domaine_; }
    // Empty while no error is shown.
    QString erreur() const;
    ui::BusyButton* boutonCreer() const { return creer_; }
    int dureeAnnees() const { return duree_annees_; }

    void soumettre();

    static std::optional<QString> validerCode(const QString& texte);

private:
    void choisirCycle(int index);
    void setErreur(const QString& texte);
    static QCoro::Task<> envoyer(QPointer<ProgrammeFormDialog> moi, state::ProviderScope* scope,
                                 CreateProgrammePayload payload);

    state::ProviderScope& scope_;
    page_parts::BandeErreur* erreur_;
    ui::TextField* code_;
    ui::TextField* libelle_;
    QComboBox* cycle_;
    QComboBox* dureeDoctorat_;
    QLineEdit* duree_;
    QLineEdit* domaine_;
    ui::BusyButton* creer_;
    QString cycleChoisi_ = QStringLiteral("licence");
    int duree_annees_ = 3;
};

} // namespace korvane
