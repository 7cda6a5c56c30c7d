/*
 * Builds the dialogs that create an announcement, create an SMS template and send an SMS, on a
 * shared base with a school picker, a scrolling column of fields and a button row. Each dialog
 * appends its fields to the base's column, and the confirm button runs that dialog's _soumettre().
 * A school choice travels from the picker through a callback to choisirEtablissement(), which
 * stores the id and hands it back with setCourant(). Submitting checks the school first, then the
 * fields, starts the action through commActionProvider and closes without waiting for the outcome.
 */
#include "features/communication/presentation/widgets/communication_dialogs.h"

#include "core/auth/user_role.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/communication/presentation/providers/communication_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/chip.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace korvane {

namespace {

const QColor kIconeChamp(0x75, 0x75, 0x75);
constexpr int kLargeur = 440;
// Longest label, in pixels, shown in a drop-down; longer names are elided and the full text goes
// into the tooltip.
constexpr int kLargeurLibelle = 360;

QLabel* petitTexte(const QString& texte, const QColor& couleur, const char* nom) {
    auto* label = ui::makeText(ui::Text::Caption, texte, {.size = ui::TextSize::Small, .color = couleur});
    label->setObjectName(QLatin1String(nom));
    label->setWordWrap(true);
    return label;
}

QProgressBar* barreFineCommunicationDialogs(const char* nom) {
    auto* barre = new QProgressBar;
    barre->setObjectName(QLatin1String(nom));
    // Equal bounds turn the bar into Qt's busy indicator, which needs no progress value.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setMaximumHeight(4);
    return barre;
}

// Returns a validator that holds its own copy of the message. Text made only of spaces counts as
// empty, and nullopt means the text is accepted.
ui::TextField::Validator requis(const QString& message) {
    return [message](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}

QPushButton* puce(const QString& texte, const QString& nom) {
    auto* b = new ui::Chip(texte);
    b->setObjectName(nom);
    return b;
}

// The code added when a chip is turned on, removed when it is turned off: the list keeps the
// order of the clicks.
void basculer(QStringList& liste, const QString& code, bool on) {
    // Removing first keeps a code from appearing twice. With [app, sms], turning app off and on
    // again gives [sms, app].
    liste.removeAll(code);
    if (on)
        liste.append(code);
}

const QRegularExpression& separateurs() {
    static const QRegularExpression re(QStringLiteral("[\\s.\\-()]"));
    return re;
}

} // namespace

// A variable missing from the table is returned under its own name, so a template that uses one
// still gets a labelled field.
QString _libelleVariable(const QString& variable) {
    static const std::map<QString, QString> libelles{
        {QStringLiteral("prenomEleve"), QStringLiteral("Prénom de l'élève")},
        {QStringLiteral("nomEleve"), QStringLiteral("Nom de l'élève")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("heure"), QStringLiteral("Heure")},
        {QStringLiteral("motif"), QStringLiteral("Motif")},
        {QStringLiteral("montant"), QStringLiteral("Montant (FCFA)")},
        {QStringLiteral("numeroRecu"), QStringLiteral("N° de reçu")},
        {QStringLiteral("minutes"), QStringLiteral("Minutes de retard")},
        {QStringLiteral("etablissement"), QStringLiteral("Établissement")},
    };
    const auto it = libelles.find(variable);
    return it == libelles.end() ? variable : it->second;
}

// Drops whitespace, dots, hyphens and parentheses and keeps the rest, prefix included: "+227
// 90-12-34-56" becomes "+22790123456". remove() edits in place, hence the copy.
QString numeroVerifie(const QString& texte) {
    QString nettoye = texte;
    return nettoye.remove(separateurs());
}

// Checks the text after numeroVerifie(), so separators never cause a refusal and a text made only
// of them counts as empty. "90 12 34 56" and "00227 90123456" pass; "22790123456" fails, since 227
// without + or 00 is just three digits too many.
std::optional<QString> verifierNumero(const QString& texte) {
    static const QRegularExpression forme(QStringLiteral("^(\\+227|00227)?[0-9]{8}$"));
    const QString nettoye = numeroVerifie(texte);
    if (nettoye.isEmpty())
        return QStringLiteral("Numéro requis");
    if (!forme.match(nettoye).hasMatch())
        return QStringLiteral("8 chiffres attendus (ex : 90 12 34 56)");
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

_SelecteurEtablissement::_SelecteurEtablissement(state::ProviderScope& scope,
                                                 std::function<void(const QString&)> onChoix, QWidget* parent)
    : QWidget(parent)
    , scope_(scope)
    , onChoix_(std::move(onChoix))
    , liste_(new QComboBox)
    , erreur_(petitTexte({}, palette::red, "erreurEtablissement"))
    , message_(petitTexte({}, palette::red, "messageEtablissements"))
    , chargement_(barreFineCommunicationDialogs("chargementEtablissements")) {
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    liste_->setObjectName(QStringLiteral("etablissement"));
    liste_->setAccessibleName(QStringLiteral("Établissement *"));
    liste_->setPlaceholderText(QStringLiteral("Établissement *"));
    liste_->addItem(QString()); // sized before the list arrives
    liste_->clear();
    // The width follows the 20-character minimum below rather than the longest school name, so a
    // long name can't push the form wider.
    liste_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste_->setMinimumContentsLength(20);
    liste_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colonne->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Établissement *"), {.strong = true}));
    auto* ligne = new QHBoxLayout;
    auto* icone_ = new QLabel;
    icone_->setPixmap(pixmapIcone(QStringLiteral("business"), kIconeChamp, 20));
    ligne->addWidget(icone_);
    ligne->addWidget(liste_, 1);
    colonne->addLayout(ligne);
    colonne->addWidget(erreur_);
    colonne->addWidget(message_);
    colonne->addWidget(chargement_);
    erreur_->hide();
    connect(liste_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // remplissage_ is set while montrer() refills the list, so index changes made by code
        // aren't taken for a choice. A negative index means nothing is selected.
        if (remplissage_ || index < 0)
            return;
        // The id is copied out before the callback, which leads back through setCourant() to
        // montrer() and clears this very list.
        const QString id = liste_->itemData(index).toString();
        erreur_->hide();
        if (!courant_ || *courant_ != id)
            onChoix_(id);
    });
    scope_.listen(communication::etablissementsProvider, this, [this](const auto&) { montrer(); }, true);
}

// Called by the dialog once it has stored the choice; redrawing selects the matching entry.
void _SelecteurEtablissement::setCourant(const std::optional<QString>& id) {
    courant_ = id;
    montrer();
}

// A hidden list means the schools are loading, failed or empty, so there is nothing to correct
// here and the check passes. It therefore doesn't prove that an id exists: etablissementPresent()
// has to be called first to cover that case.
bool _SelecteurEtablissement::valider() {
    if (liste_->isHidden())
        return true;
    const bool choisi = courant_ && !courant_->isEmpty();
    erreur_->setText(choisi ? QString() : QStringLiteral("Sélectionnez un établissement"));
    erreur_->setVisible(!choisi);
    return choisi;
}

// Starts from everything hidden and ends with one of three things on screen: the busy bar while
// loading, a message on error, failure or an empty list, or else the drop-down. valider() and
// etablissementPresent() read the outcome from whether the drop-down is hidden.
void _SelecteurEtablissement::montrer() {
    const auto valeur = scope_.read(communication::etablissementsProvider);
    chargement_->setVisible(valeur.isLoading());
    message_->hide();
    liste_->hide();
    if (valeur.isLoading())
        return;
    const auto dire = [this](const QString& texte, const QColor& couleur) {
        message_->setText(texte);
        ui::setTextLook(message_, ui::Text::Caption, {.size = ui::TextSize::Small, .color = couleur});
        message_->show();
    };
    if (valeur.hasError())
        return dire(QStringLiteral("Établissements indisponibles"), palette::red);
    // Distinct from hasError(): here the provider did deliver a result, but that result is a
    // failure carrying its own message.
    if (valeur.value().isFailure())
        return dire(valeur.value().failure()->message(), palette::red);
    const auto& etablissements = valeur.value().value();
    if (etablissements.empty())
        return dire(QStringLiteral("Aucun établissement disponible"), palette::amber);

    // Stays true across clear(), the additions and setCurrentIndex(), since any of them can emit
    // currentIndexChanged.
    remplissage_ = true;
    liste_->clear();
    for (const auto& e : etablissements) {
        liste_->addItem(liste_->fontMetrics().elidedText(e.nom, Qt::ElideRight, kLargeurLibelle), e.id);
        liste_->setItemData(liste_->count() - 1, e.nom, Qt::ToolTipRole);
    }
    // findData() gives -1 for an id that isn't in the list, which shows the placeholder just as
    // having no choice does.
    liste_->setCurrentIndex(courant_ ? liste_->findData(*courant_) : -1);
    remplissage_ = false;
    liste_->show();
    // A lone school is chosen on the user's behalf. The timer defers the callback to the event
    // loop because it comes back into montrer() through setCourant(); courant_ is tested again
    // there in case a choice was made in the meantime.
    if (!courant_ && etablissements.size() == 1) {
        const QString seul = etablissements.front().id;
        QTimer::singleShot(0, this, [this, seul] {
            if (!courant_)
                onChoix_(seul);
        });
    }
}

// ---------------------------------------------------------------------------------------------

CommFormDialog::CommFormDialog(state::ProviderScope& scope, const QString& titre, const QString& confirmer,
                               QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , colonne_(new QVBoxLayout)
    , selecteur_(new _SelecteurEtablissement(scope, [this](const QString& id) { choisirEtablissement(id); }))
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , confirmer_(new QPushButton(confirmer)) {
    setWindowTitle(titre);
    setFixedWidth(kLargeur);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 12);
    defilement_ = new QScrollArea;
    auto* defilement = defilement_;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The dialog's width is fixed, so the fields only ever scroll vertically.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* contenu = new QWidget;
    contenu->setLayout(colonne_);
    colonne_->setContentsMargins(24, 20, 24, 8);
    colonne_->setSpacing(6);
    colonne_->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne_->addSpacing(8);
    colonne_->addWidget(selecteur_);
    defilement->setWidget(contenu);
    // Only the fields are inside the scroll area; the button row goes into the outer layout and
    // stays in view however long the form is.
    racine->addWidget(defilement, 1);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    confirmer_->setObjectName(QStringLiteral("boutonConfirmer"));
    // Enter pressed in a field triggers this button.
    confirmer_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    // The call is resolved at click time, so it reaches the _soumettre() of the concrete dialog.
    connect(confirmer_, &QPushButton::clicked, this, [this] { _soumettre(); });
    auto* boutons = new QHBoxLayout;
    boutons->setContentsMargins(24, 0, 24, 0);
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(confirmer_);
    racine->addLayout(boutons);

    // Any communication action under way holds every confirm button.
    scope_.listen(
        commActionProvider, this,
        [this](const CommActionState& etat) { confirmer_->setEnabled(!etat.is<CommSubmitting>()); }, true);
}

// Appends a label and then its field to the column, so the order of the calls is the order on
// screen. The dialogs can call it from their initialiser lists because the base, and with it
// colonne_, is already built by then. With an empty messageRequis no validator is set, which
// leaves the caller to install its own.
ui::TextField* CommFormDialog::champ(const QString& libelle, const QString& nomIcone, const char* nom,
                                    const QString& messageRequis) {
    auto* champ = new ui::TextField;
    champ->setObjectName(QLatin1String(nom));
    champ->edit()->setAccessibleName(libelle);
    champ->edit()->addAction(icone(nomIcone, kIconeChamp, 20), QLineEdit::LeadingPosition);
    if (!messageRequis.isEmpty())
        champ->setValidator(requis(messageRequis));
    auto* titre = ui::makeText(ui::Text::Body, libelle, {.strong = true});
    titre->setObjectName(QStringLiteral("libelle_") + QLatin1String(nom));
    colonne_->addWidget(titre);
    colonne_->addWidget(champ);
    return champ;
}

void CommFormDialog::ajusterHauteur() {
    // Once the new fields are laid out: as tall as the fields, up to the window (or the screen);
    // beyond that the fields scroll.
    QTimer::singleShot(0, this, [this] {
        const QWidget* contenu = defilement_->widget();
        const QWidget* fenetre = parentWidget() ? parentWidget()->window() : nullptr;
        // The parent's window gives the height, then the screen, then 720 if neither is known.
        const int haut = fenetre ? fenetre->height() : (screen() ? screen()->availableGeometry().height() : 720);
        // Keeps 120 px free for the rest of the dialog, but never goes below 200: a window 800
        // high allows 680 for the fields, and one 300 high gives 200 rather than 180.
        const int plafond = std::max(haut - 120, 200);
        defilement_->setMinimumHeight(std::min(contenu->sizeHint().height(), plafond));
        adjustSize();
    });
}

// The first measurement happens on showing; dialogs that add or remove fields later call
// ajusterHauteur() again themselves.
void CommFormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ajusterHauteur();
}

