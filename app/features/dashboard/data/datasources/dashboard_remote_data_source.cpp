#include "features/dashboard/data/datasources/dashboard_remote_data_source.h"

#include "core/network/api_client.h"

namespace korvane {

DashboardRemoteDataSourceImpl::DashboardRemoteDataSourceImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<DashboardSnapshot>
DashboardRemoteDataSourceImpl::obtenirSnapshot(QString anneeAcademique,
                                               std::optional<QString> etablissementId) {
    http::Query query{{QStringLiteral("anneeAcademique"), anneeAcademique}};
    // An empty id is still sent: only its absence leaves the key out.
    if (etablissementId)
        query.emplace_back(QStringLiteral("etablissementId"), *etablissementId);
    // Keep the client alive across the await, whatever happens to this source.
    const auto api = api_;
    // Named, not braced temporaries: g++ 12 destroys those twice across a co_await.
    http::RequestParams params{.query = std::move(query)};
    auto requete = api->client().get(QStringLiteral("/dashboard/snapshot"), std::move(params));
    const http::Response answer = co_await std::move(requete);
    co_return DashboardSnapshot::fromJson(answer.data);
}

} // namespace korvane
