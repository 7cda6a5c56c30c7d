#pragma once

#include "core/utils/enumeration.h"

namespace korvane {

// The three enumerations of a student record.

// Enrolment status; stored and sent by its name.
class StatutEleve : public Enumeration<StatutEleve> {
public:
    enum Value { inscrit, redoublant, transfere, abandon, diplome };

    constexpr StatutEleve(Value v = inscrit)
        : v_(v) {}
    constexpr operator Value() const { return v_; }
    constexpr Value value() const { return v_; }

    // The value of that name; any other text gives inscrit.
    static StatutEleve fromString(const QString& text) { return fromName(text).value_or(inscrit); }

    static constexpr const char* kNomType = "StatutEleve";
    static constexpr std::array<EnumEntry, 5> kEntries{{
        {"inscrit", "inscrit", "Inscrit"},
        {"redoublant", "redoublant", "Redoublant"},
        {"transfere", "transfere", "Transféré"},
        {"abandon", "abandon", "Abandon"},
        {"diplome", "diplome", "Diplômé"},
    }};

private:
    Value v_;
};

// Sex; stored and sent by its one-letter code.
class Sexe : public Enumeration<Sexe> {
public:
    enum Value { masculin, feminin };

    constexpr Sexe(Value v = masculin)
        : v_(v) {}
    constexpr operator Value() const { return v_; }
    constexpr Value value() const { return v_; }

    // The value whose code equals the text in upper case; any other text gives masculin.
    static Sexe fromCode(const QString& text) {
        return Enumeration<Sexe>::fromCode(text.toUpper()).value_or(masculin);
    }

    static constexpr const char* kNomType = "Sexe";
    static constexpr std::array<EnumEntry, 2> kEntries{{
        {"masculin", "M", "Masculin"},
        {"feminin", "F", "Féminin"},
    }};

private:
    Value v_;
};

// Kinship of a parent or guardian; the student record carries the name, the parents protocol a
// coarser server code.
class LienParente : public Enumeration<LienParente> {
public:
    enum Value { pere, mere, tuteur, tutrice, grandPere, grandMere, oncle, tante, frere, soeur, autre };

    struct Entry : EnumEntry {
        const char* codeServeur;
    };

    constexpr LienParente(Value v = autre)
        : v_(v) {}
    constexpr operator Value() const { return v_; }
    constexpr Value value() const { return v_; }

    // "pere", "mere", "tuteur_legal", "grand_parent", "oncle", "tante" or "autre".
    QString codeServeur() const { return QString::fromUtf8(entry().codeServeur); }

    // The server codes "tuteur_legal" and "grand_parent" give tuteur and grandPere; otherwise
    // the value of that name; any other text gives autre.
    static LienParente fromString(const QString& text);

    static constexpr const char* kNomType = "LienParente";
    static constexpr std::array<Entry, 11> kEntries{{
        {{"pere", "pere", "Père"}, "pere"},
        {{"mere", "mere", "Mère"}, "mere"},
        {{"tuteur", "tuteur", "Tuteur légal"}, "tuteur_legal"},
        {{"tutrice", "tutrice", "Tutrice légale"}, "tuteur_legal"},
        {{"grandPere", "grandPere", "Grand-père"}, "grand_parent"},
        {{"grandMere", "grandMere", "Grand-mère"}, "grand_parent"},
        {{"oncle", "oncle", "Oncle"}, "oncle"},
        {{"tante", "tante", "Tante"}, "tante"},
        {{"frere", "frere", "Frère"}, "autre"},
        {{"soeur", "soeur", "Sœur"}, "autre"},
        {{"autre", "autre", "Autre"}, "autre"},
    }};

private:
    Value v_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(StatutEleve)
KORVANE_ENUM_STD_HASH(Sexe)
KORVANE_ENUM_STD_HASH(LienParente)