// Stores the id before the picker redraws. EnvoyerSmsDialog extends this to drop the template tied
// to the previous school.
void CommFormDialog::choisirEtablissement(const QString& id) {
    etablissementId_ = id;
    selecteur_->setCourant(id);
}

// True means either that an id is held or that a drop-down is on show to ask for one. Callers must
// still run the picker's valider() before they dereference etablissementId(). The snack bar covers
// the remaining case, where no drop-down is there to carry a message.
bool CommFormDialog::etablissementPresent() {
    // With a drop-down, its own check speaks under it.
    if ((etablissementId_ && !etablissementId_->isEmpty()) || !selecteur_->liste()->isHidden())
        return true;
    ui::showSnackBar(this, QStringLiteral("Sélectionnez un établissement."), ui::SnackBarKind::Default,
                     ui::defaultSnackBarDuration);
    return false;
}

void CommFormDialog::terminer() {
    accept();
}

// ---------------------------------------------------------------------------------------------

AnnonceFormDialog::AnnonceFormDialog(state::ProviderScope& scope, QWidget* parent)
    : CommFormDialog(scope, QStringLiteral("Nouvelle annonce"), QStringLiteral("Créer"), parent)
    , titre_(champ(QStringLiteral("Titre *"), QStringLiteral("label"), "titre", QStringLiteral("Titre requis")))
    , contenu_(champ(QStringLiteral("Contenu *"), QStringLiteral("notes"), "contenu", QStringLiteral("Contenu requis")))
    , type_(new QComboBox) {
    setObjectName(QStringLiteral("annonceFormDialog"));
    type_->setObjectName(QStringLiteral("type"));
    type_->setAccessibleName(QStringLiteral("Type"));
    // The label is what the user sees; the code goes in as item data, and _soumettre() reads that
    // back.
    for (const QString& code : typesAnnonce)
        type_->addItem(libelleTypeAnnonce(code), code);
    colonne()->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Type"), {.strong = true}));
    colonne()->addWidget(type_);

    colonne()->addSpacing(6);
    colonne()->addWidget(
        ui::makeText(ui::Text::Caption, QStringLiteral("Canaux de diffusion"), {.tone = ui::Tone::Muted}));
    auto* ligneCanaux = new QHBoxLayout;
    for (const char* code : {"app", "sms", "email"}) {
        const QString c = QString::fromLatin1(code);
        auto* b = puce(c, QStringLiteral("canal_") + c);
        // The starting state comes from canaux_ itself. Connecting only afterwards means this call
        // doesn't run basculer(), which would move the code to the end of the list.
        b->setChecked(canaux_.contains(c));
        connect(b, &QPushButton::toggled, this, [this, c](bool on) { basculer(canaux_, c, on); });
        ligneCanaux->addWidget(b);
        canauxPuces_.emplace_back(c, b);
    }
    ligneCanaux->addStretch(1);
    colonne()->addLayout(ligneCanaux);

    colonne()->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Destinataires (rôles) — vide = tous"),
                                      {.tone = ui::Tone::Muted}));
    auto* grille = new QGridLayout;
    grille->setSpacing(6);
    int rang = 0;
    for (const UserRole role : {UserRole::enseignant, UserRole::parent, UserRole::censeur,
                                UserRole::surveillantGeneral, UserRole::comptable, UserRole::caissier}) {
        const QString code = role.code();
        auto* b = puce(role.label(), QStringLiteral("role_") + code);
        connect(b, &QPushButton::toggled, this, [this, code](bool on) { basculer(roles_, code, on); });
        // Three chips to a row: the fifth, at rang 4, lands in row 1, column 1, counting from 0.
        grille->addWidget(b, rang / 3, rang % 3);
        ++rang;
        // Keeps each code with its chip so that puceRole() can find it again.
        rolesPuces_.emplace_back(code, b);
    }
    colonne()->addLayout(grille);
}

