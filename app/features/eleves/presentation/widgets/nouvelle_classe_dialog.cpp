/*
 * Builds a form for a class name and level and sends the creation without blocking the interface.
 * The Creer button leads to creer(), which validates, reads the user and the repository from the
 * scope, locks the buttons and starts envoyer(). That coroutine either unlocks the form and shows
 * the error, or stores the new id and accepts; the finished handler set in ouvrir() then passes
 * the id on. The enCours_ flag keeps a second creation from starting meanwhile.
 */
#include "features/eleves/presentation/widgets/nouvelle_classe_dialog.h"

#include "core/auth/session_providers.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/async/clock.h"
#include "framework/async/fire_and_forget.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"
#include "framework/ui/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A heading of the level list with its choices, each a pair of the code sent to the repository and
// the text shown.
struct Groupe {
    const char* titre;
    std::vector<std::pair<const char*, const char*>> niveaux;
};

const std::vector<Groupe>& groupes() {
    static const std::vector<Groupe> g = {
        {"Prescolaire", {{"prescolaire", "Prescolaire"}}},
        {"Primaire",
         {{"primaire_ci", "CI"},
          {"primaire_cp", "CP"},
          {"primaire_ce1", "CE1"},
          {"primaire_ce2", "CE2"},
          {"primaire_cm1", "CM1"},
          {"primaire_cm2", "CM2"}}},
        {"College", {{"college_6e", "6e"}, {"college_5e", "5e"}, {"college_4e", "4e"}, {"college_3e", "3e"}}},
        {"Lycee", {{"lycee_2nd", "2nde"}, {"lycee_1ere", "1ere"}, {"lycee_terminale", "Terminale"}}},
        {"Formation professionnelle",
         {{"formation_elementaire", "Niveau élémentaire"}, {"formation_moyen", "Niveau moyen"}}},
        {"Superieur",
         {{"superieur_l1", "Licence 1"},
          {"superieur_l2", "Licence 2"},
          {"superieur_l3", "Licence 3"},
          {"superieur_m1", "Master 1"},
          {"superieur_m2", "Master 2"}}},
    };
    return g;
}

} // namespace

QString NouvelleClasseDialog::anneeAcademique(const QDate& aujourdHui) {
    // 31 August 2026 gives 2025, so "2025-2026"; 1 September 2026 gives 2026, so "2026-2027".
    const int debut = aujourdHui.month() >= 9 ? aujourdHui.year() : aujourdHui.year() - 1;
    return QStringLiteral("%1-%2").arg(debut).arg(debut + 1);
}

