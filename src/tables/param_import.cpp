/*
 * Carries parameter values from a sheet back into the library's XML elements. The steps build on
 * each other: the rows become a padded table, its headers are compared with the elements'
 * properties, a plan of operations is drawn up, and the plan is applied with snapshots at hand to
 * undo it. Column 0 holds the GUID that ties a row to its element, and parameters start at column
 * 2. The analysis keeps column indices into its table and the plan keeps pointers to the
 * properties it found, so each step has to be given the results of the same run.
 */
#include "tables/param_import.h"

#include "app/constants.h"
#include "app/error.h"
#include "app/text.h"
#include "library/codepoint_order.h"
#include "tables/cancelled.h"
#include "tables/param_template.h"
#include "tables/xlsx_reader.h"
#include "undo/parameter_snapshot_set.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kolmo::tables {

namespace {

// Compared with the cleaned cell text in plan_import, where it asks for the matched property to be
// deleted.
const QString NONE_MARKER = QStringLiteral("[[None]]");

// A QSet iterates in no defined order; sorting gives the questions and the planned deletes the
// same order on each run.
QStringList sorted_codepoints(const QSet<QString>& set) {
    QStringList out(set.begin(), set.end());
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return codepoint_less(a, b); });
    return out;
}

QString bullets(const QStringList& items) {
    QStringList lines;
    // The list stops at ten and the callers add the line for the rest: 13 items give ten bullets
    // here and a remainder of 3 there.
    for (qsizetype i = 0; i < items.size() && i < 10; ++i)
        lines << QStringLiteral("• ") + items[i];
    return lines.join(u'\n');
}

// The cancel is asked after the step is shown, so one that arrives during the step still stops the
// caller before it handles that row or operation. Without a sink there is neither progress nor a
// way to cancel.
void check(ProgressSink* progress, qsizetype value, qsizetype total, const QString& label, const QString& cancel_text) {
    if (!progress)
        return;
    progress->step(value, total, label);
    if (progress->cancelled())
        throw Cancelled(cancel_text);
}

} // namespace

ImportTable prepare_import_table(const SheetTexts& rows_raw, ProgressSink* progress) {
    const qsizetype max_cells = XlsxLimits().max_cells;
    ImportTable t;
    qsizetype col_count = 0;
    for (qsizetype r = 0; r < rows_raw.size(); ++r)
        col_count = std::max(col_count, rows_raw.row_size(r));
    // The clamp is for a sheet without rows, where 0 - 1 would give -1.
    t.total_rows = std::max<qsizetype>(0, rows_raw.size() - 1);
    if (!rows_raw.isEmpty())
        t.headers = rows_raw.row(0);
    // A data row may be wider than the header row; the added columns get empty headers, so header
    // and cell indices cover the same range.
    t.headers.resize(col_count);
    // Only row indices are gathered until the size limit has been tested. That test counts two
    // rows beyond those kept, the header and the current row: with 3 kept and 100 columns it
    // compares (3 + 2) * 100 = 500 cells.
    std::vector<qsizetype> kept;
    for (qsizetype i = 1; i < rows_raw.size(); ++i) {
        check(progress, i, t.total_rows, QStringLiteral("Чтение строки %1/%2…").arg(i).arg(t.total_rows),
              IMPORT_CANCELLED_TEXT);
        if (rows_raw.is_blank_row(i))
            continue;
        // Every kept row is padded to the widest: one cell far to the right pads them all, so the
        // padded cells are bounded as the reader bounds a sheet's cells.
        if ((qsizetype(kept.size()) + 2) * col_count > max_cells)
            throw Error(QStringLiteral("Лист XLSX слишком велик для импорта: каждая строка дополняется до %1 столбцов, "
                                       "это больше %2 ячеек").arg(col_count).arg(max_cells));
        kept.push_back(i);
    }
    t.rows = rows_raw.rows_of(kept);
    // From here on each row has col_count cells, which lets plan_import read any header's column
    // in any row.
    t.rows.pad_rows_to(col_count);
    return t;
}

