/*
 * Turns the look-up lists of the planning form into id and label pairs, filtered by establishment
 * and, for classes and periods, by academic year too. Each function makes one pass over its list
 * and leaves it unchanged, with no state kept between calls. Two helpers write a room with its
 * capacity and a date in day-first order.
 */
#include "features/examens/domain/services/choix_examen.h"

#include <QStringBuilder>
#include <QStringList>

namespace korvane::examens {

std::vector<OptionChoix> etablissementsOfferts(const std::vector<EtablissementLeger>& liste) {
    std::vector<OptionChoix> out;
    out.reserve(liste.size());
    for (const auto& e : liste)
        out.push_back({e.id, e.nom});
    return out;
}

// Both tests compare an optional with a text: a class without establishment or without year never
// matches, even when annee is empty.
std::vector<OptionChoix> classesOffertes(const std::vector<ClasseLegere>& liste, const QString& etablissementId,
                                         const QString& annee) {
    std::vector<OptionChoix> out;
    out.reserve(liste.size());
    for (const auto& c : liste)
        if (c.etablissementId == etablissementId && c.anneeAcademique == annee)
            out.push_back({c.id, c.nom});
    return out;
}

// The presence test comes first, so the optional is dereferenced only for a subject tied to an
// establishment.
std::vector<OptionChoix> matieresOffertes(const std::vector<MatiereLegere>& liste, const QString& etablissementId) {
    std::vector<OptionChoix> out;
    out.reserve(liste.size());
    for (const auto& m : liste)
        if (!m.etablissementId || *m.etablissementId == etablissementId)
            out.push_back({m.id, m.libelle});
    return out;
}

// A period lacking an establishment or a year is left out, whereas one lacking a status passes,
// since estOuverte takes it as open.
std::vector<OptionChoix> periodesOffertes(const std::vector<PeriodeLegere>& liste, const QString& etablissementId,
                                          const QString& annee) {
    std::vector<OptionChoix> out;
    out.reserve(liste.size());
    for (const auto& p : liste)
        if (p.etablissementId == etablissementId && p.anneeAcademique == annee && p.estOuverte())
            out.push_back({p.id, p.libelle});
    return out;
}

std::vector<OptionChoix> sallesOffertes(const std::vector<SalleLegere>& liste, const QString& etablissementId) {
    std::vector<OptionChoix> out;
    out.reserve(liste.size());
    for (const auto& s : liste)
        if (s.etablissementId == etablissementId)
            out.push_back({s.id, libelleSalle(s)});
    return out;
}

QString libelleSalle(const SalleLegere& salle) {
    // Tests presence, not size: a capacity of 0 still gives "(0 places)".
    if (!salle.capacite)
        return salle.libelle;
    // Built for every room each time the form filters: concatenation, not a format parsed each time.
    return QString(salle.libelle % QLatin1String(" (") % QString::number(*salle.capacite) % QLatin1String(" places)"));
}

QString _dateLisible(const std::optional<QString>& date) {
    if (!date)
        return QStringLiteral("—");
    // Only the number of pieces counts: "2026-03" gives two and comes back as it is, and an empty
    // text gives one empty piece and stays empty.
    const QStringList pieces = date->split(QLatin1Char('-'));
    if (pieces.size() != 3)
        return *date;
    return pieces[2] + QLatin1Char('/') + pieces[1] + QLatin1Char('/') + pieces[0];
}

} // namespace korvane::examens
