#pragma once

// What an account leaves waiting on this computer when its session ends: how many of its changes
// still wait to go, and the latest named as the refusal list names records. The sign-in page says
// it under the session's end, so that a save cut short by it is not taken again.
//
//   const KeptChanges kept = co_await keptChangesOf(database, user.id);
//   message += keptForSignInText(kept);

#include "core/database/app_database.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvane {

struct KeptChanges {
    // The account's changes waiting to go (pending, failed without a refusal, being sent).
    qint64 count = 0;
    // The latest of them, named ("Paiement PROV-… — Awa DIALLO — 15 000 FCFA").
    QString latest;
    friend bool operator==(const KeptChanges&, const KeptChanges&) = default;
};

QCoro::Task<KeptChanges> keptChangesOf(std::shared_ptr<AppDatabase> database, QString author);

// "1 modification de ce compte est gardée sur ce poste : <latest>. Elle sera envoyée après votre
// connexion.", or "3 modifications de ce compte sont gardées sur ce poste, dont la dernière :
// <latest>. Elles seront envoyées après votre connexion."; empty when none waits.
QString keptForSignInText(const KeptChanges& kept);

} // namespace korvane
