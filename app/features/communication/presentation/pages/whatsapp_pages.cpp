#include "features/communication/presentation/pages/whatsapp_pages.h"

#include "core/core_providers.h"
#include "core/network/api_client.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "features/communication/presentation/providers/compte_sms_providers.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/http/path_segment.h"
#include "framework/json/json_reading.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVertWhatsApp(0x25, 0xD3, 0x66);
const QColor kGrisWhatsappPages(0x61, 0x61, 0x61);

QWidget* centre(QWidget* contenu) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->addStretch(1);
    l->addWidget(contenu, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return w;
}

QScrollArea* defilement(QWidget* contenu) {
    auto* zone = new QScrollArea;
    ui::setUpVerticalScroll(zone);
    zone->setWidget(contenu);
    return zone;
}

QLabel* texteCentre(const char* nom) {
    auto* l = ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted}, QString::fromLatin1(nom));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

NumeroWhatsAppDialog::NumeroWhatsAppDialog(const ParentWhatsApp& parent, QWidget* widgetParent)
    : QDialog(widgetParent)
    , champ_(new ui::TextField) {
    setObjectName(QStringLiteral("numeroWhatsAppDialog"));
    setWindowTitle(QStringLiteral("Numéro WhatsApp"));
    setMinimumWidth(400);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Numéro WhatsApp")));
    auto* aide = ui::makeText(ui::Text::Body,
                              QStringLiteral("Si le parent utilise WhatsApp sur un autre numéro que %1.")
                                  .arg(parent.telephone.value_or(QStringLiteral("son téléphone"))),
                              {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonne->addWidget(aide);
    champ_->setObjectName(QStringLiteral("numero_whatsapp"));
    champ_->edit()->setPlaceholderText(QStringLiteral("Ex. 90 12 34 56"));
    champ_->edit()->setAccessibleName(QStringLiteral("Ex. 90 12 34 56"));
    champ_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ_->edit()->setText(parent.whatsappNumero.value_or(QString()));
    champ_->setValidator([](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return std::nullopt;
        return verifierNumero(texte);
    });
    colonne->addWidget(champ_);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("variant", QStringLiteral("text"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    enregistrer->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, this, &NumeroWhatsAppDialog::enregistrer);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    colonne->addLayout(boutons);
}

std::optional<QString> NumeroWhatsAppDialog::numero() const {
    const QString texte = champ_->text().trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    return numeroVerifie(texte);
}

void NumeroWhatsAppDialog::enregistrer() {
    if (champ_->validate())
        accept();
}

// ---------------------------------------------------------------------------------------------

ParentsWhatsAppPage::ParentsWhatsAppPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Accord WhatsApp des parents"), this))
    , recherche_(new QLineEdit)
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(texteCentre("message"))
    , liste_(new QWidget)
    , lignes_(new QVBoxLayout(liste_)) {
    setObjectName(QStringLiteral("parentsWhatsAppPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::communication); });

    auto* page = new QWidget;
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 12, 16, 0);
    auto* panneau = new ui::Card;
    auto* colonnePanneau = new QVBoxLayout(panneau);
    colonnePanneau->setContentsMargins(16, 12, 16, 12);
    auto* aide = ui::makeText(
        ui::Text::Caption,
        QStringLiteral("Cochez les parents qui ont accepté de recevoir les messages de l'école sur WhatsApp (fiche "
                       "d'inscription signée, réunion…). Un parent peut aussi répondre « OUI » au numéro WhatsApp "
                       "de l'école, ou « STOP » pour arrêter. Sans accord, il reçoit des SMS."),
        {.tone = ui::Tone::Muted});
    aide->setWordWrap(true);
    colonnePanneau->addWidget(aide);
    recherche_->setObjectName(QStringLiteral("recherche_parent_wa"));
    recherche_->setPlaceholderText(QStringLiteral("Nom ou téléphone"));
    recherche_->addAction(icone(QStringLiteral("search"), kGrisWhatsappPages, 18), QLineEdit::LeadingPosition);
    connect(recherche_, &QLineEdit::returnPressed, this,
            [this] { this->scope().read(_rechercheProvider.notifier()).soumettre(recherche_->text()); });
    colonnePanneau->addWidget(recherche_);
    colonne->addWidget(panneau);

    auto* l = new QVBoxLayout(chargement_);
    l->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    chargement_->setObjectName(QStringLiteral("chargement"));
    lignes_->setContentsMargins(0, 8, 0, 16);
    lignes_->setSpacing(8);
    corps_->addWidget(chargement_);
    corps_->addWidget(centre(message_));
    corps_->addWidget(defilement(liste_));
    colonne->addWidget(corps_, 1);
    ui::layOutUnderAppBar(this, appBar_, page);
}

QString ParentsWhatsAppPage::etatCorps() const {
    if (corps_->currentWidget() == chargement_)
        return QStringLiteral("chargement");
    return corps_->currentIndex() == 1 ? QStringLiteral("message") : QStringLiteral("liste");
}

QString ParentsWhatsAppPage::texteMessage() const {
    return message_->text();
}

void ParentsWhatsAppPage::render() {
    const auto valeur = watch(parentsWhatsAppProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        message_->setText(communication::messageErreur(valeur.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    charge_ = valeur.value();
    remplir();
    corps_->setCurrentIndex(2);
}

void ParentsWhatsAppPage::remplir() {
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* total = ui::makeText(ui::Text::Body,
                               QStringLiteral("%1 parent(s) sur %2 ont accepté WhatsApp")
                                   .arg(charge_.accords)
                                   .arg(charge_.total),
                               {.strong = true}, QStringLiteral("total_accords_wa"));
    lignes_->addWidget(total);
    for (const ParentWhatsApp& p : charge_.parents)
        lignes_->addWidget(_ligne(p));
    lignes_->addStretch(1);
}

QWidget* ParentsWhatsAppPage::_ligne(const ParentWhatsApp& parent) {
    // The identifier sits on a frame around the card: the card's own name carries its look.
    auto* cadre = new QWidget;
    cadre->setObjectName(QStringLiteral("wa_parent_") + parent.id);
    auto* autour = new QVBoxLayout(cadre);
    autour->setContentsMargins(0, 0, 0, 0);
    auto* carte = new ui::Card;
    autour->addWidget(carte);
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 10, 8, 10);
    auto* textes = new QVBoxLayout;
    textes->addWidget(ui::makeText(ui::Text::Body, parent.nom, {.strong = true}, QStringLiteral("nom")));
    QStringList sous{parent.whatsappNumero.value_or(parent.telephone.value_or(QStringLiteral("sans numéro")))};
    if (!parent.enfants.isEmpty())
        sous << QStringLiteral("parent de ") + parent.enfants.join(QStringLiteral(", "));
    if (const auto accord = ligneAccord(parent))
        sous << *accord;
    auto* detail = ui::makeText(ui::Text::Caption, sous.join(QLatin1Char('\n')), {.tone = ui::Tone::Muted},
                                QStringLiteral("detail"));
    detail->setWordWrap(true);
    textes->addWidget(detail);
    ligne->addLayout(textes, 1);

    auto* accord = new QCheckBox;
    accord->setObjectName(QStringLiteral("accord"));
    accord->setAccessibleName(QStringLiteral("Accord WhatsApp de ") + parent.nom);
    accord->setChecked(parent.whatsappOk);
    accord->setEnabled(!enCours(parent.id));
    connect(accord, &QCheckBox::clicked, this, [this, parent](bool on) {
        async::fireAndForget(_maj(parent, on, parent.whatsappNumero), QStringLiteral("Accord WhatsApp"));
    });
    ligne->addWidget(accord);
    auto* numero = new QToolButton;
    numero->setObjectName(QStringLiteral("numero"));
    numero->setIcon(icone(QStringLiteral("edit"), kGrisWhatsappPages, 20));
    numero->setToolTip(QStringLiteral("Numéro WhatsApp"));
    numero->setAccessibleName(QStringLiteral("Numéro WhatsApp"));
    numero->setAutoRaise(true);
    connect(numero, &QToolButton::clicked, this, [this, parent] { _numero(parent); });
    ligne->addWidget(numero);
    return cadre;
}

void ParentsWhatsAppPage::_numero(const ParentWhatsApp& parent) {
    auto* dialogue = new NumeroWhatsAppDialog(parent, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::accepted, this, [this, parent, dialogue] {
        // Only the switch changes consent: the number keeps the consent as loaded.
        async::fireAndForget(_maj(parent, parent.whatsappOk, dialogue->numero()), QStringLiteral("Numéro WhatsApp"));
    });
    dialogue->open();
}

QCoro::Task<> ParentsWhatsAppPage::_maj(ParentWhatsApp parent, bool whatsappOk, std::optional<QString> numero) {
    QPointer<ParentsWhatsAppPage> page(this);
    state::ProviderScope& scope = this->scope();
    QPointer<QWidget> fenetre(window());
    enCours_.insert(parent.id);
    remplir();
    const auto api = scope.read(apiClientProvider);
    nlohmann::ordered_json corps = nlohmann::ordered_json::object();
    corps["whatsappOk"] = whatsappOk;
    corps["whatsappNumero"] = json::textValue(numero);
    auto requete = async::settle(api->client().patch(QStringLiteral("/whatsapp/parents/") + http::pathSegment(parent.id),
                                                     std::move(corps),
                                                     {.query = _ecole(scope.read(ecoleSmsChoisieProvider))}));
    const auto fin = co_await std::move(requete);
    if (fin.error) {
        if (fenetre)
            ui::showSnackBar(fenetre, communication::messageErreur(fin.error), ui::SnackBarKind::Error);
    } else {
        scope.invalidate(parentsWhatsAppProvider);
        scope.invalidate(compteSmsProvider);
    }
    if (page) {
        page->enCours_.erase(parent.id);
        page->remplir();
    }
}

// ---------------------------------------------------------------------------------------------

RecusWhatsAppPage::RecusWhatsAppPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Réponses des parents (WhatsApp)"), this))
    , corps_(new QStackedWidget)
    , chargement_(new QWidget)
    , message_(texteCentre("message"))
    , liste_(new QWidget)
    , lignes_(new QVBoxLayout(liste_)) {
    setObjectName(QStringLiteral("recusWhatsAppPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::communication); });
    ui::onRefreshKey(this, this, &RecusWhatsAppPage::actualiser);
    auto* l = new QVBoxLayout(chargement_);
    l->addWidget(new ui::Spinner(40, 4), 0, Qt::AlignCenter);
    lignes_->setContentsMargins(16, 12, 16, 16);
    lignes_->setSpacing(8);
    corps_->addWidget(chargement_);
    corps_->addWidget(centre(message_));
    corps_->addWidget(defilement(liste_));
    ui::layOutUnderAppBar(this, appBar_, corps_);
}

QString RecusWhatsAppPage::etatCorps() const {
    if (corps_->currentWidget() == chargement_)
        return QStringLiteral("chargement");
    return corps_->currentIndex() == 1 ? QStringLiteral("message") : QStringLiteral("liste");
}

QString RecusWhatsAppPage::texteMessage() const {
    return message_->text();
}

void RecusWhatsAppPage::actualiser() {
    scope().invalidate(recusWhatsAppProvider);
}

void RecusWhatsAppPage::render() {
    const auto valeur = watch(recusWhatsAppProvider);
    if (valeur.isLoading()) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (valeur.hasError()) {
        message_->setText(communication::messageErreur(valeur.error()));
        corps_->setCurrentIndex(1);
        return;
    }
    while (QLayoutItem* item = lignes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (valeur.value().empty()) {
        lignes_->addSpacing(80);
        auto* vide = ui::makeText(ui::Text::Body, QStringLiteral("Aucun message reçu pour le moment."),
                                  {.tone = ui::Tone::Muted}, QStringLiteral("vide"));
        lignes_->addWidget(vide, 0, Qt::AlignHCenter);
    }
    for (const RecuWhatsApp& r : valeur.value()) {
        auto* cadre = new QWidget;
        cadre->setObjectName(QStringLiteral("recu"));
        auto* autour = new QVBoxLayout(cadre);
        autour->setContentsMargins(0, 0, 0, 0);
        auto* carte = new ui::Card;
        autour->addWidget(carte);
        auto* ligne = new QHBoxLayout(carte);
        ligne->setContentsMargins(16, 10, 16, 10);
        auto* bulle = new QLabel;
        bulle->setPixmap(pixmapIcone(QStringLiteral("smartphone"), kVertWhatsApp, 24));
        ligne->addWidget(bulle, 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        textes->addWidget(ui::makeText(ui::Text::Body, r.parent.value_or(r.numero), {.strong = true},
                                       QStringLiteral("titre")));
        QString premiere = r.recuLe ? r.recuLe->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
        if (r.parent)
            premiere += QStringLiteral(" · ") + r.numero;
        const QString seconde = r.texte ? *r.texte : QStringLiteral("(%1)").arg(r.type);
        auto* detail = ui::makeText(ui::Text::Caption, premiere + QLatin1Char('\n') + seconde,
                                    {.tone = ui::Tone::Muted}, QStringLiteral("detail"));
        detail->setWordWrap(true);
        textes->addWidget(detail);
        ligne->addLayout(textes, 1);
        lignes_->addWidget(cadre);
    }
    lignes_->addStretch(1);
    corps_->setCurrentIndex(2);
}

} // namespace korvane
