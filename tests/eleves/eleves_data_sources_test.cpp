// The student data sources: the web service's requests through the stand-in service, and the
// local store in a temporary folder.

#include "support/eleves_fixture.h"

#include "core/school_register/eleve_mappers.h"
#include "framework/json/json_error.h"
#include "framework/sql/sql_exception.h"

using namespace korvane;
using namespace korvane::test;

namespace {

using RemoteEleves = ElevesTest;
using LocalEleves = ElevesTest;

// Pairs are kept in a vector in the order they were sent, so comparing two lists also checks key
// order and repeats. The decoding is full, so a space sent as %20 compares as a plain space.
std::vector<std::pair<QString, QString>> queryOf(const RecordedRequest& r) {
    std::vector<std::pair<QString, QString>> items;
    for (const auto& [k, v] : r.queryItems.queryItems(QUrl::FullyDecoded))
        items.emplace_back(k, v);
    return items;
}

TEST_F(RemoteEleves, SearchSendsItsKeysInOrderAndTheTextUntrimmed) {
    server.on("GET", "/eleves", Reply::json(Json::array({eleveJson("e1", "24-001", "Diallo")})));
    using Q = std::vector<std::pair<QString, QString>>;
    struct Case {
        EleveSearchQuery query;
        Q expected;
    };
    // A null q gives the same request as no q at all, while two spaces count as text and go out as
    // typed. The limit of 1000 comes last in each case, after whichever criteria are set.
    const std::vector<Case> cases{
        {EleveSearchQuery{}, Q{{"limit", "1000"}}},
        {EleveSearchQuery{.q = QString()}, Q{{"limit", "1000"}}},
        {EleveSearchQuery{.q = QStringLiteral("  ")}, Q{{"q", "  "}, {"limit", "1000"}}},
        {EleveSearchQuery{.q = QStringLiteral("Awa"),
                          .classeId = QStringLiteral("c1"),
                          .statut = QStringLiteral("inscrit"),
                          .sexe = QStringLiteral("F")},
         Q{{"q", "Awa"}, {"classeId", "c1"}, {"statut", "inscrit"}, {"sexe", "F"}, {"limit", "1000"}}},
    };
    for (const Case& c : cases) {
        // Without this the second case would find two requests on record, and front() would still
        // be the first case's.
        server.clearRequests();
        const auto list = run(remote->rechercher(c.query));
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(queryOf(server.requests().front()), c.expected);
    }
}

// A 200 without a body reads as an empty list, but a body of the wrong shape, here an object where
// an array is expected, throws instead of passing for "no students".
TEST_F(RemoteEleves, ListAnswersWithoutBodyAreEmptyAndIdsGoThroughOnePathSegment) {
    server.on("GET", "/eleves", Reply::empty(200));
    EXPECT_TRUE(run(remote->rechercher({})).empty());
    // The later answer for the same method and path takes over from the empty one, so the second
    // search meets the object.
    server.on("GET", "/eleves", Reply::json(Json::object()));
    EXPECT_THROW(run(remote->rechercher({})), json::JsonShapeError);

    // The id holds a slash, which must travel as %2F. Left as it is, the path would be
    // /eleves/e/1, two segments after the first, and would miss this route.
    server.on("GET", "/eleves/e%2F1", Reply::json(eleveJson("e/1", "24-001", "Diallo")));
    EXPECT_EQ(run(remote->obtenirParId(QStringLiteral("e/1"))).id, QStringLiteral("e/1"));
    EXPECT_EQ(server.count("GET", "/eleves/e%2F1"), 1);

    // Both calls below use this route and get the same bodiless 200. For archiver that is a
    // success, and its body carries the status alone; modifier has to read a student back, so it
    // throws.
    server.on("PUT", "/eleves/e%2F1", Reply::empty(200));
    run(remote->archiver(QStringLiteral("e/1"), QStringLiteral("abandon")));
    EXPECT_EQ(server.requestsTo("PUT", "/eleves/e%2F1").at(0).json(), (Json{{"statut", "abandon"}}));
    // A single record needs a body.
    EXPECT_THROW(run(remote->modifier(eleveDto("e/1", "24-001", "Diallo"))), json::JsonShapeError);
}

// For each parent, enregistrerParents tries an update, creates the parent only on a 404, then
// posts the link to the student. Here p1 takes three requests and p2, already known, takes two.
TEST_F(RemoteEleves, ParentsUnknownToTheServiceAreCreatedThenLinkedWithTheServerCode) {
    server.on("PUT", "/parents/p1", Reply::json(404, {{"message", "Parent introuvable."}}));
    server.on("POST", "/parents", Reply::json(201, Json::object()));
    server.on("PUT", "/parents/p2", Reply::json(200, Json::object()));
    // The trailing slash matters: the prefix covers both link routes, /parents/p1/eleves and
    // /parents/p2/eleves, but not the creation on /parents, which has its own answer above.
    server.onPrefix("POST", "/parents/", Reply::json(201, Json::object()));
    ParentDto grandMere = ParentDto::fromJson(parentJson("p1", "grandMere", true));
    grandMere.email = QString();
    grandMere.adresse = QStringLiteral("Plateau");
    const ParentDto frere = ParentDto::fromJson(parentJson("p2", "frere"));
    run(remote->enregistrerParents(QStringLiteral("e1"), {grandMere, frere}));

    // Every request is listed in order of arrival, so this also shows that p1 is finished, link
    // included, before p2 is started, and that nothing else was sent.
    std::vector<QString> sequence;
    for (const RecordedRequest& r : server.requests())
        sequence.push_back(r.method + QLatin1Char(' ') + r.path);
    EXPECT_EQ(sequence, (std::vector<QString>{"PUT /parents/p1", "POST /parents", "POST /parents/p1/eleves",
                                              "PUT /parents/p2", "POST /parents/p2/eleves"}));
    const Json creation = server.requestsTo("POST", "/parents").at(0).json();
    // The expected order is not alphabetical, so it holds only while Json keeps keys as they were
    // inserted. The kind of link and the principal flag are absent here because they belong to the
    // link request.
    std::vector<std::string> keys;
    for (const auto& [key, value] : creation.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "nom", "prenoms", "telephone", "email", "adresse",
                                              "profession"}));
    // A null email is sent as an explicit null, not left out.
    EXPECT_TRUE(creation["email"].is_null());
    EXPECT_EQ(creation["adresse"], "Plateau");
    // The link carries the service's own codes, which are coarser than the local kinds: grandMere
    // goes out as grand_parent and frere, below, as autre.
    EXPECT_EQ(server.requestsTo("POST", "/parents/p1/eleves").at(0).json(),
              (Json{{"eleveId", "e1"}, {"lien", "grand_parent"}, {"estPrincipal", true}}));
    EXPECT_EQ(server.requestsTo("POST", "/parents/p2/eleves").at(0).json()["lien"], "autre");
}

