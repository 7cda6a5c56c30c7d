/*
 * Lets the user pick a level, an academic year and either a semester or the whole year, then loads
 * the matching minutes, lays them out as a PDF and opens the preview. The level list drives the
 * deliberation list, which is refilled when the level changes. A click on print copies the choices
 * out of the combo boxes and hands them to a static coroutine, which holds the dialog and its
 * parent through QPointer, as either may be destroyed during a wait. Loading errors show in the
 * dialog, PDF errors on the parent.
 */
#include "features/lmd/presentation/pages/proces_verbal_dialog.h"

#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_utils.h"
#include "core/widgets/icone.h"
#include "features/lmd/presentation/pdf/proces_verbal_pdf.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/state/provider_scope.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/dialog_buttons.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

using namespace std::chrono_literals;

namespace {

// Item data of the annual entry, which sits beside the semester ids in the same list; imprimer()
// turns it into an empty optional.
const QString kAnnuel = QStringLiteral("annuel");

// Both tests count: a closed dialog marked for deletion on close still exists until the event loop
// deletes it, and a destroyed one leaves the QPointer null.
bool affiche(const QPointer<ProcesVerbalDialog>& dialogue) {
    return dialogue && dialogue->isVisible();
}

} // namespace

// Takes the start year from the first four characters: "2024-2025" gives 2024, so the loop runs
// from 2021 to 2024 and returns "2021-2022" up to "2024-2025".
QStringList ProcesVerbalDialog::anneesProposees(const QString& anneeCourante) {
    const int y = anneeCourante.left(4).toInt();
    QStringList annees;
    for (int debut = y - 3; debut <= y; ++debut)
        annees << QStringLiteral("%1-%2").arg(debut).arg(debut + 1);
    return annees;
}

ProcesVerbalDialog::ProcesVerbalDialog(state::ProviderScope& scope, ProgrammeDetail programme,
                                       QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , niveaux_(new QComboBox)
    , annees_(new QComboBox)
    , deliberations_(new QComboBox)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , imprimer_(new ui::BusyButton(QStringLiteral("Imprimer"))) {
    setWindowTitle(QStringLiteral("Procès-verbal de délibération"));
    setObjectName(QStringLiteral("procesVerbalDialog"));
    erreur_->setWordWrap(true);
    erreur_->setHidden(true);

    for (const NiveauMaquette& n : programme_.niveaux)
        niveaux_->addItem(n.libelle(), n.id);
    niveaux_->setObjectName(QStringLiteral("niveau"));
    for (const QString& a : anneesProposees(DateUtils::anneeAcademiqueCourante()))
        annees_->addItem(a, a);
    // The current year comes last in the list, so this selects it at opening.
    annees_->setCurrentIndex(annees_->count() - 1);
    annees_->setObjectName(QStringLiteral("annee"));
    deliberations_->setObjectName(QStringLiteral("deliberation"));
    // Needs the level list filled, since it reads the selected level; the signal that repeats the
    // call is connected further down.
    remplirDeliberations();

    auto* formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("Niveau"), niveaux_);
    formulaire->addRow(QStringLiteral("Année académique"), annees_);
    formulaire->addRow(QStringLiteral("Délibération"), deliberations_);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(400);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(erreur_);
    colonne->addSpacing(8);
    colonne->addLayout(formulaire);

    const AppColorScheme couleurs = AppTheme::light().colors();
    imprimer_->setIcon(icone(QStringLiteral("print"), couleurs.onPrimary, 18));
    imprimer_->setSpinnerColor(Qt::white);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(contenu);
    mise->addLayout(ui::dialogButtons(annuler_, imprimer_));

    connect(niveaux_, &QComboBox::currentIndexChanged, this, [this] { remplirDeliberations(); });
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(imprimer_, &QPushButton::clicked, this, &ProcesVerbalDialog::imprimer);
}

