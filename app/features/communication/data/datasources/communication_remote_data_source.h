#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane {

class ApiClient;

// The communication calls of the web service. Errors go up unchanged: the HTTP client's
// error, or json::JsonShapeError for an answer of the wrong shape.
class CommunicationRemoteDataSource {
public:
    virtual ~CommunicationRemoteDataSource() = default;
    // GET "/annonces/non-lues": the signed-in user's unread announcements ("nonLues").
    virtual QCoro::Task<qint64> nombreNonLues() = 0;
};

class CommunicationRemoteDataSourceImpl : public CommunicationRemoteDataSource {
public:
    explicit CommunicationRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<qint64> nombreNonLues() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
