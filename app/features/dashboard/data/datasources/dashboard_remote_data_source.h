#pragma once

#include "features/dashboard/data/models/dashboard_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace korvane {

class ApiClient;

// Where the dashboard's figures come from: the web service only.
class DashboardRemoteDataSource {
public:
    virtual ~DashboardRemoteDataSource() = default;
    // The year is a label such as "2025-2026". Throws the HTTP client's error, or
    // json::JsonShapeError for an answer of the wrong shape.
    virtual QCoro::Task<DashboardSnapshot> obtenirSnapshot(QString anneeAcademique,
                                                           std::optional<QString> etablissementId) = 0;
};

class DashboardRemoteDataSourceImpl : public DashboardRemoteDataSource {
public:
    explicit DashboardRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<DashboardSnapshot> obtenirSnapshot(QString anneeAcademique,
                                                   std::optional<QString> etablissementId) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
