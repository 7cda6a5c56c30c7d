/*
 * Gathers the filter, the user and the loaded payments, fetches the students' names, then lays out
 * the report and awaits its preview. The scope is read in full before the first wait, so a later
 * change of filter or list does not alter the report under way. The page may be destroyed during a
 * wait, so it is watched through a QPointer and tested again before use.
 */
#include "features/frais/journal/presentation/pdf/rapport_caisse_print.h"

#include "core/auth/session_providers.h"
#include "core/pdf/pdf_service.h"
#include "features/eleves/presentation/providers/eleves_providers.h"
#include "features/frais/journal/presentation/pdf/rapport_caisse_pdf_generator.h"
#include "features/frais/presentation/providers/frais_providers.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"
#include "framework/ui/snack_bar.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>

namespace korvane {

using namespace std::chrono_literals;

namespace {

// The pointer turns null when the widget is destroyed, so it is tested before isVisible() is
// called on it.
bool affichee(const QPointer<QWidget>& page) {
    return page && page->isVisible();
}

} // namespace

QCoro::Task<void> imprimerRapportCaisse(state::ProviderScope& scope, QWidget* page) {
    QPointer<QWidget> vivante(page);
    const FiltrePaiements filtre = scope.read(filtrePaiementsProvider);
    const std::optional<User> user = scope.read(currentUserProvider);
    const auto valeur = scope.read(paiementsListeProvider);
    if (!user)
        co_return;
    if (!valeur.hasValue() || valeur.value().isFailure()) {
        if (affichee(vivante))
            ui::showSnackBar(vivante, QStringLiteral("Aucun paiement chargé."), ui::SnackBarKind::Warning,
                             4s);
        co_return;
    }
    // A copy, so the references taken in the loop stay valid across the waits.
    const std::vector<Paiement> paiements = valeur.value().value();

    // One look-up per student, one after the other; a student that cannot be fetched keeps its id.
    const std::shared_ptr<ObtenirEleveUseCase> obtenirEleve = scope.read(obtenirEleveUseCaseProvider);
    RapportCaissePdfGenerator::Noms noms;
    QSet<QString> vus;
    for (const Paiement& paiement : paiements) {
        if (vus.contains(paiement.eleveId))
            continue;
        // Marked before the look-up, so a student whose look-up fails is not asked for again:
        // payments of A, B and A make two look-ups.
        vus.insert(paiement.eleveId);
        auto recherche = obtenirEleve->call(paiement.eleveId);
        const Result<Eleve> eleve = co_await std::move(recherche);
        if (eleve.isSuccess())
            noms.insert(paiement.eleveId, eleve.value().nomComplet());
    }

    const QDateTime maintenant = async::clock().nowLocal();
    // A missing start becomes midnight today and a missing end becomes now, so an open filter is
    // labelled as today so far.
    const QDateTime debut = filtre.dateDebut.value_or(maintenant.date().startOfDay());
    const QDateTime fin = filtre.dateFin.value_or(maintenant);
    if (!affichee(vivante))
        co_return;

    std::optional<QString> erreur;
    try {
        // Layout and the awaited preview share one try block, so a failure of either ends in the
        // same message.
        pdf::LaidOutDocument document =
            RapportCaissePdfGenerator::mettreEnPage(*user, noms, paiements, debut, fin);
        auto impression = PdfService().previsualiser(
            std::move(document),
            QStringLiteral("Rapport_caisse_") + debut.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
        co_await std::move(impression);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (erreur && affichee(vivante))
        ui::showSnackBar(vivante, QStringLiteral("Erreur PDF : ") + *erreur, ui::SnackBarKind::Error, 4s);
}

} // namespace korvane
