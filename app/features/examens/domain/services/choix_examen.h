#pragma once

#include "features/examens/domain/entities/examen_entities.h"

#include <QString>

#include <vector>

namespace korvane::examens {

// One item of a planning-form selector.
struct OptionChoix {
    QString id;
    QString libelle;
    friend bool operator==(const OptionChoix&, const OptionChoix&) = default;
};

// What each selector offers once an establishment is chosen, in the order of the answer.
std::vector<OptionChoix> etablissementsOfferts(const std::vector<EtablissementLeger>& liste);
std::vector<OptionChoix> classesOffertes(const std::vector<ClasseLegere>& liste, const QString& etablissementId,
                                         const QString& annee);
// A subject without establishment serves every establishment.
std::vector<OptionChoix> matieresOffertes(const std::vector<MatiereLegere>& liste, const QString& etablissementId);
std::vector<OptionChoix> periodesOffertes(const std::vector<PeriodeLegere>& liste, const QString& etablissementId,
                                          const QString& annee);
// A room without establishment is never offered.
std::vector<OptionChoix> sallesOffertes(const std::vector<SalleLegere>& liste, const QString& etablissementId);

// "Salle 1 (40 places)", or the name alone when the capacity is unknown.
QString libelleSalle(const SalleLegere& salle);

// "05/03/2026" for "2026-03-05"; a text not made of three pieces stays as it is; none gives "—".
QString _dateLisible(const std::optional<QString>& date);

} // namespace korvane::examens
