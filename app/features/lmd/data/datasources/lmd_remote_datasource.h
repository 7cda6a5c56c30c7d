#pragma once

#include "core/network/api_client.h"
#include "features/lmd/domain/entities/lmd_entities.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvane {

// What the creation dialog sends for a new programme.
struct CreateProgrammePayload {
    QString code;
    QString libelle;
    QString cycle;
    qint64 dureeAnnees = 0;
    QString etablissementId;
    QString domaine;

    // A fresh client-made id at every call.
    nlohmann::ordered_json toJson() const;
};

// "<prefix>" and the first 12 characters of a new lower-case UUID v4 (8 hex digits, "-", 3 more).
QString lmdClientId(const QString& prefix);

namespace LmdMapper {
// Throws json::JsonShapeError when a text key holds another kind of value.
ProgrammeLmd programmeFromJson(const nlohmann::ordered_json& json);
} // namespace LmdMapper

namespace lmd_detail {
// A bare array, or the "items" array of an object; anything else reads as no element.
const nlohmann::ordered_json& _asList(const nlohmann::ordered_json& body);
// A number cut toward zero, a whole number's text read, anything else (out of range too) 0.
qint64 _toInt(const nlohmann::ordered_json* value);
} // namespace lmd_detail

class LmdRemoteDataSource {
public:
    virtual ~LmdRemoteDataSource() = default;
    virtual QCoro::Task<std::vector<ProgrammeLmd>> listerProgrammes() = 0;
    // The id the service gives, or empty text.
    virtual QCoro::Task<QString> creerProgramme(CreateProgrammePayload payload) = 0;
};

class LmdRemoteDataSourceImpl : public LmdRemoteDataSource {
public:
    explicit LmdRemoteDataSourceImpl(std::shared_ptr<ApiClient> api);
    QCoro::Task<std::vector<ProgrammeLmd>> listerProgrammes() override;
    QCoro::Task<QString> creerProgramme(CreateProgrammePayload payload) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
