/*
 * Copies one library element into a self-contained entry: detached XML, the bytes of the .3ds
 * models it refers to, their related folders and the KRVT definitions its types use.
 * _copy_single_item finds the element's library record, gathers the references, hands them to the
 * archive or folder reader, and then works out what is missing from what was actually copied. Both
 * readers charge their bytes to one running total shared by all entries of the builder. An
 * oversized file or a damaged archive entry throws, so no entry is returned.
 */
#include "library/clipboard_entry.h"

#include "app/error.h"
#include "app/text.h"
#include "files/model_file_read.h"
#include "library/archive_entry_index.h"
#include "library/codepoint_order.h"
#include "library/console.h"
#include "library/content_references.h"
#include "library/import_source.h"
#include "library/library_path_resolver.h"
#include "library/model_entry_read.h"
#include "library/model_reference.h"
#include "library/xml_structure.h"
#include "library/zip_directory_cache.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace kolmo {

struct ClipboardEntryBuilder::Archive {
    std::unique_ptr<zip::ZipReader> reader;   // null when the archive could not be opened
    std::unique_ptr<ArchiveEntryIndex> index;
};

namespace {

QString quoted_list(const QStringList& texts, QChar open, QChar close) {
    QStringList parts;
    parts.reserve(texts.size());
    for (const QString& t : texts)
        parts.append(QLatin1Char('\'') + t + QLatin1Char('\''));
    return open + parts.join(QStringLiteral(", ")) + close;
}

// UTF-16 order, which QString's own comparison uses, differs from code point order above U+FFFF:
// U+1F600 is stored as D83D DE00 and would sort before U+FF5E, though its code point is higher.
void sort_by_code_point(QStringList& list) {
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
}

// A model reference as the XML may write it: blanks and double quotes around it dropped; kept only
// when it names a .3ds file.
std::optional<QString> cleaned_model_reference(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    // Only the suffix test is lower-cased; the returned text keeps its case, so "M.3DS" in quotes
    // comes back as M.3DS. Text that is empty after stripping counts as no reference.
    const QString s = strip_blanks_and_quotes(*value);
    if (s.isEmpty() || !lower(s).endsWith(QLatin1String(".3ds")))
        return std::nullopt;
    return s;
}

struct Gathered {
    QStringList references;   // first-seen order
    QSet<QString> types;
};

// Model references and Type texts of the Item and of every Item below it.
Gathered gather(const xml::ElementPtr& elem) {
    Gathered out;
    QSet<QString> seen;
    const auto add = [&](const std::optional<QString>& value) {
        // Repeats are recognised by exact spelling after cleaning, so "a.3ds" and "A.3ds" stay two
        // references and each is looked up and copied under its own name.
        if (std::optional<QString> ref = cleaned_model_reference(value); ref && !seen.contains(*ref)) {
            seen.insert(*ref);
            out.references.append(*ref);
        }
    };
    for (const xml::ElementPtr& item : elem->iter(u"Item")) {
        add(item->attr(u"Content"));
        add(item->attr(u"ModelFileName"));
        const xml::ElementPtr content = item->find(u"Content");
        add(content ? std::optional<QString>(content->text()) : std::nullopt);
        if (const QString type = item->get(u"Type"); !type.isEmpty())
            out.types.insert(type);
    }
    return out;
}

// A related-folder file's path must be one a paste can write below "Content/".
bool safe_relative_path(const QString& relative) {
    return _checked_pending_archive_path(QStringLiteral("Content/") + relative).has_value();
}

KrvtTypeDefinitions krvt_definitions(const xml::ElementPtr& body, const SourceMeta& meta, const QSet<QString>& used) {
    KrvtTypeDefinitions out;
    if (used.isEmpty())
        return out;
    // The library body's own StgContext wins, and the record's serves only when the body has none.
    // A StgContext without a types child gives an empty result; the other one is not tried then.
    xml::ElementPtr context = body->find(u"StgContext");
    if (!context)
        context = meta.stg_context;
    const xml::ElementPtr types = context ? context->find(u"types") : nullptr;
    if (!types)
        return out;
    int position = 0;
    for (const xml::ElementPtr& entry : types->children()) {
        if (entry->tag() != u"Item")
            continue;
        // The position counts Item children only and moves on for unused ones too, so a key stays
        // the catalogue position: with three Items and used = {"2"}, just the third is taken,
        // under key "2".
        const QString key = QString::number(position++);
        if (used.contains(key))
            out.append({key, KrvtTypeDefinition{entry->get(u"title"), entry->deepCopy()}});
    }
    return out;
}

} // namespace