// Looks the chip up by channel code and gives null for an unknown one, so callers have to test the
// result.
QPushButton* AnnonceFormDialog::puceCanal(const QString& code) const {
    for (const auto& [c, b] : canauxPuces_)
        if (c == code)
            return b;
    return nullptr;
}

QPushButton* AnnonceFormDialog::puceRole(const QString& code) const {
    for (const auto& [c, b] : rolesPuces_)
        if (c == code)
            return b;
    return nullptr;
}

void AnnonceFormDialog::_soumettre() {
    if (!etablissementPresent())
        return;
    // Evaluated on its own line so that || can't skip it: a missing school and an empty field both
    // show their messages on the same press.
    const bool etablissement = selecteur()->valider();
    if (!ui::validateAll({titre_, contenu_}) || !etablissement)
        return;
    // A channel is mandatory, whereas an empty roles_ goes through as it is, because no role
    // selected stands for everyone.
    if (canaux_.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Choisissez au moins un canal."), ui::SnackBarKind::Default,
                         ui::defaultSnackBarDuration);
        return;
    }
    // Dereferencing the id is sound here: with the drop-down hidden, etablissementPresent()
    // required an id, and with it shown, valider() did.
    CreateAnnoncePayload payload{titre_->text().trimmed(),
                                 contenu_->text().trimmed(),
                                 type_->currentData().toString(),
                                 canaux_,
                                 roles_,
                                 *etablissementId()};
    // currentData() is empty when the type list has no current entry, so a default type is put in
    // its place.
    if (payload.type.isEmpty())
        payload.type = QStringLiteral("information");
    // The action belongs to the notifier, not to this dialog, which closes on the next line while
    // the action may still be running. The payload is moved away and must not be read afterwards.
    async::fireAndForget(scope_.read(commActionProvider.notifier()).creerAnnonce(std::move(payload)),
                         QStringLiteral("Création d'une annonce"));
    terminer();
}

