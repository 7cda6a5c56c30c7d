/*
 * Turns the service's user into the application's entity or a cache row, and a cached row back
 * into the entity. Both ways to the entity pass the role code through UserRole::fromString, while
 * the cache keeps the raw code, so a change in how roles are read also reaches rows already
 * stored.
 */
#include "features/auth/data/models/user_dto_mapper.h"

#include "framework/async/clock.h"

namespace korvane {

User UserDtoMapper::toEntity(const UserDto& dto) {
    // The values are matched by position: their order here and in fromRow must follow that of
    // User.
    return User{
        dto.id,       dto.email, dto.nom, dto.prenom, UserRole::fromString(dto.role), dto.etablissementId,
        dto.telephone};
}

UsersTableCompanion UserDtoMapper::toCompanion(const UserDto& dto) {
    UsersTableCompanion c;
    c.id = dto.id;
    c.email = dto.email;
    c.nom = dto.nom;
    c.prenom = dto.prenom;
    c.role = dto.role;
    c.etablissementId = dto.etablissementId;
    c.telephone = dto.telephone;
    c.photoUrl = dto.photoUrl;
    c.actif = dto.actif;
    c.derniereConnexion = dto.derniereConnexion;
    c.derniereSynchronisation = std::optional<QDateTime>(async::clock().nowLocal());
    return c;
}

User UserDtoMapper::fromRow(const UserRow& row) {
    return User{row.id(),
                row.email(),
                row.nom(),
                row.prenom(),
                UserRole::fromString(row.role()),
                row.etablissementId(),
                row.telephone()};
}

} // namespace korvane
