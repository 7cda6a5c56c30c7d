/*
 * Edits one establishment in a form generated from the kChamps table and saves it through
 * EtabActionNotifier. The keys of that table link each editor to its note, its initial value and
 * its place in the payload. The dialog opens on the values it was given, then follows a new read
 * of the list, which reprendre() sets against what has been typed. A save goes from enregistrer()
 * through lecture_ to envoyer(), after which attendreModification() closes the dialog or shows the
 * failure.
 */
#include "features/etablissements/presentation/widgets/etablissement_edit_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Chooses the editor: MultiLigne gives a QPlainTextEdit, the others a QLineEdit. Telephone, Email
// and Web only add hints for the input method; no validator checks what is typed.
enum class Clavier { Texte, Telephone, Email, Web, MultiLigne };

// The key and the icon name are read as Latin-1 and should stay plain ASCII; the label, the help
// and the heading are read as UTF-8 and may hold accents.
struct Champ {
    const char* cle;
    const char* libelle;
    const char* icone;
    Clavier clavier;
    const char* aide;              // nullptr: none
    const char* section = nullptr; // heading shown above the field
};

// The rows appear on screen in this order, and a heading moves with the row that carries it. A new
// key also needs an entry in valeurInitiale(), or its field opens empty, and one in the payload of
// envoyer(), or its text is not sent.
const Champ kChamps[] = {
    {"nom", "Nom *", "business", Clavier::Texte, nullptr},
    {"sousTitre", "Sous-titre", "document", Clavier::Texte,
     "Sous le nom, en tête des documents (ex. GROUPE SCOLAIRE KORVANE)"},
    {"adresse", "Adresse / BP", "place", Clavier::Texte, nullptr},
    {"telephone", "Téléphone", "phone", Clavier::Telephone, nullptr},
    {"email", "E-mail", "email", Clavier::Email, nullptr},
    {"siteWeb", "Site web", "language", Clavier::Web, "ex. https://www.ecole-exemple.ne"},
    {"numeroEmployeur", "N° employeur CNSS", "badge", Clavier::Texte, nullptr},
    {"directeur", "Directeur", "person", Clavier::Texte, nullptr},
    {"tutelles", "Ministères de tutelle", "shield", Clavier::MultiLigne,
     "Une ligne par ministère (sous « RÉPUBLIQUE DU NIGER »)", "Relevé de notes (LMD)"},
    {"devise", "Devise", "info", Clavier::Texte, "ex. Savoir – Rigueur – Excellence"},
    {"releveTutelles", "Ministère(s) de tutelle", "shield", Clavier::MultiLigne, "Une ligne par ministère",
     "Relevé des notes par modules (ex. ASB)"},
    {"releveEcole", "Nom de l'école", "school", Clavier::Texte, "ex. KORVANE"},
    {"releveSignataire", "Signature", "edit", Clavier::Texte, "ex. DE LA DIRECTRICE DES ETUDES"},
};

// An absent text and an empty one look the same in an editor, and both are saved as null.
QString texteDe(const std::optional<QString>& valeur) {
    return valeur.value_or(QString());
}

// Gives the text as it is stored, untrimmed; valeursDe() trims it for comparison.
QString valeurInitiale(const Etablissement& e, const QString& cle) {
    const std::pair<const char*, QString> valeurs[] = {
        {"nom", e.nom},
        {"sousTitre", texteDe(e.sousTitre)},
        {"adresse", texteDe(e.adresse)},
        {"telephone", texteDe(e.telephone)},
        {"email", texteDe(e.email)},
        {"siteWeb", texteDe(e.siteWeb)},
        {"numeroEmployeur", texteDe(e.numeroEmployeur)},
        {"directeur", texteDe(e.directeur)},
        {"tutelles", texteDe(e.tutelles)},
        {"devise", texteDe(e.devise)},
        {"releveTutelles", texteDe(e.releveTutelles)},
        {"releveEcole", texteDe(e.releveEcole)},
        {"releveSignataire", texteDe(e.releveSignataire)},
    };
    for (const auto& [c, v] : valeurs)
        if (cle == QLatin1String(c))
            return v;
    // An unknown key gives an empty text, not an error.
    return {};
}