QString copy_caption(const xml::ElementPtr& elem) {
    const QString caption = elem ? strip(elem->get(u"Caption")) : QString();
    return caption.isEmpty() ? QStringLiteral("(без имени)") : caption;
}

// The sources, parents and pending files are kept as references, not copies, so they must outlive
// the builder. The running total starts at zero and is never reset, which makes total_limit a
// bound on all entries built here together.
ClipboardEntryBuilder::ClipboardEntryBuilder(const QList<SourceMetaPtr>& sources, const XmlParentMap& parents,
                                             const PendingArchiveFiles& pending, qint64 total_limit)
    : sources_(sources), parents_(parents), pending_(pending), total_limit_(total_limit) {}

ClipboardEntryBuilder::~ClipboardEntryBuilder() = default;

std::optional<ClipboardEntry> ClipboardEntryBuilder::_copy_single_item(const xml::ElementPtr& elem, const QString& item_type) {
    if (!elem)
        return std::nullopt;
    const QString caption = copy_caption(elem);
    const xml::ElementPtr body = _root_body_for_xml(elem, parents_);
    if (!body) {
        console_line(QStringLiteral("[Copy] ОШИБКА: body не найден для '") + caption + QLatin1Char('\''));
        return std::nullopt;
    }
    SourceMetaPtr meta;
    for (const SourceMetaPtr& m : sources_)
        if (m && m->body == body) {
            meta = m;
            break;
        }
    if (!meta) {
        console_line(QStringLiteral("[Copy] ОШИБКА: source_meta не найден для '") + caption +
                     QStringLiteral("', body=") + body->tag());
        return std::nullopt;
    }
    console_line(QStringLiteral("[Copy] Элемент '") + caption + QStringLiteral("': source_meta найден, is_libx=") +
                 (meta->is_libx ? QStringLiteral("True") : QStringLiteral("False")));

    ClipboardEntry entry;
    entry.xml_element = elem->deepCopy();
    entry.source_meta = meta;
    entry.item_type = item_type;

    const Gathered gathered = gather(elem);
    QStringList shown = gathered.references;
    sort_by_code_point(shown);
    console_line(QStringLiteral("[Copy] '") + caption + QStringLiteral("': content_file_names = ") +
                 quoted_list(shown, QLatin1Char('{'), QLatin1Char('}')));

    // A library without a path has nowhere to read from, so its references all go to the missing
    // list below.
    if (!meta->path.isEmpty() && !gathered.references.isEmpty()) {
        if (meta->is_libx)
            copy_from_archive(*meta, gathered.references, entry);
        else
            copy_from_folder(*meta, gathered.references, entry);
    }

    // Names are compared in normalised form, so copying "A.3ds" also settles a reference "/a.3ds".
    // A model noted as unread is not in content_files and is therefore listed as missing too,
    // unless another spelling of it was copied.
    QSet<QString> copied;
    for (const CopiedFile& file : std::as_const(entry.content_files))
        copied.insert(normalised_model_name(file.first));
    for (const QString& ref : gathered.references)
        if (!copied.contains(normalised_model_name(ref)))
            entry.missing_content_files.append(ref);
    sort_by_code_point(entry.missing_content_files);
    entry.model_references = shown;

    entry.krvt_types = krvt_definitions(body, *meta, gathered.types);
    return entry;
}

// The check subtracts instead of adding, so a large byte count cannot overflow the sum, and it
// runs before the total changes: with a limit of 100 and 70 taken, 30 passes and 31 throws.
void ClipboardEntryBuilder::count(qint64 bytes) {
    if (bytes > total_limit_ - copied_bytes_)
        throw Error(COPY_TOO_LARGE);
    copied_bytes_ += bytes;
}

// The reader holds an entry to the size its directory gives, so that size is what the copy takes.
// An entry that is there but does not unpack ends the copy with the reader's reason: leaving it out
// would tell the user the model is missing.
QByteArray ClipboardEntryBuilder::read_entry(zip::ZipReader& reader, qsizetype index) {
    const quint64 declared = reader.entries()[index].uncompressed_size;
    // A size over the model limit is not charged, since such an entry is left for read_model_entry
    // to refuse; charging it first could give the copy-wide limit as the reason instead. Comparing
    // as quint64 also keeps the cast to qint64 in range.
    if (declared <= quint64(MODEL_FILE_SIZE_LIMIT))
        count(qint64(declared));
    auto read = read_model_entry(reader, index);
    if (!read)
        throw Error(read.error().text);
    return std::move(*read);
}

