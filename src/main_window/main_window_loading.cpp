// Opening one library, a folder of libraries or one more library, and what the window does after
// every change of the loaded set.
#include "dialogs/plain_message_box.h"
#include "dialogs/file_dialogs.h"
#include "main_window/xml_param_editor.h"
#include "main_window/element_tree_panel.h"

#include "app/error.h"
#include "app/text.h"
#include "library/save_baseline.h"
#include "library/windows_name.h"
#include "dialogs/guarded_slot.h"
#include "main_window/load_progress.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace kolmo {

namespace {

const QString LIBRARY_FILE_FILTER = QStringLiteral("XML и LIBX (*.xml *.libx);;Все файлы (*)");
const QString LOAD_ERROR_TITLE = QStringLiteral("Ошибка загрузки");

// The library files directly in the folder, in the order the system lists them.
QList<std::pair<QString, QString>> library_candidates(const QString& folder) {
    QList<std::pair<QString, QString>> out;
    const QDir dir(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const QString full = dir.filePath(name);
        const QString lowered = lower(name);
        if (QFileInfo(full).isFile() && (lowered.endsWith(u".xml") || lowered.endsWith(u".libx")))
            out.append({full, name});
    }
    return out;
}

} // namespace

// A load replaces what a running verb holds: it waits for the verb's end.
void XMLParamEditor::load_xml() {
    _workspace->after_verbs(this, [this] {
        run_guarded(this, [this] {
            const QString path = get_open_file_name(this, QStringLiteral("Выберите XML или LIBX"), LIBRARY_FILE_FILTER);
            if (!path.isEmpty())
                _load_xml_path(path);
        }, LOAD_ERROR_TITLE);
    });
}

void XMLParamEditor::load_folder() {
    _workspace->after_verbs(this, [this] {
        run_guarded(this, [this] {
            const QString folder = get_existing_directory(this, QStringLiteral("Выберите папку с библиотеками формата libx"));
            if (!folder.isEmpty())
                _load_folder_path(folder);
        }, LOAD_ERROR_TITLE);
    });
}

void XMLParamEditor::add_library() {
    _workspace->after_verbs(this, [this] {
        run_guarded(this, [this] {
            if (_workspace->sources().isEmpty())
                return;
            const QString path =
                get_open_file_name(this, QStringLiteral("Добавить библиотеку"), LIBRARY_FILE_FILTER);
            if (!path.isEmpty())
                _add_library_path(path);
        }, LOAD_ERROR_TITLE);
    });
}

void XMLParamEditor::_load_xml_path(const QString& path) {
    if (!_confirm_replacing_unsaved())
        return;
    const auto progress = open_load_progress(this, QStringLiteral("Загрузка файла..."), 100, false);
    run_guarded_or([&] {
        load_progress_step(*progress, QString(), 10);
        load_progress_step(*progress, QStringLiteral("Извлечение данных из файла..."), 30);
        LibraryRead read = LibraryWorkspace::read_library(path, LibraryWorkspace::Baseline::Later);
        // The rows and indexes only read the new tree: its baseline is taken meanwhile.
        PendingSourceBaseline baseline(read.meta);
        load_progress_step(*progress, QStringLiteral("Обработка структуры..."), 60);
        load_progress_step(*progress, QStringLiteral("Построение индексов..."), 80);
        _replace_loaded_set({{read.meta}, false, path}, QStringLiteral("Загружена другая библиотека"));
        baseline.finish();
        progress->setValue(100);
        progress->close();
    }, [&](const std::exception& e) {
        progress->close();
        plain_box::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    });
}

