// The fees JSON records and their mapping to entities and local rows.
#include "frais_fixtures.h"

#include "features/frais/data/models/bourse_remise_mapper.h"
#include "features/frais/data/models/grille_tarifaire_mapper.h"
#include "features/frais/data/models/paiement_mapper.h"
#include "framework/json/json_error.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;
using Json = nlohmann::ordered_json;

namespace {

// A well-formed payment record whose two allocations, 10000 and 5000, add up to its total of
// 15000. Tests take a new copy and alter single keys.
Json paiementJson() {
    return Json::parse(
        R"({"id": "p1", "numeroRecu": "R-001", "eleveId": "el1", "anneeAcademique": "2024-2025",
        "etablissementId": "e1", "montantTotal": 15000, "mode": "especes", "statut": "valide",
        "datePaiement": "2024-10-01T09:30:00.000Z", "encaissePar": "u1",
        "allocations": [{"ligneTarifaireId": "l1", "montant": 10000}, {"ligneTarifaireId": "l2", "montant": 5000}]})");
}

// The keys come out in insertion order because Json is the ordered variant; the default
// nlohmann::json would sort them and hide a change in the order of writing.
std::vector<std::string> cles(const Json& json) {
    std::vector<std::string> out;
    for (const auto& item : json.items())
        out.push_back(item.key());
    return out;
}

TEST(PaiementDto, WritesItsNineteenKeysInOrderWithNulls) {
    // Only the mode is set on top of the builder's fields, so creePar and the cancellation and
    // validation fields stay unset and show how missing values are written.
    Paiement p = paiementDe("p1", 15000, StatutPaiement::valide, {alloc("l1", 15000)});
    p.mode = ModePaiement::nitaTransfert;
    const Json json = PaiementEntityMapper::toDto(p).toJson();
    EXPECT_EQ(cles(json),
              (std::vector<std::string>{"id", "numeroRecu", "eleveId", "anneeAcademique", "etablissementId",
                                        "montantTotal", "mode", "statut", "datePaiement", "encaissePar",
                                        "creePar", "allocations", "referenceTransaction",
                                        "numeroTelephoneEmetteur", "observations", "dateValidation",
                                        "validePar", "dateAnnulation", "motifAnnulation"}));
    // An unset optional is written as an explicit null and keeps its key, which is why the key
    // list above is complete even for this sparse payment.
    EXPECT_TRUE(json["creePar"].is_null());
    EXPECT_TRUE(json["dateAnnulation"].is_null());
    EXPECT_EQ(json["mode"], "nita_transfert");
    EXPECT_EQ(json["statut"], "valide");
    EXPECT_EQ(json["allocations"], Json::parse(R"([{"ligneTarifaireId": "l1", "montant": 15000}])"));

    // The way back is compared field by field, because payments count as equal when their ids
    // match and comparing whole entities would not notice a lost field.
    const Paiement relu = PaiementDtoMapper::toEntity(PaiementDto::fromJson(json));
    EXPECT_EQ(relu.numeroRecu, p.numeroRecu);
    EXPECT_EQ(relu.mode, ModePaiement::nitaTransfert);
    EXPECT_EQ(relu.allocations, p.allocations);
    EXPECT_EQ(relu.datePaiement, p.datePaiement);
}

