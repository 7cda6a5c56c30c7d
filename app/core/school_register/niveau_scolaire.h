#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// A school level. Locally a class stores its level by name ("seconde"); the web service knows it
// by its code ("lycee_2nd"); reading accepts both.
class NiveauScolaire {
public:
    enum Value {
        prescolaire,
        ci,
        cp,
        ce1,
        ce2,
        cm1,
        cm2,
        sixieme,
        cinquieme,
        quatrieme,
        troisieme,
        seconde,
        premiere,
        terminale,
        elementaire,
        moyen,
        licence1,
        licence2,
        licence3,
        master1,
        master2
    };

    constexpr NiveauScolaire(Value v = sixieme)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString abreviation() const;
    QString libelle() const;
    int ordre() const { return static_cast<int>(v_); }
    int index() const { return static_cast<int>(v_); }
    // The web service's level code.
    QString code() const;
    // The label of the level's group ("Collège", "Licence", ...).
    QString groupe() const;
    QString toString() const;

    static const std::vector<NiveauScolaire>& values();
    // The first level whose name or code is the text; else "doctorat" gives master2 and any
    // other text sixieme.
    static NiveauScolaire fromString(const QString& text);

    // The level groups; each call gives a new list.
    static std::vector<NiveauScolaire> maternelle();
    static std::vector<NiveauScolaire> primaire();
    static std::vector<NiveauScolaire> college();
    static std::vector<NiveauScolaire> lycee();
    static std::vector<NiveauScolaire> formation();
    static std::vector<NiveauScolaire> superieur();

private:
    Value v_;
};

// A class's stream; stored and sent by its name.
class FiliereClasse {
public:
    enum Value { generale, scientifique, litteraire, technique, professionnelle };

    constexpr FiliereClasse(Value v = generale)
        : v_(v) {}
    constexpr operator Value() const { return v_; }

    QString name() const;
    QString libelle() const;
    QString toString() const;
    int index() const { return static_cast<int>(v_); }

    static const std::vector<FiliereClasse>& values();
    // The value of that name; no text or any other text gives none.
    static std::optional<FiliereClasse> fromStringOrNull(const std::optional<QString>& text);

private:
    Value v_;
};

} // namespace korvane

template <> struct std::hash<korvane::NiveauScolaire> {
    std::size_t operator()(korvane::NiveauScolaire v) const noexcept { return std::hash<int>()(v.index()); }
};
template <> struct std::hash<korvane::FiliereClasse> {
    std::size_t operator()(korvane::FiliereClasse v) const noexcept { return std::hash<int>()(v.index()); }
};
