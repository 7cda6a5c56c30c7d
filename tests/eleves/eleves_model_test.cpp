// The student and class model, its JSON and row forms, and the clock-made ids.

#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "core/school_register/eleve_dto.h"
#include "core/school_register/eleve_mappers.h"
#include "core/utils/clock_id_generator.h"
#include "features/classes/data/models/classe_dto.h"
#include "features/classes/data/models/classe_mappers.h"
#include "features/classes/domain/entities/filtre_classes.h"
#include "features/eleves/domain/entities/filtre_eleves.h"
#include "framework/async/clock.h"
#include "framework/json/json_error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace korvane;
using Json = nlohmann::ordered_json;

namespace {

// The level, kinship, sex and status readers never fail: a text they do not know falls back on a
// fixed value. The track reader is the exception and returns no value, because a class may have no
// track. The fallbacks checked here are what stored or received texts turn into, so changing one
// changes how existing data is read.
TEST(ElevesModel, EnumerationsReadTheirTextsByTheirRules) {
    struct Case {
        const char* text;
        NiveauScolaire expected;
    };
    // A level is accepted under its code ("college_6e") and under its name ("sixieme"). "doctorat"
    // has no level of its own here and lands on master2, while empty and unknown texts give
    // sixieme.
    for (const Case& c :
         {Case{"college_6e", NiveauScolaire::sixieme}, Case{"sixieme", NiveauScolaire::sixieme},
          Case{"lycee_2nd", NiveauScolaire::seconde}, Case{"doctorat", NiveauScolaire::master2},
          Case{"", NiveauScolaire::sixieme}, Case{"xyz", NiveauScolaire::sixieme}})
        EXPECT_EQ(NiveauScolaire::fromString(QString::fromUtf8(c.text)), c.expected) << c.text;

    // "grand_parent" does not say which grandparent is meant, and reads as grandPere.
    // "tuteur_legal" is a second spelling of tuteur.
    EXPECT_EQ(LienParente::fromString(QStringLiteral("grand_parent")), LienParente::grandPere);
    EXPECT_EQ(LienParente::fromString(QStringLiteral("tuteur_legal")), LienParente::tuteur);
    EXPECT_EQ(LienParente::fromString(QStringLiteral("frere")), LienParente::frere);
    EXPECT_EQ(LienParente::fromString(QStringLiteral("xyz")), LienParente::autre);
    // The lower-case code is understood too, and a code that is not recognised gives masculin
    // rather than an error.
    EXPECT_EQ(Sexe::fromCode(QStringLiteral("f")), Sexe::feminin);
    EXPECT_EQ(Sexe::fromCode(QStringLiteral("X")), Sexe::masculin);
    EXPECT_EQ(StatutEleve::fromString(QStringLiteral("abandon")), StatutEleve::abandon);
    // Status texts are case-sensitive: "Abandon" with a capital is unknown and so becomes the
    // default, inscrit.
    EXPECT_EQ(StatutEleve::fromString(QStringLiteral("Abandon")), StatutEleve::inscrit);
    // The accented display form is not a valid input, only the plain name is. An absent text is
    // passed as nullopt and also gives no value.
    EXPECT_FALSE(FiliereClasse::fromStringOrNull(QStringLiteral("Générale")));
    EXPECT_EQ(FiliereClasse::fromStringOrNull(QStringLiteral("generale")), FiliereClasse::generale);
    EXPECT_FALSE(FiliereClasse::fromStringOrNull(std::nullopt));

    // toString() puts the type name in front of the value, so it is not the text to store or send.
    // For a level, code() gives the form that fromString() reads back.
    EXPECT_EQ(StatutEleve(StatutEleve::inscrit).toString(), QStringLiteral("StatutEleve.inscrit"));
    EXPECT_EQ(LienParente(LienParente::grandMere).toString(), QStringLiteral("LienParente.grandMere"));
    EXPECT_EQ(NiveauScolaire(NiveauScolaire::seconde).code(), QStringLiteral("lycee_2nd"));
    // A level added or removed must change this count, and ordre() must stay equal to index() for
    // every one of them.
    EXPECT_EQ(NiveauScolaire::values().size(), 21u);
    for (NiveauScolaire n : NiveauScolaire::values())
        EXPECT_EQ(n.ordre(), n.index());
}

TEST(ElevesModel, LevelGroupsAndKinshipCivilities) {
    // Emptying the returned list must not touch what the next caller gets. A shared static list
    // handed out by reference would leave zero levels here instead of three.
    auto lycee = NiveauScolaire::lycee();
    lycee.clear();
    EXPECT_EQ(NiveauScolaire::lycee().size(), 3u) << "a new list on every read";
    EXPECT_EQ(NiveauScolaire(NiveauScolaire::licence2).groupe(), QStringLiteral("Licence"));
    EXPECT_EQ(NiveauScolaire(NiveauScolaire::master1).groupe(), QStringLiteral("Master"));
    EXPECT_EQ(NiveauScolaire(NiveauScolaire::moyen).groupe(), QStringLiteral("Niveau moyen"));
    EXPECT_EQ(NiveauScolaire(NiveauScolaire::prescolaire).groupe(), QStringLiteral("Préscolaire"));

    // The parent is built with its kinship alone, which shows that the form of address depends on
    // nothing else. A kinship that does not tell the sex, such as autre, gives an empty text.
    const auto civilite = [](LienParente lien) { return ParentEleve{.lien = lien}.civilite(); };
    EXPECT_EQ(civilite(LienParente::frere), QStringLiteral("M."));
    EXPECT_EQ(civilite(LienParente::grandMere), QStringLiteral("Mme"));
    EXPECT_EQ(civilite(LienParente::soeur), QStringLiteral("Mme"));
    EXPECT_EQ(civilite(LienParente::autre), QString());
}

TEST(ElevesModel, StudentAgeNamesEqualityAndClassLabels) {
    Eleve eleve{.id = QStringLiteral("e1"),
                .nom = QStringLiteral("Diallo"),
                .prenoms = QStringLiteral("Awa"),
                .dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0))};
    // Subtracting the years gives 13, but a birthday on 29 February has not been reached on 28
    // February 2025, so the age is still 12. In a year without that day it counts from 1 March.
    EXPECT_EQ(eleve.ageAu(QDate(2025, 2, 28)), 12);
    EXPECT_EQ(eleve.ageAu(QDate(2025, 3, 1)), 13);
    // age() takes no date and gets today from the clock, so a fixed one is installed for the rest
    // of the test. It stands at 1 March 2025, which must give the same 13 as ageAu() above.
    async::FixedClock clock(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    async::ScopedClock use(clock);
    EXPECT_EQ(eleve.age(), 13);
    EXPECT_EQ(eleve.nomComplet(), QStringLiteral("Awa DIALLO"));

    // The copy differs from the original by its name and its parents and still compares equal, so
    // neither takes part in equality; the two share their id. The hashes must then match as well,
    // or unordered containers would treat equal students as different.
    Eleve autre = eleve.copyWith({ParentEleve{.id = QStringLiteral("p1")}});
    autre.nom = QStringLiteral("Autre");
    EXPECT_EQ(autre, eleve);
    EXPECT_EQ(std::hash<Eleve>()(autre), std::hash<Eleve>()(eleve));
    EXPECT_EQ(autre.parents.size(), 1u);
    // The parents were given to the copy only, so the original list must stay empty.
    EXPECT_TRUE(eleve.parents.empty());

    Classe tle{.id = QStringLiteral("c1"),
               .nom = QStringLiteral("Tle C"),
               .niveau = NiveauScolaire::terminale,
               .filiere = FiliereClasse::scientifique,
               .anneeAcademique = QStringLiteral("2025-2026")};
    // The label joins the name, the track label and the school year with a middle dot. When the
    // class has no track, as below, that part goes together with its separator, leaving no double
    // dot.
    EXPECT_EQ(tle.libelleAffichage(), QStringLiteral("Tle C \u00B7 Scientifique (C/D) \u00B7 2025-2026"));
    Classe sixieme{.id = QStringLiteral("c2"),
                   .nom = QStringLiteral("6e A"),
                   .anneeAcademique = QStringLiteral("2025-2026")};
    EXPECT_EQ(sixieme.libelleAffichage(), QStringLiteral("6e A \u00B7 2025-2026"));
}

