/*
 * Ties the period types and statuses to their names and labels. Each enum value is the position of
 * its row in a text table: name() and libelle() index the table by value, and fromName() searches
 * it and turns the position found back into a value.
 */
#include "features/bulletins/domain/entities/periode_enums.h"

#include <array>

namespace korvane {

namespace {

struct Texts {
    const char* name;
    const char* libelle;
};

// Rows follow the order of TypePeriode::Value; a row moved or missing would give a value another's
// text.
constexpr std::array<Texts, 2> typeTexts{{
    {"trimestre", "Trimestre"},
    {"semestre", "Semestre"},
}};

// Same order as StatutPeriode::Value: cloturee is 2, so its texts stand third.
constexpr std::array<Texts, 3> statutTexts{{
    {"ouverte", "Ouverte"},
    {"verrouillee", "Verrouillée"},
    {"cloturee", "Clôturée"},
}};

template <typename E, std::size_t N>
std::optional<E> byName(const std::array<Texts, N>& texts, const QString& text) {
    // Only the name is compared, not the label: "verrouillee" matches at 1 and gives that status,
    // while "Verrouillée" gives nothing.
    for (std::size_t i = 0; i < N; ++i)
        if (text == QLatin1String(texts[i].name))
            return E(static_cast<typename E::Value>(i));
    return std::nullopt;
}

} // namespace

QString TypePeriode::name() const {
    return QString::fromUtf8(typeTexts[std::size_t(v_)].name);
}
QString TypePeriode::libelle() const {
    return QString::fromUtf8(typeTexts[std::size_t(v_)].libelle);
}
QString TypePeriode::toString() const {
    return QStringLiteral("TypePeriode.") + name();
}
const std::vector<TypePeriode>& TypePeriode::values() {
    static const std::vector<TypePeriode> all{trimestre, semestre};
    return all;
}
std::optional<TypePeriode> TypePeriode::fromName(const QString& text) {
    return byName<TypePeriode>(typeTexts, text);
}

QString StatutPeriode::name() const {
    return QString::fromUtf8(statutTexts[std::size_t(v_)].name);
}
QString StatutPeriode::libelle() const {
    return QString::fromUtf8(statutTexts[std::size_t(v_)].libelle);
}
QString StatutPeriode::toString() const {
    return QStringLiteral("StatutPeriode.") + name();
}
const std::vector<StatutPeriode>& StatutPeriode::values() {
    static const std::vector<StatutPeriode> all{ouverte, verrouillee, cloturee};
    return all;
}
std::optional<StatutPeriode> StatutPeriode::fromName(const QString& text) {
    return byName<StatutPeriode>(statutTexts, text);
}

} // namespace korvane
