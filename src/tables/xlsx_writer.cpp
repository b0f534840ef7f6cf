#include "tables/xlsx_writer.h"

#include "app/error.h"
#include "library/file_failure_text.h"
#include "library/file_platform.h"
#include "library/safe_replace.h"
#include "library/save_target.h"
#include "tables/excel_protect.h"
#include "tables/xlsx_cells.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

namespace kolmo::tables {

namespace {

const QString XLSX_TEMP_INFIX = QStringLiteral(".kolmo_xlsx_");

QString writer_error_text(lxw_error e) {
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Недостаточно памяти для записи книги XLSX");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("Не удалось создать файл книги XLSX");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("Ошибка временного файла при записи книги XLSX");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("Текст длиннее 32767 знаков не помещается в ячейку");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("Слишком много строк или столбцов для листа XLSX");
    default:
        return QStringLiteral("Ошибка записи книги XLSX (код %1)").arg(int(e));
    }
}

QString native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// The folder itself when it exists, else the nearest one above it that does.
QString nearest_existing(const QString& folder) {
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    return existing;
}

// Why no file can be made in the workbook's folder, told once and in Russian; the cause is told
// for `where`. A "folder" that is really a file (or lies below one) is named as such: the system
// only says it is not a folder.
QString workbook_create_failure(const QString& target, int code, const QString& where) {
    const QString existing = nearest_existing(QFileInfo(target).absolutePath());
    const QFileInfo nearest(existing);
    const QString cause = nearest.exists() && !nearest.isDir()
                              ? QStringLiteral("«%1» — это файл, а не папка").arg(native(existing))
                              : _file_failure_cause(code, where);
    return QStringLiteral("Не удалось создать книгу XLSX «%1»: %2").arg(native(target), cause);
}

// The temporary file the workbook is written to, beside the target, so that the finished workbook
// replaces the target in one rename. A write-protected target is refused: the user protected it.
std::unique_ptr<QTemporaryFile> create_workbook_temp_file(const QString& target) {
    if (is_write_protected(target))
        throw Error(QStringLiteral("Файл книги XLSX защищён от записи: ") + native(target));
    const QFileInfo info(target);
    auto file = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                                 XLSX_TEMP_INFIX + QStringLiteral("XXXXXX.tmp"));
    file->setAutoRemove(false);
    if (!file->open())
        throw Error(workbook_create_failure(target, os_error_of(*file).code(), info.absolutePath()));
    return file;
}

} // namespace

