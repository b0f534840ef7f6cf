#include "workspace/param_entries_table_model.h"

#include "app/error.h"
#include "app/plain_tooltip.h"
#include "app/roles.h"
#include "app/text.h"
#include "params/assignment_plan.h"
#include "params/editor_glyphs.h"
#include "params/tag_grammar.h"
#include "params/tag_key_cache.h"
#include "params/value_conversion.h"
#include "workspace/library_workspace.h"
#include "workspace/parameter_edit.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSet>

#include <vector>

namespace kolmo {

namespace {

const QString LEVEL_2_COLOR = QStringLiteral("#ef5350");
const QString LEVEL_1_COLOR = QStringLiteral("#ab8a72");

QList<xml::ElementPtr> own_properties(const xml::ElementPtr& element) {
    const xml::ElementPtr props = element->find(u"Properties");
    return props ? props->findAll(u"Property") : QList<xml::ElementPtr>();
}

// A tag edit on an empty value of a list editor puts in the list's default.
void fill_combo_default(const xml::ElementPtr& prop) {
    if (!strip(prop->get(u"Value")).isEmpty())
        return;
    const std::optional<KolmoValueEditorSpec> spec = _property_editor_spec(prop);
    if (spec && spec->kind() == u"combo")
        prop->set(QStringLiteral("Value"), _kolmo_storage_value(spec->default_display(), std::nullopt, prop));
}

QString entry_label(const BulkEntry& e) {
    if (!e.caption.isEmpty())
        return e.caption;
    return e.guid.isEmpty() ? QStringLiteral("<элемент>") : e.guid;
}

} // namespace

ParamEntriesTableModel::ParamEntriesTableModel(LibraryWorkspace& workspace, QList<BulkEntry> entries, Report warn,
                                               Report fail)
    : workspace_(workspace), entries_(std::move(entries)), warn_(std::move(warn)), fail_(std::move(fail)) {
    _rebuild_duplicate_maps();
}

int ParamEntriesTableModel::rowCount(const QModelIndex&) const {
    return int(entries_.size());
}

int ParamEntriesTableModel::columnCount(const QModelIndex&) const {
    return 4;
}

namespace {

// The number filed under a key, filing `fresh` when there is none.
template <typename Key>
int filed(QHash<Key, int>& numbers, const Key& key, int fresh) {
    auto it = numbers.constFind(key);
    if (it == numbers.cend())
        it = numbers.insert(key, fresh);
    return *it;
}

// Numbers for the elements and tag keys of many entries, so that grouping them hashes integers.
// Entries of one Guid are one element; without a Guid only the node itself is. Each element's
// Guid and each tag text (by its stored copy) is looked up once.
class EntryKeys {
public:
    int element(const BulkEntry& e) {
        auto it = by_node_.constFind(e.element.get());
        if (it != by_node_.cend())
            return *it;
        int id = next_;
        if (!e.guid.isEmpty())
            id = filed(by_guid_, e.guid, id);
        if (id == next_)
            ++next_;
        return *by_node_.insert(e.element.get(), id);
    }
    // -1 for an empty tag key.
    int tag_key(const xml::Element& prop) {
        const QString* tag = &stored_attribute(prop, u"Tag");
        if (tag == last_tag_)
            return last_key_;
        auto it = by_text_.constFind(tag);
        if (it == by_text_.cend()) {
            const QString key = keys_.key(strip(*tag));
            int id = -1;
            if (!key.isEmpty())
                id = filed(by_key_, key, int(by_key_.size()));
            it = by_text_.insert(tag, id);
        }
        last_tag_ = tag;
        last_key_ = *it;
        return last_key_;
    }

private:
    QHash<const xml::Element*, int> by_node_;
    QHash<QString, int> by_guid_;
    int next_ = 0;
    TagKeyCache keys_;
    QHash<const QString*, int> by_text_;   // stored copies live while the entries hold their properties
    QHash<QString, int> by_key_;
    const QString* last_tag_ = nullptr;
    int last_key_ = -1;
};

} // namespace

void ParamEntriesTableModel::_rebuild_duplicate_maps() {
    // Rows are grouped by their first row of the same element and tag key; only groups of two or
    // more are listed, and values are keyed only there.
    // Read through a const view: the list is shared with the dialog, and a write access would copy it.
    const QList<BulkEntry>& entries = entries_;
    TagKeyCache tag_keys;
    EntryKeys keys;
    QHash<quint64, int> first_of;
    first_of.reserve(entries_.size());
    std::vector<int> first_row(size_t(entries_.size()), -1);
    std::vector<int> group_size(size_t(entries_.size()), 0);
    for (int r = 0; r < entries_.size(); ++r) {
        const BulkEntry& e = entries[r];
        const int key = keys.tag_key(*e.property);
        if (key < 0)
            continue;
        const int first = filed(first_of, quint64(quint32(keys.element(e))) << 32 | quint32(key), r);
        first_row[size_t(r)] = first;
        ++group_size[size_t(first)];
    }
    QHash<int, QList<int>> groups;   // first row -> every row, in row order
    for (int r = 0; r < entries_.size(); ++r)
        if (const int first = first_row[size_t(r)]; first >= 0 && group_size[size_t(first)] > 1)
            groups[first].append(r);
    QHash<int, int> levels;
    QHash<int, QString> notes;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        const QList<int>& rows = g.value();
        const QString tag_key = tag_keys.key(strip(entries[g.key()].property->get(u"Tag")));
        const QString note = QStringLiteral("Конфликт тега в элементе: Tag='") + tag_key +
                             QStringLiteral("' назначен нескольким параметрам (вхождений: %1)").arg(rows.size());
        QHash<QString, QList<int>> by_value;
        QStringList value_order;
        for (int r : rows) {
            levels.insert(r, 1);
            notes.insert(r, note);
            const BulkEntry& e = entries[r];
            const QString value_key =
                _semantic_property_value_key(strip(e.property->get(u"Tag")), strip(e.property->get(u"Value")), e.property);
            QList<int>& same = by_value[value_key];
            if (same.isEmpty())
                value_order.append(value_key);
            same.append(r);
        }
        for (const QString& value_key : value_order) {
            const QList<int>& same = by_value[value_key];
            if (same.size() < 2)
                continue;
            const QString full_note = QStringLiteral("Полный конфликт Tag+Value в элементе: Tag='") + tag_key +
                                      QStringLiteral("', Value='") + value_key +
                                      QStringLiteral("' (вхождений: %1)").arg(same.size());
            for (int r : same) {
                levels.insert(r, 2);
                notes.insert(r, full_note);
            }
        }
    }
    dup_level_ = std::move(levels);
    dup_note_ = std::move(notes);
}

