/*
 * Loads the qtbase_ru translation and installs it in the application, which owns the translator as
 * its parent; on failure the translator is deleted at once.
 */
#include "app/qt_translation.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace kolmo {

bool _install_qt_russian_translation(QCoreApplication& app, const QString& folder) {
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace kolmo