TEST(PaiementDto, ReadingRules) {
    Json json = paiementJson();
    const Paiement p = PaiementDtoMapper::toEntity(PaiementDto::fromJson(json));
    EXPECT_EQ(p.montantTotal, 15000);
    EXPECT_EQ(p.statut, StatutPaiement::valide);
    // The trailing Z makes the instant UTC, so the expected value is built with Qt::UTC and not
    // with le().
    EXPECT_EQ(p.datePaiement, QDateTime(QDate(2024, 10, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(p.allocations, (std::vector<AllocationPaiement>{alloc("l1", 10000), alloc("l2", 5000)}));
    EXPECT_FALSE(p.creePar.has_value());

    // Values that are well typed but unusual are tolerated: "orange_money" is read as
    // nitaTransfert, the unknown status "en_attente" becomes enregistre, 1500.7 is cut to 1500
    // rather than rounded to 1501, and a null list is an empty one.
    json["mode"] = "orange_money";
    json["statut"] = "en_attente";
    json["montantTotal"] = 1500.7;
    json["allocations"] = nullptr;
    const Paiement lenient = PaiementDtoMapper::toEntity(PaiementDto::fromJson(json));
    EXPECT_EQ(lenient.mode, ModePaiement::nitaTransfert);
    EXPECT_EQ(lenient.statut, StatutPaiement::enregistre);
    EXPECT_EQ(lenient.montantTotal, 1500);
    EXPECT_TRUE(lenient.allocations.empty());
    // A mode that no code matches falls back to especes, whereas "orange_money" above is a
    // recognised code with a mode of its own.
    json["mode"] = "bitcoin";
    EXPECT_EQ(PaiementDtoMapper::toEntity(PaiementDto::fromJson(json)).mode, ModePaiement::especes);
}

TEST(PaiementDto, WrongShapesRaiseTheShapeError) {
    // Each pair breaks one rule: null for a required text, text for a number, an unparseable date,
    // an allocation without its amount, and a number for an optional text. Being optional allows
    // creePar to be null or missing, not to have another type.
    const std::vector<std::pair<const char*, Json>> alterations{
        {"numeroRecu", nullptr},  {"montantTotal", "15000"},
        {"datePaiement", "hier"}, {"allocations", Json::parse(R"([{"ligneTarifaireId": "l1"}])")},
        {"creePar", 12},
    };
    // Every alteration starts from a new record, so a throw can only come from the key named in
    // the failure message.
    for (const auto& [cle, valeur] : alterations) {
        Json json = paiementJson();
        json[cle] = valeur;
        EXPECT_THROW(PaiementDto::fromJson(json), korvane::json::JsonShapeError) << cle;
    }
    // A missing key is tried apart from the null one above. The try block is needed because
    // EXPECT_THROW checks only the type, and here the message must also name the missing key.
    Json sansRecu = paiementJson();
    sansRecu.erase("numeroRecu");
    try {
        PaiementDto::fromJson(sansRecu);
        FAIL();
    } catch (const korvane::json::JsonShapeError& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(u("numeroRecu")), -1);
    }
    // The root itself must be an object; an array is refused with the same error type.
    EXPECT_THROW(PaiementDto::fromJson(Json::array()), korvane::json::JsonShapeError);
}

TEST(GrilleTarifaireDto, ReadingDefaults) {
    // Neither actif nor observations is given and lignes is null: the schedule must come out
    // active, without a note and without lines.
    const Json json = Json::parse(R"({"id": "g1", "classeId": "c1", "anneeAcademique": "2024-2025",
        "etablissementId": "e1", "lignes": null})");
    const GrilleTarifaire grille = GrilleTarifaireDtoMapper::toEntity(GrilleTarifaireDto::fromJson(json));
    EXPECT_TRUE(grille.actif);
    EXPECT_TRUE(grille.lignes.empty());
    EXPECT_FALSE(grille.observations.has_value());

    // The unknown type "piscine" becomes autre, 2500.9 is cut to 2500, and the missing obligatoire
    // and ordre give true and 0. The due date has no zone suffix, so it is read as local midnight.
    const Json ligne = Json::parse(R"({"id": "l1", "grilleId": "g1", "type": "piscine", "libelle": "Piscine",
        "montant": 2500.9, "dateEcheance": "2024-10-15T00:00:00.000"})");
    const LigneTarifaire l = LigneTarifaireDtoMapper::toEntity(LigneTarifaireDto::fromJson(ligne));
    EXPECT_EQ(l.type, TypeFrais::autre);
    EXPECT_TRUE(l.obligatoire);
    EXPECT_EQ(l.ordre, 0);
    EXPECT_EQ(l.montant, 2500);
    EXPECT_EQ(l.dateEcheance, le(2024, 10, 15));

    // The type may hold an unknown code but may not be left out; only the first case has a
    // fallback.
    Json sansType = ligne;
    sansType.erase("type");
    EXPECT_THROW(LigneTarifaireDto::fromJson(sansType), korvane::json::JsonShapeError);
    // A list element that is not an object fails the whole schedule instead of being skipped.
    Json mauvaiseListe = json;
    mauvaiseListe["lignes"] = Json::array({1});
    EXPECT_THROW(GrilleTarifaireDto::fromJson(mauvaiseListe), korvane::json::JsonShapeError);
}

