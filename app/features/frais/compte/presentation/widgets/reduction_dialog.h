#pragma once

#include "features/frais/data/compte_eleve_data.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace korvane {

namespace state {
class ProviderScope;
}
namespace ui {
class BusyButton;
class TextField;
} // namespace ui

// Adds a scholarship or a discount to a student's account. Accepted after the web service took it;
// a refusal keeps the dialog open with its inputs and the error in red at its top.
class ReductionDialog : public QDialog {
    Q_OBJECT
public:
    ReductionDialog(state::ProviderScope& scope, CompteEleve compte, QWidget* parent = nullptr);

    QString categorie() const { return categorie_; }
    QString typeCode() const { return type_; }
    bool modePourcentage() const { return pourcentage_; }
    QStringList fraisChoisis() const { return frais_; }

    void choisirCategorie(const QString& categorie);
    void choisirModePourcentage(bool pourcentage);
    void basculerFrais(const QString& code);

    QPushButton* segment(const QString& valeur) const; // "remise", "bourse", "pourcentage", "montant"
    QComboBox* choixType() const { return choixType_; }
    ui::TextField* champValeur() const { return valeur_; }
    QLabel* libelleValeur() const { return libelleValeur_; }
    QLabel* suffixeValeur() const { return suffixe_; }
    ui::TextField* champLibelle() const { return libelle_; }
    ui::TextField* champOrganisme() const { return organisme_; }
    QWidget* blocOrganisme() const { return blocOrganisme_; }
    QPushButton* puceFrais(const QString& code) const;
    QLabel* texteErreur() const { return erreur_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    ui::BusyButton* boutonAjouter() const { return ajouter_; }

    // Trimmed, spaces removed, comma made a point.
    static QString nettoyer(const QString& texte);

private:
    void remplirTypes();
    void valider();
    static QCoro::Task<> envoyer(QPointer<ReductionDialog> moi, std::shared_ptr<CompteEleveDataSource> source,
                                 NouvelleReduction reduction);
    void setBusy(bool busy);

    state::ProviderScope& scope_;
    CompteEleve compte_;
    QString categorie_ = QStringLiteral("remise");
    QString type_ = QStringLiteral("fratrie");
    bool pourcentage_ = true;
    QStringList frais_;

    std::vector<std::pair<QString, QPushButton*>> segments_;
    std::vector<std::pair<QString, QPushButton*>> puces_;
    QLabel* erreur_;
    QComboBox* choixType_;
    QLabel* libelleValeur_;
    ui::TextField* valeur_;
    QLabel* suffixe_;
    ui::TextField* libelle_;
    QWidget* blocOrganisme_;
    ui::TextField* organisme_;
    QPushButton* annuler_;
    ui::BusyButton* ajouter_;
};

} // namespace korvane
