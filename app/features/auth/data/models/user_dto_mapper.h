#pragma once

#include "core/auth/user.h"
#include "core/database/tables/users_tables.h"
#include "features/auth/data/models/user_dto.h"

namespace korvane {

// Conversions of the web service's user.
class UserDtoMapper {
public:
    static User toEntity(const UserDto& dto);
    // The cache form: every field present (nulls included) and the latest caching time;
    // created_at, updated_at and version_locale absent so a stored row keeps them.
    static UsersTableCompanion toCompanion(const UserDto& dto);
    // The entity of a cached row.
    static User fromRow(const UserRow& row);
};

} // namespace korvane
