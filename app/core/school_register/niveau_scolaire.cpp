#include "core/school_register/niveau_scolaire.h"

#include <array>

namespace korvane {

namespace {

struct NiveauTexts {
    const char* name;
    const char* abreviation;
    const char* libelle;
    const char* code;
    const char* groupe;
};

constexpr std::array<NiveauTexts, 21> niveauTexts{{
    {"prescolaire", "PS", "Préscolaire", "prescolaire", "Préscolaire"},
    {"ci", "CI", "Cours d'Initiation", "primaire_ci", "Primaire"},
    {"cp", "CP", "Cours Préparatoire", "primaire_cp", "Primaire"},
    {"ce1", "CE1", "Cours Élémentaire 1ère année", "primaire_ce1", "Primaire"},
    {"ce2", "CE2", "Cours Élémentaire 2ème année", "primaire_ce2", "Primaire"},
    {"cm1", "CM1", "Cours Moyen 1ère année", "primaire_cm1", "Primaire"},
    {"cm2", "CM2", "Cours Moyen 2ème année", "primaire_cm2", "Primaire"},
    {"sixieme", "6e", "Sixième", "college_6e", "Collège"},
    {"cinquieme", "5e", "Cinquième", "college_5e", "Collège"},
    {"quatrieme", "4e", "Quatrième", "college_4e", "Collège"},
    {"troisieme", "3e", "Troisième", "college_3e", "Collège"},
    {"seconde", "2nde", "Seconde", "lycee_2nd", "Lycée"},
    {"premiere", "1ère", "Première", "lycee_1ere", "Lycée"},
    {"terminale", "Tle", "Terminale", "lycee_terminale", "Lycée"},
    {"elementaire", "ELEM", "Niveau élémentaire", "formation_elementaire", "Niveau élémentaire"},
    {"moyen", "MOY", "Niveau moyen", "formation_moyen", "Niveau moyen"},
    {"licence1", "L1", "Licence 1", "superieur_l1", "Licence"},
    {"licence2", "L2", "Licence 2", "superieur_l2", "Licence"},
    {"licence3", "L3", "Licence 3", "superieur_l3", "Licence"},
    {"master1", "M1", "Master 1", "superieur_m1", "Master"},
    {"master2", "M2", "Master 2", "superieur_m2", "Master"},
}};

struct FiliereTexts {
    const char* name;
    const char* libelle;
};

constexpr std::array<FiliereTexts, 5> filiereTexts{{
    {"generale", "Générale"},
    {"scientifique", "Scientifique (C/D)"},
    {"litteraire", "Littéraire (A)"},
    {"technique", "Technique"},
    {"professionnelle", "Professionnelle"},
}};

std::vector<NiveauScolaire> range(NiveauScolaire::Value first, NiveauScolaire::Value last) {
    std::vector<NiveauScolaire> list;
    for (int i = first; i <= last; ++i)
        list.push_back(static_cast<NiveauScolaire::Value>(i));
    return list;
}

} // namespace

QString NiveauScolaire::name() const {
    return QString::fromUtf8(niveauTexts[v_].name);
}
QString NiveauScolaire::abreviation() const {
    return QString::fromUtf8(niveauTexts[v_].abreviation);
}
QString NiveauScolaire::libelle() const {
    return QString::fromUtf8(niveauTexts[v_].libelle);
}
QString NiveauScolaire::code() const {
    return QString::fromUtf8(niveauTexts[v_].code);
}
QString NiveauScolaire::groupe() const {
    return QString::fromUtf8(niveauTexts[v_].groupe);
}
QString NiveauScolaire::toString() const {
    return QStringLiteral("NiveauScolaire.") + name();
}

const std::vector<NiveauScolaire>& NiveauScolaire::values() {
    static const auto list = range(prescolaire, master2);
    return list;
}

NiveauScolaire NiveauScolaire::fromString(const QString& text) {
    for (NiveauScolaire v : values()) {
        if (v.name() == text || v.code() == text)
            return v;
    }
    if (text == QLatin1String("doctorat"))
        return master2;
    return sixieme;
}

std::vector<NiveauScolaire> NiveauScolaire::maternelle() {
    return range(prescolaire, prescolaire);
}
std::vector<NiveauScolaire> NiveauScolaire::primaire() {
    return range(ci, cm2);
}
std::vector<NiveauScolaire> NiveauScolaire::college() {
    return range(sixieme, troisieme);
}
std::vector<NiveauScolaire> NiveauScolaire::lycee() {
    return range(seconde, terminale);
}
std::vector<NiveauScolaire> NiveauScolaire::formation() {
    return range(elementaire, moyen);
}
std::vector<NiveauScolaire> NiveauScolaire::superieur() {
    return range(licence1, master2);
}

QString FiliereClasse::name() const {
    return QString::fromUtf8(filiereTexts[v_].name);
}
QString FiliereClasse::libelle() const {
    return QString::fromUtf8(filiereTexts[v_].libelle);
}
QString FiliereClasse::toString() const {
    return QStringLiteral("FiliereClasse.") + name();
}

const std::vector<FiliereClasse>& FiliereClasse::values() {
    static const std::vector<FiliereClasse> list{generale, scientifique, litteraire, technique,
                                                 professionnelle};
    return list;
}

std::optional<FiliereClasse> FiliereClasse::fromStringOrNull(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    for (FiliereClasse v : values()) {
        if (v.name() == *text)
            return v;
    }
    return std::nullopt;
}

} // namespace korvane
