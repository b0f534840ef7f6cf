/*
 * Keeps the occurrences of several parameters in one joined list, cut into consecutive blocks
 * whose starts and sizes turn a table row into a place in the duplicate marks. Changing what is
 * shown either resets the whole list or removes and appends whole blocks, and the joined list, the
 * block starts and the duplicates must change together. Reads take texts from the document's nodes
 * and editors from a cache. Edits check first that the nodes are still in the document and that no
 * tag would repeat, then write inside one ParameterEdit. After the write is tried, the duplicates
 * are rebuilt and the whole table is announced, since one change can alter the marks of other
 * rows.
 */
#include "workspace/param_entries_table_model.h"

#include "app/error.h"
#include "app/parallel_ranges.h"
#include "app/plain_tooltip.h"
#include "app/roles.h"
#include "app/text.h"
#include "planning/assignment_plan.h"
#include "params/editor_glyphs.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"
#include "params/value_conversion.h"
#include "workspace/entries_in_document.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

namespace kolmo {

namespace {

const QString LEVEL_2_COLOR = QStringLiteral("#ef5350");
const QString LEVEL_1_COLOR = QStringLiteral("#ab8a72");

// Looks only into the first Properties child; an element without one gives an empty list, so
// callers can loop without a check.
QList<xml::ElementPtr> own_properties(const xml::ElementPtr& element) {
    const xml::ElementPtr props = element->find(u"Properties");
    return props ? props->findAll(u"Property") : QList<xml::ElementPtr>();
}

// A tag edit on an empty value of a list editor puts in the list's default.
void fill_combo_default(const xml::ElementPtr& prop) {
    // A value of blanks alone counts as empty; any other text is left as it stands.
    if (!strip(prop->get(u"Value")).isEmpty())
        return;
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
    // The default is known by its display text, so it goes through the same conversion to stored
    // form as a typed value.
    if (spec && spec->kind() == u"combo")
        prop->set(QStringLiteral("Value"), _kolmo_storage_value(spec->default_display(), std::nullopt, prop));
}

// The caption comes first, then the GUID, then a placeholder, so a history step has a name even
// for an element with neither.
QString entry_label(const BulkEntry& e) {
    if (!e.caption.isEmpty())
        return e.caption;
    return e.guid.isEmpty() ? QStringLiteral("<элемент>") : e.guid;
}

} // namespace

ParamEntriesTableModel::ParamEntriesTableModel(LibraryWorkspace& workspace, QList<BulkEntry> entries)
    : workspace_(workspace), given_(std::move(entries)) {
    // An empty list makes no block at all, so blocks_ stays empty and place() finds nothing for
    // any row.
    if (!given_.isEmpty())
        add_block(nullptr, given_);
}

void ParamEntriesTableModel::show_list(QList<BulkEntry> entries) {
    beginResetModel();
    blocks_.clear();
    entries_.clear();
    duplicates_.remove_lists();
    // Must be set before add_block: a block with a null row holds no occurrences itself and reads
    // them from given_ through block_entries().
    given_ = std::move(entries);
    if (!given_.isEmpty())
        add_block(nullptr, given_);
    endResetModel();
}

int ParamEntriesTableModel::rowCount(const QModelIndex&) const {
    return int(entries_.size());
}

int ParamEntriesTableModel::columnCount(const QModelIndex&) const {
    return 4;
}

// Works out the block's common editor, appends its occurrences unless they are placed already,
// then files the block. Callers announce the change to the view themselves, before and after this
// call.
void ParamEntriesTableModel::add_block(ParamRowDataPtr row, const QList<BulkEntry>& entries, bool row_current,
                                       std::optional<qsizetype> placed_at) {
    // The start is read before anything is appended: with 5 occurrences held and 3 joining, the
    // block gets start 5 and size 3.
    Block b{std::move(row), next_block_++, placed_at.value_or(entries_.size()), entries.size(), false, false, std::nullopt};
    if (row_current && b.row) {
        // The row counted its occurrences' editors as it was built.
        b.has_spec = !b.row->editors.isEmpty();
        b.specs_differ = b.row->editors.size() > 1;
        if (b.has_spec)
            b.spec = b.row->editors.first();
    } else {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const BulkEntry& e = entries[i];
            // The occurrences of one parameter mostly share one stored tag text, and its editor.
            if (i > 0 && editors_.same_as_last(e.property))
                continue;
            const std::optional<KolmoValueEditorSpec> spec = editors_.spec(e.property);
            if (!spec)
                continue;
            // The first editor found is kept and the first one unlike it ends the scan, since
            // common_editor_spec() needs to know no more than that. Occurrences without an editor
            // do not count as a difference.
            if (!b.has_spec) {
                b.has_spec = true;
                b.spec = spec;
            } else if (!(*b.spec == *spec)) {
                b.specs_differ = true;
                break;
            }
        }
    }
    // A list alone is shared, not copied.
    if (!placed_at && entries_.isEmpty() && entries_.capacity() < entries.size()) {
        // With no capacity held, a list of 300 is taken over by sharing its data. With capacity
        // for 450 left from earlier, the 300 are copied into that room by the other branch.
        entries_ = entries;
    } else if (!placed_at) {
        make_room(entries_.size() + entries.size());
        entries_ += entries;
    }
    // The block is moved from here on, so the lines below read it back through constLast().
    blocks_.append(std::move(b));
    // Placed blocks join the duplicates together, once all are placed.
    if (!placed_at)
        duplicates_.add_list(blocks_.constLast().id, block_entries(blocks_.constLast()), blocks_.constLast().row);
}