// Only a 404 means "unknown, so create". The same parent is passed twice so that a loop that
// carried on after the 403 would show: one recorded request means no creation, no link and no
// second parent.
TEST_F(RemoteEleves, AnyOtherFailureOfTheParentsProtocolEndsIt) {
    server.on("PUT", "/parents/p1", Reply::json(403, {{"message", "Interdit"}}));
    const ParentDto parent = ParentDto::fromJson(parentJson("p1", "pere"));
    EXPECT_THROW(run(remote->enregistrerParents(QStringLiteral("e1"), {parent, parent})), http::HttpError);
    EXPECT_EQ(server.requests().size(), 1u);
}

// Student e1 is cached twice, the second time without p2. Its links then match the new list
// exactly, while the p2 row stays in parents, which makes three rows with p1 and p3.
TEST_F(LocalEleves, CachingReplacesLinksKeepsDroppedParentsAndOnePlaceholderEstablishment) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo",
                                    {parentJson("p1", "pere", true), parentJson("p2", "tuteur_legal")})));
    run(local->cacherEleve(eleveDto("e2", "24-002", "Bako", {parentJson("p3", "mere")})));
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo", {parentJson("p1", "pere", true)})));

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents"), "3");
    EXPECT_EQ(column("SELECT parent_id FROM parents_eleves WHERE eleve_id = 'e1'"),
              std::vector<std::string>{"p1"});
    // Three cacherEleve calls have run by now, and they must share a single placeholder row
    // instead of adding one each.
    EXPECT_EQ(column("SELECT nom || '/' || type FROM etablissements"),
              std::vector<std::string>{"(en cours)/secondaire"});

    // Kind of link and principal flag live on the link row, not on the parent, so reading them
    // back checks that the two are joined. An id the store does not hold gives an empty value, not
    // an exception.
    const auto eleve = run(local->obtenirParId(QStringLiteral("e1")));
    ASSERT_TRUE(eleve);
    ASSERT_EQ(eleve->parents.size(), 1u);
    EXPECT_EQ(eleve->parents[0].lien, LienParente::pere);
    EXPECT_TRUE(eleve->parents[0].estPrincipal);
    EXPECT_FALSE(run(local->obtenirParId(QStringLiteral("inconnu"))));
}