// ---------------------------------------------------------------------------------------------

TemplateFormDialog::TemplateFormDialog(state::ProviderScope& scope, QWidget* parent)
    : CommFormDialog(scope, QStringLiteral("Nouveau modèle SMS"), QStringLiteral("Créer"), parent)
    , code_(champ(QStringLiteral("Code * (ex : rappel_frais)"), QStringLiteral("tag"), "code",
                  QStringLiteral("Code requis")))
    , libelle_(champ(QStringLiteral("Libellé *"), QStringLiteral("label"), "libelle", QStringLiteral("Libellé requis")))
    , contenu_(champ(QStringLiteral("Contenu *"), QStringLiteral("notes"), "contenu", QStringLiteral("Contenu requis"))) {
    setObjectName(QStringLiteral("templateFormDialog"));
    // The limit and the counter below both count UTF-16 units, so the counter reaches 320 exactly
    // when typing stops being accepted. An emoji outside the basic plane takes two.
    contenu_->edit()->setMaxLength(320);
    auto* compteur = petitTexte(QStringLiteral("0/320"), kIconeChamp, "compteur");
    compteur->setAlignment(Qt::AlignRight);
    // The label is the connection's context object, so the connection goes away with it and the
    // captured pointer isn't used after that.
    connect(contenu_->edit(), &QLineEdit::textChanged, compteur,
            [compteur](const QString& t) { compteur->setText(QStringLiteral("%1/320").arg(t.size())); });
    colonne()->addWidget(compteur);
    colonne()->addWidget(petitTexte(
        QStringLiteral("Variables entre doubles accolades : {{prenomEleve}}, {{montant}}…"), kIconeChamp, "aide"));
}

