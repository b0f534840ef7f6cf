/*
 * Prepares the inputs of three ways to work on the height library: a sheet to import, a folder
 * layout by parameter and a computed parameter. The functions only fill in the file or the
 * dialog's widgets; running the command is left to the caller. Guids, tag and folder name must
 * match that library's.
 */
#include "support/widgets/height_verb_inputs.h"

#include "dialogs/computed_parameter/computed_parameter_dialog.h"
#include "dialogs/levels_editor.h"
#include "dialogs/organize_by_param_dialog.h"
#include "tables/xlsx_writer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>

namespace kolmo::test {

QString write_height_sheet(const QString& folder) {
    const QString sheet = QDir(folder).filePath(QStringLiteral("параметры.xlsx"));
    tables::XlsxSheetWriter writer(sheet, QStringLiteral("шаблон"));
    // The heading carries the parameter's full name with its tag in double brackets; the rows
    // below give e1 the height 10 and e2 the height 20, unlike the stored 1 and 2.
    writer.write_row({QStringLiteral("GUID"), QStringLiteral("Caption"), QStringLiteral("Г|Высота[[H]]")});
    writer.write_row({QStringLiteral("e1"), QString(), QStringLiteral("10")});
    writer.write_row({QStringLiteral("e2"), QString(), QStringLiteral("20")});
    writer.save();
    return sheet;
}

bool set_up_height_layout(OrganizeByParamDialog& layout) {
    layout.widgets().mode_by_param_rb->setChecked(true);
    layout._add_level();
    // The combo belongs to the level just added, so _add_level() has to come first. Tag H is
    // looked up by item data, not by the text shown, and its absence returns false.
    QComboBox* combo = layout.level_widgets().value(0).combo;
    if (!combo || combo->findData(QStringLiteral("H")) < 0)
        return false;
    combo->setCurrentIndex(combo->findData(QStringLiteral("H")));
    layout.widgets().create_new_folder_cb->setChecked(true);
    layout.widgets().new_folder_name_le->setText(QStringLiteral("Новая"));
    // The search is recursive because the folder may sit below the top level; it matches part of
    // the text and takes the first hit, or null when there is none.
    QTreeWidgetItem* target =
        layout.widgets()
            .target_tree->findItems(QStringLiteral("Трубы"), Qt::MatchContains | Qt::MatchRecursive)
            .value(0);
    if (!target)
        return false;
    layout.widgets().target_tree->setCurrentItem(target);
    return true;
}

// The formula refers to the height by its tag H, while the result goes to a different parameter,
// "Ширина" with tag W in the same group.
void set_up_height_formula(const ComputedParameterDialog& computed) {
    computed.widgets().group_combo->setEditText(QStringLiteral("Г"));
    computed.widgets().name_combo->setEditText(QStringLiteral("Ширина"));
    computed.widgets().tag_combo->setEditText(QStringLiteral("W"));
    computed.widgets().formula_edit->setPlainText(QStringLiteral("%ElementTag_H% + 10"));
}

} // namespace kolmo::test
