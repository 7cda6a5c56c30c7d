#pragma once

#include "core/widgets/kept_input.h"
#include "features/rh/domain/entities/rh_entities.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
}
namespace page_parts {
class BandeErreur;
}
class RhActionNotifier;
struct EmployePayload;

namespace rh_dialogs {
class ChampPaie;
class ChampDate;
}

// The CNSS choice: two segments, the selected one cleared by a second click, on a panel tinted
// amber until a choice is made and green after.
class ChoixCnss : public QWidget {
    Q_OBJECT
public:
    explicit ChoixCnss(std::optional<bool> initial, QWidget* parent = nullptr);

    std::optional<bool> valeur() const { return valeur_; }
    // Shows `valeur` as chosen (a later read of the employee).
    void montrer(std::optional<bool> valeur);
    QPushButton* segmentDeclare() const { return declare_; }
    QPushButton* segmentNonDeclare() const { return nonDeclare_; }
    QString note() const;
    QColor teinte() const;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void choisir(bool valeur);
    void afficher();

    std::optional<bool> valeur_;
    QPushButton* declare_;
    QPushButton* nonDeclare_;
    QLabel* note_;
};

// Creates a staff member (no employee given) or changes one. Checks run on submit only; the
// web service's refusal stays in the band at the top with everything typed kept. An employee
// edited is read afresh at the dialog's opening and followed: the fields the user left take the
// later reads, those typed stay, and a save waits for the read under way.
class EmployeFormDialog : public QDialog {
    Q_OBJECT
public:
    EmployeFormDialog(state::ProviderScope& scope, std::optional<Employe> employe, QWidget* parent = nullptr);

    // Fields by name: "nom", "prenoms", "fonction", "categorie", "service", "cnss", "rib",
    // "adresse", "telephone", "enfants", "taux".
    rh_dialogs::ChampPaie* champ(const QString& cle) const;
    ChoixCnss* choixCnss() const { return cnss_; }
    QComboBox* sexe() const { return sexe_; }
    QComboBox* situation() const { return situation_; }
    rh_dialogs::ChampDate* champEmbauche() const { return embauche_; }
    QDate dateEmbauche() const { return dateEmbauche_; }
    QString texteErreur() const;
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonValider() const { return valider_; }

    // The rate as the payload sends it: blank 0; nothing when outside 0 to 50 or unreadable.
    static std::optional<double> lireTaux(const QString& texte);

private:
    void valider();
    void envoyer();
    kept_input::Values valeursSaisies() const;
    void reprendre(const Employe& lu);
    void choisirDateEmbauche();
    static QCoro::Task<> attendre(QPointer<EmployeFormDialog> moi, RhActionNotifier& notifier,
                                  std::optional<QString> id, EmployePayload payload);

    state::ProviderScope& scope_;
    std::optional<Employe> employe_;
    std::map<QString, rh_dialogs::ChampPaie*> champs_;
    ChoixCnss* cnss_;
    QComboBox* sexe_;
    QComboBox* situation_;
    rh_dialogs::ChampDate* embauche_;
    QDate dateEmbauche_;
    page_parts::BandeErreur* bande_;
    QPushButton* annuler_;
    ui::BusyButton* valider_;
    kept_input::Fields gardes_;
    kept_input::FollowedRead lecture_;
};

} // namespace korvane
