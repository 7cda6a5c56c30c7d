/*
 * Lists the evaluation periods of an academic year as cards and opens the dialog that creates or
 * edits one. render() watches two providers, the year for the title and the periods for the list.
 * The pencil and the create buttons both lead to ouvrirFormulaire(), which passes the
 * establishment and the year to the dialog. When the dialog is accepted, periodesListeProvider is
 * invalidated, which is the same step refresh() takes.
 */
#include "features/bulletins/presentation/pages/periodes_page.h"

#include "core/auth/session_providers.h"
#include "core/theme/palette.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/bulletins/presentation/widgets/periode_dialog.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor vertOuverte(0x15, 0x80, 0x3D);
const QColor grisCloturee(0x4B, 0x55, 0x63);

// The open state leaves the switch and shares the final return, which also gives a colour to a
// value outside the listed cases. There is no default label, so a compiler that checks enum
// switches can point out a newly added state.
QColor couleurStatut(StatutPeriode statut) {
    switch (statut) {
    case StatutPeriode::verrouillee:
        return palette::amber;
    case StatutPeriode::cloturee:
        return grisCloturee;
    case StatutPeriode::ouverte:
        break;
    }
    return vertOuverte;
}

// An invalid date becomes a dash, so a period with no usable end reads "Du 01/09/2025 au —" and
// not a blank.
QString dateCourte(const json::PreciseDateTime& d) {
    return d.isValid() ? d.when.date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

QWidget* tuilePeriode(const PeriodeEvaluation& p, std::function<void()> modifier) {
    const QColor couleur = couleurStatut(p.statut);
    const ManagementTile tuile = managementTile("periodeId", p.id);
    QHBoxLayout* rangee = tuile.row;
    // Keeps what comes before the first space, so that the text fits the 44-pixel square: a
    // display code "T1 2025" would show as "T1". A code without a space is kept whole.
    auto* carre = new CarreCode(p.codeAffichage().section(QLatin1Char(' '), 0, 0), couleur, 44);
    carre->setObjectName(QStringLiteral("code"));
    rangee->addWidget(carre);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::makeText(ui::Text::Body, p.libelle, {.strong = true}, "titre"));
    textes->addWidget(ui::makeText(ui::Text::Caption,
                                   QStringLiteral("Du ") + dateCourte(p.dateDebut) + QStringLiteral(" au ") +
                                       dateCourte(p.dateFin),
                                   {.tone = ui::Tone::Muted}, "dates"));
    rangee->addLayout(textes, 1);
    // The status chip uses the same colour as the code square, both taken from couleurStatut().
    auto* puce = new Puce(p.statut.libelle(), couleur);
    puce->setObjectName(QStringLiteral("statut"));
    rangee->addWidget(puce, 0, Qt::AlignVCenter);
    addEditPencil(tuile, std::move(modifier));
    return tuile.card;
}

} // namespace

PeriodesPage::PeriodesPage(state::ProviderScope& scope, QWidget* parent)
    : ManagementListPage(scope,
                         {.title = QStringLiteral("Trimestres"),
                          .objectName = QStringLiteral("periodesPage"),
                          .createEmpty = QStringLiteral("Créer un trimestre"),
                          .emptyIcon = QStringLiteral("calendar"),
                          .emptyTitle = QStringLiteral("Aucune période"),
                          .emptyText = QStringLiteral("Créez les 3 trimestres de l'année académique\n"
                                                      "pour pouvoir saisir des notes."),
                          .addFloating = QStringLiteral("Nouvelle période")},
                         parent) {}

// Relies on the dialog being a child of the page, as ouvrirFormulaire() makes it. Returns null
// when there is none.
PeriodeDialog* PeriodesPage::dialogue() const {
    return findChild<PeriodeDialog*>();
}

void PeriodesPage::render() {
    // Set here and not in the constructor because the year comes from a watched provider. The
    // plain "Trimestres" given to the base class stands until the first render.
    appBar()->setTitle(QStringLiteral("Trimestres · ") + watch(anneeAcademiqueBulletinsProvider));
    afficherListe(corps(), watch(periodesListeProvider), [this](const PeriodeEvaluation& p) {
        // The period is copied into the handler, which must still have it when the pencil is
        // clicked later.
        return tuilePeriode(p, [this, p] { ouvrirFormulaire(p); });
    });
}

void PeriodesPage::refresh() {
    scope().invalidate(periodesListeProvider);
}

void PeriodesPage::create() {
    ouvrirFormulaire(std::nullopt);
}

void PeriodesPage::ouvrirFormulaire(std::optional<PeriodeEvaluation> periode) {
    const std::optional<User> utilisateur = scope().read(currentUserProvider);
    const QString etablissement = utilisateur ? utilisateur->etablissementId.value_or(QString()) : QString();
    // Having no user, no establishment and an empty id all end here, before a dialog is created.
    if (etablissement.isEmpty())
        return;
    // The year is read once at opening, so the form keeps the year it was opened with.
    auto* dialogue = new PeriodeDialog(scope(), std::move(periode), etablissement,
                                       scope().read(anneeAcademiqueBulletinsProvider), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PeriodesPage> moi(this);
    // Only an accepted result invalidates the list; closing or cancelling leaves it as it is.
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        if (moi && resultat == QDialog::Accepted)
            moi->scope().invalidate(periodesListeProvider);
    });
    dialogue->open();
}

} // namespace korvane
