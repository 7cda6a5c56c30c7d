#pragma once

#include "demo_app_fixture.h"

#include "demo-service/demo_school.h"
#include "features/classes/presentation/providers/classes_providers.h"
#include "framework/http/http_client.h"
#include "service-relay/service_relay.h"

#include <functional>
#include <stdexcept>

namespace korvane::test {

// The whole client against the demonstration service behind a relay a test can slow, silence or
// make refuse; another account may change the service's records meanwhile.
class DemoRelayedAppFixture : public DemoAppFixture {
protected:
    DemoRelayedAppFixture() {
        if (relais.listen() == 0)
            throw std::runtime_error("relay: cannot listen");
        config.baseUrl = ApiBaseUrl::check(relais.baseUrl());
        // No probe unless a test asks for one: what a test sees is its own pages' doing.
        config.probeInterval = std::chrono::minutes(10);
    }
    ~DemoRelayedAppFixture() override {
        relais.setMode(relay::RelayMode::Pass);
        run_.reset();
        drainEvents();
    }

    template <typename P> P* affichee() const { return qobject_cast<P*>(app()->routerView()->currentPage()); }

    // Another account, on another computer: signed in to the service itself, it changes `record`
    // of `collection` through `path` as `change` says.
    void autreCompte(const char* email, const QString& collection, const QString& record, const QString& path,
                     const std::function<void(Json&)>& change) {
        http::HttpClient poste(http::ClientOptions{.baseUrl = service.baseUrl()}, &network);
        const auto session =
            run(poste.post(QStringLiteral("/auth/login"), {{"email", email}, {"motDePasse", "demo2026"}}));
        http::RequestParams jeton;
        jeton.headers.set(
            QStringLiteral("Authorization"),
            QStringLiteral("Bearer ") +
                QString::fromStdString(session.data["tokens"]["accessToken"].get<std::string>()));
        const demo::DemoRecord* tenu = service.school().findRecord(collection, record);
        ASSERT_TRUE(tenu);
        Json corps = tenu->data;
        change(corps);
        const auto reponse = run(poste.put(path, std::move(corps), std::move(jeton)));
        ASSERT_EQ(reponse.statusCode, 200);
    }

    // The capacity of class `id` as `liste` shows it; -1 while it shows none.
    qint64 effectifListe(const state::FutureProvider<Result<std::vector<Classe>>>& liste, const QString& id) {
        const auto valeur = run_->scope().read(liste);
        if (!valeur.isData() || !valeur.value().isSuccess())
            return -1;
        for (const Classe& c : valeur.value().value())
            if (c.id == id)
                return c.effectifMax;
        return -1;
    }

    relay::ServiceRelay relais{QUrl(service.baseUrl())};
};

} // namespace korvane::test
