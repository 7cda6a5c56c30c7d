/*
 * Builds the card that shows how a school's SMS are sent, what credit is left, and the controls
 * that change both. Provider values reach render(), which picks one of four states (loading,
 * error, no account, account) and hands a freshly built widget to poser(). User actions go the
 * other way: a click or an accepted dialog ends in _action(), which sends the request and, on
 * success, invalidates the providers so the screen follows the server and not the click. The flag
 * occupe_ is shared by the builders and the handlers and keeps a second write from starting while
 * one is running. The free functions at the top turn account and movement data into French text
 * and hold no state.
 */
#include "features/communication/presentation/widgets/compte_sms_card.h"

#include "core/auth/session_providers.h"
#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/json/json_reading.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/card.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

const QColor kVertWhatsAppCompteSmsCard(0x25, 0xD3, 0x66);
const QColor kFondWhatsApp(0xE8, 0xF8, 0xEE);
const QColor kFondAlerte(0xFF, 0xF3, 0xE0);
const QColor kGrisCompteSmsCard(0x61, 0x61, 0x61);

// The order matters: the first entry is the only mode whose button _contenu() enables when no
// provider is connected, so a new mode must not be put in front.
const QString kModes[] = {QStringLiteral("passerelle"), QStringLiteral("fournisseur"), QStringLiteral("mixte")};

// A figure: its value in semi-bold over its label in small grey letters.
QWidget* _Chiffre(const QString& valeur, const QString& libelle, const QString& nom = {}) {
    auto* w = new QWidget;
    w->setObjectName(nom);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ui::makeText(ui::Text::Body, valeur, {.strong = true}, QStringLiteral("valeur")));
    l->addWidget(ui::makeText(ui::Text::Caption, libelle, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small},
                              QStringLiteral("libelle")));
    return w;
}

// The layout takes ownership of the figures through the new row. The final stretch packs them to
// the left instead of spreading them over the width.
QWidget* ligneChiffres(std::initializer_list<QWidget*> chiffres) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(24);
    for (QWidget* c : chiffres)
        l->addWidget(c);
    l->addStretch(1);
    return w;
}

QLabel* pastilleSms(const QString& nom, const QColor& couleur, int taille) {
    auto* l = new QLabel;
    l->setPixmap(pixmapIcone(nom, couleur, taille));
    return l;
}

// A band filled with a light colour, drawn without a style sheet.
QWidget* bande(const QColor& fond) {
    auto* w = new QWidget;
    // A plain child widget does not paint its Window colour by itself; without this flag the
    // palette change below would not be visible.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fond);
    w->setPalette(p);
    return w;
}

// Does nothing when the widget is not inside a RouterView.
void pousser(QWidget* depuis, const QString& route) {
    if (routing::Router* router = routing::RouterView::routerOf(depuis))
        router->push(route);
}

// Only a positive quantity needs a sign added, as QString::number already writes the minus: 500
// gives "+500", -20 gives "-20" and 0 gives "0".
QString texteQuantite(qint64 q) {
    return (q > 0 ? QStringLiteral("+") : QString()) + QString::number(q);
}

} // namespace

// An unknown mode comes back as its raw code, so a value added on the server still shows something
// on screen.
QString libelleModeSms(const QString& mode) {
    if (mode == QLatin1String("passerelle"))
        return QStringLiteral("Téléphone de l'école");
    if (mode == QLatin1String("fournisseur"))
        return QStringLiteral("Fournisseur SMS");
    if (mode == QLatin1String("mixte"))
        return QStringLiteral("Fournisseur + téléphone");
    return mode;
}

// Any mode other than the two tested gets the school phone text, including one libelleModeSms()
// does not know. Without a sender name, the provider text falls back to a generic wording.
QString descriptionModeSms(const CompteSms& c) {
    if (c.mode == QLatin1String("fournisseur"))
        return QStringLiteral("Les SMS partent par le fournisseur SMS, signés « %1 », et sont décomptés du crédit de "
                              "l'école.")
            .arg(c.expediteur.value_or(QStringLiteral("numéro du fournisseur")));
    if (c.mode == QLatin1String("mixte"))
        return QStringLiteral("Le fournisseur SMS envoie d'abord (crédit de l'école) ; le téléphone de l'école envoie "
                              "ce que le fournisseur n'a pas pu remettre.");
    return QStringLiteral("Les SMS partent par le téléphone de l'école (application « KORVANE SMS », carte SIM de "
                          "l'école).");
}