// The scope is kept by reference and read when Creer is pressed, so it must outlive the dialog.
NouvelleClasseDialog::NouvelleClasseDialog(state::ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , scope_(scope) {
    setObjectName(QStringLiteral("nouvelleClasseDialog"));
    setWindowTitle(QStringLiteral("Nouvelle classe"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    colonne->addWidget(ui::makeText(ui::Text::Section, QStringLiteral("Nouvelle classe"), {}, this));

    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Nom de la classe"), {}, this));
    nom_ = new ui::TextField(this);
    nom_->setObjectName(QStringLiteral("nomClasse"));
    nom_->setFixedWidth(360);
    nom_->edit()->setPlaceholderText(QStringLiteral("ex. 6e A"));
    nom_->edit()->setAccessibleName(QStringLiteral("Nom de la classe"));
    nom_->edit()->addAction(icone(QStringLiteral("label"), palette::green, 18), QLineEdit::LeadingPosition);
    nom_->setValidator([](const QString& t) -> std::optional<QString> {
        // Both tests use the trimmed text because creer() sends it trimmed: 50 letters with spaces
        // around them pass, 51 letters do not.
        if (t.trimmed().isEmpty())
            return QStringLiteral("Nom requis");
        // The store holds no longer name.
        if (t.trimmed().size() > kNomMax)
            return QStringLiteral("%1 caractères maximum").arg(kNomMax);
        return std::nullopt;
    });
    colonne->addWidget(nom_);

    colonne->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Niveau"), {}, this));
    niveau_ = new QComboBox(this);
    niveau_->setObjectName(QStringLiteral("niveau"));
    niveau_->setFixedWidth(360);
    auto* modele = new QStandardItemModel(niveau_);
    for (const Groupe& g : groupes()) {
        auto* titre = new QStandardItem(QString::fromUtf8(g.titre));
        // A heading, not a choice.
        titre->setFlags(Qt::NoItemFlags);
        QFont f = titre->font();
        f.setBold(true);
        titre->setFont(f);
        titre->setForeground(QColor(0x6B, 0x72, 0x80));
        modele->appendRow(titre);
        for (const auto& [code, texte] : g.niveaux) {
            auto* item = new QStandardItem(QStringLiteral("   ") + QString::fromUtf8(texte));
            // Only choices carry a code. Selection therefore works by code, not by row or by the
            // indented text.
            item->setData(QString::fromUtf8(code), Qt::UserRole);
            modele->appendRow(item);
        }
    }
    niveau_->setModel(modele);
    // Must follow setModel(), because the search runs in the combo's current model. Headings take
    // rows too: "6e" is at row 10, after three headings and seven levels.
    niveau_->setCurrentIndex(niveau_->findData(QStringLiteral("college_6e")));
    colonne->addWidget(niveau_);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
    annuler_->setProperty("variant", QStringLiteral("text"));
    // Buttons in a dialog are auto-default otherwise, and Enter would press Annuler while it has
    // the focus.
    annuler_->setAutoDefault(false);
    creer_ = new QPushButton(QStringLiteral("Creer"), this);
    creer_->setProperty("variant", QStringLiteral("prominent"));
    creer_->setDefault(true);
    boutons->addWidget(annuler_);
    boutons->addWidget(creer_);
    colonne->addLayout(boutons);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(creer_, &QPushButton::clicked, this, &NouvelleClasseDialog::creer);
}

QString NouvelleClasseDialog::niveauChoisi() const {
    return niveau_->currentData(Qt::UserRole).toString();
}

// Keeps the flag, the label and both buttons in step. creer() locks with it and envoyer() unlocks
// on failure; success leaves the form locked because the dialog closes.
void NouvelleClasseDialog::setCreation(bool enCours) {
    enCours_ = enCours;
    creer_->setText(enCours ? QStringLiteral("Creation...") : QStringLiteral("Creer"));
    creer_->setEnabled(!enCours);
    annuler_->setEnabled(!enCours);
}

// A coroutine of its own, its arguments held by value in its frame: it outlives the dialog.
QCoro::Task<> NouvelleClasseDialog::envoyer(std::shared_ptr<ClasseRepository> repository, QString annee,
                                            QString etablissementId, QString niveau, QString nom,
                                            QPointer<NouvelleClasseDialog> self) {
    auto creation = repository->creerClasse(annee, etablissementId, niveau, nom);
    const Result<Classe> r = co_await std::move(creation);
    // The dialog may have been closed during the wait. The QPointer is null once it is deleted,
    // and the visibility test covers the time between closing and deletion; the result is then
    // dropped and no widget is touched.
    if (!self || !self->isVisible())
        co_return;
    if (r.isFailure()) {
        self->setCreation(false);
        ui::showSnackBar(self, r.failure()->message(), ui::SnackBarKind::Error);
        co_return;
    }
    // Stored before accept(), whose finished signal makes the handler in ouvrir() read it.
    self->classeCreee_ = r.value().id;
    self->accept();
}

void NouvelleClasseDialog::creer() {
    if (enCours_ || !nom_->validate())
        return;
    const std::optional<User> user = scope_.read(currentUserProvider);
    const QString etablissementId = user && user->etablissementId ? *user->etablissementId : QString();
    // No user, no establishment and an empty establishment id all come to an empty string here,
    // before the form is locked.
    if (etablissementId.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Aucun etablissement rattache."));
        return;
    }
    // Locked before the coroutine starts: a QCoro task runs at once up to its first suspension, so
    // a failure that comes without waiting would unlock the form first and this call would then
    // lock it for good.
    setCreation(true);
    const QString annee = anneeAcademique(async::clock().nowLocal().date());
    auto repository = scope_.read(classeRepositoryProvider);
    QPointer<NouvelleClasseDialog> self(this);
    async::fireAndForget(
        envoyer(repository, annee, etablissementId, niveauChoisi(), nom_->text().trimmed(), self),
        QStringLiteral("Création de classe"));
}

NouvelleClasseDialog* NouvelleClasseDialog::ouvrir(state::ProviderScope& scope, QWidget* parent,
                                                   std::function<void(std::optional<QString>)> onFerme) {
    auto* dialog = new NouvelleClasseDialog(scope, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog still exists when finished is emitted, so its id can be read. onFerme is called
    // without a test and must hold a function.
    connect(dialog, &QDialog::finished, dialog, [dialog, onFerme = std::move(onFerme)](int resultat) {
        onFerme(resultat == QDialog::Accepted ? dialog->classeCreee_ : std::nullopt);
    });
    dialog->open();
    // WA_DeleteOnClose makes the dialog free itself, so the caller must not use this pointer after
    // closing.
    return dialog;
}

} // namespace korvane
