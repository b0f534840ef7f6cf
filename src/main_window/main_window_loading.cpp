// Opening one library, a folder of libraries or one more library, and the rebuild of every view.
#include "main_window/xml_param_editor.h"

#include "app/error.h"
#include "app/text.h"
#include "library/save_baseline.h"
#include "library/windows_name.h"
#include "main_window/load_progress.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace kolmo {

namespace {

const QString LIBRARY_FILE_FILTER = QStringLiteral("XML и LIBX (*.xml *.libx);;Все файлы (*)");
const QString LOAD_ERROR_TITLE = QStringLiteral("Ошибка загрузки");

// Reads one library and takes its save baseline; the body is in the record before the baseline.
LibraryRead read_library(const QString& path) {
    std::expected<LibraryRead, QString> read = _extract_body_with_meta(path);
    if (!read)
        throw Error(read.error());
    read->meta->body = read->body;
    _set_source_baseline(*read->meta, read->body);
    return std::move(*read);
}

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

void XMLParamEditor::load_xml() {
    try {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Выберите XML или LIBX"), QString(),
                                                          LIBRARY_FILE_FILTER);
        if (!path.isEmpty())
            _load_xml_path(path);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    }
}

void XMLParamEditor::load_folder() {
    try {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Выберите папку с библиотеками формата libx"), QString());
        if (!folder.isEmpty())
            _load_folder_path(folder);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    }
}

void XMLParamEditor::add_library() {
    try {
        if (sources.isEmpty())
            return;
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Добавить библиотеку"), QString(), LIBRARY_FILE_FILTER);
        if (!path.isEmpty())
            _add_library_path(path);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    }
}

void XMLParamEditor::_load_xml_path(const QString& path) {
    if (!_confirm_replacing_unsaved())
        return;
    const auto progress = open_load_progress(this, QStringLiteral("Загрузка файла..."), 100, false);
    try {
        load_progress_step(*progress, QString(), 10);
        load_progress_step(*progress, QStringLiteral("Извлечение данных из файла..."), 30);
        LibraryRead read = read_library(path);
        load_progress_step(*progress, QStringLiteral("Обработка структуры..."), 60);
        load_progress_step(*progress, QStringLiteral("Построение индексов..."), 80);
        _replace_loaded_set({{read.meta}, {read.body}, std::nullopt, path}, {read.window},
                            QStringLiteral("Загружена другая библиотека"));
        progress->setValue(100);
        progress->close();
    } catch (const std::exception& e) {
        progress->close();
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
    }
}

void XMLParamEditor::_load_folder_path(const QString& folder) {
    const QList<std::pair<QString, QString>> candidates = library_candidates(folder);
    if (candidates.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ничего не найдено"), QStringLiteral("В папке нет библиотек"));
        return;
    }
    if (!_confirm_replacing_unsaved())
        return;
    const int n = int(candidates.size());
    const auto progress = open_load_progress(this, QStringLiteral("Загрузка папки с библиотеками..."), n + 10, true);
    load_progress_step(*progress, QString(), 0);

    LoadedSet loaded;
    QList<BodyWithName> pairs;
    QList<ReaderWindowCopies> copies;
    for (int i = 1; i <= n; ++i) {
        const auto& [full_path, name] = candidates[i - 1];
        load_progress_step(*progress,
                           QStringLiteral("Загрузка библиотеки %1/%2: %3").arg(i).arg(n).arg(name), i);
        if (progress->wasCanceled())
            return;
        try {
            LibraryRead read = read_library(full_path);
            loaded.sources.append(read.meta);
            pairs.append({read.body, name});
            copies.append(read.window);
        } catch (const std::exception&) {
            // A file that cannot be read is passed over; only the final count tells of it.
        }
    }
    if (pairs.isEmpty()) {
        progress->close();
        QMessageBox::warning(this, LOAD_ERROR_TITLE, QStringLiteral("Не удалось загрузить ни одного файла из папки"));
        return;
    }
    try {
        load_progress_step(*progress, QStringLiteral("Построение индексов..."), n);
        for (const BodyWithName& pair : pairs)
            loaded.bodies.append(pair.first);
        loaded.bodies_with_names = pairs;
        load_progress_step(*progress, QStringLiteral("Ещё чуть чуть..."), n + 5);
        _replace_loaded_set(std::move(loaded), copies, QStringLiteral("Загружен другой набор библиотек"));
        progress->setValue(n + 10);
        progress->close();
    } catch (const std::exception& e) {
        progress->close();
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
        return;
    }
    QMessageBox::information(this, QStringLiteral("Загрузка завершена"),
                             QStringLiteral("Успешно загружено %1 файлов из папки").arg(pairs.size()));
}