void ParamEntriesTableModel::add_all_to_duplicates() {
    QList<EntryDuplicates::Joining> joining;
    joining.reserve(blocks_.size());
    for (const Block& b : std::as_const(blocks_))
        joining.append({b.id, &block_entries(b), b.row});
    duplicates_.add_lists(joining);
}

// Rows with 2, 0 and 3 occurrences give the starts 0, 2, 2, 5: an empty row shares its start with
// the next, and the last number is the total.
QList<qsizetype> ParamEntriesTableModel::place_rows(const QList<ParamRowDataPtr>& rows) {
    QList<qsizetype> starts;
    starts.reserve(rows.size() + 1);
    qsizetype total = 0;
    for (const ParamRowDataPtr& r : rows) {
        starts.append(total);
        total += r->elements.size();
    }
    starts.append(total);
    make_room(total);
    entries_.resize(total);
    // Copying an occurrence mostly waits on memory (the counts it raises): ranges are copied side by side.
    BulkEntry* out = entries_.data();
    // Each range writes only its own slots of entries_, already sized to the total. The pointer is
    // taken before the threads start, so that any detaching of the list happens once and not
    // inside them.
    for_each_range(size_t(total), kLeastElementsPerThread, [&](size_t begin, size_t end) {
        // Finds the row that holds the range's first occurrence. With the starts 0, 2, 2, 5 and
        // begin 2, the first start above 2 is at index 3, so the row is 2 and the empty row 1 is
        // passed over.
        qsizetype row = std::upper_bound(starts.cbegin(), starts.cend(), qsizetype(begin)) - starts.cbegin() - 1;
        for (size_t at = begin; at < end;) {
            // Steps to the next row when one is used up, and over empty ones. It cannot run off
            // the end, because the last start is the total and at stays below it.
            while (starts.at(row + 1) <= qsizetype(at))
                ++row;
            const QList<BulkEntry>& from = rows.at(row)->elements;
            const qsizetype first = qsizetype(at) - starts.at(row);
            // Copies up to the end of the row or of the range, whichever comes first: a range may
            // begin or end in the middle of a row.
            const qsizetype n = std::min<qsizetype>(from.size() - first, qsizetype(end - at));
            std::copy(from.cbegin() + first, from.cbegin() + first + n, out + at);
            at += size_t(n);
        }
    }, kMostMemoryBoundThreads);
    return starts;
}

void ParamEntriesTableModel::make_room(qsizetype n) {
    // Half as much again: the row after those that filled it costs its own occurrences, not a move
    // of all of them.
    if (entries_.capacity() < n)
        entries_.reserve(n + n / 2);
}