TEST(ElevesModel, FiltersAreEmptyOnlyWithoutCriteriaAndClearingFlagsWin) {
    EXPECT_TRUE(FiltreEleves{}.estVide());
    // A search made only of spaces counts as no search.
    EXPECT_TRUE(FiltreEleves{.recherche = QStringLiteral("   ")}.estVide());
    EXPECT_FALSE(FiltreEleves{.statut = StatutEleve::abandon}.estVide());

    // In copyWith() a field left out means "keep the current value", so it cannot also mean
    // "remove it". Removal has its own flag, and when a value and its flag come together, as with
    // c1 here, the flag wins.
    const FiltreEleves filtre{.recherche = QStringLiteral("Awa"), .sexe = Sexe::feminin};
    const FiltreEleves sansClasse =
        filtre.copyWith({.classeId = QStringLiteral("c1"), .effacerClasse = true});
    EXPECT_FALSE(sansClasse.classeId);
    EXPECT_EQ(sansClasse.recherche, QStringLiteral("Awa"));
    EXPECT_EQ(filtre.copyWith({.effacerSexe = true}).sexe, std::nullopt);
    // An empty search text is a value given on purpose and replaces "Awa", so copyWith() has to
    // tell an empty text from one that was left out.
    EXPECT_EQ(filtre.copyWith({.recherche = QString()}).recherche, QString());

    EXPECT_TRUE(FiltreClasses{.recherche = QStringLiteral(" ")}.estVide());
    const FiltreClasses classes{.niveau = NiveauScolaire::ci, .actif = true};
    // The class filter follows the same rule: cp is passed, but the flag leaves no level. Changing
    // only the year below must keep the other criteria, here actif.
    EXPECT_FALSE(classes.copyWith({.niveau = NiveauScolaire::cp, .effacerNiveau = true}).niveau);
    EXPECT_EQ(classes.copyWith({.anneeAcademique = QStringLiteral("2025-2026")}).actif, true);
}