void XMLParamEditor::_load_folder_path(const QString& folder) {
    const QList<std::pair<QString, QString>> candidates = library_candidates(folder);
    if (candidates.isEmpty()) {
        plain_box::warning(this, QStringLiteral("Ничего не найдено"), QStringLiteral("В папке нет библиотек"));
        return;
    }
    if (!_confirm_replacing_unsaved())
        return;
    const int n = int(candidates.size());
    const auto progress = open_load_progress(this, QStringLiteral("Загрузка папки с библиотеками..."), n + 10, true);
    load_progress_step(*progress, QString(), 0);

    LibrarySet loaded;
    loaded.named = true;
    for (int i = 1; i <= n; ++i) {
        const auto& [full_path, name] = candidates[i - 1];
        load_progress_step(*progress,
                           QStringLiteral("Загрузка библиотеки %1/%2: %3").arg(i).arg(n).arg(name), i);
        if (progress->wasCanceled())
            return;
        try {
            loaded.sources.append(LibraryWorkspace::read_library(full_path).meta);
        } catch (const std::exception&) {
            // A file that cannot be read is passed over; only the final count tells of it.
        }
    }
    if (loaded.sources.isEmpty()) {
        progress->close();
        plain_box::warning(this, LOAD_ERROR_TITLE, QStringLiteral("Не удалось загрузить ни одного файла из папки"));
        return;
    }
    const bool ran = run_guarded_or([&] {
        load_progress_step(*progress, QStringLiteral("Построение индексов..."), n);
        load_progress_step(*progress, QStringLiteral("Ещё чуть чуть..."), n + 5);
        _replace_loaded_set(std::move(loaded), QStringLiteral("Загружен другой набор библиотек"));
        progress->setValue(n + 10);
        progress->close();
    }, [&](const std::exception& e) {
        progress->close();
        plain_box::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    });
    if (!ran)
        return;
    plain_box::information(this, QStringLiteral("Загрузка завершена"),
                             QStringLiteral("Успешно загружено %1 файлов из папки").arg(_workspace->sources().size()));
}

void XMLParamEditor::_add_library_path(const QString& path) {
    if (_workspace->sources().isEmpty())
        return;
    const QString wanted = windows_lexical_path(path);
    for (const SourceMetaPtr& meta : _workspace->sources()) {
        if (windows_lexical_path(meta->path) == wanted) {
            plain_box::warning(this, QStringLiteral("Уже загружена"),
                                 QStringLiteral("Библиотека уже загружена:\n") + path_file_name(path));
            return;
        }
    }
    const auto progress = open_load_progress(this, QStringLiteral("Добавление библиотеки..."), 100, false);
    QString display_name;
    const bool ran = run_guarded_or([&] {
        load_progress_step(*progress, QString(), 10);
        load_progress_step(*progress, QStringLiteral("Извлечение данных из файла..."), 30);
        LibraryRead read = LibraryWorkspace::read_library(path);
        load_progress_step(*progress, QStringLiteral("Добавление в рабочее пространство..."), 60);
        display_name = path_file_name(path);

        load_progress_step(*progress, QStringLiteral("Построение индексов..."), 80);
        _workspace->add_library(read.meta);
        progress->setValue(100);
        progress->close();
    }, [&](const std::exception& e) {
        progress->close();
        plain_box::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    });
    if (!ran)
        return;
    plain_box::information(this, QStringLiteral("Библиотека добавлена"),
                             QStringLiteral("Добавлена: ") + display_name +
                                 QStringLiteral("\nВсего загружено библиотек: ") + QString::number(_workspace->sources().size()));
}

bool XMLParamEditor::_confirm_replacing_unsaved() {
    return _resolve_unsaved_changes(QStringLiteral("В открытых библиотеках есть несохранённые изменения.\n\n"
                                                   "Загрузка заменит открытые библиотеки. Сохранить их перед загрузкой?"));
}

void XMLParamEditor::_replace_loaded_set(LibrarySet loaded, const QString& clear_reason) {
    // The workspace rebuilds every index and the views follow its signals.
    _workspace->replace_libraries(std::move(loaded), clear_reason);
}

void XMLParamEditor::_rebuild_everything() {
    // The rows were built with the indexes; the search starts over on the new set.
    QCoreApplication::processEvents();
    _tree_panel->search_le()->clear();
    _tree_panel->on_search_text_changed(QString());
    QCoreApplication::processEvents();
    _menu_actions.add_library_action->setEnabled(!_workspace->sources().isEmpty());
}

} // namespace kolmo
