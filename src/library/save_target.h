#pragma once
#include "files/path_walk.h"

#include <QString>

#include <expected>

namespace kolmo {

// The file a write that replaces path goes to, walked to by descriptor (walk_to_entry): path itself,
// or, where its last part is a symbolic link (or a chain of them), the file the last one leads to, so
// that the link stays a link and the file it names takes the new bytes in its own folder. Where the
// walk stops short (a link on the way someone else may have laid: link_refusal's cause; a chain that
// does not end at an existing entry: "файл, на который указывает ссылка, не найден: <where it
// stopped> (<system text>)"; a folder on the way missing or closed: the system's cause), the Russian
// cause instead. Nothing is written; the caller refuses with it.
std::expected<WalkedEntry, QString> _replacing_write_target(const QString& path);

} // namespace kolmo
