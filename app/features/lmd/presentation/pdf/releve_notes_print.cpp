/*
 * Fetches one transcript per semester, lays them all out as a single document and hands it to the
 * print preview under a name built from the student and the period. The logo is loaded first
 * because the layout takes it from a cache that it does not fill itself.
 */
#include "features/lmd/presentation/pdf/releve_notes_print.h"

#include "core/pdf/logo_pdf.h"
#include "core/pdf/pdf_service.h"
#include "features/lmd/presentation/pdf/releve_notes_pdf.h"
#include "framework/state/provider.h"

#include <QRegularExpression>

namespace korvane {

QCoro::Task<void> imprimerReleves(state::ProviderScope& scope, InscriptionSuivi inscription,
                                  std::vector<SemestreMaquette> semestres) {
    // Read before the first suspension, so the coroutine does not need `scope` once it has been
    // resumed.
    const std::shared_ptr<LmdSuiviService> service = scope.read(lmdSuiviProvider);
    auto chargement = LogoPdf::charger();
    co_await std::move(chargement);

    std::vector<ReleveNotes> releves;
    for (const SemestreMaquette& semestre : semestres) {
        auto requete = service->releve(inscription.id, semestre.id);
        releves.push_back(co_await std::move(requete));
    }
    // The layout requires at least one transcript, so an empty `semestres` ends here without a
    // dialog.
    if (releves.empty())
        co_return;

    static const QRegularExpression blanc(QStringLiteral("\\s"));
    const QString partie = semestres.size() == 1
                               ? QStringLiteral("S") + QString::number(semestres.front().numero)
                               : inscription.anneeAcademique;
    // Each whitespace character becomes one underscore: "A B" with the single semester 3 gives
    // "Releve_A_B_S3".
    const QString tache = QStringLiteral("Releve_") +
                          QString(inscription.etudiantNom).replace(blanc, QStringLiteral("_")) +
                          QLatin1Char('_') + partie;
    pdf::LaidOutDocument document = ReleveNotesPdfGenerator::mettreEnPage(releves);
    auto impression = PdfService().previsualiser(std::move(document), tache);
    co_await std::move(impression);
}

} // namespace korvane
