#pragma once

#include "core/utils/enumeration.h"

#include <vector>

namespace korvane {

// A school level. Locally a class stores its level by name ("seconde"); the web service knows it
// by its code ("lycee_2nd"); reading accepts both.
class NiveauScolaire : public Enumeration<NiveauScolaire> {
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

    struct Entry : EnumEntry {
        const char* abreviation;
        // The label of the level's group ("Collège", "Licence", ...).
        const char* groupe;
    };

    constexpr NiveauScolaire(Value v = sixieme)
        : v_(v) {}
    constexpr operator Value() const { return v_; }
    constexpr Value value() const { return v_; }

    QString abreviation() const { return QString::fromUtf8(entry().abreviation); }
    QString groupe() const { return QString::fromUtf8(entry().groupe); }
    int ordre() const { return static_cast<int>(v_); }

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

    static constexpr const char* kNomType = "NiveauScolaire";
    static constexpr std::array<Entry, 21> kEntries{{
        {{"prescolaire", "prescolaire", "Préscolaire"}, "PS", "Préscolaire"},
        {{"ci", "primaire_ci", "Cours d'Initiation"}, "CI", "Primaire"},
        {{"cp", "primaire_cp", "Cours Préparatoire"}, "CP", "Primaire"},
        {{"ce1", "primaire_ce1", "Cours Élémentaire 1ère année"}, "CE1", "Primaire"},
        {{"ce2", "primaire_ce2", "Cours Élémentaire 2ème année"}, "CE2", "Primaire"},
        {{"cm1", "primaire_cm1", "Cours Moyen 1ère année"}, "CM1", "Primaire"},
        {{"cm2", "primaire_cm2", "Cours Moyen 2ème année"}, "CM2", "Primaire"},
        {{"sixieme", "college_6e", "Sixième"}, "6e", "Collège"},
        {{"cinquieme", "college_5e", "Cinquième"}, "5e", "Collège"},
        {{"quatrieme", "college_4e", "Quatrième"}, "4e", "Collège"},
        {{"troisieme", "college_3e", "Troisième"}, "3e", "Collège"},
        {{"seconde", "lycee_2nd", "Seconde"}, "2nde", "Lycée"},
        {{"premiere", "lycee_1ere", "Première"}, "1ère", "Lycée"},
        {{"terminale", "lycee_terminale", "Terminale"}, "Tle", "Lycée"},
        {{"elementaire", "formation_elementaire", "Niveau élémentaire"}, "ELEM", "Niveau élémentaire"},
        {{"moyen", "formation_moyen", "Niveau moyen"}, "MOY", "Niveau moyen"},
        {{"licence1", "superieur_l1", "Licence 1"}, "L1", "Licence"},
        {{"licence2", "superieur_l2", "Licence 2"}, "L2", "Licence"},
        {{"licence3", "superieur_l3", "Licence 3"}, "L3", "Licence"},
        {{"master1", "superieur_m1", "Master 1"}, "M1", "Master"},
        {{"master2", "superieur_m2", "Master 2"}, "M2", "Master"},
    }};

private:
    Value v_;
};

// A class's stream; stored and sent by its name.
class FiliereClasse : public Enumeration<FiliereClasse> {
public:
    enum Value { generale, scientifique, litteraire, technique, professionnelle };

    constexpr FiliereClasse(Value v = generale)
        : v_(v) {}
    constexpr operator Value() const { return v_; }
    constexpr Value value() const { return v_; }

    // The value of that name; no text or any other text gives none.
    static std::optional<FiliereClasse> fromStringOrNull(const std::optional<QString>& text) {
        return text ? fromName(*text) : std::nullopt;
    }

    static constexpr const char* kNomType = "FiliereClasse";
    static constexpr std::array<EnumEntry, 5> kEntries{{
        {"generale", "generale", "Générale"},
        {"scientifique", "scientifique", "Scientifique (C/D)"},
        {"litteraire", "litteraire", "Littéraire (A)"},
        {"technique", "technique", "Technique"},
        {"professionnelle", "professionnelle", "Professionnelle"},
    }};

private:
    Value v_;
};

} // namespace korvane

KORVANE_ENUM_STD_HASH(NiveauScolaire)
KORVANE_ENUM_STD_HASH(FiliereClasse)
