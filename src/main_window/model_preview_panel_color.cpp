// "Изменить модель → Задать цвет…": one colour for the whole 3DS model, as one model step.
#include "main_window/model_preview_panel.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/model_color_dialog.h"
#include "dialogs/model_step_door.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/tree_rows.h"
#include "models3d/model_recolor_text.h"
#include "models3d/three_ds_recolor.h"
#include "workspace/library_workspace.h"

#include <QColor>

namespace kolmo {

namespace {

// Cuts after the last separator of either kind: in "a/b\c.3ds" they stand at 1 and 3, so the
// result starts at 4 and is "c.3ds". With no separator both searches give -1 and the whole text is
// returned.
QString last_component(const QString& reference) {
    const qsizetype cut = std::max(reference.lastIndexOf(QLatin1Char('/')), reference.lastIndexOf(QLatin1Char('\\')));
    return reference.mid(cut + 1);
}

} // namespace

// Checks the element, reads its model, asks the user, recolours the bytes in memory and hands old
// and new bytes to a command. The command is what carries the change into the workspace, so a
// return before it is executed leaves the element's model as it was.
void ModelPreviewPanel::_set_model_color(QTreeWidgetItem* item) {
    if (tree_row_kind(item) != ROW_KIND_ITEM)
        return;
    QWidget* const parent = _services.dialog_parent();
    const xml::ElementPtr elem = tree_row_element(item);
    if (!elem)
        return;
    const QString caption = elem->get(u"Caption").isEmpty() ? QStringLiteral("Без названия") : elem->get(u"Caption");
    const QString current_model = _tool_model_reference(elem);
    if (current_model.isEmpty()) {
        plain_box::warning(parent, QStringLiteral("Нет модели"), QStringLiteral("У элемента не указана модель."));
        return;
    }
    // Lower-casing first lets "SAW.3DS" through as well. Only the ending of the reference is
    // tested, not the content of the file.
    if (!::kolmo::lower(current_model).endsWith(QLatin1String(".3ds"))) {
        plain_box::warning(parent, QStringLiteral("Формат не поддерживается"),
                           QStringLiteral("Покраска доступна только для моделей .3ds."));
        return;
    }
    const SourceMetaPtr meta = _services.workspace()._get_source_meta_for_elem(elem);
    if (!meta) {
        plain_box::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Не найден источник элемента."));
        return;
    }
    // The read can fail in two ways that get different boxes: a thrown Error for a model that
    // could not be read, and a result without bytes for a file that was not found.
    LibraryWorkspace::StepModel model;
    try {
        model = _services.workspace().read_step_model(elem);
    } catch (const Error& e) {
        show_model_read_failure(parent, e);
        return;
    }
    if (!model.bytes) {
        plain_box::warning(parent, QStringLiteral("Файл не найден"),
                           QStringLiteral("Не удалось найти файл модели:\n") + current_model);
        return;
    }
    // Refers into model, which lives to the end of the function. Only the bytes are moved out of
    // it on the next line, so the path stays valid.
    const QString& path_3ds = model.path;
    const QByteArray raw_data = std::move(*model.bytes);

    // The colour goes into the model file, so it shows on each element of this source that refers
    // to it. A count of 1 means nothing is shared and no question is asked; from 2 on the user has
    // to agree first.
    const QList<xml::ElementPtr> linked_items = _items_sharing_model(meta->body, model_key(current_model));
    if (linked_items.size() > 1 &&
        !plain_box::ask_yes_no(parent, QStringLiteral("Общая модель"),
                               QStringLiteral("Файл «") + last_component(current_model) +
                                   QStringLiteral("» используется элементами: ") + QString::number(linked_items.size()) +
                                   QStringLiteral(".\n\nВыбранный цвет будет применён ко всем этим элементам. Продолжить?"),
                               QMessageBox::No))
        return;

    ModelColorDialog dialog(caption, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An empty text stands for no usable colour and ends the command without a box, as a cancelled
    // dialog does.
    const QString normalized = dialog.normalized();
    if (normalized.isEmpty())
        return;
    const QColor color(normalized);
    LibraryWorkspace& workspace = _services.workspace();
    // From its door to its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(workspace);
    // Looked up now, before anything is made for it.
    if (!model_step_source(parent, workspace, elem))
        return;

    RecolorResult recolored;
    try {
        // The components are passed as numbers from 0 to 255: "#ff8000" becomes {255, 128, 0}. The
        // original bytes are left unchanged, because the command below needs them next to the
        // recoloured ones.
        recolored = _recolor_3ds_bytes(raw_data, {color.red(), color.green(), color.blue()});
    } catch (const std::exception& e) {
        plain_box::critical(parent, QStringLiteral("Ошибка покраски"),
                            QStringLiteral("Не удалось изменить материал модели:\n") + exception_text(e));
        return;
    }

    const auto command = workspace._make_model_asset_command(
        elem, meta, current_model, path_3ds, raw_data, recolored.recolored,
        QStringLiteral("Покраска модели: ") + caption + QStringLiteral(" → ") + normalized);
    // Failure is reported by the return value, with the reason in last_error(). That text can be
    // empty, and then a general sentence is shown so that the box still says something.
    if (!workspace.execute_command(command)) {
        plain_box::critical(parent, QStringLiteral("Ошибка сохранения"),
                            command->last_error().isEmpty() ? QStringLiteral("Не удалось сохранить окрашенную модель.")
                                                            : command->last_error());
        return;
    }
    QString text = QStringLiteral("Модель «") + caption + QStringLiteral("» перекрашена в ") + normalized +
                   QStringLiteral(".\nОбработано граней: ") + QString::number(recolored.total_faces) +
                   QLatin1Char('.');
    // For a LIBX source the step alone does not write the archive, so the report adds a reminder
    // to save the library.
    if (meta->is_libx)
        text += QStringLiteral("\n\n⚠️ Сохраните библиотеку (Ctrl+S), чтобы записать модель в LIBX.");
    plain_box::information(parent, QStringLiteral("Цвет модели изменён"), text);
}

} // namespace kolmo