// Matches the blocks shown against the wanted rows in one pass, then either rebuilds everything in
// a reset or removes the leaving blocks and appends the joining rows. Shown A, B, C and wanted A,
// C, D, it can keep A and C, take B away and add D at the end.
void ParamEntriesTableModel::show_rows(const QList<ParamRowDataPtr>& rows, bool rows_current) {
    // The rows shown that stay, in the order they are shown, must come first and in that order.
    qsizetype kept = 0;
    QSet<const ParamRowData*> wanted;
    for (const ParamRowDataPtr& r : rows)
        wanted.insert(r.get());
    // A row listed twice makes the set smaller than the list; blocks could not be matched one to
    // one then, so the table is rebuilt.
    bool incremental = wanted.size() == rows.size();
    qsizetype staying = 0;   // occurrences
    QSet<quint32> staying_blocks;
    for (Block& b : blocks_) {
        if (!incremental)
            break;
        // A block without a row belongs to a list given directly, which cannot be matched to
        // overview rows.
        if (!b.row) {
            incremental = false;
        } else if (kept < rows.size() && (b.row == rows[kept] || holds_same_lists(*b.row, *rows[kept]))) {
            // The row, or the row carried over a rename: its occurrences as they were.
            b.row = rows[kept++];
            staying += b.size;
            staying_blocks.insert(b.id);
        } else if (wanted.contains(b.row.get())) {
            // The row is wanted, but at another position. Shown A, B, C and wanted A, C, B, the
            // pass meets B while it expects C; keeping blocks would give the wrong order.
            incremental = false;
        }
    }
    // Taking a row away costs about what adding it does: when most go, the rest is added afresh,
    // and when none stays, the table is told of a new list rather than of rows added one by one.
    incremental = incremental && staying > 0 && staying >= entries_.size() - staying;
    if (!incremental) {
        beginResetModel();
        blocks_.clear();
        entries_.clear();
        // No block reads given_ once the blocks are gone, so the old list need not be held any
        // longer.
        given_.clear();
        duplicates_.remove_lists();
        // A single row goes through the appending path, where its list can be shared instead of
        // copied.
        if (rows.size() == 1) {
            add_block(rows.first(), rows.first()->elements, rows_current);
        } else {
            // All occurrences are placed first, then the blocks are laid over them with their
            // starts. The duplicates come last, in one call, because add_block leaves placed
            // blocks out of them.
            const QList<qsizetype> starts = place_rows(rows);
            for (qsizetype i = 0; i < rows.size(); ++i)
                add_block(rows[i], rows[i]->elements, rows_current, starts[i]);
            add_all_to_duplicates();
        }
        endResetModel();
        return;
    }
    // Leaving blocks go, from the last so that the starts of those before hold.
    for (qsizetype i = blocks_.size() - 1; i >= 0; --i) {
        if (staying_blocks.contains(blocks_[i].id))
            continue;
        const Block& b = blocks_[i];
        // A block without occurrences has no rows to announce; Qt requires the last row of a
        // removal not to come before the first.
        const bool rows_go = b.size > 0;
        if (rows_go)
            beginRemoveRows(QModelIndex(), int(b.start), int(b.start + b.size - 1));
        // Taking the block out makes the reference b unusable, so the steps after this line work
        // from the copy.
        const Block gone = blocks_.takeAt(i);
        duplicates_.remove_list(gone.id);
        entries_.remove(gone.start, gone.size);
        // Index i now names the block that followed. With sizes 3, 2, 4 at starts 0, 3, 5,
        // removing the middle block moves the last one from 5 to 3.
        for (qsizetype j = i; j < blocks_.size(); ++j)
            blocks_[j].start -= gone.size;
        if (rows_go)
            endRemoveRows();
    }
    // The joining rows' blocks follow, as one insertion; the list grows as a list does, so that
    // one more row costs about its own occurrences.
    qsizetype added = 0;
    // The first kept rows are matched to the blocks that stayed; the ones from there on are new.
    // Their total is needed beforehand, because the insertion must be announced before the list
    // grows.
    for (qsizetype i = kept; i < rows.size(); ++i)
        added += rows[i]->elements.size();
    if (added > 0)
        beginInsertRows(QModelIndex(), int(entries_.size()), int(entries_.size() + added - 1));
    if (entries_.isEmpty() && rows.size() - kept > 1)
        make_room(added);
    for (qsizetype i = kept; i < rows.size(); ++i)
        add_block(rows[i], rows[i]->elements, rows_current);
    if (added > 0)
        endInsertRows();
}

// An empty result has two meanings: no occurrence has an editor, or the editors differ.
std::optional<KolmoValueEditorSpec> ParamEntriesTableModel::common_editor_spec() const {
    std::optional<KolmoValueEditorSpec> common;
    for (const Block& b : blocks_) {
        if (!b.has_spec)
            continue;
        // A block with differing editors settles the answer alone, even when it is the only one.
        if (b.specs_differ || (common && !(*common == *b.spec)))
            return std::nullopt;
        if (!common)
            common = b.spec;
    }
    return common;
}

