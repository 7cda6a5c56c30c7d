// Module transcripts of the vocational classes: each class's module template and document
// template, and per student the grades, the internship and the observation. The bundles carry
// the figures worked out here: totals, average, completeness, module results and the printed
// observation. The school's staff read; the super administrator, the head of establishment and
// the censor write; the parent account gets 403. Seeded on first use for 2nde A and Tle C.

#include "demo-service/demo_access.h"
#include "demo-service/demo_router.h"
#include "demo-service/demo_school.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace korvane::demo {

namespace releves_modules_routes {

// Three collections tie the handlers together. Module templates are keyed by class and year,
// document templates by class alone, and student entries by class, year and student. Entries refer
// to modules by matiereClasseId, so an id must outlive edits to the template for its grades to
// stay attached. Totals, averages and results are not stored: releveEleve works them out again
// from the entry and the current template.
const QString kMaquettes = QStringLiteral("relevesMaquettes");
const QString kModeles = QStringLiteral("relevesModeles");
const QString kSaisies = QStringLiteral("relevesSaisies");

// A seed row for a module. With sansBilan set, the module's line gets no VALIDE or NON VALIDE,
// though its grade still counts in the totals and in the final decision.
struct ModuleDemo {
    const char* libelle;
    double coefficient;
    bool sansBilan;
};

// The position in this list sets the module id, so reordering rows changes the ids seeded. The
// coefficients add up to 15, the divisor of a complete student's average.
const std::vector<ModuleDemo> modules2nde{
    {"Communication professionnelle", 2, false},  {"Mathématiques appliquées", 2, false},
    {"Hygiène, santé et sécurité au travail", 1, false}, {"Techniques de vente", 3, false},
    {"Comptabilité générale", 3, false},           {"Informatique de gestion", 2, false},
    {"Législation commerciale", 1, false},         {"Coût de la main-d'œuvre — initiation", 1, false},
};

// The coefficients add up to 20. CONDUITE is the one seeded module without a result of its own.
const std::vector<ModuleDemo> modulesTle{
    {"Analyse et algèbre", 4, false},         {"Physique appliquée", 3, false},
    {"Chimie", 2, false},                     {"Électrotechnique", 3, false},
    {"Dessin technique", 2, false},           {"Informatique industrielle", 2, false},
    {"Français technique", 1, false},         {"Anglais technique", 1, false},
    {"Gestion de projet", 1, false},          {"CONDUITE", 1, true},
};

// Builds the module template's id, such as "cls_lp_2a|" followed by the year. Student entries
// extend it with another bar and the student's id, and saisiesDe relies on that shape to find
// them.
QString cle(const QString& classeId, const QString& annee) {
    return classeId + QLatin1Char('|') + annee;
}

// Copies the students of one class out of the school and sorts them by last name, then first
// names. The order shows in the reply, and semer also uses it to decide who gets which grades.
Json elevesDe(DemoSchool& school, const QString& classeId) {
    std::vector<Json> eleves;
    for (const DemoRecord& r : school.records(QStringLiteral("eleves")))
        if (textOf(r.data, "classeId") == classeId)
            eleves.push_back(r.data);
    // A missing name counts as an empty string, so such students come first.
    std::sort(eleves.begin(), eleves.end(), [](const Json& a, const Json& b) {
        return std::pair(textOf(a, "nom").value_or(QString()), textOf(a, "prenoms").value_or(QString())) <
               std::pair(textOf(b, "nom").value_or(QString()), textOf(b, "prenoms").value_or(QString()));
    });
    return Json(eleves);
}

// Fills the three collections once. Each handler calls it after the access check and before
// touching these collections, so a write cannot land in an empty collection and stop the demo data
// from being seeded.
void semer(DemoSchool& school, const QDateTime& now) {
    // The module templates alone tell whether seeding has been done; the other two collections are
    // not looked at.
    if (!school.records(kMaquettes).empty())
        return;
    struct Classe {
        const char* id;
        const char* modele;
        const std::vector<ModuleDemo>* modules;
        Json personnalise;
    };
    const std::vector<Classe> classes{
        {"cls_lp_2a", "releve", &modules2nde, {{"signataire", "DU DIRECTEUR DES ETUDES"}}},
        {"cls_lp_tlc", "bulletin", &modulesTle,
         {{"filiere", "Sciences et techniques industrielles"}, {"systeme", "Enseignement technique et professionnel"}}},
    };
    for (const Classe& c : classes) {
        const DemoRecord* classe = school.findRecord(QStringLiteral("classes"), QString::fromLatin1(c.id));
        // A class absent from the school is skipped, and the other one is still seeded.
        if (!classe)
            continue;
        // The seed goes under the class's own academic year, which is also the year the reads fall
        // back to when the request names none.
        const QString annee = textOf(classe->data, "anneeAcademique").value_or(QString());
        Json modules = Json::array();
        int n = 0;
        // Ids count from 1 in list order: the third module of cls_lp_2a becomes "cls_lp_2a_m3".
        for (const ModuleDemo& m : *c.modules)
            modules.push_back({{"matiereClasseId", std::string(c.id) + "_m" + std::to_string(++n)},
                               {"libelle", m.libelle},
                               {"coefficient", m.coefficient},
                               {"sansBilan", m.sansBilan}});
        school.putRecord(kMaquettes,
                         {{"id", utf8(cle(QString::fromLatin1(c.id), annee))},
                          {"classeId", c.id},
                          {"anneeAcademique", utf8(annee)},
                          {"modules", modules}},
                         now);
        school.putRecord(kModeles, {{"id", c.id}, {"modele", c.modele}, {"personnalise", c.personnalise}}, now);

        // Grades for every other student; every fourth has them all, and half of those pass.
        int i = 0;
        // The rank comes from the sorted list, so the same students always give the same demo
        // grades. Odd ranks get no entry at all, which shows how a student without grades looks.
        for (const Json& eleve : elevesDe(school, QString::fromLatin1(c.id))) {
            const int rang = i++;
            if (rang % 2 != 0)
                continue;
            // Ranks 0, 8, 16 are complete and pass; 4, 12, 20 are complete and fail; 2, 6, 10 stay
            // incomplete.
            const bool complet = rang % 4 == 0;
            const bool admis = rang % 8 == 0;
            Json notes = Json::object();
            int m = 0;
            for (const Json& module : modules) {
                ++m;
                // Both classes have more than five modules, so stopping after the fifth leaves the
                // record incomplete.
                if (!complet && m > 5)
                    break;
                // A passing student never drops below 10: rank 8, module 1 gives 10 + 11 % 9 +
                // 0.25 = 12.25. The other branch gives 9.5 on module 1 for any even rank (rank 4:
                // 6 + 31 % 14 + 0.5), so a complete student there always fails. The highest
                // values, 18.25 and 19.5, stay within the 20 that saisirEleve accepts.
                const double note = admis ? 10 + (rang + 3 * m) % 9 + 0.25 * (m % 2)
                                          : 6 + (rang * 7 + 3 * m) % 14 + 0.5 * (m % 2);
                notes[module["matiereClasseId"].get<std::string>()] = note;
            }
            const QString eleveId = textOf(eleve, "id").value_or(QString());
            // The internship is left undecided while grades are missing. Rank 12 has it validated
            // and still fails on grades; rank 4 has both against it.
            school.putRecord(kSaisies,
                             {{"id", utf8(cle(QString::fromLatin1(c.id), annee) + QLatin1Char('|') + eleveId)},
                              {"eleveId", utf8(eleveId)},
                              {"notes", notes},
                              {"stageValide", complet ? Json(admis || rang % 3 == 0) : Json(nullptr)},
                              {"observationGenerale", nullptr}},
                             now);
        }
    }
}

// Supplies the refusal text for this group of routes and leaves the decision to the shared check
// in the enclosing namespace. The qualifier names that version explicitly, since this function has
// the same name.
std::optional<DemoReply> refusEcriture(const DemoCall& call) {
    return demo::refusEcriture(call, QStringLiteral("Vous n'avez pas le droit de modifier les relevés."));
}

// Holds either a class or a refusal, never both. Callers test refus first and return it; past that
// test classe is not null.
struct ClasseTrouvee {
    const DemoRecord* classe = nullptr;
    std::optional<DemoReply> refus;
};

// Shared by reads, which pass the query value, and writes, which pass the body field. An absent or
// empty id is a validation error.
ClasseTrouvee classeDe(DemoCall& call, const std::optional<QString>& classeId) {
    if (!classeId || classeId->isEmpty())
        return {nullptr, DemoReply::validation(QStringLiteral("La classe est requise."),
                                               {{"classeId", "Ce champ est requis."}})};
    const DemoRecord* classe = call.school.findRecord(QStringLiteral("classes"), *classeId);
    // A class the caller may not see gets the same answer as one that does not exist, so the reply
    // does not give away that it is there. The caller is dereferenced here, which is why the
    // routes require a signed-in user.
    if (!classe || !voit(*call.caller, classe->data))
        return {nullptr, DemoReply::notFound(QStringLiteral("Classe introuvable."))};
    return {classe, std::nullopt};
}

// A year without a template gives an empty list, not an error. Student records are then never
// complete, and saisirEleve refuses any grade because no module matches it.
Json modulesDe(DemoSchool& school, const QString& classeId, const QString& annee) {
    const DemoRecord* maquette = school.findRecord(kMaquettes, cle(classeId, annee));
    return maquette ? maquette->data["modules"] : Json::array();
}

// The document template does not depend on the year, so changing it also changes how earlier years
// are presented. A class without one gets "releve" with nothing customised.
Json modeleDe(DemoSchool& school, const QString& classeId) {
    const DemoRecord* modele = school.findRecord(kModeles, classeId);
    return modele ? modele->data : Json{{"modele", "releve"}, {"personnalise", Json::object()}};
}

// The saved entries of a class and year, by student.
std::map<QString, Json> saisiesDe(DemoSchool& school, const QString& classeId, const QString& annee) {
    std::map<QString, Json> saisies;
    // The closing bar matters: without it, a year that is merely the beginning of another would
    // pick up that other year's entries too.
    const QString prefixe = cle(classeId, annee) + QLatin1Char('|');
    for (const DemoRecord& r : school.records(kSaisies))
        if (r.id().startsWith(prefixe))
            saisies[textOf(r.data, "eleveId").value_or(QString())] = r.data;
    return saisies;
}

// Tells whether at least one student has a real grade in the module. A null grade does not count,
// so clearing the grades frees the module for renaming or removal. Entries must carry "notes",
// which both places that save them ensure.
bool aDesNotes(const std::map<QString, Json>& saisies, const std::string& moduleId) {
    return std::any_of(saisies.begin(), saisies.end(), [&](const auto& s) {
        const Json& notes = s.second["notes"];
        return notes.contains(moduleId) && notes[moduleId].is_number();
    });
}

// Rounds to two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
double arrondi(double v) {
    return std::round(v * 100) / 100;
}

// Builds one student's record from the student, the module list and the saved entry, which may be
// null when nothing was entered. It reads and writes no storage, so lireReleves and saisirEleve
// get the same figures for the same data.
Json releveEleve(const Json& eleve, const Json& modules, const Json& saisie, const std::optional<QString>& suivante) {
    const Json notes = saisie.is_object() && saisie.contains("notes") ? saisie["notes"] : Json::object();
    Json lignes = Json::array();
    double total = 0, coefficients = 0;
    int notees = 0;
    bool toutesAuMoins10 = true;
    // The template drives the loop, so grades saved under ids that are no longer in it are
    // ignored.
    for (const Json& m : modules) {
        const std::string id = m["matiereClasseId"].get<std::string>();
        const Json note = notes.contains(id) && notes[id].is_number() ? notes[id] : Json(nullptr);
        Json observation = nullptr;
        if (note.is_number()) {
            const double valeur = note.get<double>();
            ++notees;
            // The total is weighted and covers graded modules only. Grades of 12 with coefficient
            // 2 and 9 with coefficient 3 give 24 + 27 = 51 over 5, an average of 10.2.
            total += valeur * m["coefficient"].get<double>();
            coefficients += m["coefficient"].get<double>();
            // Passing needs 10 in each module, whatever the average: the 9 in that example means
            // failure in spite of the 10.2. Modules flagged sansBilan count here as well.
            toutesAuMoins10 = toutesAuMoins10 && valeur >= 10;
            if (!m["sansBilan"].get<bool>())
                observation = valeur >= 10 ? "VALIDE" : "NON VALIDE";
        }
        lignes.push_back({{"matiereClasseId", id},
                          {"libelle", m["libelle"]},
                          {"coefficient", m["coefficient"]},
                          {"note", note},
                          {"observation", observation}});
    }
    // An empty template must not count as complete, although zero grades out of zero modules would
    // match.
    const bool complet = !modules.empty() && notees == int(modules.size());
    const Json stage = saisie.is_object() && saisie.contains("stageValide") ? saisie["stageValide"] : Json(nullptr);
    Json calculee = nullptr;
    // No decision is proposed before all modules are graded. From then on, an internship still at
    // null has the same effect as one refused, and the student is AJOURNE(E).
    if (complet) {
        if (toutesAuMoins10 && stage == Json(true))
            calculee = suivante ? utf8(QStringLiteral("ADMIS(E) - PASSE EN ") + *suivante) : std::string("ADMIS(E)");
        else
            calculee = "AJOURNE(E)";
    }
    const auto saisieTexte = saisie.is_object() ? textOf(saisie, "observationGenerale") : std::nullopt;
    // Blank text counts as not entered, so emptying the field brings the computed observation
    // back. Text that is entered replaces the computed one and is returned untrimmed.
    const bool saisieVide = !saisieTexte || saisieTexte->trimmed().isEmpty();
    // Ten characters keep the date of an ISO timestamp: "2008-03-14T00:00:00" becomes
    // "2008-03-14".
    const QString naissance = textOf(eleve, "dateNaissance").value_or(QString()).left(10);
    // The entered and computed observations are sent separately beside the one to print, so a
    // client can tell an override from a default. The totals appear with the first grade, while
    // the average waits for a complete record.
    return {{"eleveId", eleve["id"]},
            {"nomComplet", utf8(textOf(eleve, "nom").value_or(QString()) + QLatin1Char(' ') +
                                textOf(eleve, "prenoms").value_or(QString()))},
            {"matricule", eleve.value("matricule", Json(nullptr))},
            {"dateNaissance", naissance.isEmpty() ? Json(nullptr) : Json(utf8(naissance))},
            {"lieuNaissance", eleve.value("lieuNaissance", Json(nullptr))},
            {"modules", lignes},
            {"complet", complet},
            {"stageValide", stage},
            {"observationSaisie", saisieVide ? Json(nullptr) : Json(utf8(*saisieTexte))},
            {"observationCalculee", calculee},
            {"observationGenerale", saisieVide ? calculee : Json(utf8(*saisieTexte))},
            {"totalNotes", notees ? Json(arrondi(total)) : Json(nullptr)},
            {"totalCoefficients", notees ? Json(coefficients) : Json(nullptr)},
            {"moyenne", complet && coefficients > 0 ? Json(arrondi(total / coefficients)) : Json(nullptr)}};
}

// Gives the class name printed after "PASSE EN". For other classes there is none, and a passing
// student reads plain "ADMIS(E)".
std::optional<QString> classeSuivante(const QString& classeId) {
    if (classeId == QLatin1String("cls_lp_2a"))
        return QStringLiteral("1ère A");
    return std::nullopt;
}

// Cuts a multi-line text into trimmed lines and drops the blank ones. Absent text gives an empty
// list, which etablissementDe uses as its sign to fall back.
QStringList lignes(const std::optional<QString>& texte) {
    QStringList out;
    for (const QString& l : texte.value_or(QString()).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

// The class's own value, else the school's.
QString valeur(const Json& personnalise, const char* key, const QString& ecole) {
    const auto propre = textOf(personnalise, key);
    return propre && !propre->trimmed().isEmpty() ? *propre : ecole;
}

// Builds the document's header, field by field, from the class's custom values and then the
// school's. If the school record is not found, the lookups run on an empty object and give empty
// or null values, so the request still succeeds.
Json etablissementDe(DemoSchool& school, const Json& classe, const Json& personnalise) {
    const DemoRecord* etab =
        school.findRecord(QStringLiteral("etablissements"), textOf(classe, "etablissementId").value_or(QString()));
    const Json e = etab ? etab->data : Json::object();
    // Three levels: the class's own heading, then the school's releveEcole, then its plain name.
    const QString ecole = valeur(personnalise, "ecole", textOf(e, "releveEcole").value_or(textOf(e, "nom").value_or(QString())));
    const QStringList tutelles = lignes(valeur(personnalise, "tutelles", textOf(e, "releveTutelles").value_or(QString())));
    QStringList coordonnees = lignes(textOf(personnalise, "coordonnees"));
    // Contact details are replaced as a block: a single custom line hides the school's address,
    // telephone and email together.
    if (coordonnees.isEmpty()) {
        for (const char* k : {"adresse", "telephone", "email"})
            if (const auto v = textOf(e, k))
                coordonnees << (QLatin1String(k) == QLatin1String("telephone") ? QStringLiteral("Tél. ") + *v : *v);
    }
    Json j = {{"ecole", utf8(ecole)},
              {"tutelles", Json::array()},
              {"coordonnees", Json::array()},
              {"signataire", utf8(valeur(personnalise, "signataire", QStringLiteral("DE LA DIRECTRICE DES ETUDES")))},
              {"ville", e.value("region", Json(nullptr))},
              {"devise", e.value("devise", Json(nullptr))}};
    for (const QString& t : tutelles)
        j["tutelles"].push_back(utf8(t));
    for (const QString& c : coordonnees)
        j["coordonnees"].push_back(utf8(c));
    // The school has no value for this one, so without a custom text it is null.
    const QString systeme = valeur(personnalise, "systeme", QString());
    j["systeme"] = systeme.isEmpty() ? Json(nullptr) : Json(utf8(systeme));
    return j;
}

// Answers with all a transcript needs in one reply: header, template, modules and a computed
// record per student, including students without an entry.
DemoReply lireReleves(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    semer(call.school, call.now);
    const auto trouvee = classeDe(call, call.request.queryValue(QStringLiteral("classeId")));
    if (trouvee.refus)
        return *trouvee.refus;
    const Json& classe = trouvee.classe->data;
    const QString classeId = trouvee.classe->id();
    // The year from the query is taken as given. One with nothing stored yields empty modules and
    // ungraded students, not an error.
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique"))
                              .value_or(textOf(classe, "anneeAcademique").value_or(QString()));
    const Json modele = modeleDe(call.school, classeId);
    const Json personnalise = modele.value("personnalise", Json::object());
    const auto saisies = saisiesDe(call.school, classeId, annee);
    // The client locks graded modules from this answer on, before it reads the template.
    Json modules = modulesDe(call.school, classeId, annee);
    for (Json& m : modules)
        m["aDesNotes"] = aDesNotes(saisies, m["matiereClasseId"].get<std::string>());
    const auto suivante = classeSuivante(classeId);
    Json eleves = Json::array();
    for (const Json& eleve : elevesDe(call.school, classeId)) {
        const auto s = saisies.find(textOf(eleve, "id").value_or(QString()));
        // A student without an entry is passed as null, which releveEleve reads as no grades, no
        // internship decision and no text.
        eleves.push_back(releveEleve(eleve, modules, s == saisies.end() ? Json(nullptr) : s->second, suivante));
    }
    Json reponse = {{"modele", modele["modele"]},
                    {"anneeAcademique", utf8(annee)},
                    {"classeSuivante", suivante ? Json(utf8(*suivante)) : Json(nullptr)},
                    {"etablissement", etablissementDe(call.school, classe, personnalise)},
                    {"classe", {{"id", classe["id"]}, {"nom", classe["nom"]}}},
                    {"modules", modules},
                    {"eleves", eleves}};
    const QString filiere = valeur(personnalise, "filiere", QString());
    // The key is left out when there is no value, unlike the null used for "systeme" in the
    // header.
    if (!filiere.isEmpty())
        reponse["filiere"] = utf8(filiere);
    return DemoReply::ok(std::move(reponse));
}

// Adds the order and the graded flag to a copy of the template. Neither is stored: the order is
// the position in the list, and the flag follows the grades as they stand at each read.
Json maquetteLue(DemoSchool& school, const QString& classeId, const QString& annee) {
    const auto saisies = saisiesDe(school, classeId, annee);
    Json modules = Json::array();
    int ordre = 0;
    for (Json m : modulesDe(school, classeId, annee)) {
        m["ordre"] = ++ordre;
        m["aDesNotes"] = aDesNotes(saisies, m["matiereClasseId"].get<std::string>());
        modules.push_back(std::move(m));
    }
    return modules;
}

DemoReply lireMaquette(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    semer(call.school, call.now);
    const auto trouvee = classeDe(call, call.request.queryValue(QStringLiteral("classeId")));
    if (trouvee.refus)
        return *trouvee.refus;
    const QString annee = call.request.queryValue(QStringLiteral("anneeAcademique"))
                              .value_or(textOf(trouvee.classe->data, "anneeAcademique").value_or(QString()));
    return DemoReply::ok(maquetteLue(call.school, trouvee.classe->id(), annee));
}

// Replaces the whole module list of a class and year. All checks come before the single write, so
// a refused request leaves the old template intact. The list's order becomes the display order.
DemoReply definirMaquette(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    semer(call.school, call.now);
    const Json corps = call.request.json().value_or(Json());
    if (!corps.is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    const auto trouvee = classeDe(call, textOf(corps, "classeId"));
    if (trouvee.refus)
        return *trouvee.refus;
    const QString classeId = trouvee.classe->id();
    const auto annee = nonBlank(corps, "anneeAcademique");
    if (!annee || !anneeValide(*annee))
        return invalide({{"anneeAcademique", "Année académique invalide."}});
    if (!corps.contains("modules") || !corps["modules"].is_array())
        return invalide({{"modules", "Liste de modules attendue."}});

    // The stored list is needed twice: to hand existing ids back to modules with the same label,
    // and to find graded modules the new list would lose.
    const Json anciens = modulesDe(call.school, classeId, *annee);
    Json nouveaux = Json::array();
    QStringList vus;
    for (const Json& m : corps["modules"]) {
        const auto libelle = m.is_object() ? nonBlank(m, "libelle") : std::nullopt;
        if (!libelle)
            return invalide({{"modules", "Chaque module doit avoir un libellé."}});
        // Labels must be unique because they are what links a submitted module to its stored id;
        // two alike would both claim the same one.
        if (vus.contains(*libelle))
            return invalide({{"modules", utf8(QStringLiteral("Le module « %1 » figure deux fois.").arg(*libelle))}});
        vus << *libelle;
        const Json coefficient = m.value("coefficient", Json(1));
        // A missing coefficient counts as 1. Requiring more than zero keeps the divisor of the
        // average positive as soon as one grade exists.
        if (!coefficient.is_number() || coefficient.get<double>() <= 0)
            return invalide({{"modules", utf8(QStringLiteral("Coefficient invalide pour « %1 ».").arg(*libelle))}});
        std::string id;
        for (const Json& ancien : anciens)
            if (textOf(ancien, "libelle") == *libelle)
                id = ancien["matiereClasseId"].get<std::string>();
        if (id.empty()) {
            // Starts past the combined size of both lists and moves up until the id is free in
            // each. With eight stored modules, all resubmitted, a ninth starts at 8 + 8 + 1 and
            // becomes "_m17". Gaps in the numbers are harmless, as the order comes from the
            // position.
            for (int n = int(anciens.size() + nouveaux.size()) + 1; id.empty(); ++n) {
                const std::string candidat = utf8(classeId) + "_m" + std::to_string(n);
                const auto pris = [&](const Json& liste) {
                    return std::any_of(liste.begin(), liste.end(),
                                       [&](const Json& x) { return x["matiereClasseId"] == candidat; });
                };
                if (!pris(anciens) && !pris(nouveaux))
                    id = candidat;
            }
        }
        nouveaux.push_back({{"matiereClasseId", id},
                            {"libelle", utf8(*libelle)},
                            {"coefficient", coefficient},
                            {"sansBilan", m.value("sansBilan", Json(false)) == Json(true)}});
    }
    // A module is known by its label: one with grades keeps it, or its grades would be orphaned.
    const auto saisies = saisiesDe(call.school, classeId, *annee);
    // A renamed module arrives as a new label with a new id, so its old id is missing here just as
    // if it had been removed. Coefficient, sansBilan and position can still change on a graded
    // module, and later reads use the new values.
    for (const Json& ancien : anciens) {
        const std::string id = ancien["matiereClasseId"].get<std::string>();
        const bool garde = std::any_of(nouveaux.begin(), nouveaux.end(),
                                       [&](const Json& x) { return x["matiereClasseId"] == id; });
        if (!garde && aDesNotes(saisies, id))
            return DemoReply::error(
                409, "CONFLICT",
                QStringLiteral("Le module « %1 » a déjà des notes : il ne peut être ni renommé ni retiré.")
                    .arg(textOf(ancien, "libelle").value_or(QString())));
    }
    call.school.putRecord(kMaquettes,
                          {{"id", utf8(cle(classeId, *annee))},
                           {"classeId", utf8(classeId)},
                           {"anneeAcademique", utf8(*annee)},
                           {"modules", nouveaux}},
                          call.now);
    return DemoReply::ok(maquetteLue(call.school, classeId, *annee));
}

DemoReply lireModele(DemoCall& call) {
    if (auto refus = refusLecture(call))
        return *refus;
    semer(call.school, call.now);
    const auto trouvee = classeDe(call, call.request.queryValue(QStringLiteral("classeId")));
    if (trouvee.refus)
        return *trouvee.refus;
    Json modele = modeleDe(call.school, trouvee.classe->id());
    return DemoReply::ok({{"modele", modele["modele"]}, {"personnalise", modele.value("personnalise", Json::object())}});
}

// Replaces the class's document template as a whole; nothing is merged with the stored one.
DemoReply definirModele(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    semer(call.school, call.now);
    const Json corps = call.request.json().value_or(Json());
    if (!corps.is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    const auto trouvee = classeDe(call, textOf(corps, "classeId"));
    if (trouvee.refus)
        return *trouvee.refus;
    const auto modele = textOf(corps, "modele");
    // An absent value differs from both names and is refused here, so the dereferences below
    // always have a value.
    if (modele != QLatin1String("releve") && modele != QLatin1String("bulletin"))
        return invalide({{"modele", "Modèle « releve » ou « bulletin » attendu."}});
    Json personnalise = Json::object();
    // A key left out is stored as null, which clears any earlier text and lets the school's value
    // or the default show again. Keys outside this list are ignored.
    for (const char* k : {"filiere", "tutelles", "ecole", "systeme", "coordonnees", "signataire"}) {
        if (corps.contains(k) && !corps[k].is_null() && !corps[k].is_string())
            return invalide({{k, "Texte attendu."}});
        personnalise[k] = corps.value(k, Json(nullptr));
    }
    const QString classeId = trouvee.classe->id();
    Json enregistre = {{"id", utf8(classeId)}, {"modele", utf8(*modele)}, {"personnalise", personnalise}};
    call.school.putRecord(kModeles, enregistre, call.now);
    return DemoReply::ok({{"modele", utf8(*modele)}, {"personnalise", personnalise}});
}

// Saves one student's entry for a year, replacing the previous one entirely: grades, internship or
// observation left out of the body are lost, so the client must send the full state. Nothing is
// written until all checks have passed.
DemoReply saisirEleve(DemoCall& call) {
    if (auto refus = refusEcriture(call))
        return *refus;
    semer(call.school, call.now);
    const Json corps = call.request.json().value_or(Json());
    if (!corps.is_object())
        return DemoReply::validation(QStringLiteral("Corps JSON attendu."));
    const auto trouvee = classeDe(call, textOf(corps, "classeId"));
    if (trouvee.refus)
        return *trouvee.refus;
    const QString classeId = trouvee.classe->id();
    const auto annee = nonBlank(corps, "anneeAcademique");
    if (!annee || !anneeValide(*annee))
        return invalide({{"anneeAcademique", "Année académique invalide."}});
    const QString eleveId = textOf(corps, "eleveId").value_or(QString());
    const DemoRecord* eleve = call.school.findRecord(QStringLiteral("eleves"), eleveId);
    // The student must belong to the class named in the body, since access was checked on that
    // class and the entry's id is built from it.
    if (!eleve || textOf(eleve->data, "classeId") != classeId)
        return DemoReply::notFound(QStringLiteral("Élève introuvable dans cette classe."));
    const Json modules = modulesDe(call.school, classeId, *annee);
    const Json notes = corps.value("notes", Json::object());
    if (!notes.is_object())
        return invalide({{"notes", "Objet attendu."}});
    Json gardees = Json::object();
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        // Grades may only name modules of this year's template; one unknown id refuses the whole
        // request.
        const auto module = std::find_if(modules.begin(), modules.end(),
                                         [&](const Json& m) { return m["matiereClasseId"] == it.key(); });
        if (module == modules.end())
            return invalide({{"notes", Json::array({utf8(QStringLiteral("Module inconnu : %1")
                                                             .arg(QString::fromStdString(it.key())))})}});
        const Json& note = it.value();
        // Null is kept as "not graded", which leaves the record incomplete. It differs from 0, a
        // real grade that counts in the totals.
        if (note.is_null()) {
            gardees[it.key()] = nullptr;
            continue;
        }
        // Both bounds are accepted. The type test comes first because the numeric reads after it
        // need a number.
        if (!note.is_number() || note.get<double>() < 0 || note.get<double>() > 20)
            return invalide({{"notes", Json::array({utf8(QStringLiteral("La note de « %1 » doit être comprise "
                                                                        "entre 0 et 20.")
                                                             .arg(textOf(*module, "libelle").value_or(QString())))})}});
        gardees[it.key()] = note;
    }
    const Json stage = corps.value("stageValide", Json(nullptr));
    if (!stage.is_null() && !stage.is_boolean())
        return invalide({{"stageValide", "Booléen ou null attendu."}});
    const Json observation = corps.value("observationGenerale", Json(nullptr));
    if (!observation.is_null() && !observation.is_string())
        return invalide({{"observationGenerale", "Texte attendu."}});
    const Json saisie = {{"id", utf8(cle(classeId, *annee) + QLatin1Char('|') + eleveId)},
                         {"eleveId", utf8(eleveId)},
                         {"notes", gardees},
                         {"stageValide", stage},
                         {"observationGenerale", observation}};
    call.school.putRecord(kSaisies, saisie, call.now);
    // Replies with the record recomputed from the entry just saved, so the client gets the new
    // totals and decision without another read.
    return DemoReply::ok(releveEleve(eleve->data, modules, saisie, classeSuivante(classeId)));
}

} // namespace releves_modules_routes

// The routes ask for no more than a signed-in user. The finer rights are checked at the top of
// each handler, by refusLecture for GET and refusEcriture for PUT, so a new handler must make that
// call itself.
void addRelevesModulesRoutes(DemoRouter& router) {
    using namespace releves_modules_routes;
    using A = DemoRouter::Access;
    router.add(QStringLiteral("GET"), QStringLiteral("/releves-modules"), A::SignedIn, lireReleves);
    router.add(QStringLiteral("GET"), QStringLiteral("/releves-modules/maquette"), A::SignedIn, lireMaquette);
    router.add(QStringLiteral("PUT"), QStringLiteral("/releves-modules/maquette"), A::SignedIn, definirMaquette);
    router.add(QStringLiteral("GET"), QStringLiteral("/releves-modules/modele"), A::SignedIn, lireModele);
    router.add(QStringLiteral("PUT"), QStringLiteral("/releves-modules/modele"), A::SignedIn, definirModele);
    router.add(QStringLiteral("PUT"), QStringLiteral("/releves-modules/eleve"), A::SignedIn, saisirEleve);
}

} // namespace korvane::demo
