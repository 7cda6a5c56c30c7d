/*
 * Creates or edits one account, the mode being fixed by whether an account was passed in. The
 * constructor builds the common fields, then the establishment choice for a creation, or the
 * active box and password reset for an edit. Saving goes from soumettre() through the pending read
 * to envoyer(), which validates and starts a notifier action without waiting for it. The outcome
 * comes back through the form provider to reagir(), which also sets envoi_, the flag that blocks
 * closing, saving again and refilling while an action runs. In an edit, fresh reads of the list
 * reach reprendre().
 */
#include "features/utilisateurs/presentation/widgets/user_form_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icone.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "features/utilisateurs/presentation/providers/users_providers.h"
#include "features/utilisateurs/presentation/widgets/mot_de_passe_dialog.h"
#include "features/utilisateurs/presentation/widgets/user_tile.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The message is captured by value since the validator outlives this call. Text made of spaces
// alone counts as missing.
ui::TextField::Validator requis(const QString& message) {
    return [message](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}

std::optional<QString> verifierEmail(const QString& texte) {
    const QString email = texte.trimmed();
    if (email.isEmpty())
        return QStringLiteral("Email requis");
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        return QStringLiteral("Email invalide");
    return std::nullopt;
}

QString texteDe(const std::optional<QString>& valeur) {
    return valeur.value_or(QString());
}

} // namespace

namespace {

// Compared as the save reads them.
kept_input::Values valeursDe(const AppUser& u) {
    return {{QStringLiteral("prenom"), u.prenom.trimmed()},
            {QStringLiteral("nom"), u.nom.trimmed()},
            {QStringLiteral("telephone"), u.telephone.value_or(QString()).trimmed()},
            {QStringLiteral("role"), u.role.code()},
            {QStringLiteral("actif"), u.actif ? QStringLiteral("1") : QStringLiteral("0")}};
}

} // namespace