std::optional<EntryDuplicates::Place> ParamEntriesTableModel::place(int row) const {
    // The last block starting at or before the row.
    auto it = std::upper_bound(blocks_.cbegin(), blocks_.cend(), qsizetype(row),
                               [](qsizetype r, const Block& b) { return r < b.start; });
    if (it == blocks_.cbegin() || row < 0)
        return std::nullopt;
    const Block& b = *(it - 1);
    // Past the end of the last block there is no occurrence to name.
    if (row >= b.start + b.size)
        return std::nullopt;
    return EntryDuplicates::Place{b.id, quint32(row - b.start)};
}

EntryDuplicates::Mark ParamEntriesTableModel::mark(int row) const {
    const std::optional<EntryDuplicates::Place> p = place(row);
    return p ? duplicates_.mark(*p) : EntryDuplicates::Mark();
}

int ParamEntriesTableModel::duplicate_level(int row) const {
    const std::optional<EntryDuplicates::Place> p = place(row);
    return p ? duplicates_.level(*p) : 0;
}

void ParamEntriesTableModel::_rebuild_duplicate_maps() {
    // Clearing must come first, as the lists are added to an empty store. The block ids do not
    // change, so place() keeps naming the same occurrences after the rebuild.
    duplicates_.clear();
    add_all_to_duplicates();
}

QVariant ParamEntriesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size() || index.column() < 0 ||
        index.column() > 3)
        return {};
    const int row = index.row();
    const int col = index.column();
    const BulkEntry& e = entries_[row];
    // The marks are read only for the roles that show them: a filter reads every row's texts.
    switch (role) {
    case Qt::ForegroundRole: {
        const int level = duplicate_level(row);
        if (level == 2)
            return QBrush(QColor(LEVEL_2_COLOR));
        if (level == 1)
            return QBrush(QColor(LEVEL_1_COLOR));
        return {};
    }
    case Qt::FontRole: {
        if (duplicate_level(row) == 0)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ToolTipRole: {
        QStringList lines;
        const EntryDuplicates::Mark dup = mark(row);
        if (!dup.note.isEmpty())
            lines.append(dup.note);
        if (col == 2) {
            // Only the value column describes an editor; the duplicate note above is given for any
            // column.
            if (const std::optional<KolmoValueEditorSpec> spec = editors_.spec(e.property)) {
                lines.append(_kolmo_editor_description(spec));
                if (spec->kind() == u"combo")
                    lines.append(QStringLiteral("В библиотеке хранится служебный код выбранного пункта."));
            }
        }
        if (lines.isEmpty())
            return {};
        return plain_tooltip(lines.join(QLatin1Char('\n')));
    }
    case KOLMO_VALUE_SPEC_ROLE: {
        if (col != 2)
            return {};
        const std::optional<KolmoValueEditorSpec> spec = editors_.spec(e.property);
        // An invalid variant tells the caller that this value has no special editor.
        return spec ? QVariant::fromValue(*spec) : QVariant();
    }
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (col) {
        case 0:
            return e.caption;
        case 1:
            return e.guid;
        case 2: {
            const QString stored = strip(e.property->get(u"Value"));
            // Editing starts from the stored text, while display passes it through the
            // occurrence's editor.
            return role == Qt::EditRole ? stored : editors_.display(e.property, stored, editors_.spec(e.property));
        }
        // Only column 3 can get here, because the columns are bounded at the top.
        default:
            return strip(e.property->get(u"Tag"));
        }
    default:
        return {};
    }
}

QVariant ParamEntriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < HEADERS.size() ? QVariant(HEADERS[section]) : QVariant();
    return section + 1;
}

Qt::ItemFlags ParamEntriesTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 2 || index.column() == 3)
        f |= Qt::ItemIsEditable;
    return f;
}