// The order of the tests decides which single warning is shown, and an empty credit wins over a
// missing provider. For "mixte" with no provider, a balance of 0 gives the credit message and a
// balance of 5 gives the provider one. The phone-only mode uses no credit and gets no warning.
std::optional<QString> alerteCreditSms(const CompteSms& c) {
    const bool fournisseur = c.mode == QLatin1String("fournisseur");
    const bool mixte = c.mode == QLatin1String("mixte");
    if (fournisseur && c.solde <= 0)
        return QStringLiteral("Crédit épuisé : les SMS attendent une recharge.");
    if (mixte && c.solde <= 0)
        return QStringLiteral("Crédit épuisé : le téléphone de l'école envoie tout en attendant une recharge.");
    if ((fournisseur || mixte) && !c.fournisseur)
        return QStringLiteral("Le fournisseur SMS n'est plus branché sur le serveur.");
    return std::nullopt;
}

// A quantity of 1000 with the reason "Pack" gives "+1000 SMS · Pack". An unreadable quantity
// counts as 0, and an empty reason adds no separator.
QString titreMouvement(const Json& m) {
    // The is_object() test must come first, because nlohmann's value() throws on anything that is
    // not an object.
    const qint64 quantite = m.is_object() ? json::lenientInt64(m.value("quantite", Json())).value_or(0) : 0;
    QString titre = texteQuantite(quantite) + QStringLiteral(" SMS");
    if (const auto motif = json::lenientText(m, "motif"); motif && !motif->isEmpty())
        titre += QStringLiteral(" · ") + *motif;
    return titre;
}

// Joins the parts that could be read, in the order date, author, balance, so a missing one leaves
// no stray separator. Anything other than an object can add neither author nor balance.
QString sousTitreMouvement(const Json& m) {
    QStringList parts;
    if (const auto date = json::lenientText(m, "date")) {
        // An unreadable date is left out rather than failing the whole card.
        try {
            // The stored instant is converted to the user's time zone before formatting.
            if (const auto quand = json::optionalDateTime(m, "date"))
                parts << quand->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        } catch (const std::exception&) {
        }
    }
    if (m.is_object()) {
        // find() tells an absent author from a present one without inserting a key; an explicit
        // null is treated as absent.
        if (const auto it = m.find("auteur"); it != m.end() && !it->is_null())
            parts << json::textForm(*it);
        const Json solde = m.value("soldeApres", Json());
        parts << QStringLiteral("solde ") + (solde.is_null() ? QString() : json::textForm(solde));
    }
    return parts.join(QStringLiteral(" · "));
}

// Gives nothing for an empty field, a lone "-" or a number too large for 64 bits. Zero is a valid
// result here, and _recharger() is the one that discards it.
std::optional<qint64> quantiteRecharge(const QString& texte) {
    bool ok = false;
    const qint64 q = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return q;
}

// ---------------------------------------------------------------------------------------------

_ChoixEcole::_ChoixEcole(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , liste_(new QComboBox) {
    setObjectName(QStringLiteral("choix_ecole"));
    liste_->setObjectName(QStringLiteral("liste_ecoles"));
    liste_->setPlaceholderText(QStringLiteral("École"));
    liste_->setAccessibleName(QStringLiteral("École"));
    // With the minimum length below, the width follows a fixed number of characters and not the
    // longest school name, so a long name cannot stretch the card.
    liste_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste_->setMinimumContentsLength(20);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(liste_);
    // This signal also fires when the code changes the index, hence the remplissage_ test. A
    // negative index means nothing is selected, for instance after clear().
    connect(liste_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (remplissage_ || index < 0)
            return;
        this->scope().read(ecoleSmsChoisieProvider.notifier()).choisir(liste_->itemData(index).toString());
    });
}

