// The sign-in transfer objects, UsersDao, and the cached account of the local data source.

#include "core/database/daos/users_dao.h"
#include "framework/json/json_error.h"
#include "features/auth/data/models/login_request_dto.h"
#include "features/auth/data/models/login_response_dto.h"
#include "features/auth/data/models/user_dto_mapper.h"
#include "framework/sql/sql_exception.h"

#include "session_fixture.h"

using namespace korvane;
using namespace korvane::test;

// Reads a user with its optional parts null, then with them filled in, and writes the second one
// back.
TEST(UserDtoReading, OptionalPartsAndDefaults) {
    Json json = userJson("u1", "awa@ecole.ne", nullptr);
    json["role"] = "admin_etablissement";
    json["derniereConnexion"] = nullptr;
    const UserDto dto = UserDto::fromJson(json);
    EXPECT_EQ(dto.id, "u1");
    EXPECT_EQ(dto.role, "admin_etablissement");
    EXPECT_TRUE(dto.actif);
    EXPECT_FALSE(dto.etablissementId);
    EXPECT_FALSE(dto.telephone);
    EXPECT_FALSE(dto.derniereConnexion);
    const User user = UserDtoMapper::toEntity(dto);
    // The DTO keeps the role text as the service sent it; the mapper turns "admin_etablissement"
    // into directeurEtablissement.
    EXPECT_EQ(user.role, UserRole::directeurEtablissement);
    EXPECT_FALSE(user.etablissementId);

    json["actif"] = false;
    json["telephone"] = "90000000";
    json["derniereConnexion"] = "2025-02-28T17:30:00.000Z";
    const UserDto full = UserDto::fromJson(json);
    EXPECT_FALSE(full.actif);
    EXPECT_EQ(full.telephone, "90000000");
    // The trailing Z is read as UTC; taken as local time, the value would shift with the machine's
    // time zone.
    EXPECT_EQ(full.derniereConnexion, QDateTime(QDate(2025, 2, 28), QTime(17, 30), Qt::UTC));
    // Compared as text, so the key order counts too. Empty optionals are written as null, not left
    // out, the date keeps its milliseconds, and the role goes out with its original spelling.
    EXPECT_EQ(
        full.toJson().dump(),
        R"({"id":"u1","email":"awa@ecole.ne","nom":"Diallo","prenom":"Awa","role":"admin_etablissement",)"
        R"("etablissementId":null,"telephone":"90000000","photoUrl":null,"actif":false,)"
        R"("derniereConnexion":"2025-02-28T17:30:00.000Z"})");
}

TEST(UserDtoReading, ShapeErrors) {
    // Takes a valid user and spoils one key, so each case fails for one reason. A discarded value
    // stands for removing the key, because null is itself a case to test.
    const auto broken = [](const char* key, Json value) {
        Json json = userJson("u1", "awa@ecole.ne");
        if (value.is_discarded())
            json.erase(key);
        else
            json[key] = value;
        return json;
    };
    // Nothing is converted on the way in: a number is not accepted as a name or a telephone, nor 1
    // as a boolean. The last case is not an object at all.
    const Json cases[] = {
        broken("id", Json(Json::value_t::discarded)),
        broken("email", nullptr),
        broken("nom", 12),
        broken("prenom", Json(Json::value_t::discarded)),
        broken("role", Json::array()),
        broken("telephone", 90000000),
        broken("actif", 1),
        broken("derniereConnexion", "hier soir"),
        Json::array(),
    };
    for (const Json& json : cases)
        EXPECT_THROW(UserDto::fromJson(json), json::JsonShapeError) << json.dump();
}

TEST(LoginDtos, RequestBodyAndAnswerShape) {
    // The spaces around the password must survive, as they may be part of it.
    EXPECT_EQ((LoginRequestDto{"awa@ecole.ne", " secret "}.toJson().dump()),
              R"({"email":"awa@ecole.ne","motDePasse":" secret "})");

    // An unknown key such as "extra" is ignored, so the service can add fields without breaking
    // the sign-in.
    const Json ok{{"tokens", {{"accessToken", "a"}, {"refreshToken", "r"}}},
                  {"user", userJson("u1", "awa@ecole.ne")},
                  {"extra", true}};
    const LoginResponseDto dto = LoginResponseDto::fromJson(ok);
    EXPECT_EQ(dto.accessToken, "a");
    EXPECT_EQ(dto.refreshToken, "r");
    EXPECT_EQ(dto.user.email, "awa@ecole.ne");

    Json noTokens = ok;
    noTokens.erase("tokens");
    Json noRefresh = ok;
    noRefresh["tokens"].erase("refreshToken");
    // The fault lies inside the nested user, yet it comes out as the same exception type as a
    // missing token.
    Json badUser = ok;
    badUser["user"].erase("role");
    for (const Json& json : {noTokens, noRefresh, badUser, Json("texte")})
        EXPECT_THROW(LoginResponseDto::fromJson(json), json::JsonShapeError) << json.dump();
}

