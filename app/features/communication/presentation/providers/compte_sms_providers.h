#pragma once

#include "features/communication/domain/entities/compte_sms.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace korvane {

// The establishment whose SMS account a super administrator looks at; none at first. Only the
// account card's school picker sets it.
class EcoleSmsChoisieNotifier final : public state::Notifier<std::optional<QString>> {
public:
    std::optional<QString> build() override { return std::nullopt; }
    void choisir(std::optional<QString> etablissementId) { setState(std::move(etablissementId)); }
};
extern const state::NotifierProvider<EcoleSmsChoisieNotifier> ecoleSmsChoisieProvider;

// The account of the chosen establishment, or the caller's own; none for a super administrator
// who chose none (nothing is sent). Read again when the user or the choice changes.
extern const state::FutureProvider<std::optional<CompteSms>> compteSmsProvider;
// Every account ("etablissementId", "nom", "solde", ...), for the super administrator's picker.
extern const state::FutureProvider<std::vector<nlohmann::ordered_json>> comptesSmsProvider;

// In the feature's namespace: the fees module has a function of the same name.
namespace communication {
// The text of any failed request: the first of the answer's "errors" (in the answer's order),
// else its "message"; "Pas de connexion au serveur" without an answer; else "Erreur du serveur
// (<status>)". Any other error gives its own text.
QString messageErreur(const std::exception& erreur);
QString messageErreur(const std::exception_ptr& erreur);
} // namespace communication

} // namespace korvane
