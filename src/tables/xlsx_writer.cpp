#include "tables/xlsx_writer.h"

#include "app/error.h"
#include "files/c_number_locale.h"
#include "files/editor_temp_folder.h"
#include "files/file_errors.h"
#include "files/file_failure_text.h"
#include "files/file_platform.h"
#include "files/held_folder.h"
#include "files/new_file_write.h"
#include "files/owned_folder_removal.h"
#include "files/path_walk.h"
#include "files/replacing_write.h"
#include "tables/excel_protect.h"
#include "tables/xlsx_cells.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>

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

// Why the finished workbook could not be written, told for the workbook the user named.
QString workbook_write_failure(const QString& target, lxw_error e, int code) {
    if (code != 0 && e != LXW_ERROR_MEMORY_MALLOC_FAILED)
        return _workbook_failure_text(target, OsError(system_error_text(code), code));
    QString cause;
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: cause = QStringLiteral("недостаточно памяти"); break;
    case LXW_ERROR_CREATING_XLSX_FILE: cause = QStringLiteral("не удалось создать файл книги"); break;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE: cause = QStringLiteral("ошибка временного файла"); break;
    default: cause = QStringLiteral("ошибка записи архива книги (код %1)").arg(int(e)); break;
    }
    return QStringLiteral("Не удалось записать книгу XLSX «%1»: %2").arg(native(target), cause);
}

// The workbook's private folder, held, and the editor's temporary folder holding it.
struct PrivateFolder {
    HeldFolder parent;
    HeldFolder folder;
    QString name;
};

// The workbook's name in its private folder.
const QString BOOK_NAME = QStringLiteral("book.xlsx");

// A folder of this user's alone, in the editor's temporary folder (made for this user, mode 0700,
// and cleaned at exit and after a killed run), for libxlsxwriter, which writes and reopens its files
// by name: nobody else can lay a link there. Throws Error naming the folder refused and why.
PrivateFolder make_private_folder() {
    const HeldFolder parent = _editor_temp_folder();
    for (;;) {
        const QString name = QStringLiteral("kolmo_xlsx_") + QString::number(QRandomGenerator::global()->generate64(), 36);
        try {
            HeldFolder folder = parent.make_private_folder(name);
            return PrivateFolder{parent, std::move(folder), name};
        } catch (const OsError& e) {
            if (e.code() != EEXIST)
                throw Error(file_write_failure_text(parent.file_path(name), e));
        }
    }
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
    try {
        walked_folder(folder, true);
    } catch (const OsError& e) {
        throw Error(workbook_create_failure(QFileInfo(target_path).absoluteFilePath(), e.code(), existing));
    } catch (const PathRefusedError& e) {
        throw Error(QStringLiteral("Не удалось создать книгу XLSX «%1»: %2")
                        .arg(native(QFileInfo(target_path).absoluteFilePath()), e.message()));
    }
}

QString _with_xlsx_suffix(const QString& path) {
    if (path.toLower().endsWith(QLatin1String(".xlsx")))
        return path;
    return path + QStringLiteral(".xlsx");
}

struct XlsxSheetWriter::Impl {
    // libxlsxwriter prints the sheet's numbers (its page margins) with printf: every call into it
    // runs with a decimal point, whatever the user's locale.
    CNumberLocale numbers;
    QString target;
    std::unique_ptr<ReplacingWrite> write;
    std::optional<PrivateFolder> private_folder;   // where libxlsxwriter writes the workbook
    QByteArray book_native;
    QByteArray private_native;   // the writer keeps the pointer for its own temporary files
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* text_format = nullptr;
    int next_row = 0;
    qsizetype cut_cells = 0;
    bool saved = false;

    QString book_path() const { return private_folder->folder.file_path(BOOK_NAME); }

    void drop_private_folder() {
        if (!private_folder)
            return;
        remove_owned_folder(private_folder->parent, private_folder->name);
        private_folder.reset();
    }

