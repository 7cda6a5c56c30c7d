#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvane {

namespace state {
class ProviderScope;
}

// The pupils of one establishment in a drop-down, by the state of their list.
class SelecteurEleve : public QWidget {
    Q_OBJECT
public:
    SelecteurEleve(state::ProviderScope& scope, QString etablissementId, std::optional<QString> eleveId,
                   std::function<void(std::optional<QString>)> onChange, QWidget* parent = nullptr);

    QComboBox* choix() const { return choix_; }
    // The note or error shown in place of the drop-down; empty when the drop-down shows.
    QString note() const;
    // Shows "Sélectionnez un élève" under the drop-down when none is chosen; true when one is.
    bool valider();

private:
    void afficher();

    state::ProviderScope& scope_;
    QString etablissementId_;
    std::optional<QString> eleveId_;
    std::function<void(std::optional<QString>)> onChange_;
    QProgressBar* chargement_;
    QLabel* note_;
    QComboBox* choix_;
    QLabel* erreur_;
};

// "Émettre un certificat": establishment, pupil and type; "Émettre" starts the issue without
// waiting for it and closes, the page tells the outcome.
class CreerCertificatDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreerCertificatDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    QComboBox* choixEtablissement() const { return etablissement_; }
    QComboBox* choixType() const { return type_; }
    SelecteurEleve* selecteurEleve() const { return selecteur_; }
    QPushButton* boutonEmettre() const { return emettre_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    // The texts shown in place of the pickers and under them.
    QStringList messages() const;

    void emettre();

private:
    void afficherEtablissements();
    void choisirEtablissement(int index);
    void placerSelecteur();

    state::ProviderScope& scope_;
    std::optional<QString> etablissementId_;
    std::optional<QString> eleveId_;
    QString typeCode_ = QStringLiteral("scolarite");
    QProgressBar* chargement_;
    QLabel* texteEtablissements_;
    QComboBox* etablissement_;
    QLabel* erreurEtablissement_;
    QVBoxLayout* zoneEleve_;
    QLabel* avantEtablissement_;
    SelecteurEleve* selecteur_ = nullptr;
    QComboBox* type_;
    QPushButton* emettre_;
    QPushButton* annuler_;
};

} // namespace korvane
