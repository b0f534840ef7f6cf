// The import dialog's view of the selected row: its parameters, or its comparison with the element
// it duplicates, and its model; and the hand-over of the chosen rows.
#include "dialogs/element_import/import_elements_dialog.h"

#include "app/constants.h"
#include "app/text.h"
#include "library/console.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "tables/import_file_plan.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>

namespace kolmo {

namespace {

const QColor COLOR_MATCH(60, 140, 60);
const QColor COLOR_DIFFER(200, 50, 50);
const QColor COLOR_ONLY_IMP(50, 120, 200);
const QColor COLOR_ONLY_EXT(180, 120, 0);
const QColor COLOR_INFO(140, 60, 180);
const QString NO_VALUE = QStringLiteral("—");

QTreeWidgetItem* label_row(QTreeWidget* tree, const QString& text, const QColor& color, bool bold) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    item->setForeground(0, color);
    if (bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    tree->addTopLevelItem(item);
    return item;
}

} // namespace

void ImportElementsDialog::_on_structure_selection_changed() {
    const QList<QTreeWidgetItem*> selected = structure_tree->selectedItems();
    if (selected.isEmpty()) {
        model_viewer->clear_view();
        props_tree->clear();
        return;
    }
    const tables::ImportedElementData* record = record_of(selected.first());
    _update_props_table(record);
    if (!record) {
        model_viewer->clear_view();
        return;
    }
    console_line(QStringLiteral("[Preview] Выбран: '%1' | model='%2' | model_src='%3'")
                     .arg(record->name, record->model, record->model_src));
    if (!record->model_src.isEmpty() && QFileInfo::exists(record->model_src))
        model_viewer->load_model(record->model_src);
    else if (!record->model.isEmpty())
        model_viewer->clear_view(QStringLiteral("Модель не найдена:\n") + record->model);
    else
        model_viewer->clear_view(QStringLiteral("Модель не указана"));
}

void ImportElementsDialog::_update_props_table(const tables::ImportedElementData* elem_data) {
    props_tree->clear();
    if (!elem_data)
        return;
    if (elem_data->is_duplicate && elem_data->param_diff)
        _update_props_table_comparison(*elem_data, *elem_data->param_diff);
    else
        _update_props_table_standard(*elem_data);
}

void ImportElementsDialog::_update_props_table_standard(const tables::ImportedElementData& elem_data) {
    props_tree->setColumnCount(4);
    props_tree->setHeaderLabels(
        {QStringLiteral("Группа"), QStringLiteral("Параметр"), QStringLiteral("Значение"), QStringLiteral("Тег")});
    for (const tables::ImportParamGroup& group : elem_data.custom_params) {
        if (group.group == NO_GROUP_TITLE || group.entries.isEmpty())
            continue;
        auto* group_row = new QTreeWidgetItem(QStringList{group.group});
        group_row->setFlags(group_row->flags() & ~Qt::ItemIsSelectable);
        props_tree->addTopLevelItem(group_row);
        for (const tables::ImportParamEntry& entry : group.entries)
            group_row->addChild(new QTreeWidgetItem(QStringList{QString(), entry.name, entry.value, entry.tag}));
    }
    props_tree->expandAll();
    for (int c = 0; c < props_tree->columnCount(); ++c)
        props_tree->resizeColumnToContents(c);
}

void ImportElementsDialog::_update_props_table_comparison(const tables::ImportedElementData& elem_data,
                                                          const tables::ParamDiff& param_diff) {
    props_tree->setHeaderLabels({QStringLiteral("Тег"), QStringLiteral("Параметр"), QStringLiteral("Импорт"),
                                 QStringLiteral("Существующий"), QStringLiteral("Статус")});
    if (elem_data.param_duplicate_name && !elem_data.param_duplicate_name->isEmpty())
        label_row(props_tree, QStringLiteral("Совпадение параметров с: «") + *elem_data.param_duplicate_name + u'»',
                  COLOR_INFO, true);

    QHash<QString, QString> tag_to_name;
    for (const tables::ImportParamGroup& group : elem_data.custom_params)
        for (const tables::ImportParamEntry& entry : group.entries) {
            const QString tag = strip(entry.tag), name = strip(entry.name);
            if (!tag.isEmpty() && !name.isEmpty())
                tag_to_name.insert(tag, name);
        }
    if (elem_data.existing_elem_ref)
        if (const xml::ElementPtr props = elem_data.existing_elem_ref->find(u"Properties"))
            for (const xml::ElementPtr& prop : props->children()) {
                if (prop->tag() != u"Property")
                    continue;
                const QString tag = strip(prop->get(u"Tag")), name = strip(prop->get(u"Name"));
                if (!tag.isEmpty() && !name.isEmpty() && !tag_to_name.contains(tag))
                    tag_to_name.insert(tag, name);
            }

    auto add_row = [&](QTreeWidgetItem* parent, const QString& tag, const QString& imp_val, const QString& ext_val,
                       const QString& status_text, const QColor& status_color) {
        auto* row = new QTreeWidgetItem(QStringList{tag, tag_to_name.value(tag, tag), imp_val.isEmpty() ? NO_VALUE : imp_val,
                                                    ext_val.isEmpty() ? NO_VALUE : ext_val, status_text});
        row->setForeground(4, status_color);
        parent->addChild(row);
        return row;
    };

    const qsizetype differences = param_diff.difference_count();
    if (differences > 0) {
        QTreeWidgetItem* group =
            label_row(props_tree, QStringLiteral("Различия (%1)").arg(differences), COLOR_DIFFER, true);
        for (const tables::DiffTriple& d : param_diff.differ)
            add_row(group, d.tag, d.import_value, d.existing_value, QStringLiteral("Различается"), COLOR_DIFFER);
        for (const tables::DiffPair& d : param_diff.only_import)
            add_row(group, d.tag, d.value, QString(), QStringLiteral("Только в импорте"), COLOR_ONLY_IMP);
        for (const tables::DiffPair& d : param_diff.only_existing)
            add_row(group, d.tag, QString(), d.value, QStringLiteral("Только в существующем"), COLOR_ONLY_EXT);
    }
    QTreeWidgetItem* matches = nullptr;
    if (!param_diff.match.isEmpty()) {
        matches = label_row(props_tree, QStringLiteral("Совпадения (%1)").arg(param_diff.match.size()), COLOR_MATCH, false);
        for (const tables::DiffTriple& d : param_diff.match)
            add_row(matches, d.tag, d.import_value, d.existing_value, QStringLiteral("Совпадает"), COLOR_MATCH);
    }
    props_tree->expandAll();
    if (matches && differences > 0 && param_diff.match.size() > 10)
        matches->setExpanded(false);
    for (int c = 0; c < props_tree->columnCount(); ++c)
        props_tree->resizeColumnToContents(c);
}

QList<tables::ImportedElementData> ImportElementsDialog::get_elements_to_import() {
    _sync_checked_from_tree();
    const QString dup_action = dup_action_combo->currentData().toString();
    const QSet<QString> existing =
        target_meta ? tables::existing_content_names(*target_meta, _pending_files) : QSet<QString>();
    const tables::ImportFilePlan plan =
        tables::plan_import(_parsed_elements, dup_action.isEmpty() ? QStringLiteral("skip") : dup_action, existing);
    files_to_copy = plan.files_to_copy;
    QList<tables::ImportedElementData> out;
    out.reserve(plan.records.size());
    for (qsizetype index : plan.records)
        out.append(_parsed_elements[index]);
    return out;
}

SourceMetaPtr ImportElementsDialog::get_target_meta() const {
    return target_meta;
}

} // namespace kolmo