// Rebuilds the whole list from the accounts and then restores the selection by id, since positions
// can change from one load to the next.
void _ChoixEcole::render() {
    const auto comptes = watch(comptesSmsProvider);
    const std::optional<QString> choisie = watch(ecoleSmsChoisieProvider);
    // The list is hidden both while loading and after a failure; the card reports the state of the
    // account itself.
    if (!comptes.isData()) {
        liste_->hide();
        return;
    }
    // Held from before clear() until after setCurrentIndex(). Otherwise refilling the list would
    // be taken for a user's choice and written back to the provider that this method watches.
    remplissage_ = true;
    liste_->clear();
    // Stays at -1 when no school is chosen or the chosen one is no longer listed, and the
    // placeholder then shows.
    int selection = -1;
    for (const Json& c : comptes.value()) {
        // The id is kept as text in the item data, the same form as the chosen id it is compared
        // with and the one passed to choisir().
        const QString id = json::textForm(c.value("etablissementId", Json()));
        const QString nom = json::lenientText(c, "nom").value_or(QString());
        const QString solde = json::textForm(c.value("solde", Json(0)));
        liste_->addItem(nom + QStringLiteral(" · ") + solde + QStringLiteral(" SMS"), id);
        if (choisie && *choisie == id)
            selection = liste_->count() - 1;
    }
    liste_->setCurrentIndex(selection);
    remplissage_ = false;
    liste_->show();
}

// ---------------------------------------------------------------------------------------------

RechargeSmsDialog::RechargeSmsDialog(QWidget* parent)
    : QDialog(parent)
    , quantite_(new QLineEdit)
    , motif_(new QLineEdit) {
    // The dialog only collects text and sends nothing. _recharger() reads both fields when it is
    // accepted.
    setObjectName(QStringLiteral("rechargeSmsDialog"));
    setWindowTitle(QStringLiteral("Recharger le crédit SMS"));
    setMinimumWidth(420);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Recharger le crédit SMS")));
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Nombre de SMS")));
    quantite_->setObjectName(QStringLiteral("quantite_recharge"));
    quantite_->setAccessibleName(QStringLiteral("Nombre de SMS"));
    // Filters typing to an optional leading minus and digits. An empty field or a lone "-" still
    // gets through, and the button accepts without consulting the validator, so quantiteRecharge()
    // makes the final check.
    quantite_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?\\d*")), quantite_));
    quantite_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    colonne->addWidget(quantite_);
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Négatif pour corriger une erreur"),
                                    {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    colonne->addSpacing(8);
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Motif (ex. Pack 1 000 SMS, facture n°…)")));
    motif_->setObjectName(QStringLiteral("motif_recharge"));
    motif_->setAccessibleName(QStringLiteral("Motif"));
    colonne->addWidget(motif_);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    auto* valider = new QPushButton(QStringLiteral("Valider"));
    valider->setObjectName(QStringLiteral("boutonValider"));
    valider->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(valider, &QPushButton::clicked, this, &QDialog::accept);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    colonne->addLayout(boutons);
    quantite_->setFocus();
}

ExpediteurSmsDialog::ExpediteurSmsDialog(const std::optional<QString>& actuel, QWidget* parent)
    : QDialog(parent)
    , nom_(new QLineEdit)
    , compteur_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Small})) {
    // Like the recharge dialog, this one only edits text; _expediteur() trims the name and sends
    // it.
    setObjectName(QStringLiteral("expediteurSmsDialog"));
    setWindowTitle(QStringLiteral("Nom d'expéditeur"));
    setMinimumWidth(420);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Nom d'expéditeur")));
    auto* aide = ui::makeText(
        ui::Text::Body,
        QStringLiteral("Nom affiché sur le téléphone des parents (ex. LYCEE-KELMA). Il doit d'abord être enregistré "
                       "auprès des opérateurs par le fournisseur SMS, sinon les SMS sont refusés."),
        {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonne->addWidget(aide);
    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("11 caractères, sans accent")));
    nom_->setObjectName(QStringLiteral("nom_expediteur"));
    nom_->setAccessibleName(QStringLiteral("11 caractères, sans accent"));
    // Set before the text, so a longer current name is cut to 11 characters as it is loaded.
    nom_->setMaxLength(11);
    nom_->setText(actuel.value_or(QString()));
    colonne->addWidget(nom_);
    compteur_->setAlignment(Qt::AlignRight);
    // The initial text was set before this connection exists, so the counter needs the explicit
    // call below to start right. "LYCEE-KELMA" shows "11/11".
    const auto compter = [this] { compteur_->setText(QStringLiteral("%1/11").arg(nom_->text().size())); };
    connect(nom_, &QLineEdit::textChanged, this, compter);
    compter();
    colonne->addWidget(compteur_);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, this, &QDialog::accept);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    colonne->addLayout(boutons);
}

