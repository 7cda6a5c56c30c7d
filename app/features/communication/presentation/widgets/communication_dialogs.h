#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class TextField;
}
struct TemplateSms;

// The label of a template variable in the sending dialog; an unknown one is its own name.
QString _libelleVariable(const QString& variable);
// "Numéro requis", "8 chiffres attendus (ex : 90 12 34 56)", or nothing for a valid number.
std::optional<QString> verifierNumero(const QString& texte);
// The number as sent: every whitespace, dot, hyphen and parenthesis removed.
QString numeroVerifie(const QString& texte);

// The establishment drop-down of the three dialogs. A single establishment is chosen by itself
// just after the current frame.
class _SelecteurEtablissement : public QWidget {
    Q_OBJECT
public:
    _SelecteurEtablissement(state::ProviderScope& scope, std::function<void(const QString&)> onChoix,
                            QWidget* parent = nullptr);

    void setCourant(const std::optional<QString>& id);
    // False with its message under the drop-down when none is chosen; true when there is no
    // drop-down to check (the dialog then refuses the missing id itself).
    bool valider();
    QComboBox* liste() const { return liste_; }
    QLabel* message() const { return message_; }
    QProgressBar* chargement() const { return chargement_; }

private:
    void montrer();

    state::ProviderScope& scope_;
    std::function<void(const QString&)> onChoix_;
    std::optional<QString> courant_;
    QComboBox* liste_;
    QLabel* erreur_;
    QLabel* message_;
    QProgressBar* chargement_;
    bool remplissage_ = false;
};

// What the three dialogs share: the column, the two buttons, the picker, the submit lock.
class CommFormDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* boutonConfirmer() const { return confirmer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    _SelecteurEtablissement* selecteur() const { return selecteur_; }
    const std::optional<QString>& etablissementId() const { return etablissementId_; }

protected:
    CommFormDialog(state::ProviderScope& scope, const QString& titre, const QString& confirmer, QWidget* parent);
    // The fields go here, under the picker.
    QVBoxLayout* colonne() const { return colonne_; }
    ui::TextField* champ(const QString& libelle, const QString& nomIcone, const char* nom,
                         const QString& messageRequis);
    void terminer();
    void ajusterHauteur();
    void showEvent(QShowEvent* event) override;
    virtual void choisirEtablissement(const QString& id);
    virtual void _soumettre() = 0;
    // Without a drop-down to check (the list is empty or failed) and without an id: shows
    // "Sélectionnez un établissement." and gives false.
    bool etablissementPresent();

    state::ProviderScope& scope_;

private:
    QVBoxLayout* colonne_;
    QScrollArea* defilement_ = nullptr;
    _SelecteurEtablissement* selecteur_;
    QPushButton* annuler_;
    QPushButton* confirmer_;
    std::optional<QString> etablissementId_;
};

class AnnonceFormDialog : public CommFormDialog {
    Q_OBJECT
public:
    explicit AnnonceFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::TextField* champTitre() const { return titre_; }
    ui::TextField* champContenu() const { return contenu_; }
    QComboBox* type() const { return type_; }
    QPushButton* puceCanal(const QString& code) const;
    QPushButton* puceRole(const QString& code) const;

protected:
    void _soumettre() override;

private:
    ui::TextField* titre_;
    ui::TextField* contenu_;
    QComboBox* type_;
    std::vector<std::pair<QString, QPushButton*>> canauxPuces_;
    std::vector<std::pair<QString, QPushButton*>> rolesPuces_;
    // In the order they were turned on.
    QStringList canaux_{QStringLiteral("app")};
    QStringList roles_;
};

class TemplateFormDialog : public CommFormDialog {
    Q_OBJECT
public:
    explicit TemplateFormDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    ui::TextField* champCode() const { return code_; }
    ui::TextField* champLibelle() const { return libelle_; }
    ui::TextField* champContenu() const { return contenu_; }

protected:
    void _soumettre() override;

private:
    ui::TextField* code_;
    ui::TextField* libelle_;
    ui::TextField* contenu_;
};

class EnvoyerSmsDialog : public CommFormDialog {
    Q_OBJECT
public:
    explicit EnvoyerSmsDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    // Null while the templates load, fail, or none is offered.
    QComboBox* modeles() const { return modeles_; }
    QLabel* messageModeles() const { return messageModeles_; }
    ui::TextField* champNumero() const { return numero_; }
    const std::vector<std::pair<QString, ui::TextField*>>& variables() const { return variables_; }
    const std::optional<QString>& modeleChoisi() const { return code_; }
    void _choisirModele(const TemplateSms* modele);

protected:
    void choisirEtablissement(const QString& id) override;
    void _soumettre() override;

private:
    void montrerModeles();
    std::vector<TemplateSms> offerts() const;

    QWidget* zoneModeles_;
    QWidget* blocModeles_ = nullptr;
    QComboBox* modeles_ = nullptr;
    QLabel* messageModeles_;
    QProgressBar* chargementModeles_;
    ui::TextField* numero_;
    QVBoxLayout* zoneVariables_;
    std::optional<QString> code_;
    std::vector<std::pair<QString, ui::TextField*>> variables_;
};

} // namespace korvane
