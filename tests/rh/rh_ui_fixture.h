#pragma once

#include "features/rh/presentation/widgets/rh_dialog_parts.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/text_field.h"
#include "rh_fixture.h"

#include <QLineEdit>
#include <QPushButton>

namespace korvane::test {

// The payroll screens over the stand-in service, on 5 March 2026.
class RhUiFixture : public RhFixture {
protected:
    RhUiFixture() { clock.set(QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC)); }

    static void saisir(rh_dialogs::ChampPaie* champ, const QString& texte) {
        champ->edit()->setText(texte);
    }
    // The requests of `method` on `path` since the last clearRequests(), bodies parsed.
    std::vector<Json> corps(const QString& method, const QString& path) {
        std::vector<Json> vus;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                vus.push_back(r.json());
        return vus;
    }
};

} // namespace korvane::test
