#include "features/bulletins/domain/services/calcul_bulletin.h"

#include <algorithm>
#include <cstdint>

namespace korvane {

Bulletin CalculBulletin::construire(const EnteteBulletin& entete,
                                    const std::vector<AffectationBulletin>& affectations,
                                    const std::vector<Note>& notesEleve, qint64 effectif) {
    QHash<QString, const Note*> noteParAffectation;
    noteParAffectation.reserve(static_cast<qsizetype>(notesEleve.size()));
    for (const Note& note : notesEleve)
        noteParAffectation.insert(note.matiereClasseId, &note);

    Bulletin bulletin{
        entete.nomComplet, entete.matricule, entete.classeId, entete.classeLibelle, entete.periode, {},
        effectif};
    bulletin.lignes.reserve(affectations.size());
    for (const AffectationBulletin& a : affectations) {
        if (!a.matiere)
            continue;
        LigneBulletin ligne{*a.matiere,         a.affectation.coefficient,
                            std::nullopt,       a.statistiques.moyenne,
                            a.statistiques.max, a.statistiques.min};
        if (const Note* note = noteParAffectation.value(a.affectation.id))
            ligne.note = *note;
        bulletin.lignes.push_back(std::move(ligne));
    }
    // QString's operator< compares UTF-16 code units: the plain character-code order wanted.
    std::stable_sort(
        bulletin.lignes.begin(), bulletin.lignes.end(),
        [](const LigneBulletin& a, const LigneBulletin& b) { return a.matiere.libelle < b.matiere.libelle; });
    return bulletin;
}

std::vector<RangEleve> CalculClassement::classer(const std::vector<MatiereClasse>& affectations,
                                                 const std::vector<Note>& notesClasse) {
    QHash<QString, qint64> coefficients;
    coefficients.reserve(static_cast<qsizetype>(affectations.size()));
    for (const MatiereClasse& a : affectations)
        coefficients.insert(a.id, a.coefficient);

    struct Eleve {
        QString id;
        // The student's last grade per assignment, as the card keeps it.
        QHash<QString, const Note*> notes;
        std::vector<QString> ordreAffectations;
        // Position of the student's first counted grade: the order of equal averages.
        std::size_t premier = SIZE_MAX;
        qint64 centiemes = 0;
    };
    std::vector<Eleve> eleves;
    QHash<QString, std::size_t> indexEleve;
    for (std::size_t n = 0; n < notesClasse.size(); ++n) {
        const Note& note = notesClasse[n];
        if (!coefficients.contains(note.matiereClasseId))
            continue;
        auto it = indexEleve.constFind(note.eleveId);
        std::size_t i;
        if (it == indexEleve.cend()) {
            i = eleves.size();
            indexEleve.insert(note.eleveId, i);
            eleves.push_back(Eleve{note.eleveId, {}, {}});
        } else {
            i = *it;
        }
        Eleve& e = eleves[i];
        if (!e.notes.contains(note.matiereClasseId))
            e.ordreAffectations.push_back(note.matiereClasseId);
        e.notes.insert(note.matiereClasseId, &note);
        if (!note.absent && e.premier == SIZE_MAX)
            e.premier = n;
    }

    std::vector<Eleve*> classes;
    classes.reserve(eleves.size());
    for (Eleve& e : eleves) {
        CumulMoyenne cumul;
        for (const QString& affectationId : e.ordreAffectations)
            cumul.ajouter(*e.notes.value(affectationId), coefficients.value(affectationId));
        if (!cumul.aDesNotes())
            continue;
        e.centiemes = cumul.moyenneCentiemes();
        classes.push_back(&e);
    }
    std::sort(classes.begin(), classes.end(), [](const Eleve* a, const Eleve* b) {
        return a->centiemes != b->centiemes ? a->centiemes > b->centiemes : a->premier < b->premier;
    });

    const auto total = static_cast<qint64>(classes.size());
    std::vector<RangEleve> rangs;
    rangs.reserve(classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const qint64 rang = (i > 0 && classes[i]->centiemes == classes[i - 1]->centiemes)
                                ? rangs.back().rang
                                : static_cast<qint64>(i) + 1;
        rangs.push_back(RangEleve{classes[i]->id, rang, total});
    }
    return rangs;
}

} // namespace korvane
