#pragma once

#include "core/errors/result.h"
#include "core/school_register/classe.h"
#include "core/school_register/eleve.h"
#include "features/classes/domain/entities/filtre_classes.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// The classes, offline-first, and the assignment of students to them. Every operation gives a
// Result and never throws.
class ClasseRepository {
public:
    virtual ~ClasseRepository() = default;

    virtual QCoro::Task<Result<std::vector<Classe>>> rechercher(FiltreClasses filtre) = 0;
    virtual QCoro::Task<Result<Classe>> obtenirParId(QString id) = 0;
    // A change the service did not get (offline, no answer worth keeping, or behind an earlier
    // change of the record still waiting) is kept here with its queue entry and `deferred`; one the
    // service refused leaves the store as it was and gives the service's words.
    virtual QCoro::Task<Result<Recorded<Classe>>> creer(Classe classe) = 0;
    // Leaves the class archived or active as it is, unless `changeActif`: the user archived it or
    // brought it back in this edit (`classe.actif`).
    virtual QCoro::Task<Result<Recorded<Classe>>> modifier(Classe classe, bool changeActif) = 0;
    // Archives the class.
    virtual QCoro::Task<Result<Recorded<Unit>>> supprimer(QString id, bool forcer) = 0;
    // A change of each student; `deferred` when any of them waits here.
    virtual QCoro::Task<Result<Recorded<Unit>>> affecterEleves(QString classeId, QStringList eleveIds) = 0;
    virtual QCoro::Task<Result<Recorded<Unit>>> desaffecterEleves(QString classeId, QStringList eleveIds) = 0;
    virtual QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesDeClasse(QString classeId) = 0;
    virtual QCoro::Task<Result<std::vector<Eleve>>> obtenirElevesSansClasse(QString etablissementId) = 0;
    // The active cached classes, for the student form.
    virtual QCoro::Task<Result<std::vector<Classe>>> obtenirClasses() = 0;
    // Online only; the level is sent as given.
    virtual QCoro::Task<Result<Classe>> creerClasse(QString anneeAcademique, QString etablissementId,
                                                    QString niveau, QString nom) = 0;
};

} // namespace korvane
