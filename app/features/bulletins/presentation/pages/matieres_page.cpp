/*
 * Lists an establishment's subjects as cards and opens the dialog that creates or edits one. The
 * base page provides the shell and calls back into render(), refresh() and create(). Both the
 * pencil on a card and the create buttons end in ouvrirFormulaire(), which needs an establishment
 * id. An accepted dialog does not touch the list itself: it invalidates matieresListeProvider, the
 * provider that render() watches.
 */
#include "features/bulletins/presentation/pages/matieres_page.h"

#include "core/auth/session_providers.h"
#include "core/theme/palette.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

const QColor vertActif(0x15, 0x80, 0x3D);
const QColor grisInactif(0x9C, 0xA3, 0xAF);

// A round dot of one colour.
QLabel* point(const QColor& couleur) {
    auto* p = ui::makeText(ui::Text::Caption, QStringLiteral("●"), {.color = couleur});
    return p;
}

// The status colour is chosen once and shared by the dot and its label, so the two cannot
// disagree. The code square stays green whatever the state.
QWidget* tuileMatiere(const Matiere& m, std::function<void()> modifier) {
    const ManagementTile tuile = managementTile("matiereId", m.id);
    QHBoxLayout* rangee = tuile.row;
    rangee->addWidget(new CarreCode(m.code, palette::green, 44));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::makeText(ui::Text::Body, m.libelle, {.strong = true}, "titre"));
    auto* etat = new QHBoxLayout;
    etat->setSpacing(6);
    const QColor couleur = m.actif ? vertActif : grisInactif;
    etat->addWidget(point(couleur));
    etat->addWidget(ui::makeText(ui::Text::Caption,
                                 m.actif ? QStringLiteral("Active") : QStringLiteral("Désactivée"),
                                 {.color = couleur}, "etat"));
    // Takes up the spare width so the dot and its label stay packed to the left.
    etat->addStretch(1);
    textes->addLayout(etat);
    rangee->addLayout(textes, 1);
    addEditPencil(tuile, std::move(modifier));
    return tuile.card;
}

} // namespace

MatieresPage::MatieresPage(state::ProviderScope& scope, QWidget* parent)
    : ManagementListPage(scope,
                         {.title = QStringLiteral("Matières"),
                          .objectName = QStringLiteral("matieresPage"),
                          .createEmpty = QStringLiteral("Créer une matière"),
                          .emptyIcon = QStringLiteral("notes"),
                          .emptyTitle = QStringLiteral("Aucune matière"),
                          .emptyText = QStringLiteral("Créez les matières enseignées dans votre établissement\n"
                                                      "(Mathématiques, Français, Histoire-Géo…)."),
                          .addFloating = QStringLiteral("Nouvelle matière")},
                         parent) {}

// Finds the dialog through Qt parentage, which works because ouvrirFormulaire() makes the page its
// parent. Returns null when no dialog exists.
MatiereDialog* MatieresPage::dialogue() const {
    return findChild<MatiereDialog*>();
}

void MatieresPage::render() {
    // The click handler captures the subject by value, since it runs long after this loop's
    // reference to the list element has gone.
    afficherListe(corps(), watch(matieresListeProvider),
                  [this](const Matiere& m) { return tuileMatiere(m, [this, m] { ouvrirFormulaire(m); }); });
}

void MatieresPage::refresh() {
    scope().invalidate(matieresListeProvider);
}

void MatieresPage::create() {
    ouvrirFormulaire(std::nullopt);
}

void MatieresPage::ouvrirFormulaire(std::optional<Matiere> matiere) {
    const std::optional<User> utilisateur = scope().read(currentUserProvider);
    // A missing user, a user without an establishment and an empty id all become an empty string,
    // so one test covers the three.
    const QString etablissement = utilisateur ? utilisateur->etablissementId.value_or(QString()) : QString();
    if (etablissement.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Établissement introuvable."), ui::SnackBarKind::Error, 4s);
        return;
    }
    auto* dialogue = new MatiereDialog(scope(), std::move(matiere), etablissement, this);
    // The dialog deletes itself once closed; without this, closed dialogs would pile up as
    // children and dialogue() would still find them.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MatieresPage> moi(this);
    // Listens for the end of the dialog and not for a save: a cancelled dialog leaves the provider
    // alone and causes no reload.
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        if (moi && resultat == QDialog::Accepted)
            moi->scope().invalidate(matieresListeProvider);
    });
    dialogue->open();
}

} // namespace korvane