// ---------------------------------------------------------------------------------------------

CompteSmsCard::CompteSmsCard(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent) {
    // The identifier sits on the frame around the card: the card's own name carries its look.
    setObjectName(QStringLiteral("carte_compte_sms"));
    auto* dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto* carte = new ui::Card;
    dehors->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 16);
    colonne->setSpacing(8);

    auto* entete = new QHBoxLayout;
    entete->addWidget(pastilleSms(QStringLiteral("mail"), palette::green, 22));
    entete->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Envoi des SMS")), 1);
    auto* actualiser = new QToolButton;
    actualiser->setObjectName(QStringLiteral("actualiser_compte_sms"));
    actualiser->setIcon(icone(QStringLiteral("refresh"), kGrisCompteSmsCard, 20));
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAutoRaise(true);
    connect(actualiser, &QToolButton::clicked, this, &CompteSmsCard::actualiser);
    entete->addWidget(actualiser);
    colonne->addLayout(entete);

    // Holds the school picker, when there is one, above the current content. The header stays
    // outside it and survives each rebuild.
    zone_ = new QVBoxLayout;
    zone_->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(zone_);
}

// Only the error and "no school" states use a label as their content. While loading, with an
// account shown, or before the first render, the result is an empty string.
QString CompteSmsCard::texteEtat() const {
    const auto* l = qobject_cast<const QLabel*>(courant_);
    return l ? l->text() : QString();
}

// Invalidates the account only; the list of schools in the picker is left as it is.
void CompteSmsCard::actualiser() {
    scope().invalidate(compteSmsProvider);
}

// Keeps at most one content widget in zone_ and records its state name beside it. It takes over a
// widget without a parent, which the layout then adopts.
void CompteSmsCard::poser(QWidget* contenu, const QString& etat) {
    if (courant_) {
        // The old content may be running the click that led here.
        courant_->hide();
        // Removing the parent takes the old content out of the layout at once, while deleteLater()
        // postpones its destruction until control is back in the event loop. Deleting it directly
        // could destroy a button still inside its own click handler, since _action() renders
        // synchronously.
        courant_->setParent(nullptr);
        courant_->deleteLater();
    }
    courant_ = contenu;
    etat_ = etat;
    zone_->addWidget(contenu);
}

// Can run at any time, including in the middle of a click through renderNow(), so everything below
// the header must be rebuildable from the providers, compte_ and occupe_.
void CompteSmsCard::render() {
    const auto user = watch(currentUserProvider);
    const bool superAdmin = user && user->role == UserRole::superAdmin;
    const bool directeur = user && user->role == UserRole::directeurEtablissement;
    // The picker exists only for a superAdmin and is kept between renders, unlike the content. It
    // is removed if the user's role changes.
    if (superAdmin && !choix_) {
        choix_ = new _ChoixEcole(scope());
        // Index 0 keeps it above the content, which poser() appends at the end.
        zone_->insertWidget(0, choix_);
    } else if (!superAdmin && choix_) {
        delete choix_;
        choix_ = nullptr;
    }

    const auto valeur = watch(compteSmsProvider);
    if (valeur.isLoading()) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->addWidget(new ui::Spinner(28, 3), 0, Qt::AlignCenter);
        poser(w, QStringLiteral("chargement"));
        return;
    }
    if (valeur.hasError()) {
        // Dropping the account makes changerMode(), _recharger() and _expediteur() return early.
        // The loading branch above leaves the previous value in place.
        compte_.reset();
        auto* texte = ui::makeText(ui::Text::Body, communication::messageErreur(valeur.error()),
                                   {.tone = ui::Tone::Error}, QStringLiteral("texte_etat"));
        texte->setWordWrap(true);
        poser(texte, QStringLiteral("erreur"));
        return;
    }
    compte_ = valeur.value();
    // A successful load can still carry no account; this is the state that asks for a school to be
    // chosen, not an error.
    if (!compte_) {
        poser(ui::makeText(ui::Text::Body, QStringLiteral("Choisissez une école."), {.tone = ui::Tone::Muted},
                           QStringLiteral("texte_etat")),
              QStringLiteral("aucun"));
        return;
    }
    poser(_contenu(*compte_, superAdmin, directeur), QStringLiteral("compte"));
}