TEST(GrilleTarifaireDto, EntityToJsonAndRows) {
    // One line has a due date and the other has none, so both forms of the optional column are
    // covered in JSON and in the local rows.
    GrilleTarifaire grille = grilleDe({{"l1", 25000, QDate(2024, 10, 15), true, 0, TypeFrais::inscription},
                                       {"l2", 5000, std::nullopt, false, 1, TypeFrais::cantine}});
    grille.observations = QStringLiteral("Note");
    const Json json = GrilleTarifaireEntityMapper::toDto(grille).toJson();
    EXPECT_EQ(cles(json), (std::vector<std::string>{"id", "classeId", "anneeAcademique", "etablissementId",
                                                    "actif", "observations", "lignes"}));
    EXPECT_EQ(cles(json["lignes"][0]),
              (std::vector<std::string>{"id", "grilleId", "type", "libelle", "montant", "dateEcheance",
                                        "obligatoire", "ordre"}));
    // The builder gives its lines no schedule id, so the mapper has to copy "g1" from the
    // enclosing schedule into each line it writes.
    EXPECT_EQ(json["lignes"][0]["grilleId"], "g1");
    EXPECT_EQ(json["lignes"][0]["type"], "inscription");
    EXPECT_EQ(json["lignes"][0]["dateEcheance"], "2024-10-15T00:00:00.000");
    EXPECT_TRUE(json["lignes"][1]["dateEcheance"].is_null());

    // Lines and note are compared on their own because two schedules with the same id are already
    // equal, whatever they contain.
    const GrilleTarifaire relue = GrilleTarifaireDtoMapper::toEntity(GrilleTarifaireDto::fromJson(json));
    EXPECT_EQ(relue.lignes, grille.lignes);
    EXPECT_EQ(relue.observations, grille.observations);

    const GrillesTarifairesTableCompanion c = GrilleTarifaireEntityMapper::toCompanion(grille);
    EXPECT_TRUE(c.id.present() && c.observations.present() && c.actif.present());
    // Columns that the entity has no value for must stay absent, which is different from being
    // present with null.
    EXPECT_FALSE(c.createdAt.present() || c.updatedAt.present() || c.versionLocale.present() ||
                 c.derniereSynchronisation.present());
    // A line's companion needs the schedule id as a separate argument, since the line alone cannot
    // supply it.
    const GrillesLignesTableCompanion lc = LigneTarifaireEntityMapper::toCompanion(grille.lignes[1], u("g1"));
    EXPECT_EQ(lc.type.value(), u("cantine"));
    EXPECT_EQ(lc.grilleId.value(), u("g1"));
    // Two questions are asked of the same column: it is present, so it takes part in the write,
    // and its value is empty, so what is written is null.
    EXPECT_TRUE(lc.dateEcheance.present());
    EXPECT_FALSE(lc.dateEcheance.value().has_value());
    EXPECT_FALSE(lc.createdAt.present() || lc.updatedAt.present());

    // Rows follow the same rule as JSON for types: the stored text "xyz" is read as autre and
    // raises no error.
    const GrilleLigneRow row(GrilleLigneRow::Fields{.id = u("l9"),
                                                    .grilleId = u("g1"),
                                                    .type = u("xyz"),
                                                    .libelle = u("Divers"),
                                                    .montant = 700,
                                                    .dateEcheance = std::nullopt,
                                                    .obligatoire = false,
                                                    .ordre = 4});
    const LigneTarifaire depuisRow = GrilleLigneRowMapper::toEntity(row);
    EXPECT_EQ(depuisRow.type, TypeFrais::autre);
    EXPECT_EQ(depuisRow.ordre, 4);
    EXPECT_FALSE(depuisRow.obligatoire);
    const GrilleTarifaireRow grilleRow(GrilleTarifaireRow::Fields{.id = u("g1"),
                                                                  .classeId = u("c1"),
                                                                  .anneeAcademique = u("2024-2025"),
                                                                  .etablissementId = u("e1"),
                                                                  .actif = false});
    // The lines are mapped first and handed over with the schedule row, so the row mapper itself
    // does no lookup.
    const GrilleTarifaire depuisRows = GrilleTarifaireRowMapper::toEntity(grilleRow, {depuisRow});
    EXPECT_FALSE(depuisRows.actif);
    EXPECT_EQ(depuisRows.lignes.size(), 1u);
}

