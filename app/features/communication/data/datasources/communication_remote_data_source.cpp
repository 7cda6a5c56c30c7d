#include "features/communication/data/datasources/communication_remote_data_source.h"

#include "core/network/api_client.h"
#include "core/utils/json_entier.h"
#include "framework/json/json_error.h"

#include <string>

namespace korvane {

namespace {

using Json = nlohmann::ordered_json;

// A count of an answer: a number cut toward zero; absent, null or an empty body read 0.
qint64 compte(const Json& reponse, const char* cle) {
    if (reponse.is_null())
        return 0;
    if (!reponse.is_object())
        throw json::JsonShapeError(std::string("communication: expected an object, got ") +
                                   reponse.type_name());
    const auto it = reponse.find(cle);
    if (it == reponse.end() || it->is_null())
        return 0;
    if (!it->is_number())
        throw json::JsonShapeError(std::string("communication: key \"") + cle + "\" must be a number, got " +
                                   it->type_name());
    return entierJson(*it, "communication", cle);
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