TEST(ElevesJson, StudentReadsItsDefaultsAndRefusesANullMatricule) {
    // A student without an enrolment date receives the current time when read. With a running
    // clock the comparison of dateInscription below could be off by some milliseconds.
    async::FixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(8, 30)));
    async::ScopedClock use(clock);
    // Seven keys are enough to read a student; the expectations below show what the missing ones
    // become.
    const Json minimal = {{"id", "e1"},
                          {"matricule", "24-001"},
                          {"nom", "Diallo"},
                          {"prenoms", "Awa"},
                          {"dateNaissance", "2012-02-29"},
                          {"sexe", "F"},
                          {"etablissementId", "etab_1"}};
    const EleveDto dto = EleveDto::fromJson(minimal);
    EXPECT_EQ(dto.statut, QStringLiteral("inscrit"));
    EXPECT_EQ(dto.nationalite, QStringLiteral("Nigérienne"));
    EXPECT_EQ(dto.lieuNaissance, QString());
    EXPECT_TRUE(dto.parents.empty());
    EXPECT_EQ(dto.dateInscription, clock.nowLocal());
    // A date without a time is read as local midnight.
    EXPECT_EQ(dto.dateNaissance, QDateTime(QDate(2012, 2, 29), QTime(0, 0)));

    // An empty matricule is allowed, but a null one is refused. A wrong type and a root that is
    // not an object must end in the same JsonShapeError, so callers have one kind of failure to
    // handle.
    Json nullMatricule = minimal;
    nullMatricule["matricule"] = nullptr;
    EXPECT_THROW(EleveDto::fromJson(nullMatricule), json::JsonShapeError);
    Json wrongType = minimal;
    wrongType["nom"] = 12;
    EXPECT_THROW(EleveDto::fromJson(wrongType), json::JsonShapeError);
    EXPECT_THROW(EleveDto::fromJson(Json::array()), json::JsonShapeError);
}

