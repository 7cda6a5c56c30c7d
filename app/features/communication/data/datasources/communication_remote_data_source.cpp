#include "features/communication/data/datasources/communication_remote_data_source.h"

#include "core/network/api_client.h"
#include "framework/json/json_reading.h"

namespace korvane {

namespace {

// A count of an answer: a number cut toward zero; absent, null or an empty body read 0.
qint64 compte(const json::Json& reponse, const char* cle) {
    if (reponse.is_null())
        return 0;
    json::object(reponse, "Réponse des annonces");
    return json::optionalInt64(reponse, cle, json::Fraction::Drop).value_or(0);
}

} // namespace

CommunicationRemoteDataSourceImpl::CommunicationRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<qint64> CommunicationRemoteDataSourceImpl::nombreNonLues() {
    const auto api = api_;
    auto requete = api->client().get(QStringLiteral("/annonces/non-lues"));
    const http::Response answer = co_await std::move(requete);
    co_return compte(answer.data, "nonLues");
}

} // namespace korvane