// Bytes that go into another library: walked to by descriptor and read through that file alone.
// Where the walk or the open stops, that is the answer, never a read by name: a file that is not
// there stays missing, any other is named with why. A file over the bound ends the whole copy.
std::optional<QByteArray> ClipboardEntryBuilder::read_file(const QString& path, const QString& name,
                                                           ClipboardEntry& entry) {
    std::expected<HeldFile, SourceRefusal> held = _open_import_source(path);
    if (!held) {
        if (!held.error().missing)
            entry.unread_content_files.append({name, held.error().reason});
        return std::nullopt;
    }
    // Charged before the bytes are read, so the total limit stops the copy without loading the
    // file. Something not regular or over the size limit is not charged, and the read below deals
    // with it.
    if (const HeldStatus status = held->status(); status.file.regular && status.file.size <= MODEL_FILE_SIZE_LIMIT)
        count(status.file.size);
    std::expected<QByteArray, ModelReadFailure> read = read_open_model_file(*held, path);
    if (read)
        return std::move(*read);
    if (read.error().too_large)
        throw Error(read.error().text);
    entry.unread_content_files.append({name, read.error().text});
    return std::nullopt;
}

// The slot is created before the open is tried, so a failed open is remembered as an Archive
// without a reader, and later elements get null at once instead of opening the file again. Records
// are told apart by address.
ClipboardEntryBuilder::Archive* ClipboardEntryBuilder::archive_for(const SourceMeta& meta) {
    std::shared_ptr<Archive>& slot = archives_[&meta];
    if (!slot) {
        slot = std::make_shared<Archive>();
        if (auto opened = zip::open_archive(meta.path)) {
            slot->reader = std::move(*opened);
            slot->index = std::make_unique<ArchiveEntryIndex>(slot->reader->entries(), meta.filename_corrections);
        }
    }
    return slot->reader ? slot.get() : nullptr;
}