QVariant ParamEntriesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= entries_.size() || index.column() < 0 ||
        index.column() > 3)
        return {};
    const int row = index.row();
    const int col = index.column();
    const BulkEntry& e = entries_[row];
    const int level = dup_level_.value(row, 0);
    switch (role) {
    case Qt::ForegroundRole:
        if (level == 2)
            return QBrush(QColor(LEVEL_2_COLOR));
        if (level == 1)
            return QBrush(QColor(LEVEL_1_COLOR));
        return {};
    case Qt::FontRole: {
        if (level == 0)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::ToolTipRole: {
        QStringList lines;
        if (const QString note = dup_note_.value(row); !note.isEmpty())
            lines.append(note);
        if (col == 2) {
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
            return role == Qt::EditRole ? stored : editors_.display(e.property, stored, editors_.spec(e.property));
        }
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
    if (entries_.isEmpty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
}

bool ParamEntriesTableModel::setData(const QModelIndex& idx, const QVariant& value, int role) {
    if (role != Qt::EditRole || !idx.isValid() || idx.row() < 0 || idx.row() >= entries_.size())
        return false;
    const int col = idx.column();
    if (col != 2 && col != 3)
        return false;
    const BulkEntry e = entries_[idx.row()];
    const QString param_name = e.property->get(u"Name");
    const QString attribute = col == 2 ? QStringLiteral("Value") : QStringLiteral("Tag");
    const QString old_value = e.property->get(attribute);
    QString new_value = strip(value.toString());
    if (col == 2)
        new_value = _kolmo_storage_value(new_value, std::nullopt, e.property);
    if (col == 3) {
        const QString new_key = _property_tag_key(new_value);
        if (!new_key.isEmpty()) {
            for (const xml::ElementPtr& other : own_properties(e.element)) {
                if (other == e.property || _property_tag_key(other->get(u"Tag")) != new_key)
                    continue;
                QString other_name = other->get(u"Name");
                if (other_name.isEmpty())
                    other_name = QStringLiteral("(без имени)");
                if (warn_)
                    warn_(QStringLiteral("Тег уже используется"),
                          QStringLiteral("Тег «") + new_value + QStringLiteral("» уже назначен параметру «") + other_name +
                              QStringLiteral("» в этом элементе. Один непустой тег нельзя назначать двум параметрам."));
                return false;
            }
        }
    }
    if (old_value == new_value)
        return false;

    const QString description = QStringLiteral("Изменение ") +
                                (col == 2 ? QStringLiteral("значения") : QStringLiteral("тега")) +
                                QStringLiteral(": ") + entry_label(e) + QStringLiteral(" — ") + param_name;
    bool written = false;
    try {
        ParameterEdit edit(workspace_, {e.element}, description);
        e.property->set(attribute, new_value);
        if (col == 3)
            fill_combo_default(e.property);
        edit.commit();
        written = true;
    } catch (const std::exception& error) {
        // The edit has put the element back; nothing is recorded.
        if (fail_)
            fail_(QStringLiteral("Ошибка"), exception_text(error));
    }
    _rebuild_duplicate_maps();
    announce({Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole, Qt::FontRole, Qt::ToolTipRole});
    return written;
}

QList<xml::ElementPtr> mass_tag_conflicts(const QList<BulkEntry>& batch, const QString& new_tag) {
    const QString new_key = _property_tag_key(new_tag);
    if (new_key.isEmpty())
        return {};
    QList<xml::ElementPtr> order;
    QHash<const xml::Element*, QSet<const xml::Element*>> targets;
    for (const BulkEntry& e : batch) {
        auto it = targets.find(e.element.get());
        if (it == targets.end()) {
            order.append(e.element);
            it = targets.insert(e.element.get(), {});
        }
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
        if (target_count > 1 || existing > 0)
            conflicts.append(element);
    }
    return conflicts;
}

QString mass_tag_refusal_text(const QString& new_tag, const QList<xml::ElementPtr>& conflicting) {
    QStringList lines;
    for (qsizetype i = 0; i < conflicting.size() && i < 5; ++i)
        lines.append(QStringLiteral("• ") + _element_caption_for_message(conflicting[i]));
    return QStringLiteral("Тег «") + new_tag + QStringLiteral("» стал бы повторяться в %1 элементах.\n\n").arg(conflicting.size()) +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\nОперация не внесла изменений.");
}

int ParamEntriesTableModel::apply_to_all(int column, const QString& new_value, const std::optional<QList<int>>& only_rows,
                                         const std::function<bool(int)>& progress) {
    if (column != 2 && column != 3)
        return 0;
    const int n = int(entries_.size());
    QList<int> rows;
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
    if (column == 3) {
        const QList<xml::ElementPtr> conflicts = mass_tag_conflicts(batch, new_value);
        if (!conflicts.isEmpty()) {
            if (warn_)
                warn_(QStringLiteral("Массовое изменение отменено"), mass_tag_refusal_text(new_value, conflicts));
            return 0;
        }
    }
    QList<xml::ElementPtr> elements;
    elements.reserve(batch.size());
    for (const BulkEntry& e : batch)
        elements.append(e.element);

    int count = 0;
    try {
        // One snapshot before the first write, one re-index of the changed elements and one step
        // after the last, also when the run is stopped part-way.
        ParameterEdit edit(workspace_, elements, QString());
        const QString tag = strip(new_value);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (progress && !progress(int(i)))
                break;
            const xml::ElementPtr& prop = batch[i].property;
            if (column == 2) {
                prop->set(QStringLiteral("Value"), editors_.storage(prop, new_value));
            } else {
                prop->set(QStringLiteral("Tag"), tag);
                fill_combo_default(prop);
            }
            ++count;
        }
        edit.set_description(QStringLiteral("Массовое изменение ") +
                             (column == 2 ? QStringLiteral("значений") : QStringLiteral("тегов")) +
                             QStringLiteral(" (%1 записей)").arg(count));
        edit.commit();
    } catch (const std::exception& error) {
        count = 0;
        if (fail_)
            fail_(QStringLiteral("Ошибка"), exception_text(error));
    }
    _rebuild_duplicate_maps();
    announce({Qt::DisplayRole, Qt::ForegroundRole, Qt::FontRole, Qt::ToolTipRole});
    return count;
}

} // namespace kolmo
