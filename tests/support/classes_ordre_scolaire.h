#pragma once

// Classes whose levels' stored names sort away from school order ("ce1" < "ce2" < "ci" <
// "cinquieme" < "cm1"): the store lists them CE1 A, CE2 A, CI A, 5e A, CM1 A; a class picker
// offers them CI A, CE1 A, CE2 A, CM1 A, 5e A.

#include "core/database/app_database.h"
#include "core/school_register/classe.h"
#include "features/classes/data/datasources/classe_local_data_source.h"
#include "support/async_test.h"

#include <QComboBox>
#include <QStringList>

namespace korvane::test {

inline const QStringList kClassesEnOrdreScolaire{"CI A", "CE1 A", "CE2 A", "CM1 A", "5e A"};

// Stores the five classes of `annee` in `etablissement`, in the store's own order.
inline void stockerClassesHorsOrdre(std::shared_ptr<AppDatabase> db, const QString& annee,
                                    const QString& etablissement = QStringLiteral("etab_1")) {
    ClasseLocalDataSourceImpl local(std::move(db));
    const std::pair<const char*, NiveauScolaire> classes[] = {{"CE1 A", NiveauScolaire::ce1},
                                                              {"CE2 A", NiveauScolaire::ce2},
                                                              {"CI A", NiveauScolaire::ci},
                                                              {"5e A", NiveauScolaire::cinquieme},
                                                              {"CM1 A", NiveauScolaire::cm1}};
    for (const auto& [nom, niveau] : classes) {
        Classe c{.id = QStringLiteral("ordre_") + QString::fromUtf8(nom).remove(QLatin1Char(' ')),
                 .nom = QString::fromUtf8(nom),
                 .niveau = niveau,
                 .anneeAcademique = annee,
                 .etablissementId = etablissement,
                 .effectifMax = 40,
                 .actif = true};
        run(local.cacherClasse(std::move(c)));
    }
}

// The names of those five classes as `liste` offers them, in its order (an entry's text starts
// with the class's name).
inline QStringList classesOffertes(const QComboBox* liste) {
    QStringList out;
    for (int i = 0; i < liste->count(); ++i)
        for (const QString& nom : kClassesEnOrdreScolaire)
            if (liste->itemText(i).startsWith(nom + QLatin1Char(' ')))
                out << nom;
    return out;
}

} // namespace korvane::test
