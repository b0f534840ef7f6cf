#pragma once
#include <QString>

namespace kolmo {

// The file a save of the library at path replaces, absolute and clean: path itself, or, where path is
// a symbolic link (or a chain of them), the file the last one leads to, so that the link stays a link
// and the library it names takes the new bytes in its own folder. A link whose target is missing (or
// a chain that goes round) is refused before anything is written: "Не удалось сохранить библиотеку
// <path>: файл, на который указывает ссылка, не найден: <target> (<system text>)".
QString _library_save_target(const QString& path);

} // namespace kolmo