TEST(PaiementMapping, CompanionsAndRows) {
    // Three allocations, 1000 + 2000 + 3000 = 6000, are enough to show both the numbering and the
    // order of the generated rows.
    Paiement p = paiementDe("p1", 6000, StatutPaiement::annule,
                            {alloc("a", 1000), alloc("b", 2000), alloc("c", 3000)});
    p.mode = ModePaiement::cheque;
    p.motifAnnulation = QStringLiteral("Chèque sans provision");
    const auto imputations = PaiementEntityMapper::imputationsCompanions(p);
    ASSERT_EQ(imputations.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Allocations have no id of their own, so one is derived from the payment id and the
        // position, counted from 0: the second row of "p1" is "p1_imp_1". Changing the order of
        // the allocations therefore changes which id each one gets.
        EXPECT_EQ(imputations[i].id.value(), u("p1_imp_") + QString::number(i));
        EXPECT_EQ(imputations[i].ordre.value(), static_cast<qint64>(i));
        EXPECT_EQ(imputations[i].paiementId.value(), u("p1"));
        EXPECT_FALSE(imputations[i].createdAt.present());
    }
    EXPECT_EQ(imputations[2].grilleLigneId.value(), u("c"));
    EXPECT_EQ(imputations[2].montantImpute.value(), 3000);

    const PaiementsTableCompanion c = PaiementEntityMapper::toCompanion(p);
    int presents = 0;
    // The lambda is generic because the columns hold different value types; the column index is
    // not needed for counting.
    c.forEachSlot([&](int, const auto& slot) { presents += slot.present() ? 1 : 0; });
    // The JSON form has nineteen keys, and without allocations, which go to rows of their own, 18
    // remain. Optionals left unset, such as referenceTransaction, must count as present with null,
    // or the total would be lower.
    EXPECT_EQ(presents, 18);
    EXPECT_EQ(c.mode.value(), u("cheque"));
    EXPECT_EQ(c.statut.value(), u("annule"));
    EXPECT_FALSE(c.createdAt.present() || c.versionLocale.present() || c.derniereSynchronisation.present());

    // The stored mode "moov_money" is read as amanata and the unreadable status as enregistre, the
    // same leniency as when reading JSON.
    const PaiementRow row(PaiementRow::Fields{.id = u("p1"),
                                              .numeroRecu = u("R1"),
                                              .eleveId = u("el1"),
                                              .etablissementId = u("e1"),
                                              .anneeAcademique = u("2024-2025"),
                                              .montantTotal = 6000,
                                              .mode = u("moov_money"),
                                              .statut = u("??"),
                                              .datePaiement = le(2024, 10, 1, 8)});
    const ImputationPaiementRow imp(ImputationPaiementRow::Fields{
        .id = u("p1_imp_0"), .paiementId = u("p1"), .grilleLigneId = u("a"), .montantImpute = 6000});
    // Allocations are mapped from their own rows and passed in beside the payment row, from which
    // they cannot be rebuilt.
    const Paiement relu = PaiementRowMapper::toEntity(row, {ImputationRowMapper::toEntity(imp)});
    EXPECT_EQ(relu.mode, ModePaiement::amanata);
    EXPECT_EQ(relu.statut, StatutPaiement::enregistre);
    EXPECT_EQ(relu.allocations, (std::vector<AllocationPaiement>{alloc("a", 6000)}));
}