class CachedAccount : public SessionTest {
protected:
    std::string scalar(const QString& sql) {
        const auto rows = run(database->query(sql));
        if (rows.empty())
            return "<none>";
        return rows.front().at(0).toDebugString().toStdString();
    }
};

TEST_F(CachedAccount, UsersDaoFindsDeletesAndKeepsEmailsUnique) {
    UsersDao dao(*database);
    run(dao.upsert(UserDtoMapper::toCompanion(UserDto::fromJson(userJson("u1", "awa@ecole.ne")))));
    EXPECT_EQ(run(dao.findById("u1"))->email(), "awa@ecole.ne");
    EXPECT_FALSE(run(dao.findById("u9")));
    // The result is the number of rows removed, so deleting an unknown id gives 0 and is not an
    // error.
    EXPECT_EQ(run(dao.deleteById("u9")), 0);

    // The DAO itself refuses a second id with the same e-mail.
    EXPECT_THROW(
        run(dao.upsert(UserDtoMapper::toCompanion(UserDto::fromJson(userJson("u2", "awa@ecole.ne"))))),
        sql::SqlException);
    EXPECT_EQ(cachedIds(), QStringList{"u1"});
    EXPECT_EQ(run(dao.deleteById("u1")), 1);
    EXPECT_EQ(cachedIds(), QStringList{});
}

TEST_F(CachedAccount, CachingAgainKeepsCreationAndMovesTheSyncTime) {
    Json json = userJson("u1", "awa@ecole.ne", "etab_1");
    json["role"] = "admin_etablissement";
    cache(json);
    // Three columns are joined into one string, so a single comparison later shows whether any of
    // them moved.
    const std::string created =
        scalar("SELECT created_at || '/' || updated_at || '/' || version_locale FROM users");
    EXPECT_EQ(scalar("SELECT derniere_synchronisation FROM users"), std::to_string(now().toSecsSinceEpoch()));
    EXPECT_EQ(scalar("SELECT role || '/' || actif || '/' || etablissement_id FROM users"),
              "'admin_etablissement/1/etab_1'");

    // The sync time is stored in whole seconds, so the clock must move by at least one for a
    // change to show; 90,000 ms moves it by 90.
    clock.advanceMs(90'000);
    // A null from the service must overwrite the stored "etab_1"; keeping the old value would
    // leave the account attached to an etablissement it no longer has.
    json["etablissementId"] = nullptr;
    cache(json);
    // Caching the account again updates the row in place: creation time, update time and local
    // version keep their values, and only the sync time follows the clock.
    EXPECT_EQ(scalar("SELECT created_at || '/' || updated_at || '/' || version_locale FROM users"), created);
    EXPECT_EQ(scalar("SELECT derniere_synchronisation FROM users"), std::to_string(now().toSecsSinceEpoch()));
    EXPECT_EQ(scalar("SELECT etablissement_id FROM users"), "NULL");
}

TEST_F(CachedAccount, AnEmailCachedUnderAnotherIdIsReplaced) {
    cache(userJson("old", "awa@ecole.ne"));
    cache(userJson("other", "ali@ecole.ne"));
    // The e-mail is unique in the table, so the row "old" has to go before "new" can be stored.
    // "other" has a different address and must stay.
    cache(userJson("new", "awa@ecole.ne"));
    EXPECT_EQ(cachedIds(), (QStringList{"new", "other"}));
}

TEST_F(CachedAccount, ARefusedAccountChangesNothing) {
    cache(userJson("old", "awa@ecole.ne"));
    Json refused = userJson("new", "awa@ecole.ne");
    // An empty string is still a string, so it passes the JSON reading and is refused by the
    // database, hence SqlException and not a shape error.
    refused["prenom"] = "";
    EXPECT_THROW(cache(refused), sql::SqlException);
    // The replacement ran in the same transaction: the old row is still there.
    EXPECT_EQ(cachedIds(), QStringList{"old"});
}