// Compared as the save reads them.
kept_input::Values valeursDe(const Etablissement& e) {
    kept_input::Values v;
    for (const Champ& c : kChamps)
        v.insert(QString::fromLatin1(c.cle), valeurInitiale(e, QString::fromLatin1(c.cle)).trimmed());
    return v;
}

} // namespace

EtablissementEditDialog::EtablissementEditDialog(state::ProviderScope& scope, Etablissement etablissement,
                                                 QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , etablissement_(std::move(etablissement))
    , erreurNom_(nullptr)
    , bande_(new page_parts::BandeErreur)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , enregistrer_(new ui::BusyButton(QStringLiteral("Enregistrer"))) {
    setObjectName(QStringLiteral("etablissementEditDialog"));
    // The code cannot be edited here, so the title is set once and not again when reprendre()
    // replaces etablissement_.
    const QString titre = QStringLiteral("Modifier ") + etablissement_.code;
    setWindowTitle(titre);
    resize(560, 640);
    const AppColorScheme couleurs = AppTheme::light().colors();

    auto* formulaire = new QWidget;
    auto* champs = new QVBoxLayout(formulaire);
    champs->setContentsMargins(0, 0, 8, 0);
    champs->setSpacing(4);
    champs->addWidget(bande_);
    for (const Champ& c : kChamps) {
        const QString cle = QString::fromLatin1(c.cle);
        if (c.section) {
            champs->addSpacing(14);
            champs->addWidget(ui::makeText(ui::Text::Section, QString::fromUtf8(c.section),
                                           {.size = ui::TextSize::Small, .color = palette::green}));
        }
        champs->addSpacing(6);
        champs->addWidget(ui::makeText(ui::Text::Body, QString::fromUtf8(c.libelle), {.strong = true}));
        auto* ligne = new QHBoxLayout;
        ligne->setSpacing(10);
        auto* pictogramme = new QLabel;
        pictogramme->setPixmap(pixmapIcone(QString::fromLatin1(c.icone), couleurs.onSurfaceVariant, 20));
        // Beside a tall editor the icon stays level with the first line instead of the middle.
        ligne->addWidget(pictogramme, 0, c.clavier == Clavier::MultiLigne ? Qt::AlignTop : Qt::AlignVCenter);
        QWidget* editeur = nullptr;
        const QString initiale = valeurInitiale(etablissement_, cle);
        if (c.clavier == Clavier::MultiLigne) {
            auto* zone = new QPlainTextEdit(initiale);
            // The height follows the font: with a line spacing of 16 pixels the zone measures from
            // 2 * 16 + 20 = 52 to 4 * 16 + 20 = 84 pixels, and longer text scrolls inside it.
            const int hauteurLigne = QFontMetrics(zone->font()).lineSpacing();
            zone->setMinimumHeight(2 * hauteurLigne + 20);
            zone->setMaximumHeight(4 * hauteurLigne + 20);
            // Tab goes to the next field, as in the single-line editors, instead of inserting a
            // tab character.
            zone->setTabChangesFocus(true);
            editeur = zone;
        } else {
            auto* champ = new QLineEdit(initiale);
            if (c.clavier == Clavier::Telephone)
                champ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            else if (c.clavier == Clavier::Email)
                champ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
            else if (c.clavier == Clavier::Web)
                champ->setInputMethodHints(Qt::ImhUrlCharactersOnly);
            editeur = champ;
        }
        editeur->setObjectName(cle);
        editeur->setAccessibleName(QString::fromUtf8(c.libelle));
        ligne->addWidget(editeur, 1);
        champs->addLayout(ligne);
        // The map only refers to the editor; the form widget owns it through its layout.
        editeurs_[cle] = editeur;
        QLabel* note = gardes_.note(cle);
        // The left margin of 30 is the icon's 20 plus the row spacing of 10, which lines the note
        // up with the editor. The name error and the help text use the same value.
        note->setContentsMargins(30, 0, 0, 0);
        champs->addWidget(note);
        // erreurNom_ is created only when the loop reaches this key, and envoyer() and erreurNom()
        // use it without a null test, so kChamps must keep its "nom" row.
        if (cle == QLatin1String("nom")) {
            erreurNom_ = ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Error});
            erreurNom_->setObjectName(QStringLiteral("erreurNom"));
            erreurNom_->setContentsMargins(30, 0, 0, 0);
            erreurNom_->hide();
            champs->addWidget(erreurNom_);
        }
        if (c.aide) {
            auto* aide =
                ui::makeText(ui::Text::Caption, QString::fromUtf8(c.aide), {.tone = ui::Tone::Muted});
            aide->setWordWrap(true);
            aide->setContentsMargins(30, 0, 0, 0);
            champs->addWidget(aide);
        }
    }
    champs->addStretch(1);

    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(formulaire);

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    enregistrer_->setObjectName(QStringLiteral("boutonEnregistrer"));
    // Enter in a single-line editor triggers the save, whereas in a multi-line zone it starts a
    // new line.
    enregistrer_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(enregistrer_, &QPushButton::clicked, this, &EtablissementEditDialog::enregistrer);
    lecture_.setButton(enregistrer_);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(enregistrer_);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 16, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Title, titre));
    colonne->addWidget(defilement, 1);
    colonne->addLayout(boutons);
    colonne->addWidget(lecture_.waitingLine());

    // Never the list the page read earlier: the establishment as it is now.
    gardes_.filled(valeursDe(etablissement_));
    // Connected last, because the callback works on the editors and notes built above.
    kept_input::followAfresh(
        scope_, etablissementsListeProvider, this,
        [this](const state::AsyncValue<Result<std::vector<Etablissement>>>& valeur) {
            // A read that is still loading or has failed leaves the form as it is.
            if (!valeur.isData() || !valeur.value().isSuccess())
                return;
            // If the list no longer holds this id, nothing matches and the form keeps its values.
            for (const Etablissement& e : valeur.value().value())
                if (e.id == etablissement_.id)
                    reprendre(e);
        },
        lecture_);
}