HeaderAnalysis analyse_headers(const ImportTable& table, const GuidLookup& guid_to_element) {
    HeaderAnalysis a;
    for (qsizetype i = 2; i < table.headers.size(); ++i) {
        const QString& header = table.headers[i];
        a.param_headers.append({i, header});
        const HeaderParts parts = parse_header(header);
        // "|Длина" also parses to the no-group title, but it has a bar and is not asked about.
        if (parts.group == NO_GROUP_TITLE && !header.contains(u'|'))
            a.new_params_without_group << header;
        // key_from_xml builds its keys through the same normalised_key, which is what makes the
        // lookups in this set valid.
        a.csv_param_keys_norm.insert(normalised_key(parts));
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        if (table.rows.row_size(r) == 0)
            continue;
        const QString guid = strip(table.rows.cell(r, 0));
        if (!guid.isEmpty())
            a.csv_guids.insert(guid);
    }
    QSet<QString> preview;
    // Only elements listed in the sheet are examined, so a parameter of an unlisted element is not
    // offered for deletion. The set holds keys, so one that is missing for forty elements appears
    // once.
    for (const QString& guid : a.csv_guids) {
        const xml::ElementPtr item = guid_to_element.value(guid);
        const xml::ElementPtr props = item ? item->find(u"Properties") : nullptr;
        if (!props)
            continue;
        for (const xml::ElementPtr& p : props->children()) {
            if (p->tag() != u"Property")
                continue;
            QString key = key_from_xml(*p);
            if (!a.csv_param_keys_norm.contains(key))
                preview.insert(std::move(key));
        }
    }
    a.params_to_delete = sorted_codepoints(preview);
    return a;
}

QString no_group_question_text(const QStringList& headers) {
    QString text = QStringLiteral("⚠️ Обнаружены параметры без указания группы:\n\n") + bullets(headers);
    if (headers.size() > 10)
        text += QStringLiteral("\n… и ещё %1").arg(headers.size() - 10);
    return text + QStringLiteral("\n\nРекомендуемый формат: \"Группа|Параметр[[тег]]\".\n"
                                 "Без правки XLSX эти параметры будут добавлены в группу \"") +
           NO_GROUP_TITLE + QStringLiteral("\".\n\nПродолжить?");
}

// The number shown counts distinct keys, not the properties that would be removed.
QString delete_missing_question_text(const QStringList& sorted_keys) {
    QString display = bullets(sorted_keys);
    if (sorted_keys.size() > 10)
        display += QStringLiteral("\n• … и ещё %1 параметров").arg(sorted_keys.size() - 10);
    return QStringLiteral("В XLSX нет %1 параметров, которые есть у элементов:\n\n").arg(sorted_keys.size()) + display +
           QStringLiteral("\n\nУдалить их у элементов?");
}

qsizetype ImportPlan::count(ImportOp::Kind k) const {
    return std::count_if(ops.begin(), ops.end(), [k](const ImportOp& o) { return o.op == k; });
}

QString clean_import_cell(const QString& text) {
    QString s = text;
    // ="12" has 5 characters, so mid(2, 2) yields 12. The two characters =" alone also pass the
    // test; their length of -1 is clamped to 0 and the result is empty.
    if (s.startsWith(QLatin1String("=\"")) && s.endsWith(u'"'))
        s = s.mid(2, std::max<qsizetype>(0, s.size() - 3));
    // This runs on the unwrapped text, so ="'007" ends as 007, while ''a keeps its second
    // apostrophe.
    if (s.startsWith(u'\''))
        s.remove(0, 1);
    return s;
}

// The content may be an attribute or a child element, so both are looked at; any one of the three
// texts that is not blank makes the item an element.
bool is_folder_item(const xml::Element& item) {
    const xml::ElementPtr content = item.find(u"Content");
    return strip(item.get(u"Content")).isEmpty() && strip(content ? content->text() : QString()).isEmpty() &&
           strip(item.get(u"ModelFileName")).isEmpty();
}