void ParamEntriesTableModel::announce(const QList<int>& roles) {
    // Without rows there is no valid index for the corners of the changed range.
    if (entries_.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
}

// Edits one value or tag: checks the node, converts the text, refuses a repeated tag, then writes
// and commits. True is returned only when the change was committed; a refusal, an unchanged text
// and a failure all give false.
bool ParamEntriesTableModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !idx.isValid() || idx.row() < 0 || idx.row() >= entries_.size())
        return false;
    const int col = idx.column();
    if (col != 2 && col != 3)
        return false;
    // A copy, so that the element and property stay held even if a slot run by one of the signals
    // below replaces the list.
    const BulkEntry e = entries_[idx.row()];
    if (!entries_in_document(workspace_, {e})) {
        // Written there, the value would show and be saved nowhere: the row takes the node that
        // stands for its own now, if any, and the view reads the rows again.
        BulkEntry renewed = e;
        renewed.property = property_standing_for(e);
        // The node found may be null, or may itself be outside the document; in both cases the row
        // is left as it was and only the reread is requested.
        if (renewed.property && entries_in_document(workspace_, {renewed})) {
            entries_[idx.row()] = renewed;
            emit dataChanged(index(idx.row(), 0), index(idx.row(), columnCount() - 1));
        }
        emit rows_outdated();
        return false;
    }
    const QString param_name = e.property->get(u"Name");
    const QString attribute = col == 2 ? QStringLiteral("Value") : QStringLiteral("Tag");
    const QString old_value = e.property->get(attribute);
    QString new_value = strip(value.toString());
    // Converted before the comparison below, so a display text that stands for the value already
    // stored counts as no change.
    if (col == 2)
        new_value = _kolmo_storage_value(new_value, std::nullopt, e.property);
    if (col == 3) {
        const QString new_key = _property_tag_key(new_value);
        // Parameters without a tag may be many in one element, so an empty key is not checked for
        // repeats.
        if (!new_key.isEmpty()) {
            for (const xml::ElementPtr& other : own_properties(e.element)) {
                // Tags are compared by key, not by their raw text, and the edited property does
                // not conflict with itself.
                if (other == e.property || _property_tag_key(other->get(u"Tag")) != new_key)
                    continue;
                QString other_name = other->get(u"Name");
                if (other_name.isEmpty())
                    other_name = QStringLiteral("(без имени)");
                emit edit_refused(QStringLiteral("Тег уже используется"),
                                  QStringLiteral("Тег «") + new_value + QStringLiteral("» уже назначен параметру «") +
                                      other_name +
                                      QStringLiteral("» в этом элементе. Один непустой тег нельзя назначать двум параметрам."));
                return false;
            }
        }
    }
    // Leaves before any ParameterEdit exists, so an unchanged text adds no step to the history.
    if (old_value == new_value)
        return false;

    const QString description = QStringLiteral("Изменение ") +
                                (col == 2 ? QStringLiteral("значения") : QStringLiteral("тега")) +
                                QStringLiteral(": ") + entry_label(e) + QStringLiteral(" — ") + param_name;
    bool written = false;
    try {
        // Declared before the edit, so it is destroyed after it: editing() stays true while a
        // failed edit is being put back.
        const QScopedValueRollback own(editing_, true);
        // Must be made before the first write, since it can only restore what it has seen.
        ParameterEdit edit(workspace_, {e.element}, description);
        e.property->set(attribute, new_value);
        // Done inside the same edit, so the filled-in default is committed or put back together
        // with the tag.
        if (col == 3)
            fill_combo_default(e.property);
        edit.commit();
        written = true;
    } catch (const std::exception& error) {
        // The edit has put the element back; nothing is recorded.
        emit edit_failed(QStringLiteral("Ошибка"), exception_text(error));
    }
    // Runs after a failure too, so the marks and the view follow whatever the nodes hold now.
    _rebuild_duplicate_maps();
    announce({Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole, Qt::FontRole, Qt::ToolTipRole});
    return written;
}

// Groups the batch by element, then walks each element's own properties once, counting those that
// would get the tag and those outside the batch that have it already.
QList<xml::ElementPtr> mass_tag_conflicts(const QList<BulkEntry>& batch, const QString& new_tag) {
    const QString new_key = _property_tag_key(new_tag);
    // Clearing tags can never make one repeat.
    if (new_key.isEmpty())
        return {};
    // The hash has no order of its own; this list keeps the elements as the batch first names
    // them.
    QList<xml::ElementPtr> order;
    QHash<const xml::Element*, QSet<const xml::Element*>> targets;
    for (const BulkEntry& e : batch) {
        auto it = targets.find(e.element.get());
        if (it == targets.end()) {
            order.append(e.element);
            it = targets.insert(e.element.get(), {});
        }
        // Being a set, it counts a property listed twice in the batch as one target.
        it->insert(e.property.get());
    }
    QList<xml::ElementPtr> conflicts;
    TagKeyCache tag_keys;
    for (const xml::ElementPtr& element : order) {
        const QSet<const xml::Element*>& mine = targets[element.get()];
        int target_count = 0;
        int existing = 0;
        for (const xml::ElementPtr& prop : own_properties(element)) {
            if (mine.contains(prop.get()))
                ++target_count;
            else if (tag_keys.key(prop->get(u"Tag")) == new_key)
                ++existing;
        }
        // Two targets in one element would both get the tag; one target conflicts if a property
        // outside the batch has it. A lone target that already carries this tag is no conflict.
        if (target_count > 1 || existing > 0)
            conflicts.append(element);
    }
    return conflicts;
}

