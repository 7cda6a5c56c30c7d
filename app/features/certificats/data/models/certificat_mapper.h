#pragma once

#include "features/certificats/domain/entities/certificat_entities.h"

#include <nlohmann/json.hpp>

namespace korvane {

// Builds the certificate records from the web service's answers, strictly: a value of the
// wrong kind throws json::JsonShapeError, so a malformed answer fails as a whole.
class CertificatMapper {
public:
    using Json = nlohmann::ordered_json;

    static Certificat fromJson(const Json& json);
    static VerificationCertificat verifFromJson(const Json& json);
    static certificats::EleveLeger eleveFromJson(const Json& json);
    static certificats::EtablissementLeger etabFromJson(const Json& json);

    // The value when it is an object, otherwise an empty object.
    static Json _asMap(const Json* value);
};

// The body of an issue request.
struct CreateCertificatPayload {
    QString type;
    QString eleveId;
    QString etablissementId;

    // Draws a fresh "cert_" id at each call, so an issue sent again is a new certificate.
    nlohmann::ordered_json toJson() const;
};

} // namespace korvane