ImportPlan plan_import(const ImportTable& table, const HeaderAnalysis& analysis, bool delete_missing,
                       const GuidLookup& guid_to_element, ProgressSink* progress) {
    ImportPlan plan;
    const qsizetype n = table.rows.size();
    // The planning's progress step; its cancel ends the whole import.
    const auto _tick = [&](qsizetype step, const QString& label) {
        check(progress, step, n, label, OPERATION_CANCELLED_TEXT);
    };
    if (delete_missing) {
        const QStringList guids = sorted_codepoints(analysis.csv_guids);
        for (qsizetype i = 0; i < guids.size(); ++i) {
            // The step counts GUIDs while the total counts rows: three GUIDs on five rows reach 3
            // of 5, then the row pass starts again at 1.
            _tick(std::min(i + 1, n), QStringLiteral("Анализ отсутствующих параметров…"));
            const xml::ElementPtr elem = guid_to_element.value(guids[i]);
            const xml::ElementPtr props = elem ? elem->find(u"Properties") : nullptr;
            if (!props)
                continue;
            for (const xml::ElementPtr& p : props->children()) {
                if (p->tag() != u"Property" || analysis.csv_param_keys_norm.contains(key_from_xml(*p)))
                    continue;
                const auto [group, param] = split_name(p->get(u"Name"));
                const QString tag = p->get(u"Tag");
                // The property is only noted here, so the child list being walked does not change.
                // The initialiser is positional and follows the field order of ImportOp; the
                // closing true marks the delete as missing from the sheet.
                ImportOp op{ImportOp::Kind::Delete, elem, p, group, param, tag, p->get(u"Value"), QString(),
                            _mk_param_key_for_report(group, param, tag), elem->get(u"Caption"), true};
                plan.ops << std::move(op);
                plan.touched.insert(guids[i]);
            }
        }
    }
    // Each column's parts once: the headers do not change between rows.
    QList<HeaderParts> columns;
    // columns, matchers and report_keys run parallel to param_headers and share the index c below.
    // The reference h is used only within its own pass, because the next emplace_back may move the
    // list's storage.
    QList<PropMatcher> matchers;
    QStringList report_keys;
    for (const auto& [col, header] : analysis.param_headers) {
        const HeaderParts& h = columns.emplace_back(parse_header(header));
        matchers.emplace_back(h.group, h.param, h.tag);
        report_keys << _mk_param_key_for_report(h.group, h.param, h.tag);
    }
    for (qsizetype i = 0; i < n; ++i) {
        _tick(i + 1, QStringLiteral("Анализ строк… %1/%2").arg(i + 1).arg(n));
        if (table.rows.row_size(i) == 0)
            continue;
        const QString guid = strip(table.rows.cell(i, 0));
        if (guid.isEmpty())
            continue;
        const xml::ElementPtr elem = guid_to_element.value(guid);
        // A row with an unknown GUID is passed over silently, as a folder's row is: neither leaves
        // a trace in the plan.
        if (!elem || is_folder_item(*elem))
            continue;
        const xml::ElementPtr props = elem->find(u"Properties");
        const QString caption = elem->get(u"Caption");
        // Reset for each row because it depends on this element's properties. It is filled at most
        // once per row, and not at all when no column matches a property.
        std::optional<QHash<QString, QString>> exported;   // by header, worked out when first needed
        for (qsizetype c = 0; c < analysis.param_headers.size(); ++c) {
            const HeaderParts& h = columns[c];
            const auto& [col, header] = analysis.param_headers[c];
            // The cell stays a view until the unchanged test is over, so an untouched cell costs
            // no string copy.
            const QStringView cell = table.rows.cell(i, col);
            // props may be null here; the matcher then finds nothing and the cell is treated as a
            // new parameter.
            const xml::ElementPtr existing = matchers[c].find(props);
            const QString cur = existing ? existing->get(u"Value") : QString();
            // The export writes every value verbatim: a cell that still holds the text it wrote is no
            // change, also where the clean-up below would alter it ('007, ="12", a stored [[None]]).
            // Of several properties of one key it wrote the last one's value; anything else in the
            // cell was typed, and is cleaned up and compared with the matched property.
            if (existing) {
                if (!exported)
                    exported = template_values(props);
                // Take two properties of one key holding 5 and then 7. A cell with 7 is the
                // exported text and is skipped; 9 plans an update of the first property, the one
                // the matcher returned; 5 differs from the export but equals cur, so it is dropped
                // further down.
                const auto it = exported->constFind(header);
                if (cell == (it != exported->cend() ? *it : cur))
                    continue;
            }
            const QString value = clean_import_cell(cell.toString());
            // Starts as a Create and is turned into another kind by the branches below. An empty
            // cell counts as the empty value, not as a missing one: over a stored 12 it plans an
            // update to empty text.
            ImportOp op{ImportOp::Kind::Create, elem, existing, h.group, h.param, h.tag, cur, value, report_keys[c], caption, false};
            if (value == NONE_MARKER) {
                // With no property there is nothing to delete, so the marker plans nothing.
                if (!existing)
                    continue;
                op.op = ImportOp::Kind::Delete;
                op.new_value.clear();
            } else if (!existing) {
                op.old_value.clear();
            } else if (cur == value) {
                // Reached when the cell differs from the export only by what the clean-up removed,
                // such as '007 typed over a stored 007.
                continue;
            } else {
                op.op = ImportOp::Kind::Update;
            }
            plan.ops << std::move(op);
            // Inserted only once an operation exists, so the confirmation counts elements that
            // change and not rows read.
            plan.touched.insert(guid);
        }
    }
    return plan;
}

