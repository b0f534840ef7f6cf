#pragma once
#include <QString>

#include <expected>

namespace kolmo {

// The file a write that replaces path goes to, absolute and clean: path itself, or, where path is a
// symbolic link (or a chain of them, followed as follow_link_chain follows it), the file the last one
// leads to, so that the link stays a link and the file it names takes the new bytes in its own
// folder. Where the chain does not end at an existing entry (a missing target, a loop, a folder on
// the way that may not be searched), the Russian cause instead: "файл, на который указывает ссылка,
// не найден: <where it stopped> (<system text>)"; at a link someone else may have laid, link_refusal's
// cause. Nothing is written; the caller refuses with it.
std::expected<QString, QString> _replacing_write_target(const QString& path);

// The same for saving the library at path; a chain that does not end at an existing entry, or holds
// a link someone else may have laid, is refused before anything is written: "Не удалось сохранить библиотеку <path>: <cause>".
QString _library_save_target(const QString& path);

} // namespace kolmo