TEST(DateTimes, LocalWithoutZoneUtcWithZ) {
    Paiement p = paiementDe("p1", 1, StatutPaiement::valide);
    p.datePaiement = le(2024, 10, 1, 9, 30);
    // A UTC value with 250 milliseconds shows two things at once: the Z suffix and the three-digit
    // fraction, "08:15:00.250Z". The local date above is written without any suffix.
    p.dateValidation = QDateTime(QDate(2024, 10, 2), QTime(8, 15, 0, 250), Qt::UTC);
    const Json json = PaiementEntityMapper::toDto(p).toJson();
    EXPECT_EQ(json["datePaiement"], "2024-10-01T09:30:00.000");
    EXPECT_EQ(json["dateValidation"], "2024-10-02T08:15:00.250Z");
    const PaiementDto relu = PaiementDto::fromJson(json);
    // The time specification is checked separately because QDateTime equality compares instants,
    // so a UTC value that came back as local time would still be equal.
    EXPECT_EQ(relu.datePaiement.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(relu.dateValidation->timeSpec(), Qt::UTC);
    EXPECT_EQ(relu.dateValidation, p.dateValidation);
}

TEST(BourseRemise, ReadingAndLimits) {
    // The record leaves out actif, which must default to true, and gives 10000.6, which is cut to
    // 10000. The unknown limit "xyz" is dropped and not turned into autre, as a schedule line's
    // type would be, so it adds no fee type to the limits.
    const Json json =
        Json::parse(R"({"id": "br1", "categorie": "bourse", "type": "orphelin", "eleveId": "el1",
        "etablissementId": "e1", "anneeAcademique": "2024-2025", "montant": 10000.6,
        "limitesAuxTypes": ["scolarite", "xyz"]})");
    const BourseRemiseDto dto = BourseRemiseDto::fromJson(json);
    EXPECT_TRUE(dto.estBourse());
    EXPECT_TRUE(dto.actif);
    const BourseElement bourse = BourseRemiseDtoMapper::toBourseEntity(dto);
    EXPECT_EQ(bourse.montant, 10000);
    EXPECT_FALSE(bourse.pourcentage.has_value());
    EXPECT_EQ(bourse.limitesAuxTypes, (std::vector<TypeFrais>{TypeFrais::scolarite}));
    EXPECT_EQ(cles(dto.toJson()),
              (std::vector<std::string>{"id", "categorie", "type", "eleveId", "etablissementId",
                                        "anneeAcademique", "libelle", "montant", "pourcentage",
                                        "limitesAuxTypes", "organismeFinanceur", "observations", "actif"}));

    // The same record becomes a discount through its category alone. It also shows that a
    // percentage keeps its fraction, 12.5, while amounts lose theirs, and that null limits give an
    // empty list.
    Json remise = json;
    remise["categorie"] = "remise";
    remise["pourcentage"] = 12.5;
    remise["limitesAuxTypes"] = nullptr;
    const BourseRemiseDto remiseDto = BourseRemiseDto::fromJson(remise);
    EXPECT_FALSE(remiseDto.estBourse());
    const RemiseElement r = BourseRemiseDtoMapper::toRemiseEntity(remiseDto);
    EXPECT_EQ(r.pourcentage, 12.5);
    EXPECT_TRUE(r.limitesAuxTypes.empty());

    // An unknown text in the limits is skipped, but an element that is not text is a wrong shape
    // and raises the error.
    Json mauvais = json;
    mauvais["limitesAuxTypes"] = Json::array({"scolarite", 3});
    EXPECT_THROW(BourseRemiseDto::fromJson(mauvais), korvane::json::JsonShapeError);
}

TEST(BourseRemise, DecodeTypesFraisNeverFails) {
    EXPECT_TRUE(decodeTypesFrais(std::nullopt).empty());
    // Blank text, broken JSON, an object, a bare string and arrays with a non-text element all
    // give an empty list. In ["cantine", 2] the valid "cantine" is lost as well: the list is
    // dropped as a whole.
    for (const char* texte : {"", "  ", "pas du json", "{}", "[1]", "[\"cantine\", 2]", "\"cantine\""})
        EXPECT_TRUE(decodeTypesFrais(u(texte)).empty()) << texte;
    EXPECT_EQ(decodeTypesFrais(u("[\"cantine\"]")), (std::vector<TypeFrais>{TypeFrais::cantine}));
    // Unknown codes are dropped one by one, and the others keep their order: "xyz" goes, examen
    // and cantine stay.
    EXPECT_EQ(decodeTypesFrais(u("[\"xyz\", \"examen\", \"cantine\"]")),
              (std::vector<TypeFrais>{TypeFrais::examen, TypeFrais::cantine}));

    // Unreadable limits in a row lead to an aid with no limits instead of an error, so its reach
    // widens to what the last check shows.
    const BourseRemiseRow row(BourseRemiseRow::Fields{.id = u("br1"),
                                                      .categorie = u("remise"),
                                                      .type = u("fratrie"),
                                                      .pourcentage = 10.0,
                                                      .limitesAuxTypes = u("pas du json")});
    const RemiseElement r = BourseRemiseRowMapper::toRemiseEntity(row);
    EXPECT_TRUE(r.limitesAuxTypes.empty());
    // No limit: the aid applies to the compulsory lines.
    EXPECT_EQ(r.montantEffectifSur(grilleDe({{"a", 50000}, {"t", 10000, {}, false}})), 5000);
}

} // namespace
