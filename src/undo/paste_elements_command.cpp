/*
 * Takes a pasted batch out of its target library and puts it back, as one undo step over two
 * stores: the XML tree and the library's files. Both directions check the records first, then
 * change the files, then the XML, so a refusal over files leaves the tree untouched. A failing XML
 * step tries to restore the tree itself and rethrows, and its caller then asks for the files to be
 * brought back to their earlier state. Elements are found by their parent pointer; recorded
 * indexes count only on insertion. Once the cached data is released, both directions refuse.
 */
#include "undo/paste_elements_command.h"

#include "app/error.h"
#include "library/xml_bytes.h"
#include "undo/paste_assets_internal.h"
#include "undo/undo_context.h"

#include <algorithm>

namespace kolmo {

namespace {

const QString DEFAULT_TARGET_NAME = QStringLiteral("целевая библиотека");

// Runs one step of a rollback; a failure there must not keep the other steps from running.
template <typename F> void try_to(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

PasteElementsCommand::PasteElementsCommand(UndoContext* context, QList<PasteRecord> item_records,
                                           QList<PasteRecord> type_records, QList<PasteRecord> created_node_records,
                                           QList<PasteAsset> assets, QString target_path, bool target_is_libx,
                                           QStringList source_names, QString target_name)
    : context_(context),
      item_records_(std::move(item_records)),
      type_records_(std::move(type_records)),
      created_node_records_(std::move(created_node_records)),
      assets_(std::move(assets)),
      target_path_(std::move(target_path)),
      target_is_libx_(target_is_libx),
      source_names_(std::move(source_names)),
      target_name_(target_name.isEmpty() ? DEFAULT_TARGET_NAME : std::move(target_name)) {}

// Compares the element's parent pointer with the container, so the children are not scanned. A
// null container or element gives false.
bool PasteElementsCommand::_contains(const xml::ElementPtr& container, const xml::ElementPtr& element) {
    return container && element && element->parent() == container;
}

bool PasteElementsCommand::_remove(const xml::ElementPtr& container, const xml::ElementPtr& element) {
    if (!_contains(container, element))
        return false;
    // The records hold a shared pointer to the element, so it outlives its removal and a redo can
    // insert the same object again.
    container->remove(element.get());
    return true;
}

void PasteElementsCommand::_insert(const PasteRecord& record) {
    if (!record.container || !record.element)
        throw Error(QStringLiteral("Запись вставки без контейнера или элемента"));
    const qsizetype n = record.container->childCount();
    // The container may have shrunk since the paste: index 5 with 3 children left inserts at 3. A
    // missing index becomes n, which appends.
    const qsizetype at = std::clamp<qsizetype>(record.index.value_or(n), 0, n);
    record.container->insert(at, record.element);
}

void PasteElementsCommand::_mark_new(bool present) {
    if (!context_)
        return;
    QList<quint64> ids;
    for (const PasteRecord& record : std::as_const(item_records_)) {
        if (!record.element)
            continue;
        ids.append(record.element->id());
        // Nested items carry the mark too. The comparison below keeps the element's own id from
        // being listed twice when the iteration yields the element itself.
        for (const xml::ElementPtr& item : record.element->iter(u"Item"))
            if (item != record.element)
                ids.append(item->id());
    }
    context_->_mark_new_elem_ids(ids, present);
}

bool PasteElementsCommand::released() const {
    return !context_ || (item_records_.isEmpty() && type_records_.isEmpty() && assets_.isEmpty());
}

bool PasteElementsCommand::undo() {
    clear_error();
    if (released())
        return refuse(PASTE_UNAVAILABLE);
    try {
        return undo_steps();
    } catch (...) {
        // Only a fault of the records themselves gets here, before the XML was touched.
        return refuse(PASTE_UNDO_FAILED);
    }
}

bool PasteElementsCommand::undo_steps() {
    // Checked for the whole batch before any file is touched: one element moved or deleted since
    // the paste refuses the undo with nothing changed.
    for (const QList<PasteRecord>* records : {&item_records_, &type_records_})
        for (const PasteRecord& record : *records)
            if (!_contains(record.container, record.element))
                return refuse(PASTE_BATCH_CHANGED);
    // The check and the removal read the target once.
    PasteArchiveRead archive(target_path_);
    // Must come before the removal: once the files are out, nothing is left to compare with the
    // pasted bytes.
    if (!assets_are_safe(archive))
        return refuse(PASTE_FILE_CHANGED);
    bool files_out = false;
    try {
        files_out = set_assets_present(false, archive);
    } catch (...) {
        // After a throw it is unknown how many files are gone, so all of them are asked for again.
        // This call does not reuse the reading above, which may describe an archive already
        // replaced.
        try_to([&] { _set_assets_present(true); });
        return refuse(PASTE_UNDO_FAILED);
    }
    if (!files_out)
        return refuse(PASTE_FILES_NOT_REMOVED);
    try {
        take_xml_out();
        return true;
    } catch (...) {
        // The tree has been rolled back by take_xml_out, so the files its elements refer to must
        // return as well.
        try_to([&] { _set_assets_present(true); });
        return refuse(PASTE_UNDO_FAILED);
    }
}

// Takes the records out, the last inserted first; a failure puts back what was taken, with the
// parent entries and new-element marks, and passes on.
void PasteElementsCommand::take_xml_out() {
    QList<const PasteRecord*> removed_items;
    QList<const PasteRecord*> removed_types;
    try {
        // Backwards, so that a rollback can insert in record order at the recorded indexes. A
        // failed removal is turned into a throw to reach that rollback.
        for (qsizetype i = item_records_.size() - 1; i >= 0; --i) {
            if (!_remove(item_records_[i].container, item_records_[i].element))
                throw Error(QStringLiteral("Вставленный элемент не найден"));
            removed_items.append(&item_records_[i]);
        }
        for (qsizetype i = type_records_.size() - 1; i >= 0; --i) {
            if (!_remove(type_records_[i].container, type_records_[i].element))
                throw Error(QStringLiteral("Вставленный тип не найден"));
            removed_types.append(&type_records_[i]);
        }
        for (const PasteRecord& record : std::as_const(item_records_))
            context_->_drop_xml_parent(record.element);
        _mark_new(false);
    } catch (...) {
        // Walks the removals in reverse. With records 0, 1, 2 and a failure after 2 and 1 were
        // taken, 1 goes back before 2, so each index again counts the siblings it was recorded
        // with.
        for (qsizetype i = removed_types.size() - 1; i >= 0; --i)
            try_to([&] { _insert(*removed_types[i]); });
        for (qsizetype i = removed_items.size() - 1; i >= 0; --i)
            try_to([&] { _insert(*removed_items[i]); });
        // Lookups must find the elements the XML holds again.
        for (const PasteRecord& record : std::as_const(item_records_))
            try_to([&] { context_->_set_xml_parent(record.element, record.parent); });
        try_to([&] { _mark_new(true); });
        throw;
    }
}

bool PasteElementsCommand::execute() {
    clear_error();
    if (released())
        return refuse(PASTE_UNAVAILABLE);
    try {
        return redo_steps();
    } catch (...) {
        return refuse(PASTE_REDO_FAILED);
    }
}

bool PasteElementsCommand::redo_steps() {
    // The records hold the very objects to insert, so one that already sits in its container must
    // stop the redo before files or XML change.
    for (const QList<PasteRecord>* records : {&item_records_, &type_records_})
        for (const PasteRecord& record : *records)
            if (_contains(record.container, record.element))
                return refuse(PASTE_ALREADY_IN_TARGET);
    bool files_in = false;
    try {
        // Lives only inside this block, so the reading is gone before a later rollback works on
        // the target again.
        PasteArchiveRead archive(target_path_);
        files_in = set_assets_present(true, archive);
    } catch (...) {
        try_to([&] { _set_assets_present(false); });
        return refuse(PASTE_REDO_FAILED);
    }
    if (!files_in)
        return refuse(PASTE_FILES_NOT_RESTORED);
    try {
        put_xml_back();
        return true;
    } catch (...) {
        // put_xml_back has already taken its insertions out; this asks for the files it would have
        // needed to go too.
        try_to([&] { _set_assets_present(false); });
        return refuse(PASTE_REDO_FAILED);
    }
}

// Inserts the types, then the elements, each at its recorded index; a failure takes out what this
// call inserted, the last inserted first, and passes on.
void PasteElementsCommand::put_xml_back() {
    // A count is enough here: types go in by record order, so those inserted are always the first
    // types_inserted records.
    qsizetype types_inserted = 0;
    QList<const PasteRecord*> inserted_items;
    try {
        for (const PasteRecord& record : std::as_const(type_records_)) {
            _insert(record);
            ++types_inserted;
        }
        // Record order matters. With recorded indexes 2 and 4, inserting 2 then 4 lands both in
        // place; inserting 4 first would let the one at 2 push it to 5.
        for (const PasteRecord& record : std::as_const(item_records_)) {
            _insert(record);
            // Noted before the parent is set, so if that call throws, the rollback still removes
            // this element.
            inserted_items.append(&record);
            context_->_set_xml_parent(record.element, record.parent);
        }
        _mark_new(true);
    } catch (...) {
        for (qsizetype i = types_inserted - 1; i >= 0; --i)
            try_to([&] { _remove(type_records_[i].container, type_records_[i].element); });
        for (qsizetype i = inserted_items.size() - 1; i >= 0; --i)
            try_to([&] {
                _remove(inserted_items[i]->container, inserted_items[i]->element);
                context_->_drop_xml_parent(inserted_items[i]->element);
            });
        try_to([&] { _mark_new(false); });
        throw;
    }
}

QString PasteElementsCommand::get_description() const {
    const QString sources = source_names_.isEmpty() ? QStringLiteral("буфер") : source_names_.join(QStringLiteral(", "));
    // The two texts go through one arg call, which replaces both places in a single pass: a source
    // name containing "%3" is kept as it is. Without source names the text names the clipboard.
    return QStringLiteral("Вставка %1 элемент(ов): %2 → %3").arg(item_records_.size()).arg(sources, target_name_);
}

// Lists the item records alone; pasted types are not passed to the index.
ParamIndexUpdate PasteElementsCommand::index_update(bool undone) const {
    QList<xml::ElementPtr> pasted;
    pasted.reserve(item_records_.size());
    for (const PasteRecord& record : item_records_)
        pasted.append(record.element);
    return undone ? ParamIndexUpdate::remove(std::move(pasted)) : ParamIndexUpdate::add(std::move(pasted));
}

qint64 PasteElementsCommand::get_memory_size() const {
    qint64 total = 0;
    QByteArray buffer;
    for (const QList<PasteRecord>* records : {&item_records_, &type_records_}) {
        for (const PasteRecord& record : *records) {
            if (!record.element)
                continue;
            // Counted as it streams: a large batch is never held as one text.
            qint64 bytes = 0;
            try {
                // The callback counts and empties each chunk it is given, and the remainder still
                // in the buffer is added afterwards: chunks of 60 and 60 with 10 left over give
                // 130. If serialising throws, that element adds nothing to the total.
                stream_element_bytes(buffer, *record.element, true, [&](QByteArray& chunk) {
                    bytes += chunk.size();
                    chunk.resize(0);
                });
                total += bytes + buffer.size();
            } catch (...) {
            }
            buffer.resize(0);
        }
    }
    for (const PasteAsset& asset : assets_)
        total += asset.data.size();
    return total;
}

// Drops the shared elements and file bytes. The null context makes released() true, so a later
// undo or execute refuses instead of working on empty lists.
void PasteElementsCommand::release_cache() {
    item_records_.clear();
    type_records_.clear();
    created_node_records_.clear();
    assets_.clear();
    context_ = nullptr;
}

} // namespace kolmo