// Called only with an establishment of the same id, so the id sent by a later save does not
// change.
void EtablissementEditDialog::reprendre(const Etablissement& lu) {
    // A save under way has nothing to read.
    if (enCours_)
        return;
    // The typed texts are trimmed like those of valeursDe(), so "Niamey " typed over "Niamey" does
    // not count as a difference.
    kept_input::Values saisies;
    for (const Champ& c : kChamps)
        saisies.insert(QString::fromLatin1(c.cle), valeur(QString::fromLatin1(c.cle)).trimmed());
    // Both callbacks use the untrimmed text, so a rewritten field shows exactly what was read.
    // They capture local variables by reference and must not be kept after this call.
    // etablissement_ is replaced only when refill() returns true.
    if (gardes_.refill(
            valeursDe(lu), saisies, [&](const QString& cle) { setValeur(cle, valeurInitiale(lu, cle)); },
            [&](const QString& cle) { return kept_input::quoted(valeurInitiale(lu, cle)); }))
        // The save starts from the latest read.
        etablissement_ = lu;
}

// Null for an unknown key. qobject_cast accepts null, so valeur() then returns an empty text and
// setValeur() does nothing.
QWidget* EtablissementEditDialog::editeur(const QString& cle) const {
    const auto it = editeurs_.find(cle);
    return it == editeurs_.end() ? nullptr : it->second;
}

QString EtablissementEditDialog::valeur(const QString& cle) const {
    QWidget* e = editeur(cle);
    if (auto* ligne = qobject_cast<QLineEdit*>(e))
        return ligne->text();
    // Line breaks are kept as "\n", so a list typed with one ministry per line stays that way.
    if (auto* zone = qobject_cast<QPlainTextEdit*>(e))
        return zone->toPlainText();
    return {};
}

