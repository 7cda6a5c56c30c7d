#pragma once

#include "core/errors/result.h"
#include "features/communication/data/datasources/communication_remote_data_source.h"
#include "features/communication/data/repositories/communication_repository.h"
#include "features/communication/presentation/providers/comm_action_state.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace korvane {

namespace state {
class ProviderScope;
}

// Over the ApiClient of apiClientProvider, which it watches.
extern const state::Provider<std::shared_ptr<CommunicationRemoteDataSource>> communicationRemoteDsProvider;
// A new repository for each signed-in user, so every list below is read again for the next one.
extern const state::Provider<std::shared_ptr<CommunicationRepository>> communicationRepositoryProvider;

// Each computed once per repository and kept; read again only when invalidated.
extern const state::FutureProvider<Result<std::vector<Annonce>>> annoncesListeProvider;
extern const state::FutureProvider<Result<std::vector<Annonce>>> mesAnnoncesProvider;
// The signed-in user's unread announcements; 0 when the count fails.
extern const state::FutureProvider<qint64> annoncesNonLuesProvider;
extern const state::FutureProvider<Result<std::vector<TemplateSms>>> templatesListeProvider;
extern const state::FutureProvider<Result<HistoriqueSms>> historiqueSmsProvider;
namespace communication {
// The dialogs' establishment picker; other modules hold providers of the same name.
extern const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider;
} // namespace communication

// "Annonce publiée : 12 compte(s) notifié(s), 5 SMS en file d'attente."
QString messagePublication(const PublicationAnnonce& publication);
// "5 élève(s) en retard : 3 SMS préparé(s), 1 déjà relancé(s) cette semaine, 1 sans numéro de parent."
QString messageRelances(const RelanceRetards& relances);

// Runs the communication actions, publishes their outcome and, on success only, reloads the
// lists they changed. Never throws; a second action started before the first ends simply
// replaces the state when it ends.
class CommActionNotifier final : public state::Notifier<CommActionState> {
public:
    CommActionState build() override { return CommIdle{}; }

    QCoro::Task<> creerAnnonce(CreateAnnoncePayload payload);
    QCoro::Task<> publierAnnonce(QString id);
    QCoro::Task<> creerTemplate(CreateTemplatePayload payload);
    QCoro::Task<> basculerTemplate(TemplateSms modele, bool actif);
    QCoro::Task<> activerSmsAuto();
    QCoro::Task<> envoyerSms(EnvoyerSmsPayload payload);
    QCoro::Task<> relancerRetards();
    void reset() { setState(CommIdle{}); }
    // While an announcement is being published, another publication of it is ignored.
    bool publicationEnCours(const QString& id) const { return publications_.count(id) > 0; }

private:
    template <typename T>
    QCoro::Task<> _executer(QCoro::Task<Result<T>> appel, std::function<QString(const T&)> message,
                            std::function<void(state::Ref&)> invalider, std::function<void()> avantIssue = {});

    std::set<QString> publications_;
};

extern const state::NotifierProvider<CommActionNotifier> commActionProvider;

// Counts the read marks sent from this scope. What other modules show of the unread
// announcements (the dashboard's figure) listens to it and reads again.
class AnnouncementReadsNotifier final : public state::Notifier<int> {
public:
    int build() override { return 0; }
    void signal() { setState(state() + 1); }
};

extern const state::NotifierProvider<AnnouncementReadsNotifier> announcementReadsProvider;

// Marks an unread announcement read when it is opened; a failed mark is silent. The count, the
// own list and the readers of announcementReadsProvider reload either way. An announcement
// without "lu", or already read, sends nothing.
QCoro::Task<> marquerAnnonceLue(state::ProviderScope& scope, Annonce annonce);

} // namespace korvane
