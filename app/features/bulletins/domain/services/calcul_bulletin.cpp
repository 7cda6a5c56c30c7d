#include "features/bulletins/domain/services/calcul_bulletin.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace korvane {

namespace {

// Ids are short texts looked up a few thousand times per class: a plain FNV-1a over the UTF-16
// units is several times cheaper than the seeded hash of QHash.
struct IdHash {
    std::size_t operator()(const QString* id) const noexcept {
        std::uint64_t h = 14695981039346656037ull;
        const QChar* units = id->constData();
        for (qsizetype i = 0; i < id->size(); ++i) {
            h ^= units[i].unicode();
            h *= 1099511628211ull;
        }
        return std::size_t(h);
    }
};
bool memeTexte(const QString& a, const QString& b) {
    // Ids read from one result share their text: the pointer settles most comparisons.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

struct IdEqual {
    bool operator()(const QString* a, const QString* b) const noexcept { return memeTexte(*a, *b); }
};
template <typename V> using ParId = std::unordered_map<const QString*, V, IdHash, IdEqual>;

} // namespace

Bulletin CalculBulletin::construire(const EnteteBulletin& entete,
                                    const std::vector<AffectationBulletin>& affectations,
                                    const std::vector<Note>& notesEleve, qint64 effectif) {
    // The student's grades by assignment, a later one in place of an earlier.
    ParId<const Note*> noteParAffectation;
    noteParAffectation.reserve(notesEleve.size());
    for (const Note& note : notesEleve)
        noteParAffectation.insert_or_assign(&note.matiereClasseId, &note);

    Bulletin bulletin{
        entete.nomComplet, entete.matricule, entete.classeId, entete.classeLibelle, entete.periode, {},
        effectif};
    // Lines by label, the subjects put in order before any line is built: moving whole lines
    // about costs more than the rest of the card.
    std::vector<const AffectationBulletin*> ordre;
    ordre.reserve(affectations.size());
    for (const AffectationBulletin& a : affectations)
        if (a.matiere)
            ordre.push_back(&a);
    // QString's operator< compares UTF-16 code units: the plain character-code order wanted.
    std::stable_sort(ordre.begin(), ordre.end(), [](const AffectationBulletin* a, const AffectationBulletin* b) {
        return a->matiere->libelle < b->matiere->libelle;
    });
    bulletin.lignes.reserve(ordre.size());
    for (const AffectationBulletin* a : ordre) {
        LigneBulletin& ligne = bulletin.lignes.emplace_back(LigneBulletin{*a->matiere, a->affectation.coefficient,
                                                                          std::nullopt, a->statistiques.moyenne,
                                                                          a->statistiques.max, a->statistiques.min});
        if (const auto note = noteParAffectation.find(&a->affectation.id); note != noteParAffectation.end())
            ligne.note = *note->second;
    }
    return bulletin;
}

namespace {

template <typename N>
std::vector<RangEleve> classerNotes(const std::vector<MatiereClasse>& affectations, const std::vector<N>& notesClasse) {
    // Each counted assignment by a small number; a repeated id keeps the last coefficient.
    ParId<std::size_t> indexAffectation;
    indexAffectation.reserve(affectations.size());
    std::vector<qint64> coefficients;
    coefficients.reserve(affectations.size());
    for (const MatiereClasse& a : affectations) {
        const auto [it, nouveau] = indexAffectation.try_emplace(&a.id, coefficients.size());
        if (nouveau)
            coefficients.push_back(a.coefficient);
        else
            coefficients[it->second] = a.coefficient;
    }

    struct Compte {
        std::size_t affectation;
        double valeur;
        bool absent;
    };
    struct Eleve {
        const QString* id;
        // The student's last grade per assignment, as the card keeps it, in the order each
        // assignment first came.
        std::vector<Compte> notes;
        // Position of the student's first counted grade: the order of equal averages.
        std::size_t premier = SIZE_MAX;
        qint64 centiemes = 0;
    };
    std::vector<Eleve> eleves;
    ParId<std::size_t> indexEleve;
    indexEleve.reserve(notesClasse.size() / std::max<std::size_t>(1, affectations.size()) + 1);
    // Grades come grouped by assignment: one look-up per run of the same id.
    const QString* dernierId = nullptr;
    std::size_t dernierIndex = SIZE_MAX;
    for (std::size_t n = 0; n < notesClasse.size(); ++n) {
        const N& note = notesClasse[n];
        if (!dernierId || !memeTexte(*dernierId, note.matiereClasseId)) {
            const auto trouve = indexAffectation.find(&note.matiereClasseId);
            dernierId = &note.matiereClasseId;
            dernierIndex = trouve == indexAffectation.end() ? SIZE_MAX : trouve->second;
        }
        if (dernierIndex == SIZE_MAX)
            continue;
        const auto [it, nouveau] = indexEleve.try_emplace(&note.eleveId, eleves.size());
        if (nouveau) {
            eleves.push_back(Eleve{&note.eleveId, {}});
            eleves.back().notes.reserve(coefficients.size());
        }
        Eleve& e = eleves[it->second];
        // A student has one grade per assignment or so: a short scan beats a table per student.
        auto meme = std::find_if(e.notes.begin(), e.notes.end(),
                                 [&](const Compte& c) { return c.affectation == dernierIndex; });
        if (meme == e.notes.end())
            e.notes.push_back(Compte{dernierIndex, note.valeur, note.absent});
        else
            *meme = Compte{dernierIndex, note.valeur, note.absent};
        if (!note.absent && e.premier == SIZE_MAX)
            e.premier = n;
    }

    std::vector<Eleve*> classes;
    classes.reserve(eleves.size());
    for (Eleve& e : eleves) {
        CumulMoyenne cumul;
        for (const Compte& c : e.notes)
            cumul.ajouter(c.valeur, c.absent, coefficients[c.affectation]);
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
        rangs.push_back(RangEleve{*classes[i]->id, rang, total});
    }
    return rangs;
}

} // namespace

std::vector<RangEleve> CalculClassement::classer(const std::vector<MatiereClasse>& affectations,
                                                 const std::vector<Note>& notesClasse) {
    return classerNotes(affectations, notesClasse);
}

std::vector<RangEleve> CalculClassement::classer(const std::vector<MatiereClasse>& affectations,
                                                 const std::vector<NoteClasse>& notesClasse) {
    return classerNotes(affectations, notesClasse);
}

} // namespace korvane