// Both setters replace the whole text and clear the editor's undo history.
void EtablissementEditDialog::setValeur(const QString& cle, const QString& texte) {
    QWidget* e = editeur(cle);
    if (auto* ligne = qobject_cast<QLineEdit*>(e))
        ligne->setText(texte);
    else if (auto* zone = qobject_cast<QPlainTextEdit*>(e))
        zone->setPlainText(texte);
}

QString EtablissementEditDialog::erreurNom() const {
    // isHidden() is used rather than isVisible() because a label in a dialog that is not on screen
    // is never visible, even when it holds an error.
    return erreurNom_->isHidden() ? QString() : erreurNom_->text();
}

QString EtablissementEditDialog::texteErreur() const {
    return bande_->isHidden() ? QString() : bande_->texte();
}

void EtablissementEditDialog::setEnCours(bool enCours) {
    // The flag also makes enregistrer() and reprendre() return early, so while it is set no second
    // save starts and no read changes the fields.
    enCours_ = enCours;
    annuler_->setEnabled(!enCours);
    enregistrer_->setBusy(enCours);
}

// Parameters, not lambda captures: they live in the coroutine's frame across the await.
QCoro::Task<> EtablissementEditDialog::attendreModification(QPointer<EtablissementEditDialog> moi,
                                                            EtabActionNotifier& notifier, QString id,
                                                            ModifierEtablissementPayload payload) {
    const FailurePtr echec = co_await notifier.modifier(std::move(id), std::move(payload));
    // The dialog may have been closed and deleted during the request, so the QPointer is tested
    // before anything of it is touched.
    if (!moi)
        co_return;
    // A null failure is a success. The dialog just closes, and the page shows the message
    // published by the notifier.
    if (!echec) {
        moi->accept();
        co_return;
    }
    moi->bande_->setTexte(echec->message());
    // The fields keep what was typed, so the user can correct it and save again.
    moi->setEnCours(false);
}

void EtablissementEditDialog::enregistrer() {
    // Over the establishment as the dialog's read brings it, once that read has come.
    if (!enCours_)
        lecture_.save([this] { envoyer(); });
}

// Runs when lecture_ lets the save through, so it sends the editors' content at that moment, which
// may be later than the click.
void EtablissementEditDialog::envoyer() {
    // Trimmed as toJson() does it: a name made of spaces would otherwise be sent as "". The test
    // comes before setEnCours(true), so a refused form stays usable.
    const bool nomValide = !valeur(QStringLiteral("nom")).trimmed().isEmpty();
    erreurNom_->setText(nomValide ? QString() : QStringLiteral("Nom requis"));
    erreurNom_->setVisible(!nomValide);
    if (!nomValide)
        return;
    // Clears the message of an earlier failed attempt before the new one starts.
    bande_->setTexte({});
    setEnCours(true);
    // The keys must match kChamps exactly: a misspelt one would read as empty text, be sent as
    // null and clear the stored value.
    const auto v = [this](const char* cle) { return valeur(QString::fromLatin1(cle)); };
    // Designated initialisers must follow the order in which the struct declares its fields. The
    // texts go in as typed, since toJson() trims them.
    ModifierEtablissementPayload payload{.nom = v("nom"),
                                         .sousTitre = v("sousTitre"),
                                         .adresse = v("adresse"),
                                         .telephone = v("telephone"),
                                         .email = v("email"),
                                         .siteWeb = v("siteWeb"),
                                         .numeroEmployeur = v("numeroEmployeur"),
                                         .directeur = v("directeur"),
                                         .tutelles = v("tutelles"),
                                         .devise = v("devise"),
                                         .releveTutelles = v("releveTutelles"),
                                         .releveEcole = v("releveEcole"),
                                         .releveSignataire = v("releveSignataire")};
    // The click handler cannot wait for the answer, so the coroutine gets its own id and payload,
    // and the dialog only as a QPointer.
    async::fireAndForget(attendreModification(this, scope_.read(etabActionProvider.notifier()),
                                              etablissement_.id, std::move(payload)),
                         QStringLiteral("Modification d'un établissement"));
}

} // namespace korvane
