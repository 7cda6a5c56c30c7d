/*
 * Wraps the remote data source so that callers receive entities inside a Result. Each call chains
 * three steps: the source's task, a small coroutine that converts DTOs where needed, and
 * remoteCall(), which applies the failure table to the whole chain.
 */
#include "features/utilisateurs/data/repositories/users_repository.h"

namespace korvane {

// The named statuses stand before the row for any HTTP error, and the row for other errors comes
// last. A 409 gets the conflict text, while a 400 or a 500 falls to the server row. Keep the
// general rows below the specific ones.
const FailureTable usersFailures{
    {
        networkRow(),
        unauthorizedRow(),
        {onStatus(403), FailureKind::Forbidden, Wording::Message, QStringLiteral("Accès refusé.")},
        {onStatus(404), FailureKind::NotFound, Wording::Message, QStringLiteral("Utilisateur introuvable.")},
        {onStatus(409), FailureKind::Validation, Wording::Message,
         QStringLiteral("Conflit : email déjà utilisé.")},
        {onStatus(422), FailureKind::Validation, Wording::Message, QStringLiteral("Données invalides.")},
        {onAnyHttpError(), FailureKind::Server, Wording::Message,
         QStringLiteral("Erreur serveur. Veuillez réessayer.")},
        {onOtherError(), FailureKind::Unknown, Wording::Fixed,
         QStringLiteral("Une erreur inattendue est survenue.")},
    },
    QStringLiteral("Utilisateurs : réponse inattendue du service web"),
};

namespace {

// Conversion happens inside a task, so an exception from the request or from a DTO reaches whoever
// awaits it. A failure leaves at the co_await, before any entity is built, so there is no partial
// list.
QCoro::Task<std::vector<AppUser>> enEntites(QCoro::Task<std::vector<AppUserDto>> tache) {
    const std::vector<AppUserDto> dtos = co_await std::move(tache);
    std::vector<AppUser> users;
    users.reserve(dtos.size());
    for (const AppUserDto& dto : dtos)
        users.push_back(dto.toEntity());
    co_return users;
}

// The password is taken from the DTO because toEntity() does not carry it.
QCoro::Task<UserAvecMotDePasse> avecMotDePasse(QCoro::Task<AppUserDto> tache) {
    const AppUserDto dto = co_await std::move(tache);
    co_return UserAvecMotDePasse{dto.toEntity(), dto.motDePasseInitial.value_or(QString())};
}

QCoro::Task<AppUser> enEntite(QCoro::Task<AppUserDto> tache) {
    const AppUserDto dto = co_await std::move(tache);
    co_return dto.toEntity();
}

} // namespace

UsersRepository::UsersRepository(std::shared_ptr<UsersRemoteDataSource> source)
    : source_(std::move(source)) {}

QCoro::Task<Result<std::vector<AppUser>>> UsersRepository::lister(UserSearchQuery query) {
    // This copy keeps the source alive until the call ends, even if the repository is destroyed
    // during the wait.
    const auto source = source_;
    auto appel = remoteCall(usersFailures, enEntites(source->lister(std::move(query))));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<UserAvecMotDePasse>> UsersRepository::creer(CreateUserPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(usersFailures, avecMotDePasse(source->creer(std::move(payload))));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<AppUser>> UsersRepository::modifier(QString id, UpdateUserPayload payload) {
    const auto source = source_;
    auto appel = remoteCall(usersFailures, enEntite(source->modifier(std::move(id), std::move(payload))));
    co_return co_await std::move(appel);
}

QCoro::Task<Result<QString>> UsersRepository::reinitialiserMotDePasse(QString id) {
    const auto source = source_;
    // The source already yields a plain string, so no conversion step is needed. A successful ""
    // means that the answer held no password.
    auto appel = remoteCall(usersFailures, source->reinitialiserMotDePasse(std::move(id)));
    co_return co_await std::move(appel);
}

} // namespace korvane