QString mass_tag_refusal_text(const QString& new_tag, const QList<xml::ElementPtr>& conflicting) {
    QStringList lines;
    for (qsizetype i = 0; i < conflicting.size() && i < 5; ++i)
        lines.append(QStringLiteral("• ") + _element_caption_for_message(conflicting[i]));
    // The count is put into the middle piece before the pieces are joined, so a percent sign in
    // the tag is not taken for a placeholder.
    return QStringLiteral("Тег «") + new_tag + QStringLiteral("» стал бы повторяться в %1 элементах.\n\n").arg(conflicting.size()) +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\nОперация не внесла изменений.");
}

// Checks the whole batch before writing anything, then writes row by row inside one edit. A
// refusal or a failure returns 0; stopping part-way returns the number written so far and keeps
// those.
int ParamEntriesTableModel::apply_to_all(int column, const QString& new_value, const std::optional<QList<int>>& only_rows,
                                         ProgressSink* progress) {
    if (column != 2 && column != 3)
        return 0;
    const int n = int(entries_.size());
    QList<int> rows;
    // An empty list differs from no list: it selects no rows, whereas no list selects all. Numbers
    // outside the table are dropped, and the rest keep their order.
    if (only_rows) {
        for (int r : *only_rows)
            if (r >= 0 && r < n)
                rows.append(r);
    } else {
        rows.reserve(n);
        for (int r = 0; r < n; ++r)
            rows.append(r);
    }
    QList<BulkEntry> batch;
    batch.reserve(rows.size());
    for (int r : rows)
        batch.append(entries_[r]);
    // One node that has left the document refuses all rows, so a batch is not written in part
    // because of it.
    if (!entries_in_document(workspace_, batch)) {
        emit edit_refused(QStringLiteral("Массовое изменение отменено"),
                          QStringLiteral("Записи изменились вне этого окна и будут прочитаны заново.\n\n"
                                         "Операция не внесла изменений."));
        emit rows_outdated();
        return 0;
    }
    if (column == 3) {
        const QList<xml::ElementPtr> conflicts = mass_tag_conflicts(batch, new_value);
        if (!conflicts.isEmpty()) {
            emit edit_refused(QStringLiteral("Массовое изменение отменено"), mass_tag_refusal_text(new_value, conflicts));
            return 0;
        }
    }
    QList<xml::ElementPtr> elements;
    elements.reserve(batch.size());
    for (const BulkEntry& e : batch)
        elements.append(e.element);

    int count = 0;
    try {
        const QScopedValueRollback own(editing_, true);
        // One snapshot before the first write, one re-index of the changed elements and one step
        // after the last, also when the run is stopped part-way.
        ParameterEdit edit(workspace_, elements, QString());
        const QString tag = strip(new_value);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (progress) {
                progress->step(i, batch.size(), QString());
                // Asked before the row is written: a stop at position 3 leaves rows 0, 1 and 2 of
                // the batch written, and they are still committed below.
                if (progress->cancelled())
                    break;
            }
            const xml::ElementPtr& prop = batch[i].property;
            if (column == 2) {
                // Converted for each property separately, because the same display text can be
                // stored differently under different editors.
                prop->set(QStringLiteral("Value"), editors_.storage(prop, new_value));
            } else {
                prop->set(QStringLiteral("Tag"), tag);
                fill_combo_default(prop);
            }
            ++count;
        }
        // Set only now, since a stopped run makes the number of written rows known only after the
        // loop.
        edit.set_description(QStringLiteral("Массовое изменение ") +
                             (column == 2 ? QStringLiteral("значений") : QStringLiteral("тегов")) +
                             QStringLiteral(" (%1 записей)").arg(count));
        edit.commit();
    } catch (const std::exception& error) {
        // The rows counted so far were put back with the edit, so none may be reported as written.
        count = 0;
        emit edit_failed(QStringLiteral("Ошибка"), exception_text(error));
    }
    _rebuild_duplicate_maps();
    announce({Qt::DisplayRole, Qt::ForegroundRole, Qt::FontRole, Qt::ToolTipRole});
    return count;
}

} // namespace kolmo
