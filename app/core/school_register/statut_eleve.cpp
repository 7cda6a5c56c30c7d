#include "core/school_register/statut_eleve.h"

#include <array>

namespace korvane {

namespace {

struct Texts {
    const char* name;
    const char* libelle;
};

constexpr std::array<Texts, 5> statutTexts{{
    {"inscrit", "Inscrit"},
    {"redoublant", "Redoublant"},
    {"transfere", "Transféré"},
    {"abandon", "Abandon"},
    {"diplome", "Diplômé"},
}};

struct SexeTexts {
    const char* name;
    const char* code;
    const char* libelle;
};

constexpr std::array<SexeTexts, 2> sexeTexts{{
    {"masculin", "M", "Masculin"},
    {"feminin", "F", "Féminin"},
}};

struct LienTexts {
    const char* name;
    const char* libelle;
    const char* codeServeur;
};

constexpr std::array<LienTexts, 11> lienTexts{{
    {"pere", "Père", "pere"},
    {"mere", "Mère", "mere"},
    {"tuteur", "Tuteur légal", "tuteur_legal"},
    {"tutrice", "Tutrice légale", "tuteur_legal"},
    {"grandPere", "Grand-père", "grand_parent"},
    {"grandMere", "Grand-mère", "grand_parent"},
    {"oncle", "Oncle", "oncle"},
    {"tante", "Tante", "tante"},
    {"frere", "Frère", "autre"},
    {"soeur", "Sœur", "autre"},
    {"autre", "Autre", "autre"},
}};

template <typename E, std::size_t N> std::vector<E> allOf() {
    std::vector<E> list;
    for (std::size_t i = 0; i < N; ++i)
        list.push_back(static_cast<typename E::Value>(i));
    return list;
}

} // namespace

QString StatutEleve::name() const {
    return QString::fromUtf8(statutTexts[v_].name);
}
QString StatutEleve::libelle() const {
    return QString::fromUtf8(statutTexts[v_].libelle);
}
QString StatutEleve::toString() const {
    return QStringLiteral("StatutEleve.") + name();
}

const std::vector<StatutEleve>& StatutEleve::values() {
    static const auto list = allOf<StatutEleve, statutTexts.size()>();
    return list;
}

StatutEleve StatutEleve::fromString(const QString& text) {
    for (StatutEleve v : values()) {
        if (v.name() == text)
            return v;
    }
    return inscrit;
}

QString Sexe::name() const {
    return QString::fromUtf8(sexeTexts[v_].name);
}
QString Sexe::code() const {
    return QString::fromUtf8(sexeTexts[v_].code);
}
QString Sexe::libelle() const {
    return QString::fromUtf8(sexeTexts[v_].libelle);
}
QString Sexe::toString() const {
    return QStringLiteral("Sexe.") + name();
}

const std::vector<Sexe>& Sexe::values() {
    static const auto list = allOf<Sexe, sexeTexts.size()>();
    return list;
}

Sexe Sexe::fromCode(const QString& text) {
    const QString upper = text.toUpper();
    for (Sexe v : values()) {
        if (v.code() == upper)
            return v;
    }
    return masculin;
}

QString LienParente::name() const {
    return QString::fromUtf8(lienTexts[v_].name);
}
QString LienParente::libelle() const {
    return QString::fromUtf8(lienTexts[v_].libelle);
}
QString LienParente::toString() const {
    return QStringLiteral("LienParente.") + name();
}
QString LienParente::codeServeur() const {
    return QString::fromUtf8(lienTexts[v_].codeServeur);
}

const std::vector<LienParente>& LienParente::values() {
    static const auto list = allOf<LienParente, lienTexts.size()>();
    return list;
}

LienParente LienParente::fromString(const QString& text) {
    if (text == QLatin1String("tuteur_legal"))
        return tuteur;
    if (text == QLatin1String("grand_parent"))
        return grandPere;
    for (LienParente v : values()) {
        if (v.name() == text)
            return v;
    }
    return autre;
}

} // namespace korvane
