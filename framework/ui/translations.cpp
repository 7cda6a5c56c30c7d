/*
 * Supplies French texts for Qt's own widgets through two translators, a catalogue loaded from Qt's
 * translations folder and a small built-in table, and shows file dialog dates in the default
 * locale through a proxy model. Qt asks the translator installed last first, so the table answers
 * only for what the catalogue leaves untranslated. The two functions do not depend on each other.
 */
#include "framework/ui/translations.h"

#include "framework/log/logger.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvane::ui {

namespace {

// Texts of Qt the French catalogue does not hold, by context and source text.
class MissingQtTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    // No file is loaded into this translator, so the base class would answer true and
    // installTranslator() would return false without announcing a language change.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QHash<QByteArray, QString>> texts{
            {"QAbstractFileIconProvider",
             {{"Folder", QStringLiteral("Dossier")},
              {"Drive", QStringLiteral("Lecteur")},
              {"File", QStringLiteral("Fichier")},
              {"%1 File", QStringLiteral("Fichier %1")},
              {"Shortcut", QStringLiteral("Raccourci")},
              {"Alias", QStringLiteral("Alias")},
              {"Unknown", QStringLiteral("Inconnu")}}},
        };
        const auto inContext = texts.constFind(QByteArray(context));
        if (inContext == texts.cend())
            return {};
        // A text missing from the table gives a null QString, which tells Qt to go on to the next
        // translator and finally to the source text.
        return inContext->value(QByteArray(sourceText));
    }
};

// The file dialog's model with its "Date Modified" column in the application's locale.
class LocalDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int dateColumn = 3;
        if (role == Qt::DisplayRole && index.column() == dateColumn) {
            // The file model understands only its own indexes, so the proxy's index is mapped back
            // first. With another kind of source model the column keeps its usual text.
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QTranslator* installFrenchTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Installed first, so the catalogue is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_fr"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        log::logger().w(QStringLiteral("Traductions françaises de Qt introuvables dans ") + folder);
        // The built-in table stays installed even when the catalogue is missing.
        delete translator;
        return nullptr;
    }
    return translator;
}

void localiseFileDialog(QFileDialog& dialog) {
    dialog.setProxyModel(new LocalDates(&dialog));
}

} // namespace korvane::ui