void TemplateFormDialog::_soumettre() {
    if (!etablissementPresent())
        return;
    // Same order as in the announcement form: the picker is checked before the || so that its
    // message appears along with those of the fields.
    const bool etablissement = selecteur()->valider();
    if (!ui::validateAll({code_, libelle_, contenu_}) || !etablissement)
        return;
    CreateTemplatePayload payload{code_->text().trimmed(), libelle_->text().trimmed(), contenu_->text().trimmed(),
                                  *etablissementId()};
    async::fireAndForget(scope_.read(commActionProvider.notifier()).creerTemplate(std::move(payload)),
                         QStringLiteral("Création d'un modèle SMS"));
    terminer();
}

// ---------------------------------------------------------------------------------------------

EnvoyerSmsDialog::EnvoyerSmsDialog(state::ProviderScope& scope, QWidget* parent)
    : CommFormDialog(scope, QStringLiteral("Envoyer un SMS"), QStringLiteral("Envoyer"), parent)
    , zoneModeles_(new QWidget)
    , messageModeles_(petitTexte({}, palette::red, "messageModeles"))
    , chargementModeles_(barreFineCommunicationDialogs("chargementModeles"))
    , numero_(nullptr)
    , zoneVariables_(new QVBoxLayout) {
    setObjectName(QStringLiteral("envoyerSmsDialog"));
    auto* zone = new QVBoxLayout(zoneModeles_);
    zone->setContentsMargins(0, 0, 0, 0);
    zone->addWidget(chargementModeles_);
    zone->addWidget(messageModeles_);
    colonne()->addWidget(zoneModeles_);

    // Called here rather than in the initialiser list, because champ() appends to the column and
    // the number has to come below the template area just added. No required message is passed,
    // since verifierNumero also answers for an empty text.
    numero_ = champ(QStringLiteral("Numéro destinataire *"), QStringLiteral("phone"), "numero", {});
    numero_->edit()->setPlaceholderText(QStringLiteral("90 12 34 56"));
    // Only suggests a keypad to on-screen keyboards; it filters nothing, so the validator still
    // has to refuse letters.
    numero_->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    numero_->setValidator(verifierNumero);

    zoneVariables_->setContentsMargins(0, 0, 0, 0);
    colonne()->addLayout(zoneVariables_);
    colonne()->addWidget(petitTexte(
        QStringLiteral("Note : l'envoi réel SMS n'est pas encore branché. Le message sera mis en file d'attente."),
        kIconeChamp, "note"));

    // Subscribed last, once the areas that montrerModeles() fills are in place.
    scope_.listen(templatesListeProvider, this, [this](const auto&) { montrerModeles(); }, true);
}