void XMLParamEditor::_add_library_path(const QString& path) {
    if (sources.isEmpty())
        return;
    const QString wanted = windows_lexical_path(path);
    for (const SourceMetaPtr& meta : sources) {
        if (windows_lexical_path(meta->path) == wanted) {
            QMessageBox::warning(this, QStringLiteral("Уже загружена"),
                                 QStringLiteral("Библиотека уже загружена:\n") + path_file_name(path));
            return;
        }
    }
    const auto progress = open_load_progress(this, QStringLiteral("Добавление библиотеки..."), 100, false);
    QString display_name;
    try {
        load_progress_step(*progress, QString(), 10);
        load_progress_step(*progress, QStringLiteral("Извлечение данных из файла..."), 30);
        LibraryRead read = read_library(path);
        load_progress_step(*progress, QStringLiteral("Добавление в рабочее пространство..."), 60);
        display_name = path_file_name(path);

        const LoadedSet before{sources, bodies, bodies_with_names, loaded_file_path};
        if (!bodies_with_names || bodies_with_names->isEmpty()) {
            QList<BodyWithName> named;
            for (const SourceMetaPtr& meta : sources)
                if (meta->body)
                    named.append({meta->body, meta->filename.isEmpty() ? QStringLiteral("Библиотека") : meta->filename});
            bodies_with_names = named;
        }
        sources.append(read.meta);
        bodies.append(read.body);
        bodies_with_names->append({read.body, display_name});
        load_progress_step(*progress, QStringLiteral("Построение индексов..."), 80);
        try {
            _rebuild_everything();
        } catch (...) {
            sources = before.sources;
            bodies = before.bodies;
            bodies_with_names = before.bodies_with_names;
            _rebuild_everything();
            throw;
        }
        _commit_reader_copies(read.window);
        progress->setValue(100);
        progress->close();
    } catch (const std::exception& e) {
        progress->close();
        QMessageBox::critical(this, LOAD_ERROR_TITLE, exception_text(e));
        return;
    }
    QMessageBox::information(this, QStringLiteral("Библиотека добавлена"),
                             QStringLiteral("Добавлена: ") + display_name +
                                 QStringLiteral("\nВсего загружено библиотек: ") + QString::number(sources.size()));
}

bool XMLParamEditor::_confirm_replacing_unsaved() {
    return _resolve_unsaved_changes(QStringLiteral("В открытых библиотеках есть несохранённые изменения.\n\n"
                                                   "Загрузка заменит открытые библиотеки. Сохранить их перед загрузкой?"));
}

void XMLParamEditor::_replace_loaded_set(LoadedSet loaded, const QList<ReaderWindowCopies>& copies,
                                         const QString& clear_reason) {
    const LoadedSet before{sources, bodies, bodies_with_names, loaded_file_path};
    sources = std::move(loaded.sources);
    bodies = std::move(loaded.bodies);
    bodies_with_names = std::move(loaded.bodies_with_names);
    loaded_file_path = std::move(loaded.loaded_file_path);
    try {
        _rebuild_everything();
    } catch (...) {
        sources = before.sources;
        bodies = before.bodies;
        bodies_with_names = before.bodies_with_names;
        loaded_file_path = before.loaded_file_path;
        _rebuild_everything();
        throw;
    }
    // The replaced libraries are gone: so are their undo steps, staged files and new-element marks.
    undo_manager.clear(clear_reason, true);
    for (const SourceMetaPtr& meta : before.sources)
        _drop_pending_files_of(pending_libx_files, meta->path);
    _new_elem_ids.clear();
    for (const ReaderWindowCopies& c : copies)
        _commit_reader_copies(c);
}

void XMLParamEditor::_commit_reader_copies(const ReaderWindowCopies& copies) {
    commit_reader_copies(copies, zip_comment, filename_corrections, stg_context, original_xml_name);
}

void XMLParamEditor::_rebuild_everything() {
    all_items.clear();
    guid_to_element.clear();
    guid_to_itemwidget.clear();
    guid_to_path.clear();
    params.clear();
    filtered_elements = {};
    _highlighted_items = {};
    last_filter_conditions.reset();

    _refresh_tree_and_collect(true);
    QCoreApplication::processEvents();
    params._build_indexes(all_items);
    QCoreApplication::processEvents();
    search_le->clear();
    on_search_text_changed(QString());
    update_filtered_tree();
    QCoreApplication::processEvents();
    add_library_action->setEnabled(!sources.isEmpty());
}

} // namespace kolmo