// The function hydrater is called directly on rows built by hand, with no store behind it, which
// allows a parent without a link and a parent with two.
TEST(ElevesHydration, AParentRowWithoutItsLinkReadsAsAutreNotPrincipal) {
    const EleveRow row({.id = QStringLiteral("e1"),
                        .matricule = QStringLiteral("24-001"),
                        .nom = QStringLiteral("Diallo"),
                        .prenoms = QStringLiteral("Awa"),
                        .sexe = QStringLiteral("F"),
                        .statut = QStringLiteral("abandon")});
    const auto parent = [](const char* id) {
        return ParentRow({.id = QString::fromLatin1(id),
                          .nom = QStringLiteral("Diallo"),
                          .prenoms = QStringLiteral("Moussa"),
                          .telephone = QStringLiteral("96000000")});
    };
    const auto lien = [](const char* parentId, const char* kind, bool principal) {
        return ParentEleveRow({.parentId = QString::fromLatin1(parentId),
                               .eleveId = QStringLiteral("e1"),
                               .lien = QString::fromLatin1(kind),
                               .estPrincipal = principal});
    };
    // p1 has no link and falls back to autre, not principal. p2 has two, and the first one counts:
    // grand_parent, read as grandPere and principal, not the pere that follows.
    const Eleve eleve = EleveLocalDataSourceImpl::hydrater(
        row, {parent("p1"), parent("p2")}, {lien("p2", "grand_parent", true), lien("p2", "pere", false)});
    ASSERT_EQ(eleve.parents.size(), 2u);
    EXPECT_EQ(eleve.parents[0].lien, LienParente::autre);
    EXPECT_FALSE(eleve.parents[0].estPrincipal);
    EXPECT_EQ(eleve.parents[1].lien, LienParente::grandPere);
    EXPECT_TRUE(eleve.parents[1].estPrincipal);
    EXPECT_EQ(eleve.statut, StatutEleve::abandon);
    EXPECT_EQ(eleve.sexe, Sexe::feminin);
}

// Diallo is cached first but Bako comes back first, so the order is neither that of insertion nor
// that of the ids. Deleting e1 then removes its link and leaves both parents in place.
TEST_F(LocalEleves, SearchHydratesInTheStoreOrderAndSupprimerKeepsParents) {
    run(local->cacherEleve(eleveDto("e1", "24-001", "Diallo", {parentJson("p1", "pere")})));
    run(local->cacherEleve(eleveDto("e2", "24-002", "Bako", {parentJson("p2", "mere")})));
    const auto tous = run(local->rechercher({}));
    ASSERT_EQ(tous.size(), 2u);
    EXPECT_EQ(tous[0].nom, QStringLiteral("Bako"));
    EXPECT_EQ(tous[0].parents.at(0).id, QStringLiteral("p2"));
    EXPECT_EQ(tous[1].parents.at(0).id, QStringLiteral("p1"));

    run(local->supprimer(QStringLiteral("e1")));
    EXPECT_EQ(run(local->rechercher({})).size(), 1u);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents_eleves WHERE eleve_id = 'e1'"), "0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM parents"), "2");
}