// Copies out the active templates of the current school, read afresh on each call. An empty result
// can also mean that the list is loading or has failed, which is why montrerModeles() rules those
// cases out before calling it.
std::vector<TemplateSms> EnvoyerSmsDialog::offerts() const {
    std::vector<TemplateSms> liste;
    const auto valeur = scope_.read(templatesListeProvider);
    if (!valeur.hasValue() || valeur.value().isFailure())
        return liste;
    for (const TemplateSms& t : valeur.value().value()) {
        if (t.actif && t.etablissementId == etablissementId())
            liste.push_back(t);
    }
    return liste;
}

void EnvoyerSmsDialog::montrerModeles() {
    const auto valeur = scope_.read(templatesListeProvider);
    // The drop-down is a child of this block and dies with it, so both pointers are cleared
    // together. In every early return below modeles_ stays null, and _choisirModele() and
    // _soumettre() test it for that reason.
    delete blocModeles_;
    blocModeles_ = nullptr;
    modeles_ = nullptr;
    messageModeles_->hide();
    chargementModeles_->setVisible(valeur.isLoading() || valeur.hasError());
    if (valeur.isLoading() || valeur.hasError())
        return;
    if (valeur.value().isFailure()) {
        messageModeles_->setText(valeur.value().failure()->message());
        ui::setTextLook(messageModeles_, ui::Text::Caption, {.size = ui::TextSize::Small, .color = palette::red});
        messageModeles_->show();
        return;
    }
    const auto liste = offerts();
    // The notice needs a chosen school; before that, an empty list says nothing about any school
    // and the drop-down is built anyway.
    if (etablissementId() && liste.empty()) {
        messageModeles_->setText(QStringLiteral("Aucun modèle actif pour cet établissement."));
        ui::setTextLook(messageModeles_, ui::Text::Caption, {.size = ui::TextSize::Small, .color = palette::amber});
        messageModeles_->show();
        return;
    }
    blocModeles_ = new QWidget;
    auto* colonneBloc = new QVBoxLayout(blocModeles_);
    colonneBloc->setContentsMargins(0, 0, 0, 0);
    colonneBloc->setSpacing(4);
    colonneBloc->addWidget(ui::makeText(ui::Text::Body, QStringLiteral("Modèle *"), {.strong = true}));
    auto* ligne = new QHBoxLayout;
    auto* iconeSms = new QLabel;
    iconeSms->setPixmap(pixmapIcone(QStringLiteral("smartphone"), kIconeChamp, 20));
    ligne->addWidget(iconeSms);
    modeles_ = new QComboBox;
    modeles_->setObjectName(QStringLiteral("modele"));
    modeles_->setAccessibleName(QStringLiteral("Modèle *"));
    modeles_->setPlaceholderText(QStringLiteral("Modèle *"));
    modeles_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const TemplateSms& t : liste) {
        modeles_->addItem(modeles_->fontMetrics().elidedText(t.libelle, Qt::ElideRight, kLargeurLibelle), t.code);
        modeles_->setItemData(modeles_->count() - 1, t.libelle, Qt::ToolTipRole);
    }
    // code_ outlives the rebuild, so a reload of the templates keeps the selection as long as that
    // code is still offered; otherwise the placeholder shows.
    modeles_->setCurrentIndex(code_ ? modeles_->findData(*code_) : -1);
    // activated fires only on a user's pick, unlike currentIndexChanged, so the setCurrentIndex()
    // calls in this class don't come back here and need no guard flag.
    connect(modeles_, &QComboBox::activated, this, [this](int index) {
        const QString code = modeles_->itemData(index).toString();
        // The template is found again by its code in a fresh list, which lives only as long as
        // this loop. The pointer passed on is therefore valid for the duration of the call and
        // must not be kept.
        for (const TemplateSms& t : offerts()) {
            if (t.code == code)
                return _choisirModele(&t);
        }
    });
    ligne->addWidget(modeles_, 1);
    colonneBloc->addLayout(ligne);
    zoneModeles_->layout()->addWidget(blocModeles_);
    ajusterHauteur();
}

