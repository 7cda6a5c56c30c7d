#pragma once

// The authentication feature's providers: the repository and its three use cases, and
// (through auth_notifier.h) the session state.

#include "features/auth/domain/repositories/auth_repository.h"
#include "features/auth/domain/usecases/get_current_user_use_case.h"
#include "features/auth/domain/usecases/login_use_case.h"
#include "features/auth/domain/usecases/logout_use_case.h"
#include "features/auth/presentation/providers/auth_notifier.h"
#include "framework/state/provider.h"

#include <memory>

namespace korvane {

// Over the remote and local data sources, the token storage and the connectivity service.
extern const state::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const state::Provider<std::shared_ptr<LoginUseCase>> loginUseCaseProvider;
extern const state::Provider<std::shared_ptr<LogoutUseCase>> logoutUseCaseProvider;
extern const state::Provider<std::shared_ptr<GetCurrentUserUseCase>> getCurrentUserUseCaseProvider;

} // namespace korvane