TEST(ElevesJson, WritersEmitEveryKeyInOrderWithNulls) {
    // The birth date is in local time and the enrolment date in UTC with 250 ms, so that both
    // written date forms can be checked.
    Eleve eleve{.id = QStringLiteral("e1"),
                .matricule = QString(),
                .nom = QStringLiteral("Diallo"),
                .prenoms = QStringLiteral("Awa"),
                .dateNaissance = QDateTime(QDate(2012, 2, 29), QTime(0, 0)),
                .sexe = Sexe::feminin,
                .nationalite = QStringLiteral("Nigérienne"),
                .etablissementId = QStringLiteral("etab_1"),
                .dateInscription = QDateTime(QDate(2025, 9, 1), QTime(8, 0, 0, 250), Qt::UTC)};
    eleve.parents = {ParentEleve{.id = QStringLiteral("p1"),
                                 .nom = QStringLiteral("Diallo"),
                                 .prenoms = QStringLiteral("Fanta"),
                                 .lien = LienParente::tutrice,
                                 .telephone = QStringLiteral("96000000")}};
    // Json is the ordered variant, which iterates in insertion order. The default nlohmann type
    // would sort the keys and hide a change in the order of the writer.
    const Json json = EleveEntityMapper::toDto(eleve).toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "matricule", "nom", "prenoms", "dateNaissance", "sexe",
                                              "lieuNaissance", "nationalite", "etablissementId", "classeId",
                                              "statut", "dateInscription", "parentPrincipalId", "parents",
                                              "photoUrl", "observations"}));
    // A student without a class still has the key, with null as its value.
    EXPECT_TRUE(json["classeId"].is_null());
    EXPECT_EQ(json["sexe"], "F");
    EXPECT_EQ(json["statut"], "inscrit");
    // Milliseconds are always three digits here. Only the UTC date ends in Z, while the local one
    // carries no suffix.
    EXPECT_EQ(json["dateNaissance"], "2012-02-29T00:00:00.000");
    EXPECT_EQ(json["dateInscription"], "2025-09-01T08:00:00.250Z");
    EXPECT_EQ(json["parents"][0]["lien"], "tutrice");
    EXPECT_EQ(json["parents"][0].size(), 10u);
    EXPECT_TRUE(json["parents"][0]["email"].is_null());
    EXPECT_EQ(json["parents"][0]["estPrincipal"], false);
    // And back.
    const Eleve relu = EleveDtoMapper::toEntity(EleveDto::fromJson(json));
    // The document just written must be readable by the same DTO. The enrolment date compares as
    // an instant, so losing the Z on the way would shift it wherever local time is not UTC.
    EXPECT_EQ(relu.parents.at(0).lien, LienParente::tutrice);
    EXPECT_EQ(relu.dateInscription, eleve.dateInscription);
}

TEST(ElevesJson, ClassesReadTheirDefaultsAndTravelByLevelCode) {
    const Json base = {{"id", "c1"},
                       {"nom", "2nde A"},
                       {"niveau", "lycee_2nd"},
                       {"anneeAcademique", "2025-2026"},
                       {"etablissementId", "etab_1"}};
    // A capacity may arrive as a decimal number. The fraction is cut, not rounded: 45.9 gives 45,
    // not 46.
    Json avecMax = base;
    avecMax["effectifMax"] = 45.0;
    EXPECT_EQ(ClasseDto::fromJson(avecMax).effectifMax, 45);
    avecMax["effectifMax"] = 45.9;
    EXPECT_EQ(ClasseDto::fromJson(avecMax).effectifMax, 45);
    // Without these keys a class has a capacity of 60, no students, and is active.
    const ClasseDto defauts = ClasseDto::fromJson(base);
    EXPECT_EQ(defauts.effectifMax, 60);
    EXPECT_EQ(defauts.effectifActuel, 0);
    EXPECT_TRUE(defauts.actif);
    EXPECT_EQ(ClasseDtoMapper::toEntity(defauts).niveau, NiveauScolaire::seconde);

    // The same level has two spellings in rows. A row made from the entity holds the name
    // "seconde", while one made from the DTO keeps the received code "lycee_2nd". Whatever reads
    // that column can therefore meet both, whereas the JSON form uses the code.
    const Classe seconde = ClasseDtoMapper::toEntity(defauts);
    EXPECT_EQ(ClasseEntityMapper::toDto(seconde).niveau, QStringLiteral("lycee_2nd"));
    EXPECT_EQ(ClasseEntityMapper::toCompanion(seconde).niveau.value(), QStringLiteral("seconde"));
    EXPECT_EQ(ClasseDtoMapper::toCompanion(defauts).niveau.value(), QStringLiteral("lycee_2nd"));
    const Json ecrit = ClasseEntityMapper::toDto(seconde).toJson();
    EXPECT_EQ(ecrit.size(), 9u);
    EXPECT_TRUE(ecrit["filiere"].is_null());
}

