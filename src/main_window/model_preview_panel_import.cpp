// "Изменить модель → Загрузить модель…": the element's model replaced from a 3DS, STL or OBJ file,
// as one model step; the model reference stays as it is.
#include "main_window/model_preview_panel.h"

#include "app/error.h"
#include "app/text.h"
#include "dialogs/editor_services.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/model_step_door.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/tree_rows.h"
#include "files/editor_temp_folder.h"
#include "files/model_file_read.h"
#include "models3d/mesh_import.h"
#include "models3d/model_recolor_text.h"
#include "models3d/three_ds_centering.h"
#include "workspace/library_workspace.h"

#include <QFileInfo>

namespace kolmo {

namespace {

// The converted or centred copy goes on every way out, an exception's included.
struct TemporaryModel {
    // Empty as long as no copy has been made. The file the user picked is never stored here, so it
    // is not removed with the copies.
    QString path;
    // Clearing the path turns a second call into a no-op, so the explicit call after the command
    // and the one in the destructor do not try to remove the same file twice.
    void discard() {
        if (!path.isEmpty())
            _remove_editor_temp_file(path);
        path.clear();
    }
    ~TemporaryModel() { discard(); }
};

} // namespace

// A picked 3DS file that needs no centring is read directly. STL, OBJ and centring go through a
// temporary 3DS file first. In each case the bytes end up in one command that keeps the element's
// reference.
void ModelPreviewPanel::_replace_element_model(QTreeWidgetItem* item, bool center) {
    if (tree_row_kind(item) != ROW_KIND_ITEM)
        return;
    QWidget* const parent = _services.dialog_parent();
    const xml::ElementPtr elem = tree_row_element(item);
    if (!elem)
        return;
    const QString reference = _tool_model_reference(elem);
    if (reference.isEmpty()) {
        plain_box::warning(parent, QStringLiteral("Внимание"),
                           QStringLiteral("У элемента не указана модель (атрибуты Content / ModelFileName пусты)."));
        return;
    }
    const QString caption = elem->get(u"Caption").isEmpty() ? QStringLiteral("Без названия") : elem->get(u"Caption");
    // Only a test, to stop before the user is sent through a file dialog. The source the command
    // works with is looked up again after the dialog, since the workspace may have changed while
    // it was open.
    if (!_services.workspace()._get_source_meta_for_elem(elem)) {
        plain_box::warning(parent, QStringLiteral("Ошибка"), QStringLiteral("Не найден источник элемента."));
        return;
    }
    LibraryWorkspace::StepModel current;
    try {
        // Read before the file choice, so an unreadable present model ends the step early. A
        // result without bytes does not stop it: the optional goes on to the command as it is.
        current = _services.workspace().read_step_model(elem);
    } catch (const Error& e) {
        show_model_read_failure(parent, e);
        return;
    }

    const QString title = QStringLiteral("Выберите новую модель для «") + caption + QStringLiteral("»");
    const QString filter = QStringLiteral("Модели 3D (*.3ds *.stl *.obj);;3DS модели (*.3ds);;STL модели (*.stl);;"
                                          "OBJ модели (*.obj);;Все файлы (*)");
    const QString chosen = _open_model_prompt ? _open_model_prompt(title, filter)
                                             : get_open_file_name(parent, title, filter);
    // A folder or a path that does not exist ends the step without a box, just like a cancelled
    // choice.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    LibraryWorkspace& workspace = _services.workspace();
    // From its door to its report: the changes handed on meanwhile wait for the box's answer.
    const LibraryWorkspace::VerbHold hold(workspace);
    // Looked up now, before anything is made for it.
    const SourceMetaPtr meta = model_step_source(parent, workspace, elem);
    if (!meta)
        return;
    // Taken from the picked file, so that the report names it and not the temporary copy.
    const QString file_name = QFileInfo(chosen).fileName();

    TemporaryModel temporary;
    const QString ending = ::kolmo::lower(chosen);
    // Runs one of the three makers below and stores the path it returns at once, so that each
    // later way out removes the file. An exception is shown in a box and turned into false;
    // temporary.path is then still empty, and the caller only has to return.
    const auto convert = [&](const QString& box_title, const QString& prefix, const auto& make) {
        try {
            temporary.path = make();
            return true;
        } catch (const std::exception& e) {
            plain_box::critical(parent, box_title, prefix + exception_text(e));
            return false;
        }
    };
    // The whole path is lower-cased but only its end is compared, so "Part.STL" is converted too.
    if (ending.endsWith(QLatin1String(".stl"))) {
        if (!convert(QStringLiteral("Ошибка конвертации"), QStringLiteral("Не удалось конвертировать STL в 3DS:\n"),
                     [&] { return _convert_stl_to_3ds(chosen, center); }))
            return;
    } else if (ending.endsWith(QLatin1String(".obj"))) {
        if (!convert(QStringLiteral("Ошибка конвертации"), QStringLiteral("Не удалось конвертировать OBJ в 3DS:\n"),
                     [&] { return _convert_obj_to_3ds(chosen, center); }))
            return;
    } else if (center) {
        // Any ending other than .stl and .obj counts as 3DS here. The two converters take the
        // centring request themselves, so this branch serves only files that need no conversion.
        if (!convert(QStringLiteral("Ошибка центрирования"), QStringLiteral("Не удалось центрировать модель:\n"),
                     [&] { return _center_3ds_file(chosen); }))
            return;
    }
    // Holds either the bytes or an error text. An empty temporary path means that nothing was
    // converted or centred, so the picked file itself is read.
    auto after = read_model_file(temporary.path.isEmpty() ? chosen : temporary.path);
    if (!after) {
        plain_box::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось прочитать новую модель:\n") + after.error().text);
        return;
    }

    // The old and the new bytes are moved into the call, so neither current.bytes nor after may be
    // used below this point. The unchanged reference is passed along with them.
    const auto command = workspace._make_model_asset_command(elem, meta, reference, current.path, std::move(current.bytes),
                                                             std::move(*after), QStringLiteral("Замена модели: ") + caption);
    const bool done = workspace.execute_command(command);
    // The copy is removed before either box opens. Left to the destructor, it would stay on disk
    // for as long as the user keeps the box open.
    temporary.discard();
    if (!done) {
        plain_box::critical(parent, QStringLiteral("Ошибка"),
                            command->last_error().isEmpty() ? QStringLiteral("Не удалось заменить модель.")
                                                            : command->last_error());
        return;
    }
    QString text = QStringLiteral("Модель элемента «") + caption + QStringLiteral("» успешно заменена.\n\nФайл: ") +
                   file_name + QLatin1Char('\n');
    // A LIBX library still has to be saved before its archive holds the new model.
    if (meta->is_libx)
        text += QStringLiteral("⚠️ Сохраните библиотеку (Ctrl+S) для записи в архив.");
    plain_box::information(parent, QStringLiteral("Модель заменена"), text);
}

} // namespace kolmo