// Builds the account view from scratch and returns it without a parent for poser() to place. The
// buttons get their enabled state from occupe_ here, which is why _action() has to render again
// whenever that flag changes.
QWidget* CompteSmsCard::_contenu(const CompteSms& c, bool superAdmin, bool directeur) {
    auto* w = new QWidget;
    auto* colonne = new QVBoxLayout(w);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    const bool branche = c.fournisseur.has_value();
    // Without an establishment id no write can name its school, so none is offered.
    const bool ecrire = !occupe_ && c.etablissementId.has_value();

    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    for (const QString& mode : kModes) {
        auto* puce = new QPushButton(libelleModeSms(mode));
        puce->setObjectName(QStringLiteral("mode_sms_") + mode);
        puce->setCheckable(true);
        const bool choisi = c.mode == mode;
        puce->setChecked(choisi);
        if (choisi)
            puce->setIcon(icone(QStringLiteral("check"), palette::white, 18));
        else
            puce->setProperty("variant", QStringLiteral("outlined"));
        // Three conditions must hold: a role allowed to change the mode, no write in progress on a
        // known school, and a provider for any mode that needs one. With no provider, a directeur
        // can therefore still return to "passerelle" but cannot pick "mixte".
        puce->setEnabled((superAdmin || directeur) && ecrire && (mode == kModes[0] || branche));
        // A checkable button has already toggled when clicked arrives, so its state is put back
        // first and the row keeps showing the saved mode until the account is reloaded.
        // changerMode() comes last because it can replace this whole row during the call.
        connect(puce, &QPushButton::clicked, this, [this, mode, puce, choisi] {
            puce->setChecked(choisi);
            changerMode(mode);
        });
        puces->addWidget(puce);
    }
    puces->addStretch(1);
    colonne->addLayout(puces);

    auto* description = ui::makeText(ui::Text::Caption, descriptionModeSms(c), {.tone = ui::Tone::Muted},
                                     QStringLiteral("description_mode"));
    description->setWordWrap(true);
    colonne->addWidget(description);
    if (!branche) {
        auto* note = ui::makeText(ui::Text::Caption,
                                  QStringLiteral("Aucun fournisseur SMS n'est encore branché sur le serveur : seul le "
                                                 "téléphone de l'école peut envoyer."),
                                  {.tone = ui::Tone::Muted, .size = ui::TextSize::Small},
                                  QStringLiteral("note_fournisseur"));
        note->setWordWrap(true);
        colonne->addWidget(note);
    }
    // Tested apart from the provider note above, so both can appear together, for instance when an
    // account is still in "fournisseur" mode after the provider was disconnected.
    if (const auto alerte = alerteCreditSms(c)) {
        auto* bandeAlerte = bande(kFondAlerte);
        bandeAlerte->setObjectName(QStringLiteral("alerte_credit_sms"));
        auto* l = new QHBoxLayout(bandeAlerte);
        l->setContentsMargins(12, 8, 12, 8);
        l->addWidget(pastilleSms(QStringLiteral("warning"), palette::amber, 20));
        auto* texte = ui::makeText(ui::Text::Body, *alerte, {}, QStringLiteral("texte"));
        texte->setWordWrap(true);
        l->addWidget(texte, 1);
        colonne->addWidget(bandeAlerte);
    }
    // Credit, monthly counts and sender name are shown only when a provider is connected.
    if (branche) {
        colonne->addWidget(ligneChiffres({
            _Chiffre(QString::number(c.solde), QStringLiteral("SMS de crédit"), QStringLiteral("solde_sms")),
            _Chiffre(QString::number(c.consommesMois), QStringLiteral("consommés ce mois")),
            _Chiffre(QString::number(c.recusMois), QStringLiteral("reçus ce mois")),
            _Chiffre(c.expediteur.value_or(QStringLiteral("—")), QStringLiteral("expéditeur"),
                     QStringLiteral("expediteur_sms")),
        }));
    }
    // Topping up and renaming the sender are reserved to a superAdmin; a directeur can change the
    // mode but does not see these buttons.
    if (superAdmin && branche) {
        auto* boutons = new QHBoxLayout;
        auto* recharger = new QPushButton(icone(QStringLiteral("payments"), palette::green, 18),
                                          QStringLiteral("Recharger"));
        recharger->setObjectName(QStringLiteral("recharger_sms"));
        recharger->setProperty("variant", QStringLiteral("outlined"));
        recharger->setEnabled(ecrire);
        connect(recharger, &QPushButton::clicked, this, &CompteSmsCard::_recharger);
        auto* expediteur = new QPushButton(icone(QStringLiteral("badge"), palette::green, 18),
                                           QStringLiteral("Nom d'expéditeur"));
        expediteur->setObjectName(QStringLiteral("expediteur_bouton"));
        expediteur->setProperty("variant", QStringLiteral("outlined"));
        expediteur->setEnabled(ecrire);
        connect(expediteur, &QPushButton::clicked, this, &CompteSmsCard::_expediteur);
        boutons->addWidget(recharger);
        boutons->addWidget(expediteur);
        boutons->addStretch(1);
        colonne->addLayout(boutons);
    }
    if (c.whatsappDisponible)
        colonne->addWidget(_whatsapp(c, superAdmin));
    if (!c.mouvements.empty()) {
        auto* ouvrir = new QToolButton;
        ouvrir->setObjectName(QStringLiteral("mouvements_sms"));
        ouvrir->setText(QStringLiteral("Recharges et corrections"));
        ouvrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        ouvrir->setArrowType(Qt::RightArrow);
        ouvrir->setCheckable(true);
        ouvrir->setAutoRaise(true);
        auto* liste = new QWidget;
        liste->setObjectName(QStringLiteral("liste_mouvements"));
        auto* lignes = new QVBoxLayout(liste);
        lignes->setContentsMargins(24, 0, 0, 0);
        lignes->setSpacing(4);
        for (const Json& m : c.mouvements) {
            auto* ligne = new QWidget;
            ligne->setObjectName(QStringLiteral("mouvement"));
            auto* l = new QVBoxLayout(ligne);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            l->addWidget(ui::makeText(ui::Text::Body, titreMouvement(m), {}, QStringLiteral("titre")));
            l->addWidget(ui::makeText(ui::Text::Caption, sousTitreMouvement(m), {.tone = ui::Tone::Muted},
                                      QStringLiteral("sous_titre")));
            lignes->addWidget(ligne);
        }
        // Hidden explicitly so that it does not appear along with its parent. As the content is
        // rebuilt on each render, an opened list folds again after a refresh or a write.
        liste->hide();
        // Using the list as context ends the connection with it; the button and the list belong to
        // the same content widget and go together.
        connect(ouvrir, &QToolButton::toggled, liste, [ouvrir, liste](bool ouvert) {
            ouvrir->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
            liste->setVisible(ouvert);
        });
        colonne->addWidget(ouvrir, 0, Qt::AlignLeft);
        colonne->addWidget(liste);
    }
    return w;
}

