/*
 * Refuses bad grades before they reach storage. A batch enters by call(), which passes it to
 * verifier(); that looks for an empty batch, then for duplicates, then runs valider() on the
 * grades in turn and stops at the first refusal. Only a batch with no refusal is moved on to the
 * repository. The checks write nothing; valider() reads the clock to tell a future date.
 */
#include "features/bulletins/domain/usecases/notes_usecases.h"

#include "framework/async/clock.h"

#include <QSet>

#include <cmath>

namespace korvane {

std::optional<FailurePtr> EnregistrerNoteUseCase::valider(const Note& note) {
    FieldErrors erreurs;
    auto poser = [&erreurs](const char* cle, const char* message) {
        erreurs.emplace_back(QString::fromLatin1(cle), QString::fromUtf8(message));
    };
    if (note.eleveId.isEmpty())
        poser("eleveId", "Élève requis.");
    if (note.matiereClasseId.isEmpty())
        poser("matiereClasseId", "Matière requise.");
    if (note.periodeId.isEmpty())
        poser("periodeId", "Période requise.");
    if (note.encodeePar.isEmpty())
        poser("encodeePar", "Encodeur non identifié.");
    if (!note.absent) {
        // NaN needs its own test: it compares false with both 0 and 20 and would pass the range
        // checks. 0 and 20 themselves are accepted, and an absent grade's value is not looked at.
        if (std::isnan(note.valeur))
            poser("valeur", "Note invalide.");
        else if (note.valeur < 0)
            poser("valeur", "La note ne peut être négative.");
        else if (note.valeur > 20)
            poser("valeur", "La note ne peut excéder 20.");
    }
    // A grade without a valid date is accepted, and so is a date equal to now.
    if (note.dateAttribution.isValid() &&
        note.dateAttribution.epochMicroseconds() > async::clock().epochMicroseconds())
        poser("dateAttribution", "La date d'attribution ne peut être dans le futur.");
    if (erreurs.empty())
        return std::nullopt;
    return ValidationFailure::make(QStringLiteral("Note invalide."), std::move(erreurs));
}

std::optional<FailurePtr> EnregistrerNotesEnLotUseCase::verifier(const std::vector<Note>& notes) {
    if (notes.empty())
        return ValidationFailure::make(QStringLiteral("Aucune note à enregistrer."));
    QSet<QString> cles;
    for (const Note& note : notes) {
        const QString cle = note.eleveId + QLatin1Char('|') + note.matiereClasseId + QLatin1Char('|') + note.periodeId;
        if (cles.contains(cle))
            return ValidationFailure::make(QStringLiteral("Doublon détecté : élève %1 a deux notes sur la même "
                                                          "matière/période.")
                                               .arg(note.eleveId));
        cles.insert(cle);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto refus = EnregistrerNoteUseCase::valider(notes[i]);
        if (!refus)
            continue;
        const auto* validation = dynamic_cast<const ValidationFailure*>(refus->get());
        // The refusal for notes[1] reads "[Ligne 2] Note invalide." and keeps that grade's field
        // errors.
        return ValidationFailure::make(QStringLiteral("[Ligne %1] ").arg(i + 1) + (*refus)->message(),
                                       validation ? validation->fieldErrors() : std::nullopt);
    }
    return std::nullopt;
}

QCoro::Task<Result<LotNotesEnregistre>> EnregistrerNotesEnLotUseCase::call(std::vector<Note> notes,
                                                                           QSet<QString> untouched) const {
    if (auto refus = verifier(notes))
        co_return fail(std::move(*refus));
    // The coroutine's own copy keeps the repository alive until the save ends, even if the use
    // case is destroyed meanwhile.
    auto repository = repository_;
    auto ecriture = repository->enregistrerNotesEnLot(std::move(notes), std::move(untouched));
    co_return co_await std::move(ecriture);
}

} // namespace korvane
