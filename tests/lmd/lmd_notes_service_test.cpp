// The grade and jury operations of the follow-up service.

#include "features/lmd/data/lmd_suivi_service.h"
#include "framework/async/settle.h"
#include "support/app_scope.h"

using namespace korvane;
using namespace korvane::test;

namespace {

class LmdNotesService : public AppScopeFixture {
protected:
    std::shared_ptr<LmdSuiviService> service() { return read(lmdSuiviProvider); }
};

} // namespace

TEST_F(LmdNotesService, NotesReadTheirRules) {
    // The rule is registered under the encoded path: the id "i/1" must arrive as "i%2F1".
    server.on("GET", "/lmd/inscriptions/i%2F1/notes",
              Reply::json(Json::array(
                  {{{"ecId", "e1"}, {"note", 12.5}},
                   {{"ecId", "e2"}, {"session", "session_2"}, {"note", " 8.25 "}, {"absent", "true"}},
                   {{"ecId", "e3"}, {"note", "12,5"}, {"absent", true}}})));
    const auto notes = run(service()->notes("i/1"));
    ASSERT_EQ(notes.size(), 3u);
    // A missing session reads as "session_1" and a missing absent flag as false.
    EXPECT_EQ(notes[0], (NoteSaisie{"e1", "session_1", 12.5, false}));
    // Text with a decimal point is accepted as a grade, blanks around it included, but the text
    // "true" does not count as a true flag.
    EXPECT_EQ(notes[1], (NoteSaisie{"e2", "session_2", 8.25, false}));
    // The comma form "12,5", here with a real true flag, ends up as no grade.
    EXPECT_EQ(notes[2], (NoteSaisie{"e3", "session_1", std::nullopt, true}));

    // A list that is not an array reads as empty; an element that is not an object, or an id of
    // another kind, fails the whole answer.
    server.on("GET", "/lmd/inscriptions/i1/notes", Reply::json({{"items", Json::array()}}));
    EXPECT_TRUE(run(service()->notes("i1")).empty());
    for (const Json& mauvais : {Json::array({1}), Json::array({{{"ecId", 3}}})}) {
        server.on("GET", "/lmd/inscriptions/i1/notes", Reply::json(mauvais));
        // settle() turns the failure into a value, so the error can be inspected instead of ending
        // the test.
        const auto fin = run(async::settle(service()->notes("i1")));
        EXPECT_EQ(LmdSuiviService::messageApi(fin.error), "Erreur inattendue.") << mauvais.dump();
    }
}

TEST_F(LmdNotesService, SavesSendEveryEntryInOrder) {
    server.on("POST", "/lmd/inscriptions/i1/notes", Reply::json(Json::object()));
    // The last argument lists the absent students' entries by ecId. For e2 it overrides the 14.0
    // that was given: the grade goes out as null with absent true, while e3, simply without a
    // grade, gets null and no flag.
    run(service()->enregistrerNotes(
        "i1", "session_2", {{"e1", 12.5}, {"e2", 14.0}, {"e3", std::nullopt}, {"e4", 20.0}}, {"e2"}));
    EXPECT_EQ(
        server.requests().back().json(),
        Json::parse(
            R"({"session":"session_2","notes":[{"ecId":"e1","note":12.5},)"
            R"({"ecId":"e2","note":null,"absent":true},{"ecId":"e3","note":null},{"ecId":"e4","note":20}]})"));

    server.on("PUT", "/lmd/inscriptions/i1/moyenne-semestre", Reply::json(Json::object()));
    run(service()->corrigerMoyenneSemestre("i1", "s1", 10.5, QStringLiteral("ADMISE"),
                                           {{"u2", std::nullopt}, {"u1", 9.0}}));
    // Compared as raw text, so the order of the keys and the form "9.0" count as well.
    EXPECT_EQ(
        server.requests().back().body,
        R"({"semestreId":"s1","moyenne":10.5,"observation":"ADMISE","ues":[{"ueId":"u2","moyenne":null},{"ueId":"u1","moyenne":9.0}]})");
    // Values that are not given are still sent, as explicit nulls, and an empty list of units
    // stays an empty array.
    run(service()->corrigerMoyenneSemestre("i1", "s1", std::nullopt, std::nullopt, {}));
    EXPECT_EQ(server.requests().back().body,
              R"({"semestreId":"s1","moyenne":null,"observation":null,"ues":[]})");

    server.on("PUT", "/lmd/inscriptions/i1/moyenne-semestre",
              Reply::json(422, {{"details", {{"moyenne", Json::array({"La moyenne va de 0 à 20."})}}}}));
    const auto fin =
        run(async::settle(service()->corrigerMoyenneSemestre("i1", "s1", 25.0, std::nullopt, {})));
    // The answer has no top-level message; the text is taken from the list under details.
    EXPECT_EQ(LmdSuiviService::messageApi(fin.error), "La moyenne va de 0 à 20.");
}
