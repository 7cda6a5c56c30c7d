/*
 * Composes a class's display label and computes the sort order of class lists. The order comes
 * back as positions into the caller's vector, so the classes themselves are neither moved nor
 * copied.
 */
#include "core/school_register/classe.h"

#include <algorithm>
#include <numeric>

namespace korvane {

namespace {
const QString separateur = QStringLiteral(" \u00B7 ");
}

QString Classe::libelleAffichage() const {
    QString texte = nom;
    if (filiere)
        texte += separateur + filiere->libelle();
    return texte + separateur + anneeAcademique;
}

std::vector<std::size_t> levelOrder(const std::vector<Classe>& classes) {
    // The lower-case names once each, not at every comparison.
    std::vector<QString> noms;
    noms.reserve(classes.size());
    for (const Classe& c : classes)
        noms.push_back(c.nom.toLower());
    std::vector<std::size_t> ordre(classes.size());
    std::iota(ordre.begin(), ordre.end(), std::size_t(0));
    // `a` and `b` are original positions, so they index both `classes` and `noms`. Names compare
    // as text, not as numbers: within one level "6e 10" comes before "6e 2".
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        const Classe& ca = classes[a];
        const Classe& cb = classes[b];
        if (ca.niveau.ordre() != cb.niveau.ordre())
            return ca.niveau.ordre() < cb.niveau.ordre();
        if (const int n = QString::compare(noms[a], noms[b]); n != 0)
            return n < 0;
        return QString::compare(ca.anneeAcademique, cb.anneeAcademique) < 0;
    });
    return ordre;
}

} // namespace korvane
