/*
 * Fills the shared logo bytes from a file, setting them only once the whole read has succeeded.
 */
#include "core/pdf/logo_pdf.h"

#include <QFile>

namespace korvane {

std::optional<QByteArray> LogoPdf::octets;
QString LogoPdf::chemin = QStringLiteral(":/assets/images/logo_icone.png");

QCoro::Task<> LogoPdf::charger() {
    if (octets)
        co_return;
    try {
        QFile fichier(chemin);
        if (!fichier.open(QIODevice::ReadOnly))
            co_return;
        QByteArray lus = fichier.readAll();
        // An empty file counts as a failure: storing it would make the first check skip later
        // loads.
        if (fichier.error() != QFileDevice::NoError || lus.isEmpty())
            co_return;
        octets = std::move(lus);
    } catch (...) {
        // Documents print without the logo.
    }
}

} // namespace korvane