UserFormDialog::UserFormDialog(state::ProviderScope& scope, std::optional<AppUser> user, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , user_(std::move(user))
    , email_(new ui::TextField)
    , prenom_(new ui::TextField)
    , nom_(new ui::TextField)
    , telephone_(new ui::TextField)
    , roles_(new QComboBox)
    , fermer_(new QPushButton(QStringLiteral("Fermer")))
    , valider_(
          new ui::BusyButton(user_ ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le compte"))) {
    const QString titre = user_ ? QStringLiteral("Modifier le compte") : QStringLiteral("Nouveau compte");
    setObjectName(QStringLiteral("userFormDialog"));
    setWindowTitle(titre);
    setMinimumWidth(480);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(6);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addSpacing(8);
    // Adds a label, its field and, when a key is given, the note that gardes_ keeps for that key.
    // The email gets no key: it can't be edited on an existing account, so it never takes part in
    // a refill.
    const auto ajouter = [this, colonne](const QString& libelle, QWidget* champ, const QString& cle = {}) {
        colonne->addWidget(ui::makeText(ui::Text::Body, libelle, {.strong = true}));
        colonne->addWidget(champ);
        if (auto* t = qobject_cast<ui::TextField*>(champ))
            t->edit()->setAccessibleName(libelle);
        if (!cle.isEmpty())
            colonne->addWidget(gardes_.note(cle));
    };

    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The email is fixed once the account exists. It gets no validator in that case, and envoyer()
    // neither checks nor sends it.
    if (user_) {
        email_->edit()->setText(user_->email);
        email_->edit()->setReadOnly(true);
        email_->setEnabled(false);
    } else {
        email_->setValidator(verifierEmail);
    }
    prenom_->setValidator(requis(QStringLiteral("Prénom requis")));
    nom_->setValidator(requis(QStringLiteral("Nom requis")));
    telephone_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    telephone_->edit()->setMaxLength(8);
    // The pattern accepts zero digits, so the optional phone may stay empty. The line edit owns
    // the validator and deletes it with itself.
    telephone_->edit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,8}")), telephone_->edit()));
    if (user_) {
        prenom_->edit()->setText(user_->prenom);
        nom_->edit()->setText(user_->nom);
        telephone_->edit()->setText(texteDe(user_->telephone));
    }
    ajouter(QStringLiteral("Email *"), email_);
    ajouter(QStringLiteral("Prénom *"), prenom_, QStringLiteral("prenom"));
    ajouter(QStringLiteral("Nom *"), nom_, QStringLiteral("nom"));
    ajouter(QStringLiteral("Téléphone (optionnel)"), telephone_, QStringLiteral("telephone"));

    roles_->setObjectName(QStringLiteral("roles"));
    roles_->setAccessibleName(QStringLiteral("Rôle *"));
    for (const UserRole role : UserRole::values())
        roles_->addItem(role.label(), role.code());
    // The items carry the role's code as data and show its label, so the selection is found by
    // code. A new account starts on the enseignant role.
    roles_->setCurrentIndex(
        roles_->findData(user_ ? user_->role.code() : UserRole(UserRole::enseignant).code()));
    ajouter(QStringLiteral("Rôle *"), roles_, QStringLiteral("role"));

    // The widgets made in one branch don't exist in the other mode. Code shared by both modes must
    // test the pointer first, as reagir() does for reinitialiser_ and envoyer() for
    // etablissements_.
    if (!user_) {
        auto* libelle =
            ui::makeText(ui::Text::Body, QStringLiteral("Etablissement (optionnel)"), {.strong = true});
        libelle->setObjectName(QStringLiteral("libelleEtablissement"));
        etablissements_ = new QComboBox;
        etablissements_->setObjectName(QStringLiteral("etablissements"));
        etablissements_->setAccessibleName(libelle->text());
        // Sizes the box from the fixed minimum of 30 characters instead of its longest item, so a
        // long establishment name can't widen the dialog.
        etablissements_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        etablissements_->setMinimumContentsLength(30);
        chargement_ = new QProgressBar;
        chargement_->setObjectName(QStringLiteral("chargementEtablissements"));
        // A range of 0 to 0 makes the bar a busy indicator without a percentage.
        chargement_->setRange(0, 0);
        chargement_->setTextVisible(false);
        chargement_->setMaximumHeight(4);
        colonne->addSpacing(4);
        colonne->addWidget(libelle);
        colonne->addWidget(etablissements_);
        colonne->addWidget(chargement_);
        libelleEtablissement_ = libelle;
        // The value passed in is ignored because montrerEtablissements() reads the provider
        // itself.
        scope_.listen(
            etablissementsListeProvider, this, [this](const auto&) { montrerEtablissements(); }, true);
    } else {
        actif_ = new QCheckBox(QStringLiteral("Compte actif"));
        actif_->setObjectName(QStringLiteral("compteActif"));
        actif_->setChecked(user_->actif);
        sousTitreActif_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted});
        sousTitreActif_->setObjectName(QStringLiteral("sousTitreActif"));
        const auto sousTitre = [this] {
            sousTitreActif_->setText(actif_->isChecked() ? QStringLiteral("Peut se connecter")
                                                         : QStringLiteral("Connexion bloquée"));
        };
        // Called once by hand: the box was set before the signal is connected, so toggled would
        // not give the caption its first text.
        sousTitre();
        connect(actif_, &QCheckBox::toggled, this, sousTitre);
        colonne->addSpacing(8);
        colonne->addWidget(actif_);
        colonne->addWidget(sousTitreActif_);
        colonne->addWidget(gardes_.note(QStringLiteral("actif")));
        auto* trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        trait->setFrameShadow(QFrame::Plain);
        colonne->addSpacing(4);
        colonne->addWidget(trait);
        reinitialiser_ = new QPushButton(QStringLiteral("Réinitialiser le mot de passe"));
        reinitialiser_->setObjectName(QStringLiteral("boutonReinitialiser"));
        reinitialiser_->setProperty("variant", QStringLiteral("textWarning"));
        reinitialiser_->setIcon(icone(QStringLiteral("lock_reset"), users_colors::avertissement, 18));
        reinitialiser_->setCursor(Qt::PointingHandCursor);
        colonne->addWidget(reinitialiser_, 0, Qt::AlignLeft);
        // user_ is read at the time of the click, so the reset uses the account as reprendre()
        // last stored it. Unsaved edits in the fields are neither validated nor sent.
        connect(reinitialiser_, &QPushButton::clicked, this, [this] {
            async::fireAndForget(scope_.read(userFormProvider.notifier()).reinitialiserMotDePasse(*user_),
                                 QStringLiteral("Réinitialisation d'un mot de passe"));
        });
    }

    fermer_->setObjectName(QStringLiteral("boutonFermer"));
    fermer_->setProperty("variant", QStringLiteral("text"));
    valider_->setObjectName(QStringLiteral("boutonValider"));
    valider_->setDefault(true);
    connect(fermer_, &QPushButton::clicked, this, &UserFormDialog::reject);
    connect(valider_, &QPushButton::clicked, this, &UserFormDialog::soumettre);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(fermer_);
    boutons->addWidget(valider_);
    colonne->addSpacing(12);
    colonne->addLayout(boutons);
    colonne->addWidget(lecture_.waitingLine());
    lecture_.setButton(valider_);

    // Changes only: a state left over from an earlier dialog is not this dialog's business.
    scope_.listen(userFormProvider, this, [this](const UserFormState& etat) { reagir(etat); });
    if (user_) {
        // Never the list the page read earlier: the account as it is now.
        gardes_.filled(valeursDe(*user_));
        kept_input::followAfresh(
            scope_, usersListeProvider, this,
            [this](const state::AsyncValue<Result<std::vector<AppUser>>>& valeur) {
                // Loading, an error or a refused read leaves the form as it stands. So does a list
                // in which the account's id doesn't appear.
                if (!valeur.isData() || !valeur.value().isSuccess())
                    return;
                for (const AppUser& u : valeur.value().value())
                    if (u.id == user_->id)
                        reprendre(u);
            },
            lecture_);
    }
}

