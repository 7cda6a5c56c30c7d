#pragma once

#include "features/communication/domain/entities/compte_sms.h"
#include "framework/state/consumer_widget.h"

#include <QDialog>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace korvane {

// "Téléphone de l'école", "Fournisseur SMS", "Fournisseur + téléphone"; an unknown code is itself.
QString libelleModeSms(const QString& mode);
// The description shown under the chips; an unknown mode reads as "passerelle".
QString descriptionModeSms(const CompteSms& compte);
// The alert band's text, the first rule that holds winning; none when no rule holds.
std::optional<QString> alerteCreditSms(const CompteSms& compte);
// A credit movement as two lines: "+500 SMS · Pack" over "05/03/2026 14:30 · admin · solde 1500".
QString titreMouvement(const nlohmann::ordered_json& mouvement);
QString sousTitreMouvement(const nlohmann::ordered_json& mouvement);
// The top-up quantity typed: none for an empty field, a lone minus or a number beyond 64 bits.
std::optional<qint64> quantiteRecharge(const QString& texte);

// The super administrator's school picker, over every account.
class _ChoixEcole : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit _ChoixEcole(state::ProviderScope& scope, QWidget* parent = nullptr);
    QComboBox* liste() const { return liste_; }

protected:
    void render() override;

private:
    QComboBox* liste_;
    bool remplissage_ = false;
};

class RechargeSmsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RechargeSmsDialog(QWidget* parent = nullptr);
    QLineEdit* quantite() const { return quantite_; }
    QLineEdit* motif() const { return motif_; }

private:
    QLineEdit* quantite_;
    QLineEdit* motif_;
};

class ExpediteurSmsDialog : public QDialog {
    Q_OBJECT
public:
    ExpediteurSmsDialog(const std::optional<QString>& actuel, QWidget* parent = nullptr);
    QLineEdit* nom() const { return nom_; }

private:
    QLineEdit* nom_;
    QLabel* compteur_;
};

// One school's SMS sending: mode, credit and movements, sender name and the WhatsApp option.
// It sends its writes itself; only a super administrator writes, a head of establishment
// changes the mode, and no write leaves for an account without "etablissementId".
class CompteSmsCard : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit CompteSmsCard(state::ProviderScope& scope, QWidget* parent = nullptr);

    bool occupe() const { return occupe_; }
    // "chargement", "erreur", "aucun" or "compte".
    QString etat() const { return etat_; }
    QString texteEtat() const;

    // Sends one write; on success reloads the account and the list and shows `message`.
    QCoro::Task<> _action(QString methode, QString chemin, nlohmann::ordered_json corps, QString message);
    void _recharger();
    void _expediteur();
    void actualiser();

protected:
    void render() override;

private:
    QWidget* _contenu(const CompteSms& compte, bool superAdmin, bool directeur);
    QWidget* _whatsapp(const CompteSms& compte, bool superAdmin);
    void changerMode(const QString& mode);
    void poser(QWidget* contenu, const QString& etat);

    QVBoxLayout* zone_;
    _ChoixEcole* choix_ = nullptr;
    QWidget* courant_ = nullptr;
    QString etat_;
    bool occupe_ = false;
    std::optional<CompteSms> compte_;
};

} // namespace korvane