    void close_discarding() {
        if (workbook) {
            // The workbook has to be closed to free it; it goes to the private folder and is removed.
            const CNumberLocale::Use c_numbers(numbers);
            workbook_close(workbook);
            workbook = nullptr;
        }
        drop_private_folder();
        write.reset();
    }

    // The finished workbook's bytes into the write's temporary file beside the target.
    void copy_book() {
        HeldFile book = HeldFile::open_existing(private_folder->folder, BOOK_NAME);
        copy_device(book.device(), write->temp().device());
    }
};

XlsxSheetWriter::XlsxSheetWriter(const QString& target_path, const QString& sheet_title) : d(std::make_unique<Impl>()) {
    // A workbook named through a link is written into the file the link leads to, as a library is
    // saved, and the link stays.
    const QString given = QFileInfo(target_path).absoluteFilePath();
    try {
        // The target is walked to once and its folder held from here on; stale temporary files of
        // killed exports go.
        const WalkedEntry target = walked_entry(given);
        d->target = target.path();
        d->write = std::make_unique<ReplacingWrite>(target, XLSX_TEMP_INFIX);
    } catch (const FileError& e) {
        // A system failure is told by its cause alone; a refused link or a swap by its own text.
        const QString named = d->target.isEmpty() ? given : d->target;
        const auto* os = dynamic_cast<const OsError*>(&e);
        throw Error(os ? workbook_create_failure(named, os->code(), QFileInfo(named).absolutePath())
                       : QStringLiteral("Не удалось создать книгу XLSX «%1»: %2").arg(native(named), e.message()));
    }
    // The user protected the file on purpose.
    if (d->write->noted() && !(d->write->noted()->mode & 0200)) {
        d->write.reset();
        throw Error(QStringLiteral("Файл книги XLSX защищён от записи: ") + native(d->target));
    }
    try {
        d->private_folder = make_private_folder();
    } catch (const Error& e) {
        d->write.reset();
        throw Error(QStringLiteral("Не удалось создать книгу XLSX «%1»: %2").arg(native(d->target), e.message()));
    }
    d->book_native = QFile::encodeName(d->book_path());
    d->private_native = QFile::encodeName(d->private_folder->folder.path());
    const CNumberLocale::Use c_numbers(d->numbers);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go to disk as they are written
    options.use_zip64 = LXW_TRUE;
    options.tmpdir = d->private_native.data();
    d->workbook = workbook_new_opt(d->book_native.constData(), &options);
    if (d->workbook)
        d->sheet = workbook_add_worksheet(d->workbook, sheet_title.toUtf8().constData());
    if (!d->sheet) {
        d->close_discarding();
        throw Error(QStringLiteral("Не удалось создать книгу XLSX «%1»").arg(native(d->target)));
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
    const CNumberLocale::Use c_numbers(d->numbers);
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
    const CNumberLocale::Use c_numbers(d->numbers);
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
    const CNumberLocale::Use c_numbers(d->numbers);
    worksheet_protect(d->sheet, nullptr, &options);
    errno = 0;
    const lxw_error e = workbook_close(d->workbook);
    const int code = errno;
    d->workbook = nullptr;
    try {
        if (e != LXW_NO_ERROR)
            throw Error(workbook_write_failure(d->target, e, code));
        d->copy_book();
        d->write->commit();
    } catch (const SwappedFileError& failure) {
        // A workbook keeps no backup: the rename took the old one from its name for good.
        const bool old_gone = d->write->renamed() && d->write->noted();
        d->close_discarding();
        throw Error(_workbook_failure_text(d->target, failure) +
                    (old_gone ? QStringLiteral("; прежней книги под этим именем больше нет") : QString()));
    } catch (const FileError& failure) {
        d->close_discarding();
        throw Error(_workbook_failure_text(d->target, failure));
    } catch (...) {
        d->close_discarding();
        throw;
    }
    d->drop_private_folder();
    d->write.reset();
    d->saved = true;
}

} // namespace kolmo::tables