void UserFormDialog::reprendre(const AppUser& lu) {
    // A save under way has nothing to read.
    if (envoi_)
        return;
    // Trimmed and coded exactly as in valeursDe(), so that an untouched field compares equal to
    // its source. A name stored as "Ba " is shown with its space but is "Ba" on both sides of the
    // comparison.
    const kept_input::Values saisies{
        {QStringLiteral("prenom"), prenom_->text().trimmed()},
        {QStringLiteral("nom"), nom_->text().trimmed()},
        {QStringLiteral("telephone"), telephone_->text().trimmed()},
        {QStringLiteral("role"), roles_->currentData().toString()},
        {QStringLiteral("actif"), actif_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}};
    // Writes the value just read into the field of one key. The last branch takes whatever is
    // left, which is "actif" today; a new key needs its own branch or it would change the active
    // box.
    const auto remplir = [&](const QString& cle) {
        if (cle == QLatin1String("prenom"))
            prenom_->edit()->setText(lu.prenom);
        else if (cle == QLatin1String("nom"))
            nom_->edit()->setText(lu.nom);
        else if (cle == QLatin1String("telephone"))
            telephone_->edit()->setText(lu.telephone.value_or(QString()));
        else if (cle == QLatin1String("role"))
            roles_->setCurrentIndex(roles_->findData(lu.role.code()));
        else
            actif_->setChecked(lu.actif);
    };
    // Gives the wording for a value read from the service. The role is named by its label, since
    // its code is not what the box shows.
    const auto texte = [&](const QString& cle) {
        if (cle == QLatin1String("role"))
            return kept_input::quoted(lu.role.label());
        if (cle == QLatin1String("actif"))
            return lu.actif ? QStringLiteral("le compte actif") : QStringLiteral("le compte bloqué");
        return kept_input::quoted(valeursDe(lu).value(cle));
    };
    // refill() gets the values read, the values typed and the two callbacks above, and its result
    // decides whether the stored account is replaced. From then on, the id and the password reset
    // use the new copy.
    if (gardes_.refill(valeursDe(lu), saisies, remplir, texte))
        // The save starts from the latest read.
        user_ = lu;
}

void UserFormDialog::montrerEtablissements() {
    const auto valeur = scope_.read(etablissementsListeProvider);
    chargement_->setVisible(valeur.isLoading());
    // The order of the tests matters: the value is opened only once loading and error are ruled
    // out, and the list inside only once the result is not a failure. An empty list counts as no
    // list, and the choice is then hidden.
    const bool liste = !valeur.isLoading() && !valeur.hasError() && !valeur.value().isFailure() &&
                       !valeur.value().value().empty();
    // Read before clear(), which drops the selection. The choice is kept by id rather than by
    // position, because a new list may order its items differently.
    const QString choisi = etablissements_->currentData().toString();
    etablissements_->clear();
    if (liste) {
        etablissements_->addItem(QStringLiteral("Aucun"), QString());
        for (const Etablissement& e : valeur.value().value()) {
            // The name is cut to 360 pixels for display, and the full name goes in the tooltip of
            // the item just added, which is the last one.
            const QString nom = etablissements_->fontMetrics().elidedText(e.nom, Qt::ElideRight, 360);
            etablissements_->addItem(nom, e.id);
            etablissements_->setItemData(etablissements_->count() - 1, e.nom, Qt::ToolTipRole);
        }
        // findData() returns -1 when the earlier choice is no longer listed, and max() turns that
        // into 0, the "Aucun" item. If the choice now sits at index 3, it is selected there.
        etablissements_->setCurrentIndex(std::max(0, etablissements_->findData(choisi)));
    }
    // The box's visibility is also read by envoyer(), which sends no establishment while it is
    // hidden.
    etablissements_->setVisible(liste);
    libelleEtablissement_->setVisible(liste);
}

