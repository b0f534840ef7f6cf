#pragma once
#include "files/held_folder.h"

#include <QString>

#include <expected>

// A file the user chose for an element import (a model or document named by the table), opened once
// and read through that descriptor: it is walked to by descriptor (walk_to_entry), a link at any part
// followed only where nobody else can have laid it (link_refusal), and the file at the walk's end is
// opened without following a link, so a file swapped in under its name meanwhile is never what is read.
namespace kolmo {

// Which file a source was when the import chose it: a save that reads it later reads only that file.
struct NotedSource {
    FileIdentity identity;
    qint64 size = 0;
    qint64 mtime_ns = 0;
    bool operator==(const NotedSource&) const = default;
};

// Why a source was not opened: the Russian reason, naming the file or where the walk to it stopped
// (_walk_break_cause): "файл не найден: <path> (<system text>)" (then missing), "это не файл: <path>",
// "нет доступа: …", or the link refused and whose it is ("<link> — ссылка другого пользователя
// (<owner>)", …).
struct SourceRefusal {
    QString reason;
    bool missing = false;
};

// The source opened for reading, or why not.
std::expected<HeldFile, SourceRefusal> _open_import_source(const QString& path);

// The open source as noted for a later read.
NotedSource _noted_source(const HeldFile& file);

} // namespace kolmo
