#pragma once
#include <QCoreApplication>
#include <QString>

namespace kolmo {

// Installs Qt's own Russian texts for its standard buttons and dialogs ("Сохранить", "Отмена",
// "Папка:"), whatever the system locale, from folder (Qt's translations folder when empty). A
// missing or unreadable file leaves Qt's English texts and changes nothing else. True when loaded.
bool _install_qt_russian_translation(QCoreApplication& app, const QString& folder = QString());

} // namespace kolmo
