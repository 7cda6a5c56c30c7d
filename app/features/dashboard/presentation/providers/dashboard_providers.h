#pragma once

#include "features/dashboard/data/datasources/dashboard_remote_data_source.h"
#include "features/dashboard/data/models/dashboard_snapshot.h"
#include "framework/state/family.h"
#include "framework/state/provider.h"

#include <QString>

#include <memory>
#include <set>

namespace korvane {

// Over the ApiClient of apiClientProvider, which it watches.
extern const state::Provider<std::shared_ptr<DashboardRemoteDataSource>> dashboardRemoteDataSourceProvider;

// The snapshot of one academic year (the notifier's argument), for the signed-in user's
// establishment when there is one. Fetched again when the user or the HTTP client changes, after
// an announcement was marked read, and at the service's return (ServiceReach::onSpellEnded) when
// the service left it without an answer, as the lists are.
class DashboardNotifier : public state::AsyncNotifier<DashboardSnapshot> {
public:
    explicit DashboardNotifier(QString anneeAcademique);

    QCoro::Task<DashboardSnapshot> build() override;
    // Loading first, then the new snapshot or the error; returns when done and never throws.
    QCoro::Task<> rafraichir();

    const QString& anneeAcademique() const { return annee_; }

private:
    QString annee_;
    quint64 rechargements_ = 0;
    std::shared_ptr<void> retourDuService_;
};

// One notifier per academic-year label, kept for the life of the scope: going back to a year
// shows its last snapshot without a new request.
extern const state::Family<state::NotifierProvider<DashboardNotifier>, QString> dashboardProvider;

// The signed-in account's refused changes (their queue rows) it was already told of, by a message
// or in their list, until seen: each is told once. Empty again with each synchronisation engine.
extern const state::Provider<std::shared_ptr<std::set<qint64>>> refusalsToldProvider;

} // namespace korvane
