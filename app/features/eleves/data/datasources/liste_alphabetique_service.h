#pragma once

#include "core/network/api_client.h"
#include "features/eleves/domain/entities/liste_alphabetique.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace korvane {

// Loads the alphabetical list of one academic year; online only.
class ListeAlphabetiqueService {
public:
    explicit ListeAlphabetiqueService(std::shared_ptr<ApiClient> api)
        : api_(std::move(api)) {}

    // The client's http::HttpError reaches the caller unchanged, so it can read the answer's
    // message; an empty body or a wrongly typed field throws json::JsonShapeError.
    QCoro::Task<ListeAlphabetique> charger(QString anneeAcademique) const;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace korvane
