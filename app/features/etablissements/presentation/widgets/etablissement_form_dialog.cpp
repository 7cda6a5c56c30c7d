/*
 * Builds a form from a table of field definitions, checks it on submit and hands a trimmed payload
 * to the establishment action notifier. The constructor fills champs_ in table order and soumettre
 * reads it back by position, so the two must change together. The state of etabActionProvider
 * drives whether the create button is enabled. The creation is started but not awaited, so its
 * result does not come back to this dialog.
 */
#include "features/etablissements/presentation/widgets/etablissement_form_dialog.h"

#include "core/widgets/page_parts.h"
#include "features/etablissements/presentation/providers/etablissements_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The returned validator holds its own copy of the message, so it can outlive the argument. Text
// made of spaces alone counts as missing: "   " trims to "" and yields the message, while nullopt
// means valid.
ui::TextField::Validator requis(const QString& message) {
    return [message](const QString& texte) -> std::optional<QString> {
        if (texte.trimmed().isEmpty())
            return message;
        return std::nullopt;
    };
}

} // namespace

EtablissementFormDialog::EtablissementFormDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , creer_(new QPushButton(QStringLiteral("Créer")))
    , annuler_(new QPushButton(QStringLiteral("Annuler"))) {
    setObjectName(QStringLiteral("etablissementFormDialog"));
    setWindowTitle(QStringLiteral("Nouvel établissement"));
    setMinimumWidth(460);

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(6);
    colonne->addWidget(ui::makeText(ui::Text::Title, QStringLiteral("Nouvel établissement")));
    colonne->addSpacing(8);

    // A row's message doubles as its required flag: a null one leaves the field without a
    // validator.
    struct Definition {
        const char* libelle;
        const char* message; // nullptr: optional
        bool telephone;
    };
    // The row order fixes the indices used by soumettre: 0 name, 1 code, 2 region, 3 commune, 4
    // telephone, 5 director. Inserting or moving a row means renumbering there.
    const Definition definitions[] = {
        {"Nom *", "Nom requis", false},           {"Code * (ex: LYC-NIA-01)", "Code requis", false},
        {"Région *", "Région requise", false},    {"Commune (optionnel)", nullptr, false},
        {"Téléphone (optionnel)", nullptr, true}, {"Directeur (optionnel)", nullptr, false},
    };
    for (const auto& d : definitions) {
        const QString libelle = QString::fromUtf8(d.libelle);
        auto* champ = new ui::TextField;
        champ->edit()->setAccessibleName(libelle);
        if (d.message)
            champ->setValidator(requis(QString::fromUtf8(d.message)));
        // The hint guides on-screen keyboards; it does not reject letters typed on a physical one.
        if (d.telephone)
            champ->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        colonne->addWidget(ui::makeText(ui::Text::Body, libelle, {.strong = true}));
        colonne->addWidget(champ);
        // The full label is the lookup key of champ(), so "Nom" does not find "Nom *", and
        // rewording a label changes its key.
        champs_.emplace_back(libelle, champ);
    }

    annuler_->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler_->setProperty("variant", QStringLiteral("text"));
    creer_->setObjectName(QStringLiteral("boutonCreer"));
    creer_->setDefault(true);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &EtablissementFormDialog::soumettre);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(creer_);
    colonne->addSpacing(8);
    colonne->addLayout(boutons);

    // States other than EtabSubmitting turn the button back on, so it does not stay off once an
    // action has ended, whatever the result.
    scope_.listen(
        etabActionProvider, this,
        [this](const EtabActionState& etat) { creer_->setEnabled(!etat.is<EtabSubmitting>()); }, true);
}

ui::TextField* EtablissementFormDialog::champ(const QString& libelle) const {
    for (const auto& [nom, champ] : champs_)
        if (nom == libelle)
            return champ;
    return nullptr;
}

void EtablissementFormDialog::soumettre() {
    bool valide = true;
    // validate() stands before && so that it runs on the later fields too; the other way round,
    // the first invalid field would stop the checks on the rest.
    for (const auto& [nom, champ] : champs_)
        valide = champ->validate() && valide;
    if (!valide)
        return;
    const auto valeur = [this](int i) { return champs_[std::size_t(i)].second->text().trimmed(); };
    // Designated initialisers must follow the member order of the struct, not that of the form,
    // which is why index 4 comes before index 3.
    CreateEtablissementPayload payload{.nom = valeur(0),
                                       .code = valeur(1),
                                       .region = valeur(2),
                                       .telephone = valeur(4),
                                       .commune = valeur(3),
                                       .directeur = valeur(5)};
    async::fireAndForget(scope_.read(etabActionProvider.notifier()).creer(std::move(payload)),
                         QStringLiteral("Création d'un établissement"));
    // Accepted means that the creation was started, not that it succeeded.
    accept();
}

} // namespace korvane
