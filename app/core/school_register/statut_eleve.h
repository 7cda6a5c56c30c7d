#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace korvane {

// The three enumerations of a student record. Each wraps its value list so that a value reads
// as `StatutEleve::inscrit` and carries its texts (`libelle()`, `name()`, `toString()`).

// Enrolment status; stored and sent by its name.
class StatutEleve {
public:
    enum Value { inscrit, redoublant, transfere, abandon, diplome };

    constexpr StatutEleve(Value v = inscrit)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString libelle() const;
    // "StatutEleve.inscrit"
    QString toString() const;
    int index() const { return static_cast<int>(v_); }

    static const std::vector<StatutEleve>& values();
    // The value of that name; any other text gives inscrit.
    static StatutEleve fromString(const QString& text);

private:
    Value v_;
};

// Sex; stored and sent by its one-letter code.
class Sexe {
public:
    enum Value { masculin, feminin };

    constexpr Sexe(Value v = masculin)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString code() const; // "M", "F"
    QString libelle() const;
    QString toString() const;
    int index() const { return static_cast<int>(v_); }

    static const std::vector<Sexe>& values();
    // The value whose code equals the text in upper case; any other text gives masculin.
    static Sexe fromCode(const QString& text);

private:
    Value v_;
};

// Kinship of a parent or guardian; the student record carries the name, the parents protocol a
// coarser server code.
class LienParente {
public:
    enum Value { pere, mere, tuteur, tutrice, grandPere, grandMere, oncle, tante, frere, soeur, autre };

    constexpr LienParente(Value v = autre)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString libelle() const;
    QString toString() const;
    int index() const { return static_cast<int>(v_); }
    // "pere", "mere", "tuteur_legal", "grand_parent", "oncle", "tante" or "autre".
    QString codeServeur() const;

    static const std::vector<LienParente>& values();
    // The server codes "tuteur_legal" and "grand_parent" give tuteur and grandPere; otherwise
    // the value of that name; any other text gives autre.
    static LienParente fromString(const QString& text);

private:
    Value v_;
};

} // namespace korvane

template <> struct std::hash<korvane::StatutEleve> {
    std::size_t operator()(korvane::StatutEleve v) const noexcept { return std::hash<int>()(v.index()); }
};
template <> struct std::hash<korvane::Sexe> {
    std::size_t operator()(korvane::Sexe v) const noexcept { return std::hash<int>()(v.index()); }
};
template <> struct std::hash<korvane::LienParente> {
    std::size_t operator()(korvane::LienParente v) const noexcept { return std::hash<int>()(v.index()); }
};
