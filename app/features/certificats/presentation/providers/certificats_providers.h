#pragma once

#include "core/errors/result.h"
#include "features/certificats/data/repositories/certificats_repository.h"
#include "features/certificats/presentation/providers/cert_states.h"
#include "framework/state/family.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane {

// Every certificates provider lives as long as the scope and starts afresh for another user.
extern const state::Provider<std::shared_ptr<CertificatsRepository>> certificatsRepositoryProvider;
extern const state::FutureProvider<Result<std::vector<Certificat>>> certificatsListeProvider;
// In the feature's namespace, other modules holding providers of the same names.
namespace certificats {
extern const state::FutureProvider<Result<std::vector<EtablissementLeger>>> etablissementsProvider;
// By establishment id.
extern const state::Family<state::FutureProvider<Result<std::vector<EleveLeger>>>, QString> elevesParEtabProvider;
} // namespace certificats

// Issues and revokes, publishes the outcome and reloads the list after a success.
class CertActionNotifier final : public state::Notifier<CertActionState> {
public:
    CertActionState build() override;

    QCoro::Task<> creer(CreateCertificatPayload payload);
    QCoro::Task<> revoquer(QString id, QString motif);
    void reset() { setState(CertIdle{}); }
};

// Verifies numbers. A verdict always belongs to the latest request: the answer to a request
// that a newer one or `effacer` superseded is dropped.
class VerifNotifier final : public state::Notifier<VerifState> {
public:
    VerifState build() override;

    QCoro::Task<> verifier(QString numero);
    // Back to idle, dropping the answer of a request still running.
    void effacer();

private:
    std::uint64_t demande_ = 0;
};

extern const state::NotifierProvider<CertActionNotifier> certActionProvider;
extern const state::NotifierProvider<VerifNotifier> verifProvider;

} // namespace korvane
