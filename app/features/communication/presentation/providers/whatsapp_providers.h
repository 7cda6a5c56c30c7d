#pragma once

#include "framework/http/request_options.h"
#include "framework/state/notifier.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace korvane {

namespace state {
class Ref;
class ProviderScope;
} // namespace state

struct ParentWhatsApp {
    QString id;
    QString nom;
    std::optional<QString> telephone;
    std::optional<QString> whatsappNumero;
    // Only JSON true is consent.
    bool whatsappOk = false;
    QStringList enfants;
    std::optional<QDateTime> accordLe;
    std::optional<QString> accordSource;

    friend bool operator==(const ParentWhatsApp&, const ParentWhatsApp&) = default;
};

struct ParentsWhatsApp {
    std::vector<ParentWhatsApp> parents;
    qint64 accords = 0;
    qint64 total = 0;

    // An empty body reads as an empty answer; integers are range-checked.
    static ParentsWhatsApp fromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const ParentsWhatsApp&, const ParentsWhatsApp&) = default;
};

struct RecuWhatsApp {
    std::optional<QString> parent;
    QString numero;
    std::optional<QDateTime> recuLe;
    std::optional<QString> texte;
    QString type;

    static std::vector<RecuWhatsApp> listeFromJson(const nlohmann::ordered_json& json);
    friend bool operator==(const RecuWhatsApp&, const RecuWhatsApp&) = default;
};

// "a répondu OUI", "a répondu STOP", "accord noté par l'école", "retiré par l'école", or
// nothing for another source, each followed by " le dd/MM/yyyy" when the change is dated.
std::optional<QString> ligneAccord(const ParentWhatsApp& parent);

// The submitted parent search; "" at first.
class RechercheWhatsAppNotifier final : public state::Notifier<QString> {
public:
    QString build() override { return {}; }
    void soumettre(const QString& texte) { setState(texte.trimmed()); }
};
extern const state::NotifierProvider<RechercheWhatsAppNotifier> _rechercheProvider;

// Each read again when the chosen school (or the search, for the parents) changes.
extern const state::FutureProvider<ParentsWhatsApp> parentsWhatsAppProvider;
extern const state::FutureProvider<std::vector<RecuWhatsApp>> recusWhatsAppProvider;

// {"etablissementId": the chosen school} when one is chosen, else nothing.
http::Query _ecole(const std::optional<QString>& ecoleChoisie);

} // namespace korvane