// The placeholder is computed from the student's id, so several students without a number do not
// end up with the same stored value.
TEST(ElevesRows, AnEmptyMatriculeIsStoredAsAnUnsearchablePlaceholderAndReadBackEmpty) {
    const QString id = QStringLiteral("eleve_1741593600000000");
    const EleveDto dto = EleveDto::fromJson({{"id", id.toStdString()},
                                             {"matricule", ""},
                                             {"nom", "Diallo"},
                                             {"prenoms", "Awa"},
                                             {"dateNaissance", "2012-02-29"},
                                             {"sexe", "F"},
                                             {"etablissementId", "etab_1"}});
    const QString stored = EleveDtoMapper::toCompanion(dto).matricule.value();
    EXPECT_FALSE(stored.isEmpty());
    // Fifty characters is the limit for the stored value, even for a long id: the 80-character id
    // below gives exactly 50.
    EXPECT_LE(stored.size(), 50);
    // An id that differs only in its last digit must still give another placeholder, so simply
    // cutting the id short would not do.
    EXPECT_NE(stored, matriculeProvisoire(QStringLiteral("eleve_1741593600000001")));
    // No readable piece of the id may show through, otherwise typing "eleve" or "1741" in a search
    // on the matricule would bring up students who have none.
    EXPECT_FALSE(stored.contains(QStringLiteral("eleve")));
    EXPECT_FALSE(stored.contains(QStringLiteral("1741")));
    EXPECT_EQ(matriculeProvisoire(QString(80, QLatin1Char('x'))).size(), 50);
    EleveDto numerote = dto;
    // A real number goes to the row unchanged; only an empty one is replaced.
    numerote.matricule = QStringLiteral("24-001");
    EXPECT_EQ(EleveDtoMapper::toCompanion(numerote).matricule.value(), QStringLiteral("24-001"));
}

// Both generators must give distinct, rising ids even when time does not move, so they have to
// remember the last value they gave and step past it.
TEST(ClockIds, StrictlyIncreaseUnderAFrozenOrBackwardClockAndKeepTheirForm) {
    async::FixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC));
    async::ScopedClock use(clock);
    std::vector<QString> micro;
    std::vector<QString> milli;
    // The clock stands still during this loop, so the 100000 ids of each kind can differ only by
    // the step past the previous one.
    for (int i = 0; i < 100000; ++i) {
        micro.push_back(ClockIdGenerator::microseconds(QStringLiteral("eleve_")));
        milli.push_back(ClockIdGenerator::milliseconds(QStringLiteral("cls_")));
    }
    // One second back is 1000000 microseconds, more than the loop above has used up. A generator
    // that simply followed the clock again would now repeat or go below earlier ids.
    clock.advanceMs(-1000);
    for (int i = 0; i < 10; ++i) {
        micro.push_back(ClockIdGenerator::microseconds(QStringLiteral("eleve_")));
        milli.push_back(ClockIdGenerator::milliseconds(QStringLiteral("cls_")));
    }
    // An ASSERT returns from the function it stands in, here the lambda, which must return void
    // for that reason. A failure on the first list therefore does not stop the check of the
    // second.
    const auto check = [](const std::vector<QString>& ids, const QString& prefix) {
        const QRegularExpression form(QStringLiteral("^") + prefix + QStringLiteral("[0-9]+$"));
        std::unordered_set<QString> seen;
        qint64 previous = -1;
        for (const QString& id : ids) {
            ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
            // The digits after the prefix are compared as a number. A text too long for 64 bits
            // would convert to 0 and fail the next assertion.
            const qint64 value = id.mid(prefix.size()).toLongLong();
            ASSERT_GT(value, previous) << id.toStdString();
            previous = value;
            seen.insert(id);
        }
        EXPECT_EQ(seen.size(), ids.size());
    };
    check(micro, QStringLiteral("eleve_"));
    check(milli, QStringLiteral("cls_"));
    // The sequences start from the clock: the first id is at least its value.
    EXPECT_GE(micro.front().mid(6).toLongLong(), clock.epochMicroseconds());
}

} // namespace
