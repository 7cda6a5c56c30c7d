#pragma once

#include "features/communication/domain/entities/communication_entities.h"
#include "framework/state/consumer_widget.h"

#include <QAbstractListModel>
#include <QColor>
#include <QLabel>

#include <vector>

class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

namespace korvane {

namespace page_parts {
class MessageView;
}
namespace ui {
class AppBar;
}
class CompteSmsCard;

// Green for sent and delivered, red for failed, grey for cancelled, amber for the rest.
QColor couleurStatutSms(const QString& statut);

// A small rounded label, its text in its colour on a faint tint of it.
class _Badge : public QLabel {
    Q_OBJECT
public:
    _Badge(const QString& texte, const QColor& couleur, QWidget* parent = nullptr);
    QColor couleur() const { return couleur_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor couleur_;
};

// One message of the history as its card shows it.
struct MessageHistorique {
    QString titre;    // "Awa Diallo · 90123456"
    QString ligne;    // "Annonce · 05/03/2026 14:30", may be empty
    QString contenu;  // the text, then "Erreur : ..." on its own line
    bool whatsapp = false;
    QString badge;    // "Lu", or the status label
    QColor couleurBadge;

    static MessageHistorique de(const MessageSmsLigne& message);
};

// The history's cards, painted by a delegate: a long queue stays cheap.
class HistoriqueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitreRole = Qt::DisplayRole, LigneRole = Qt::UserRole + 1, ContenuRole, WhatsAppRole, BadgeRole, CouleurRole };
    using QAbstractListModel::QAbstractListModel;
    void setMessages(const std::vector<MessageSmsLigne>& messages);
    const MessageHistorique& message(int row) const { return lignes_.at(static_cast<std::size_t>(row)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<MessageHistorique> lignes_;
};

// What the three tabs share: a spinner, a message with "Réessayer", or the content.
class _OngletHub : public state::ConsumerWidget {
    Q_OBJECT
public:
    // "chargement", "message" or "contenu".
    QString etat() const;
    QString texteMessage() const;
    QString iconeMessage() const;
    QPushButton* boutonReessayer() const { return reessayer_; }
    // The desktop's pull-down: reloads the tab's provider.
    virtual void actualiser() = 0;

protected:
    _OngletHub(state::ProviderScope& scope, QWidget* contenu, QWidget* parent);
    void montrerChargement();
    void montrerMessage(const QString& icone, const QColor& couleur, const QString& texte);
    void montrerContenu();
    // Shows the loading, error or failure view and returns null, or returns the loaded data.
    template <typename V> auto pret(const V& valeur, const QString& iconeEchec) -> decltype(&valeur.value().value());

private:
    QStackedWidget* corps_;
    QWidget* chargement_;
    QWidget* message_;
    page_parts::MessageView* vueMessage_;
    QPushButton* reessayer_;
    QWidget* contenu_;
};

class _AnnoncesTab : public _OngletHub {
    Q_OBJECT
public:
    explicit _AnnoncesTab(state::ProviderScope& scope, QWidget* parent = nullptr);
    void actualiser() override;
    QPushButton* boutonNouvelle() const { return nouvelle_; }
    // Asks for confirmation, then publishes.
    void publier(const Annonce& annonce);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _AnnonceCard(const Annonce& annonce, bool enCours);

    QScrollArea* liste_;
    QPushButton* nouvelle_;
};

class _SmsTab : public _OngletHub {
    Q_OBJECT
public:
    explicit _SmsTab(state::ProviderScope& scope, QWidget* parent = nullptr);
    void actualiser() override;
    CompteSmsCard* carteCompte() const { return compte_; }
    QPushButton* boutonEnvoyer() const { return envoyer_; }
    QPushButton* boutonModele() const { return modele_; }

    // The automatic template of each code, in the hub's order; every other one is manual.
    static std::pair<std::vector<TemplateSms>, std::vector<TemplateSms>> repartir(const std::vector<TemplateSms>& modeles);

protected:
    void render() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _SmsAutoCard(const std::vector<TemplateSms>& automatiques, bool occupe);

    QScrollArea* defilement_;
    CompteSmsCard* compte_;
    QVBoxLayout* modeles_;
    QWidget* courant_ = nullptr;
    QPushButton* envoyer_;
    QPushButton* modele_;
};

class _HistoriqueTab : public _OngletHub {
    Q_OBJECT
public:
    explicit _HistoriqueTab(state::ProviderScope& scope, QWidget* parent = nullptr);
    void actualiser() override;
    // The total badges' texts, in order.
    QStringList totaux() const;
    QString note() const;
    QString texteVide() const;
    HistoriqueModel* modele() const { return modeleMessages_; }
    // Fills the tab from a loaded history (also what the benchmark measures).
    void montrer(const HistoriqueSms& historique);

protected:
    void render() override;

private:
    QWidget* totauxWidget_;
    QLabel* note_;
    QWidget* vide_;
    QListView* vue_;
    HistoriqueModel* modeleMessages_;
};

class CommunicationHubPage : public QWidget {
    Q_OBJECT
public:
    explicit CommunicationHubPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    QTabWidget* onglets() const { return onglets_; }
    _AnnoncesTab* annonces() const { return annonces_; }
    _SmsTab* sms() const { return sms_; }
    _HistoriqueTab* historique() const { return historique_; }
    // Reloads the tab shown.
    void actualiser();

private:
    state::ProviderScope& scope_;
    ui::AppBar* appBar_;
    QTabWidget* onglets_;
    _AnnoncesTab* annonces_;
    _SmsTab* sms_;
    _HistoriqueTab* historique_;
};

} // namespace korvane
