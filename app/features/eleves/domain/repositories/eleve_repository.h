#pragma once

#include "core/errors/result.h"
#include "core/school_register/eleve.h"
#include "features/eleves/domain/entities/filtre_eleves.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// The student register, offline-first. Every operation gives a Result and never throws.
class EleveRepository {
public:
    virtual ~EleveRepository() = default;

    virtual QCoro::Task<Result<std::vector<Eleve>>> rechercher(FiltreEleves filtre) = 0;
    virtual QCoro::Task<Result<Eleve>> obtenirParId(QString id) = 0;
    // A save the service did not get (offline, no answer worth keeping, or behind an earlier
    // change of the student still waiting) is kept here and `deferred`.
    virtual QCoro::Task<Result<Recorded<Eleve>>> inscrire(Eleve eleve) = 0;
    virtual QCoro::Task<Result<Recorded<Eleve>>> modifier(Eleve eleve) = 0;
    virtual QCoro::Task<Result<Recorded<Unit>>> archiver(QString id, StatutEleve statut) = 0;
};

} // namespace korvane