// Makes the given template current and rebuilds one field for each variable it expects; null
// clears both the choice and the fields. Values already typed are lost each time, even if the same
// template is picked again.
void EnvoyerSmsDialog::_choisirModele(const TemplateSms* modele) {
    code_ = modele ? std::optional<QString>(modele->code) : std::nullopt;
    if (modeles_)
        modeles_->setCurrentIndex(code_ ? modeles_->findData(*code_) : -1);
    // A layout item doesn't own its widget, so each is deleted separately. Deleting the block
    // takes its label and field along, and takeAt(0) returns null once the layout is empty.
    while (QLayoutItem* item = zoneVariables_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The list holds raw pointers to the fields just deleted; leaving them would make _soumettre()
    // validate dead widgets.
    variables_.clear();
    if (!modele)
        return;
    // Every expected variable is required. For montant the label reads "Montant (FCFA) *" and the
    // field is named "variable_montant".
    for (const QString& nom : modele->variablesAttendues) {
        const QString libelle = _libelleVariable(nom) + QStringLiteral(" *");
        auto* bloc = new QWidget;
        auto* colonneBloc = new QVBoxLayout(bloc);
        colonneBloc->setContentsMargins(0, 0, 0, 0);
        colonneBloc->setSpacing(4);
        auto* titre = ui::makeText(ui::Text::Body, libelle, {.strong = true});
        titre->setObjectName(QStringLiteral("libelle_variable_") + nom);
        auto* champ = new ui::TextField;
        champ->setObjectName(QStringLiteral("variable_") + nom);
        champ->edit()->setAccessibleName(libelle);
        champ->edit()->addAction(icone(QStringLiteral("edit"), kIconeChamp, 20), QLineEdit::LeadingPosition);
        champ->setValidator(requis(QStringLiteral("Champ requis pour ce modèle")));
        colonneBloc->addWidget(titre);
        colonneBloc->addWidget(champ);
        zoneVariables_->addWidget(bloc);
        // Paired with the raw variable name, not the label, because that name is what goes into
        // the payload.
        variables_.emplace_back(nom, champ);
    }
    ajusterHauteur();
}

void EnvoyerSmsDialog::choisirEtablissement(const QString& id) {
    // Compared before the base call overwrites the stored id. Having no school yet counts as a
    // change, while choosing the same one again leaves the template and the typed values alone.
    const bool autre = etablissementId() != id;
    CommFormDialog::choisirEtablissement(id);
    if (!autre)
        return;
    // Must come before montrerModeles(), which would otherwise try to select the previous school's
    // code_ in the new list.
    _choisirModele(nullptr);
    montrerModeles();
}

void EnvoyerSmsDialog::_soumettre() {
    if (!etablissementPresent())
        return;
    bool valide = selecteur()->valider();
    // validate() stands to the left of && so that it runs even when an earlier check has failed;
    // every faulty field then shows its message at once. The loop below does the same for the
    // variables.
    valide = numero_->validate() && valide;
    for (const auto& [nom, champ] : variables_)
        valide = champ->validate() && valide;
    if (modeles_ && !code_) {
        // The drop-down's own check, under it.
        messageModeles_->setText(QStringLiteral("Choisissez un modèle"));
        ui::setTextLook(messageModeles_, ui::Text::Caption, {.size = ui::TextSize::Small, .color = palette::red});
        messageModeles_->show();
        valide = false;
    } else if (modeles_) {
        // Clears the "Choisissez un modèle" notice that an earlier press may have left.
        messageModeles_->hide();
    }
    if (!valide)
        return;
    // Reached only when there is no drop-down, for instance while templates are loading: the case
    // with one has already returned above, so a snack bar carries the message.
    if (!code_) {
        ui::showSnackBar(this, QStringLiteral("Choisissez un modèle."), ui::SnackBarKind::Default,
                         ui::defaultSnackBarDuration);
        return;
    }
    // Sends the number in the stripped form that was validated: "90 12 34 56" goes out as
    // "90123456", and a typed +227 or 00227 is kept. The variables start empty and are filled
    // below in the template's order.
    EnvoyerSmsPayload payload{*code_, numeroVerifie(numero_->text().trimmed()), *etablissementId(), {}};
    for (const auto& [nom, champ] : variables_)
        payload.variables.emplace_back(nom, champ->text().trimmed());
    async::fireAndForget(scope_.read(commActionProvider.notifier()).envoyerSms(std::move(payload)),
                         QStringLiteral("Envoi d'un SMS"));
    terminer();
}

} // namespace korvane