// Also reached with the Enter key, since valider_ is the default button. A press while an action
// is running is dropped. Otherwise lecture_ receives the send as a callback and decides when it
// runs, so envoyer() must read the fields itself instead of relying on values taken here.
void UserFormDialog::soumettre() {
    // Over the account as the dialog's read brings it, once that read has come.
    if (!envoi_)
        lecture_.save([this] { envoyer(); });
}

void UserFormDialog::envoyer() {
    // The phone and the role are not in either list: the phone is optional and limited while
    // typing, and the role comes from a fixed choice.
    const bool valide = user_ ? ui::validateAll({prenom_, nom_}) : ui::validateAll({email_, prenom_, nom_});
    if (!valide)
        return;
    const QString role = roles_->currentData().toString();
    auto& notifier = scope_.read(userFormProvider.notifier());
    if (!user_) {
        // Stays unset for "Aucun", whose data is empty, and when the choice is hidden for lack of
        // a list. A blank phone, by contrast, is passed on as an empty string.
        std::optional<QString> etablissement;
        if (etablissements_ && etablissements_->isVisible() &&
            !etablissements_->currentData().toString().isEmpty())
            etablissement = etablissements_->currentData().toString();
        CreateUserPayload payload{.email = email_->text().trimmed(),
                                  .nom = nom_->text().trimmed(),
                                  .prenom = prenom_->text().trimmed(),
                                  .role = role,
                                  .telephone = telephone_->text().trimmed(),
                                  .etablissementId = etablissement};
        // Nothing is awaited here. The dialog learns the outcome from the state changes that
        // reagir() receives.
        async::fireAndForget(notifier.creer(std::move(payload)), QStringLiteral("Création d'un compte"));
        return;
    }
    UpdateUserPayload payload{.nom = nom_->text().trimmed(),
                              .prenom = prenom_->text().trimmed(),
                              .telephone = telephone_->text().trimmed(),
                              .role = role,
                              .actif = actif_->isChecked()};
    // The id comes from the stored account and the rest from the fields, so every editable value
    // is sent, changed or not.
    async::fireAndForget(notifier.modifier(user_->id, std::move(payload)),
                         QStringLiteral("Modification d'un compte"));
}

void UserFormDialog::reagir(const UserFormState& etat) {
    // Set before anything else because reject(), closeEvent(), soumettre() and reprendre() all
    // rely on it. Any state other than submitting releases the form, including the idle state that
    // reset() sets, which matches none of the branches below.
    envoi_ = etat.is<UserFormSubmitting>();
    valider_->setBusy(envoi_);
    fermer_->setEnabled(!envoi_);
    if (reinitialiser_)
        reinitialiser_->setEnabled(!envoi_);
    auto& notifier = scope_.read(userFormProvider.notifier());
    // Messages go to the parent because a success closes this dialog, and a message placed on it
    // would vanish with it. The dialog itself serves only when there is no parent.
    QWidget* page = parentWidget() ? parentWidget() : this;

    if (const auto* montre = etat.as<UserFormPasswordShown>()) {
        // Copied out first: montre points into the state, and reset() puts another state in its
        // place.
        const QString motDePasse = montre->motDePasse;
        notifier.reset(); // the password is held nowhere else from here on
        if (!isVisible())
            return;
        motDePasse_ = new MotDePasseDialog(motDePasse, scope_.read(delaiPressePapiersProvider), this);
        motDePasse_->setAttribute(Qt::WA_DeleteOnClose);
        // Once the password dialog is accepted, a creation is finished and the form closes as
        // well. After a password reset the form stays open, so that the edit can go on.
        const bool creation = estCreation();
        connect(motDePasse_, &QDialog::accepted, this, [this, creation] {
            if (creation && isVisible())
                accept();
        });
        // open() returns at once, unlike exec(), so no nested event loop runs inside this state
        // callback. The accepted signal carries on from there.
        motDePasse_->open();
    } else if (etat.is<UserFormSuccess>()) {
        accept();
        notifier.reset();
        ui::showSnackBar(page, QStringLiteral("Modifications enregistrées."), ui::SnackBarKind::Success);
    } else if (const auto* erreur = etat.as<UserFormError>()) {
        // The message is read before reset() replaces the state that erreur points into. The form
        // stays open with its fields as typed, so the user can correct them and try again.
        ui::showSnackBar(page, erreur->failure->message(), ui::SnackBarKind::Error);
        notifier.reset();
    }
}

// Both the "Fermer" button and the Esc key come through here, so disabling the button alone would
// not be enough to hold the dialog open.
void UserFormDialog::reject() {
    if (envoi_)
        return; // the outcome, a password included, must be seen
    QDialog::reject();
}

void UserFormDialog::closeEvent(QCloseEvent* event) {
    // The window's own close request arrives as an event, and is refused under the same condition
    // as reject().
    if (envoi_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace korvane