void ClipboardEntryBuilder::copy_from_archive(const SourceMeta& meta, const QStringList& references,
                                              ClipboardEntry& entry) {
    Archive* archive = archive_for(meta);
    if (!archive)
        return;   // a missing or damaged archive: every reference stays missing, silently
    zip::ZipReader& reader = *archive->reader;
    const ArchiveEntryIndex& index = *archive->index;

    const QStringList& content = index.content_names();
    console_line(QStringLiteral("[Copy] Всего файлов в Content: ") + QString::number(content.size()));
    if (!content.isEmpty())
        console_line(QStringLiteral("[Copy] Первые 10 файлов: ") +
                     quoted_list(content.mid(0, 10), QLatin1Char('['), QLatin1Char(']')));

    const auto found_line = [](const QString& how, const QString& where, const QString& ref) {
        console_line(QStringLiteral("[Copy] ") + how + QStringLiteral(": '") + where +
                     QStringLiteral("' -> записываем как '") + ref + QLatin1Char('\''));
    };

    for (const QString& ref : references) {
        const QString archive_name = QStringLiteral("Content/") + ref;
        bool found = false;
        // The tests run from the strictest to the loosest: the exact name under Content/, the same
        // ignoring case, then the reference alone from the archive root. The first hit decides; if
        // its entry does not unpack, read_entry throws and no looser match is tried. The bytes are
        // stored under the reference as the XML gives it, not under the entry's name.
        if (const std::optional<qsizetype> i = index.exact(archive_name)) {
            entry.content_files.append({ref, read_entry(reader, *i)});
            found_line(QStringLiteral("Найден"), index.stored_name(*i), ref);
            found = true;
        } else if (const std::optional<qsizetype> j = index.ignoring_case(archive_name)) {
            entry.content_files.append({ref, read_entry(reader, *j)});
            found_line(QStringLiteral("Найден (case)"), index.stored_name(*j), ref);
            found = true;
        } else if (const QList<qsizetype> at_root = index.by_normalised(normalised_model_name(ref)); !at_root.isEmpty()) {
            entry.content_files.append({ref, read_entry(reader, at_root.first())});
            found_line(QStringLiteral("Найден в корне архива"), index.stored_name(at_root.first()), ref);
            found = true;
        }
        if (!found) {
            const QString local = _find_in_pending_files(pending_, meta.path, archive_name);
            if (!local.isEmpty() && QFileInfo(local).isFile()) {
                if (std::optional<QByteArray> data = read_file(local, ref, entry)) {
                    entry.content_files.append({ref, *data});
                    found_line(QStringLiteral("Найден во временных файлах"), local, ref);
                    found = true;
                }
            }
        }
        if (!found)
            console_line(QStringLiteral("[Copy] НЕ НАЙДЕН: '") + ref + QLatin1Char('\''));

        // The folder search runs whether or not the model itself was found. Both prefixes are
        // lower-cased to suit the index keys, and the closing "/" keeps "a.3ds" from matching
        // "a.3ds.bak/x".
        const QString folder_prefix = lower(QString(archive_name + QLatin1Char('/')));
        const QString root_prefix = lower(QString(ref + QLatin1Char('/')));
        console_line(QStringLiteral("[Copy] Ищем папку по префиксу: '") + folder_prefix + QLatin1Char('\''));
        CopiedFiles files;
        for (qsizetype k : index.under_prefixes(folder_prefix, root_prefix)) {
            const QString& repaired = index.repaired_name(k);
            const QString& stored = index.stored_name(k);
            // The leading "content/" is 8 characters long, so "Content/a.3ds/t.png" becomes
            // "a.3ds/t.png". The repaired name is preferred; an entry with neither name under
            // Content/ was matched from the archive root, and its stored name is used whole.
            QString relative;
            if (lower(repaired).startsWith(QLatin1String("content/")))
                relative = repaired.mid(8);
            else if (lower(stored).startsWith(QLatin1String("content/")))
                relative = stored.mid(8);
            else
                relative = stored;
            if (!safe_relative_path(relative)) {
                console_line(QStringLiteral("[Copy] Пропущен файл с недопустимым путём: '") + stored + QLatin1Char('\''));
                continue;
            }
            files.append({relative, read_entry(reader, k)});
        }
        if (!files.isEmpty()) {
            console_line(QStringLiteral("[Copy] Найдена папка: ") + ref + QStringLiteral(", файлов: ") +
                         QString::number(files.size()));
            entry.content_folders.append({ref, files});
        }
    }
}

void ClipboardEntryBuilder::copy_from_folder(const SourceMeta& meta, const QStringList& references,
                                             ClipboardEntry& entry) {
    const QString library_folder = QFileInfo(meta.path).absolutePath();
    // Both places are confined to the library's folder: a reference that climbs out of it, or is
    // absolute, is not read at all.
    const auto place = [&](const QString& ref, bool want_dir) -> std::optional<QString> {
        // Content/ is tried before the library's own folder. A candidate of the wrong sort does
        // not end the search: if Content/a.3ds is a folder and a.3ds beside the library is a file,
        // a search for the file passes over the first and returns the second.
        for (const QString& candidate : {QStringLiteral("Content/") + ref, ref}) {
            const std::optional<QString> path = resolve_library_path(library_folder, candidate);
            if (!path)
                continue;
            const QFileInfo info(*path);
            if (want_dir ? info.isDir() : info.isFile())
                return path;
        }
        return std::nullopt;
    };

    for (const QString& ref : references) {
        if (const std::optional<QString> file = place(ref, false))
            if (std::optional<QByteArray> data = read_file(*file, ref, entry))
                entry.content_files.append({ref, *data});

        const std::optional<QString> folder = place(ref, true);
        if (!folder)
            continue;
        // Paths are taken relative to the folder's parent so that they begin with the folder's own
        // name: Content/a.3ds/tex/t.png gives a.3ds/tex/t.png.
        const QDir parent = QFileInfo(*folder).dir();
        CopiedFiles files;
        QDirIterator it(*folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString relative = parent.relativeFilePath(path);
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A file that read_file gives no bytes for is left out and the rest of the folder
            // still goes in; a folder that yields no files adds nothing to content_folders.
            if (std::optional<QByteArray> data = read_file(path, relative, entry))
                files.append({relative, *data});
        }
        if (!files.isEmpty())
            entry.content_folders.append({ref, files});
    }
}

} // namespace kolmo
