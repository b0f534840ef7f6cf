#pragma once
#include "files/file_errors.h"
#include "files/file_platform.h"

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <optional>
#include <system_error>

namespace kolmo {

// The Russian cause of a failed file operation in folder, from the system's error number (errno;
// the Windows error code on Windows): "нет места на диске", "нет прав на запись в папку <folder>", ….
// A failure of unknown kind in a folder whose disk is full is told as the full disk it most likely is.
QString _file_failure_cause(int code, const QString& folder);

// The Russian cause of a failed open or read of a file, from the system's error number: "нет
// доступа", "файл не найден", ….
QString _read_failure_cause(int code);

// Why the path cannot be read as a file: "файл не найден: <path>" when nothing is there (or its
// status cannot be read), "нет доступа: <path> (<system text>)" when a folder on the way may not be
// entered, "это не файл: <path>" for a folder, FIFO, device or socket (a symbolic link followed);
// empty for a regular file. Nothing is opened. The second form takes the status the caller already
// read (file_status).
QString _not_a_file_reason(const QString& path);
QString _not_a_file_reason(const QString& path, const std::optional<FileStatus>& status);

// Why a walk stopped short of its entry, naming where and keeping the system's text: the link rule's
// refusal as it stands; "файл не найден: <where> (<system text>)" for a part that is missing or no
// folder, after a followed link "файл, на который указывает ссылка, не найден: …" (a chain that goes
// round too); "нет доступа: <where> (…)" for a folder that may not be searched, "это не файл: <where>
// (…)" for a folder at the end, any other cause as _read_failure_cause tells it.
QString _walk_break_cause(const LinkChainBreak& at);

// "Файл не найден: <path>" for a path that names nothing; for one that cannot be reached because a
// folder on the way may not be entered, the open failure's "Не удалось открыть файл <path>: нет
// доступа (<system text>)".
QString _missing_file_text(const QString& path);

// "Не удалось открыть файл <path>: <cause> (<system text>)" and "Не удалось прочитать файл …" for
// the call on f that just failed; "…: файл изменился во время чтения" where an open of the same file
// again found another file under its name.
QString _open_failure_text(const QString& path, const QFileDevice& f);
QString _read_failure_text(const QString& path, const QFileDevice& f);

// "Не удалось сохранить библиотеку <library>: <cause> (<system text>)", the cause told for the
// library's own folder; for a swap, its own cause.
QString _save_failure_text(const QString& library, const FileError& e);

// The cause of a write refused because one of its names was moved meanwhile: "файл «<file>»
// подменили во время записи (имя ведёт теперь к другому файлу); ничего не заменено".
QString _swapped_file_cause(const QString& file);

// The cause of a write whose rename went through after someone put another file under its temporary
// name: "под именем «<target>» теперь стоит не записанный файл: «<temp>» подменили в миг замены".
// The writer adds what became of the old file.
QString _swapped_at_rename_cause(const QString& temp, const QString& target);

// "Не удалось записать книгу XLSX «<workbook>»: <cause> (<system text>)", the cause told for the
// workbook's folder; for a swap, its own cause.
QString _workbook_failure_text(const QString& workbook, const FileError& e);

// "Не удалось создать резервную копию библиотеки <library> в папке <folder>: <cause> (<system text>)".
QString _backup_failure_text(const QString& library, const QString& folder, const OsError& e);

// The system's error number of the call that just failed (errno; GetLastError() on Windows).
int last_system_error();

// The system's text for an error number of last_system_error(), in Russian whatever the system's
// language: the one place the system's words for a failure come from (Qt's errorString(), strerror
// and std::error_code::message() give the user English). A number it does not know is told as
// "Системная ошибка <n> (<the system's own text>)".
QString system_error_text(int code);
// The same for the error code of the standard library's file calls.
QString system_error_text(const std::error_code& ec);

// The error of the call that just failed on the device: the system's number and text, or, where
// the system left no number, the Russian text of Qt's own kind of failure.
OsError os_error_of(const QIODevice& device);

} // namespace kolmo