// Called only when WhatsApp is available for the account. The switch needs a superAdmin, while the
// explanation, the figures and the two navigation buttons do not depend on the role.
QWidget* CompteSmsCard::_whatsapp(const CompteSms& c, bool superAdmin) {
    auto* bloc = bande(kFondWhatsApp);
    bloc->setObjectName(QStringLiteral("bloc_whatsapp"));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(12, 10, 12, 10);
    auto* titre = new QHBoxLayout;
    titre->addWidget(pastilleSms(QStringLiteral("smartphone"), kVertWhatsAppCompteSmsCard, 22));
    titre->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("WhatsApp d'abord, SMS en secours"), {.strong = true}),
                     1);
    if (superAdmin) {
        auto* actif = new QCheckBox;
        actif->setObjectName(QStringLiteral("wa_actif"));
        actif->setAccessibleName(QStringLiteral("WhatsApp pour l'école"));
        actif->setChecked(c.whatsappActif);
        actif->setEnabled(!occupe_ && c.etablissementId.has_value());
        // The handler listens to clicked and not toggled, so undoing the tick in code does not
        // call it again. With the option off, a click gives on = true, the box returns to unticked
        // and the request carries true. The empty id fallback is not sent, since the box is
        // disabled without an id.
        connect(actif, &QCheckBox::clicked, this, [this, actif, id = c.etablissementId.value_or(QString())](bool on) {
            actif->setChecked(!on); // shows the account until it is reloaded
            async::fireAndForget(_action(QStringLiteral("PATCH"), QStringLiteral("/sms/compte"),
                                         Json{{"etablissementId", id.toStdString()}, {"whatsappActif", on}},
                                         on ? QStringLiteral("WhatsApp activé pour l'école")
                                            : QStringLiteral("WhatsApp désactivé pour l'école")),
                                 QStringLiteral("WhatsApp de l'école"));
        });
        titre->addWidget(actif);
    }
    colonne->addLayout(titre);
    auto* texte = ui::makeText(
        ui::Text::Caption,
        c.whatsappActif ? QStringLiteral("Les parents qui ont donné leur accord reçoivent les messages sur WhatsApp (on "
                                         "voit quand ils les ont lus) ; les autres, ou si WhatsApp n'aboutit pas, "
                                         "reçoivent un SMS.")
                        : QStringLiteral("Option non activée pour l'école : tous les messages partent par SMS."),
        {.tone = ui::Tone::Muted}, QStringLiteral("texte_whatsapp"));
    texte->setWordWrap(true);
    colonne->addWidget(texte);
    // Consent figures and their screens make sense only once the option is on for the school.
    if (c.whatsappActif) {
        colonne->addWidget(ligneChiffres({
            _Chiffre(QStringLiteral("%1 / %2").arg(c.parentsAccord).arg(c.parentsTotal),
                     QStringLiteral("parents d'accord"), QStringLiteral("wa_accords")),
            _Chiffre(QString::number(c.whatsappEnvoyesMois), QStringLiteral("WhatsApp ce mois")),
            _Chiffre(QString::number(c.whatsappLusMois), QStringLiteral("lus ce mois")),
        }));
        auto* boutons = new QHBoxLayout;
        auto* accords = new QPushButton(QStringLiteral("Accord des parents"));
        accords->setObjectName(QStringLiteral("ouvrir_accords_wa"));
        accords->setProperty("variant", QStringLiteral("outlined"));
        connect(accords, &QPushButton::clicked, this, [this] { pousser(this, AppRoutes::communicationWhatsAppAccords); });
        auto* recus = new QPushButton(QStringLiteral("Réponses des parents"));
        recus->setObjectName(QStringLiteral("ouvrir_recus_wa"));
        recus->setProperty("variant", QStringLiteral("outlined"));
        connect(recus, &QPushButton::clicked, this, [this] { pousser(this, AppRoutes::communicationWhatsAppRecus); });
        boutons->addWidget(accords);
        boutons->addWidget(recus);
        boutons->addStretch(1);
        colonne->addLayout(boutons);
    }
    return bloc;
}