TEST_F(LocalEleves, ASearchPairsEveryStudentWithItsOwnParents) {
    // The parents of a whole search come from one statement; each must land on its own student.
    std::vector<EleveDto> eleves;
    // Student, father and mother share one number: e51 has p51 and m51. Odd numbers have both
    // parents and even ones only the father, so a parent given to the wrong student shows in the
    // count or in the number.
    for (int i = 0; i < 520; ++i) {
        const std::string id = "e" + std::to_string(i);
        const std::string pere = "p" + std::to_string(i);
        Json parents = Json::array({parentJson(pere.c_str(), "pere", true)});
        if (i % 2)
            parents.push_back(parentJson(("m" + std::to_string(i)).c_str(), "mere"));
        eleves.push_back(eleveDto(id.c_str(), ("M-" + std::to_string(i)).c_str(), "Nom", parents));
    }
    eleves.push_back(eleveDto("sans", "M-X", "Nom"));
    EXPECT_TRUE(run(local->cacherListeEleves(eleves)).empty());
    // Without text the search finds the 520 numbered students and "sans", hence 521. "M-51" finds
    // M-51 itself and M-510 to M-519, hence 11.
    for (const FiltreEleves& filtre : {FiltreEleves{}, FiltreEleves{.recherche = QStringLiteral("M-51")}}) {
        const auto tous = run(local->rechercher({.recherche = filtre.recherche}));
        EXPECT_EQ(tous.size(), filtre.recherche ? 11u : 521u);
        ASSERT_FALSE(tous.empty());
        for (const Eleve& e : tous) {
            // This id has no number: toInt() would give 0 for "ans", and the checks below would
            // then expect the one parent of student 0.
            if (e.id == QStringLiteral("sans")) {
                EXPECT_TRUE(e.parents.empty());
                continue;
            }
            const int i = e.id.mid(1).toInt();
            ASSERT_EQ(e.parents.size(), i % 2 ? 2u : 1u) << e.id.toStdString();
            for (const ParentEleve& p : e.parents) {
                EXPECT_EQ(p.id.mid(1).toInt(), i);
                EXPECT_EQ(p.lien, p.id.startsWith(QLatin1Char('p')) ? LienParente::pere : LienParente::mere);
                EXPECT_EQ(p.estPrincipal, p.id.startsWith(QLatin1Char('p')));
            }
        }
    }
}

TEST_F(LocalEleves, OfflineStudentsShareNoMatriculeAndAreFoundByNameOnly) {
    // What the placeholder is for: the store takes neither an empty matricule nor one twice.
    ElevesDao dao(*db);
    // "deja" holds 24-999 so that x2 can collide with it. The two rows that follow go straight to
    // the DAO, past cacherEleve, to show what the store itself refuses.
    run(local->cacherEleve(eleveDto("deja", "24-999", "Bako")));
    ElevesTableCompanion vide = EleveDtoMapper::toCompanion(eleveDto("x1", "24-998", "Diallo"));
    vide.matricule = QString();
    EXPECT_THROW(run(dao.upsert(vide)), sql::SqlException);
    EXPECT_THROW(run(dao.upsert(EleveDtoMapper::toCompanion(eleveDto("x2", "24-999", "Diallo")))),
                 sql::SqlException);
    // Once this student is gone, and with x1 and x2 refused, only the two offline students are
    // left for the count of 2 at the end.
    run(local->supprimer(QStringLiteral("deja")));

    // Both come with an empty matricule, yet both are stored. Read back, each matricule is empty
    // again, so whatever fills the column does not reach the caller.
    run(local->cacherEleve(eleveDto("eleve_1741593600000001", "", "Diallo")));
    run(local->cacherEleve(eleveDto("eleve_1741593600000002", "", "Diallo")));
    const auto tous = run(local->rechercher({.recherche = QStringLiteral("Diallo")}));
    ASSERT_EQ(tous.size(), 2u);
    EXPECT_EQ(tous[0].matricule, QString());
    EXPECT_EQ(tous[1].matricule, QString());
    // Neither the common start of the ids nor the digits of one may find a student: the search
    // must not match on the id or on the placeholder.
    EXPECT_TRUE(run(local->rechercher({.recherche = QStringLiteral("eleve")})).empty());
    EXPECT_TRUE(run(local->rechercher({.recherche = QStringLiteral("1741593600000001")})).empty());

    // Caching the same id with its real matricule updates the row in place, so the total stays at
    // two.
    run(local->cacherEleve(eleveDto("eleve_1741593600000001", "24-001", "Diallo")));
    EXPECT_EQ(run(local->obtenirParId(QStringLiteral("eleve_1741593600000001")))->matricule,
              QStringLiteral("24-001"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM eleves"), "2");
}

} // namespace
