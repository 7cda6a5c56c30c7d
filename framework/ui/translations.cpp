#include "framework/ui/translations.h"

#include "framework/log/logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvane::ui {

QTranslator* installFrenchTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        log::logger().w(QStringLiteral("Traductions françaises de Qt introuvables dans ") + folder);
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace korvane::ui