// Repeats the conditions behind the button state, because the handler can run against an account
// that has changed since the row was built. Clicking the current mode sends nothing.
void CompteSmsCard::changerMode(const QString& mode) {
    if (!compte_ || !compte_->etablissementId || occupe_ || mode == compte_->mode)
        return;
    async::fireAndForget(_action(QStringLiteral("PATCH"), QStringLiteral("/sms/compte"),
                                 Json{{"etablissementId", compte_->etablissementId->toStdString()},
                                      {"mode", mode.toStdString()}},
                                 QStringLiteral("Envoi des SMS : ") + libelleModeSms(mode)),
                         QStringLiteral("Mode d'envoi des SMS"));
}

void CompteSmsCard::_recharger() {
    if (!compte_ || !compte_->etablissementId || occupe_)
        return;
    auto* dialogue = new RechargeSmsDialog(this);
    // The deletion is deferred to the event loop, so the accepted handler can still read the
    // fields.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The id is copied when the dialog opens, so the top-up goes to the school shown at that
    // moment even if compte_ changes meanwhile. Using the card as context drops the handler if the
    // card is destroyed.
    connect(dialogue, &QDialog::accepted, this, [this, dialogue, id = *compte_->etablissementId] {
        const auto quantite = quantiteRecharge(dialogue->quantite()->text());
        // An unreadable or zero quantity closes the dialog without a request or a message.
        if (!quantite || *quantite == 0)
            return;
        Json corps{{"etablissementId", id.toStdString()}, {"quantite", *quantite}};
        // A blank reason is left out of the body altogether instead of being sent as an empty
        // string.
        const QString motif = dialogue->motif()->text().trimmed();
        if (!motif.isEmpty())
            corps["motif"] = motif.toStdString();
        // Typing "-50" sends -50 and prepares "Crédit corrigé (-50 SMS)"; 1000 gives "1000 SMS
        // ajoutés au crédit". The text is shown only if the request succeeds.
        const QString message = *quantite > 0
                                    ? QStringLiteral("%1 SMS ajoutés au crédit").arg(*quantite)
                                    : QStringLiteral("Crédit corrigé (%1 SMS)").arg(*quantite);
        async::fireAndForget(
            _action(QStringLiteral("POST"), QStringLiteral("/sms/compte/recharger"), std::move(corps), message),
            QStringLiteral("Recharge SMS"));
    });
    // open() returns immediately, so the result is handled in the connection above and not after
    // this line.
    dialogue->open();
}