// Rebuilds the list from the selected level's semesters, then adds the annual entry and selects
// it, so a change of level drops the earlier choice. A level without semesters leaves that entry
// alone in the list.
void ProcesVerbalDialog::remplirDeliberations() {
    deliberations_->clear();
    const QString niveauId = niveaux_->currentData().toString();
    for (const NiveauMaquette& n : programme_.niveaux)
        if (n.id == niveauId)
            for (const SemestreMaquette& s : n.semestres)
                deliberations_->addItem(QStringLiteral("Semestre ") + QString::number(s.numero), s.id);
    deliberations_->addItem(QStringLiteral("Résultats annuels"), kAnnuel);
    deliberations_->setCurrentIndex(deliberations_->count() - 1);
}

void ProcesVerbalDialog::setErreur(const QString& texte) {
    erreur_->setText(texte);
    erreur_->setHidden(texte.isEmpty());
}

void ProcesVerbalDialog::setOccupe(bool occupe) {
    imprimer_->setBusy(occupe);
    annuler_->setEnabled(!occupe);
}

void ProcesVerbalDialog::imprimer() {
    if (imprimer_->isBusy())
        return;
    setErreur({});
    setOccupe(true);
    const QString choix = deliberations_->currentData().toString();
    // The choices are read here, before the first wait, so the coroutine touches no combo box and
    // goes on with the values of the click even if the dialog is destroyed.
    async::fireAndForget(executer(QPointer<ProcesVerbalDialog>(this), QPointer<QWidget>(parentWidget()),
                                  scope_.read(lmdSuiviProvider), programme_.id, programme_.code,
                                  niveaux_->currentData().toString(), niveaux_->currentText(),
                                  annees_->currentData().toString(),
                                  choix == kAnnuel ? std::nullopt : std::optional<QString>(choix)),
                         QStringLiteral("Procès-verbal de délibération"));
}

// Static and given its arguments by value, so its frame owns what it uses after a co_await; the
// dialog is reached through moi, once affiche() has tested it.
QCoro::Task<> ProcesVerbalDialog::executer(QPointer<ProcesVerbalDialog> moi, QPointer<QWidget> fenetre,
                                           std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                           QString codeProgramme, QString niveauId, QString niveau,
                                           QString annee, std::optional<QString> semestreId) {
    auto logo = LogoPdf::charger();
    co_await std::move(logo);
    // A failed load comes back in reponse.error; the value is dereferenced only once that is known
    // to be empty.
    auto chargement = async::settle(chargerProcesVerbal(service, programmeId, niveauId, annee, semestreId));
    auto reponse = co_await std::move(chargement);
    // Once the dialog is gone, a refusal or an empty answer shows nothing.
    if (reponse.error) {
        if (affiche(moi)) {
            moi->setErreur(LmdSuiviService::messageApi(reponse.error));
            moi->setOccupe(false);
        }
        co_return;
    }
    const ProcesVerbal pv = std::move(*reponse.value);
    // Minutes without lines are not printed: the dialog stays open with its buttons usable again,
    // so another level or year can be tried.
    if (pv.lignes.empty()) {
        if (affiche(moi)) {
            moi->setErreur(QStringLiteral("Aucun étudiant inscrit en ") + niveau.toUpper() +
                           QStringLiteral(" pour ") + annee + QLatin1Char('.'));
            moi->setOccupe(false);
        }
        co_return;
    }
    // Closes before the layout starts, so from here on the dialog can no longer carry a message;
    // one already dismissed is not accepted.
    if (affiche(moi))
        moi->accept();

    std::optional<QString> erreur;
    // Covers both the layout and the wait on the preview. The parent is tested below because its
    // pointer is null without a parent or once that is destroyed.
    try {
        pdf::LaidOutDocument document = ProcesVerbalPdfGenerator::mettreEnPage(pv);
        auto impression = PdfService().previsualiser(
            std::move(document), ProcesVerbalPdfGenerator::nomTache(codeProgramme, pv, annee));
        co_await std::move(impression);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // The dialog is closed by now: a silent failure would read as a success.
    if (erreur && fenetre)
        ui::showSnackBar(fenetre, QStringLiteral("Erreur PDF : ") + *erreur, ui::SnackBarKind::Error, 4s);
}

} // namespace korvane