QString confirmation_text(const ImportPlan& plan) {
    return QStringLiteral("Будут внесены изменения по %1 элементам:\n• Создать: %2\n• Обновить: %3\n• Удалить: %4\n\nПрименить?")
        .arg(plan.touched.size())
        .arg(plan.count(ImportOp::Kind::Create))
        .arg(plan.count(ImportOp::Kind::Update))
        .arg(plan.count(ImportOp::Kind::Delete));
}

namespace {

// op.elem must be set, and op.prop too for an Update, which dereferences it without a test;
// apply_import checks both before the call. properties_or_null has to be the element's current
// Properties child.
ChangeRecord apply_one(const ImportOp& op, const xml::ElementPtr& properties_or_null) {
    const QString guid = op.elem->get(u"Guid");
    switch (op.op) {
    case ImportOp::Kind::Delete: {
        // Removed only while it is still a child of the element's first <Properties>: a second
        // delete of the same property (a GUID on two rows) removes nothing.
        if (properties_or_null && op.prop && op.prop->parent().get() == properties_or_null.get())
            properties_or_null->remove(op.prop.get());
        return {guid, op.caption, op.param_key, QStringLiteral("delete-ok"), op.old_value, QString(),
                op.missing_from_sheet ? DELETED_MISSING_NOTE : QString()};
    }
    case ImportOp::Kind::Update:
        op.prop->set(QStringLiteral("Value"), op.new_value);
        // An empty tag is stored as no attribute at all rather than as an empty one; the create
        // below follows the same rule.
        if (!op.tag.isEmpty())
            op.prop->set(QStringLiteral("Tag"), op.tag);
        else
            op.prop->removeAttribute(u"Tag");
        return {guid, op.caption, op.param_key, QStringLiteral("update-ok"), op.old_value, op.new_value};
    case ImportOp::Kind::Create: {
        xml::ElementPtr props = properties_or_null;
        if (!props) {
            props = op.elem->sub(QStringLiteral("Properties"));
            props->set(QStringLiteral("aType"), QStringLiteral("0"));
        }
        const xml::ElementPtr p = props->sub(QStringLiteral("Property"));
        // A parameter under the no-group title is written with its bare name, so the title does
        // not get into the XML as a group.
        p->set(QStringLiteral("Name"), xml_name_from_group_param(op.group, op.param));
        p->set(QStringLiteral("Value"), op.new_value);
        if (!op.tag.isEmpty())
            p->set(QStringLiteral("Tag"), op.tag);
        return {guid, op.caption, op.param_key, QStringLiteral("create-ok"), QString(), op.new_value};
    }
    }
    // Each case returns, so this is reached only by a kind outside the enum.
    throw Error(QStringLiteral("Неизвестная операция импорта"));
}

} // namespace