void CompteSmsCard::_expediteur() {
    if (!compte_ || !compte_->etablissementId || occupe_)
        return;
    auto* dialogue = new ExpediteurSmsDialog(compte_->expediteur, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::accepted, this, [this, dialogue, id = *compte_->etablissementId] {
        const QString nom = dialogue->nom()->text().trimmed();
        // The sender key stays in the body even when the name is blank, with no value passed to
        // json::textValue(), so clearing the field is sent as a change and not skipped.
        Json corps{{"etablissementId", id.toStdString()},
                   {"expediteur", json::textValue(nom.isEmpty() ? std::nullopt : std::optional<QString>(nom))}};
        async::fireAndForget(_action(QStringLiteral("PATCH"), QStringLiteral("/sms/compte"), std::move(corps),
                                     QStringLiteral("Nom d'expéditeur enregistré")),
                             QStringLiteral("Nom d'expéditeur"));
    });
    dialogue->open();
}

// The parameters are taken by value because the coroutine outlives the caller's temporaries once
// it suspends. Every write of the card goes through here, and any method other than "POST" is sent
// as a PATCH.
QCoro::Task<> CompteSmsCard::_action(QString methode, QString chemin, Json corps, QString message) {
    // The card can be destroyed while the request runs. What is needed afterwards is therefore
    // captured now, and no member is touched after the wait except through this pointer.
    QPointer<CompteSmsCard> carte(this);
    state::ProviderScope& scope = this->scope();
    QPointer<QWidget> fenetre(window());
    // Must be set before renderNow(), which rebuilds the controls from it and so disables them for
    // the duration of the request.
    occupe_ = true;
    renderNow();
    const auto api = scope.read(apiClientProvider);
    auto envoi = methode == QLatin1String("POST") ? api->client().post(chemin, std::move(corps))
                                                  : api->client().patch(chemin, std::move(corps));
    // The outcome comes back as a value with an error field, so a failed request still reaches the
    // code below that releases occupe_.
    auto requete = async::settle(std::move(envoi));
    const auto fin = co_await std::move(requete);
    if (fin.error) {
        if (fenetre)
            ui::showSnackBar(fenetre, communication::messageErreur(fin.error), ui::SnackBarKind::Error);
    } else {
        // A write can alter the account and also the name or balance shown in the school picker,
        // so both are reloaded. This happens even if the card is gone, because the scope was
        // captured before the wait.
        scope.invalidate(compteSmsProvider);
        scope.invalidate(comptesSmsProvider);
        if (fenetre)
            ui::showSnackBar(fenetre, message, ui::SnackBarKind::Success);
    }
    // Runs after success and failure alike; leaving occupe_ set would keep the write controls
    // disabled. The second render enables them again.
    if (carte) {
        carte->occupe_ = false;
        carte->renderNow();
    }
}

} // namespace korvane
