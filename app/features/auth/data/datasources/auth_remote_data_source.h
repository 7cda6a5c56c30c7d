#pragma once

#include "features/auth/data/models/login_request_dto.h"
#include "features/auth/data/models/login_response_dto.h"
#include "features/auth/data/models/user_dto.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane {

class ApiClient;

// The web service's authentication operations.
class AuthRemoteDataSource {
public:
    virtual ~AuthRemoteDataSource() = default;
    // HTTP-client errors reach the caller; an answer without a body or of another shape throws
    // JsonShapeError.
    virtual QCoro::Task<LoginResponseDto> login(LoginRequestDto request) = 0;
    // Completes even when the web service refuses or cannot be reached.
    virtual QCoro::Task<> logout(QString refreshToken) = 0;
    virtual QCoro::Task<UserDto> me() = 0;
};

class AuthRemoteDataSourceImpl final : public AuthRemoteDataSource {
public:
    explicit AuthRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<LoginResponseDto> login(LoginRequestDto request) override;
    QCoro::Task<> logout(QString refreshToken) override;
    QCoro::Task<UserDto> me() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