QString _cell_text_for_writer(const QString& text) {
    if (text.size() > XlsxSheetWriter::MAX_CELL_TEXT)
        throw Error(QStringLiteral("Текст длиннее %1 знаков не помещается в ячейку").arg(XlsxSheetWriter::MAX_CELL_TEXT));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            throw Error(QStringLiteral("Текст содержит недопустимый знак (одиночный суррогат UTF-16)"));
        // Control characters travel as "_xHHHH_" escapes, which the writer adds itself; the two
        // non-characters have no form in a workbook at all.
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            throw Error(QStringLiteral("Текст содержит знак U+%1, недопустимый в ячейке")
                            .arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    }
    // A literal text shaped like an escape would be decoded by every reader: escape its "_".
    static const QRegularExpression escape_like(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out = text;
    out.replace(escape_like, QStringLiteral("_x005F_"));
    return out;
}

void create_workbook_folder(const QString& target_path) {
    const QString folder = QFileInfo(target_path).absolutePath();
    // The cause is told for the nearest folder that exists: the first missing one failed in it.
    const QString existing = nearest_existing(folder);
    if (!QDir().mkpath(folder))
        throw Error(workbook_create_failure(QFileInfo(target_path).absoluteFilePath(), last_system_error(), existing));
}

QString _with_xlsx_suffix(const QString& path) {
    if (path.toLower().endsWith(QLatin1String(".xlsx")))
        return path;
    return path + QStringLiteral(".xlsx");
}

struct XlsxSheetWriter::Impl {
    QString target;
    QString temp_path;
    QByteArray temp_native;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* text_format = nullptr;
    int next_row = 0;
    qsizetype cut_cells = 0;
    bool saved = false;

    void close_discarding() {
        if (workbook) {
            // The workbook has to be closed to free it; it goes to the temporary name and is removed.
            workbook_close(workbook);
            workbook = nullptr;
        }
        _discard_temp_file(temp_path);
    }
};

XlsxSheetWriter::XlsxSheetWriter(const QString& target_path, const QString& sheet_title) : d(std::make_unique<Impl>()) {
    // A workbook named through a link is written into the file the link leads to, as a library is
    // saved, and the link stays.
    const QString given = QFileInfo(target_path).absoluteFilePath();
    const std::expected<QString, QString> target = _replacing_write_target(given);
    if (!target)
        throw Error(QStringLiteral("Не удалось создать книгу XLSX «%1»: %2").arg(native(given), target.error()));
    d->target = *target;
    {
        auto temp = create_workbook_temp_file(d->target);
        d->temp_path = temp->fileName();
        // The temporary file is private to its creator; the finished workbook gets the old file's
        // permissions, or the usual ones of a new document.
        const QFileInfo old(d->target);
        temp->setPermissions(old.exists() ? old.permissions()
                                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther);
        temp->close();
    }
    d->temp_native = QFile::encodeName(d->temp_path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go to disk as they are written
    options.use_zip64 = LXW_TRUE;
    d->workbook = workbook_new_opt(d->temp_native.constData(), &options);
    if (d->workbook)
        d->sheet = workbook_add_worksheet(d->workbook, sheet_title.toUtf8().constData());
    if (!d->sheet) {
        d->close_discarding();
        throw Error(QStringLiteral("Не удалось создать книгу XLSX"));
    }
    d->text_format = workbook_add_format(d->workbook);
    format_set_num_format_index(d->text_format, 49);   // "@": the text format
    worksheet_freeze_panes(d->sheet, 1, 0);
}

XlsxSheetWriter::~XlsxSheetWriter() {
    if (!d->saved)
        d->close_discarding();
}

void XlsxSheetWriter::write_cell(int row, int col, const QString& text, const QString* formula) {
    QString stored;
    try {
        stored = _cell_text_for_writer(text);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Ячейка %1: %2").arg(cell_name(row + 1, col + 1), e.message()));
    }
    const lxw_error e =
        formula ? worksheet_write_formula_str(d->sheet, lxw_row_t(row), lxw_col_t(col), formula->toUtf8().constData(),
                                              d->text_format, stored.toUtf8().constData())
                : worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(col), stored.toUtf8().constData(),
                                         d->text_format);
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("Ячейка %1: %2").arg(cell_name(row + 1, col + 1), writer_error_text(e)));
}

void XlsxSheetWriter::write_row(const QStringList& cells) {
    const int row = d->next_row++;
    for (qsizetype col = 0; col < cells.size(); ++col)
        write_cell(row, int(col), cells[col], nullptr);
}

namespace {

QString cut_to_cell(const QString& text) {
    qsizetype keep = XlsxSheetWriter::MAX_CELL_TEXT - 1;
    if (text[keep - 1].isHighSurrogate())
        --keep;   // never split a surrogate pair
    return text.left(keep) + QStringLiteral("…");
}

// A formula carries the text only where nothing in it needs the cell escapes or exceeds the
// string constant: control characters and escape-like runs stay in a text cell.
bool fits_formula(const QString& text) {
    if (text.size() > XlsxSheetWriter::MAX_FORMULA_STRING)
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return !text.contains(QLatin1String("_x"));
}

} // namespace

void XlsxSheetWriter::write_guarded_row(const QStringList& cells) {
    const int row = d->next_row++;
    for (qsizetype col = 0; col < cells.size(); ++col) {
        QString text = cells[col];
        if (text.size() > MAX_CELL_TEXT) {
            text = cut_to_cell(text);
            ++d->cut_cells;
        }
        const QString guarded = _excel_protect(text);
        const bool as_formula = guarded != text && fits_formula(text);
        write_cell(row, int(col), text, as_formula ? &guarded : nullptr);
    }
}

qsizetype XlsxSheetWriter::cut_cells() const { return d->cut_cells; }

void XlsxSheetWriter::save() {
    // Every protection option stays at the file format's default: only sheet="1" is written.
    lxw_protection options{};
    options.objects = LXW_TRUE;
    options.scenarios = LXW_TRUE;
    worksheet_protect(d->sheet, nullptr, &options);
    const lxw_error e = workbook_close(d->workbook);
    d->workbook = nullptr;
    try {
        if (e != LXW_NO_ERROR)
            throw Error(writer_error_text(e) + QStringLiteral(": ") + QDir::toNativeSeparators(d->target));
        flush_file_to_disk(d->temp_path);
        replace_file(d->temp_path, d->target);
    } catch (...) {
        _discard_temp_file(d->temp_path);
        throw;
    }
    d->saved = true;
}

} // namespace kolmo::tables
