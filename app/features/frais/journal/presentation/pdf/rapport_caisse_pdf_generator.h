#pragma once

#include "core/auth/user.h"
#include "features/frais/domain/entities/paiement.h"
#include "framework/pdf/document.h"
#include "framework/pdf/laid_out_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace korvane {

// The A4 cash report of a period: who issued it, the counts, the totals by category and by mode,
// every payment of the period (cancelled ones struck through), the total collected and two
// signature frames. Without state; reads only the loaded establishment header and the clock (the
// issue time). Only recorded and validated payments are takings: a refunded payment keeps its row
// in the payments table but adds to no total.
class RapportCaissePdfGenerator {
public:
    RapportCaissePdfGenerator() = delete;

    // Student id → display name; a student missing from it shows its id.
    using Noms = QHash<QString, QString>;

    // The saved PDF. Errors of layout or writing reach the caller.
    static QCoro::Task<QByteArray> generer(User user, Noms noms, std::vector<Paiement> paiements,
                                           QDateTime debut, QDateTime fin);

    // The same report laid out: what the print sink receives.
    static pdf::LaidOutDocument mettreEnPage(const User& user, const Noms& noms,
                                             const std::vector<Paiement>& paiements, const QDateTime& debut,
                                             const QDateTime& fin);
    static pdf::Document document(const User& user, const Noms& noms, const std::vector<Paiement>& paiements,
                                  const QDateTime& debut, const QDateTime& fin);
};

} // namespace korvane