QList<xml::ElementPtr> plan_elements(const ImportPlan& plan) {
    QList<xml::ElementPtr> out;
    // The set only answers whether an id was met; the list carries the order. Operations on A, B,
    // A give A, B.
    QSet<quint64> seen;
    for (const ImportOp& op : plan.ops)
        if (op.elem && !seen.contains(op.elem->id())) {
            seen.insert(op.elem->id());
            out << op.elem;
        }
    return out;
}

ImportApplied apply_import(const ImportPlan& plan, ProgressSink* progress, UndoContext& context,
                           const QSet<quint64>& left_out) {
    ImportApplied result;
    result.touched_elements = plan_elements(plan);
    if (!left_out.isEmpty()) {
        const qsizetype before = result.touched_elements.size();
        // Done before the snapshots are taken, so elements left out are neither captured nor
        // restored. If five elements are planned and two of them are among three ids in left_out,
        // left becomes 2.
        result.touched_elements.removeIf([&](const xml::ElementPtr& e) { return left_out.contains(e->id()); });
        result.left = before - result.touched_elements.size();
    }
    // Has to come before the first operation: these snapshots are what the outer handler puts
    // back.
    const ParameterSnapshotSet before = capture_parameter_snapshots(result.touched_elements);
    const qsizetype n = plan.ops.size();
    try {
        for (qsizetype i = 0; i < n; ++i) {
            // The value is the number of operations already passed, the label the one about to
            // run: the first shows 0 with "1/n". The call stands outside the inner try, so its
            // cancel goes straight to the rollback.
            check(progress, i, n, QStringLiteral("Операция %1/%2…").arg(i + 1).arg(n), IMPORT_CANCELLED_TEXT);
            const ImportOp& op = plan.ops[i];
            if (op.elem && left_out.contains(op.elem->id()))
                continue;
            try {
                if (!op.elem || (op.op != ImportOp::Kind::Create && !op.prop))
                    throw Error(QStringLiteral("Операция импорта без элемента или параметра"));
                // Properties is looked up anew for each operation: the first create on an element
                // without one adds it, and the next create has to use that same node.
                result.change_log << apply_one(op, op.elem->find(u"Properties"));
            } catch (const Cancelled&) {
                // This handler stands before the general one so that a cancel cannot end up as an
                // error record.
                throw;
            } catch (const std::exception& e) {
                result.change_log << ChangeRecord{op.elem ? op.elem->get(u"Guid") : QString(), op.caption, op.param_key,
                                                  QStringLiteral("error"), op.old_value, op.new_value, exception_text(e)};
            }
        }
    } catch (...) {
        // Undoes the operations that had already succeeded as well; their records vanish with
        // result when the exception goes on.
        restore_parameter_snapshots(before, context);
        throw;
    }
    return result;
}

QString import_summary_text(const QList<ChangeRecord>& change_log, qsizetype left) {
    qsizetype created = 0, updated = 0, deleted = 0, errors = 0;
    QSet<QString> applied;
    for (const ChangeRecord& r : change_log) {
        if (r.action == QLatin1String("create-ok"))
            ++created;
        else if (r.action == QLatin1String("update-ok"))
            ++updated;
        else if (r.action == QLatin1String("delete-ok"))
            ++deleted;
        else if (r.action == QLatin1String("error"))
            ++errors;
        // A GUID counts once however many of its operations succeeded, and not at all if they all
        // failed: three updates of one element report 1 element and 3 updated.
        if (r.action.endsWith(QLatin1String("-ok")))
            applied.insert(r.guid);
    }
    QString text = QStringLiteral("Изменения применены по %1 элементам.\nСоздано: %2, обновлено: %3, удалено: %4")
                       .arg(applied.size()).arg(created).arg(updated).arg(deleted);
    if (errors)
        text += QStringLiteral("\nОшибок: %1").arg(errors);
    text += skipped_line(LEFT_DOCUMENT_LINE, left);
    return text;
}

} // namespace kolmo::tables
