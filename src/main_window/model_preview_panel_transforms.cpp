// "Изменить точку вставки…" and "Повернуть/наклонить модель…": the opening checks, the single read
// and scan of the model file, and the modeless dialog.
#include "main_window/model_preview_panel.h"

#include "app/error.h"
#include "dialogs/editor_services.h"
#include "dialogs/model_rotation_dialog.h"
#include "dialogs/model_shift_dialog.h"
#include "dialogs/plain_message_box.h"
#include "dialogs/tree_rows.h"
#include "models3d/model_recolor_text.h"
#include "models3d/widgets/model_viewer_widget.h"
#include "workspace/library_workspace.h"


namespace kolmo {

namespace {

// Gathers what differs between the two commands, so one function can run the same checks for both:
// the box titles, the wording and the order in which the model reference is trimmed.
struct OpeningTexts {
    QString no_model_title;
    QString not_found_title;
    QString not_found_text;   // the reference follows when it ends with a line break
    QString no_vertices_title;
    QString no_vertices_text;
    ReferenceTrim trim;
};

// The opening checks and the single read and scan of the model; nothing when a check stopped it
// (its box shown over the editor).
std::optional<ModelTransformSource> open_model_transform(EditorServices& services, QTreeWidgetItem* item, bool rotation) {
    QWidget* const parent = services.dialog_parent();
    const OpeningTexts texts = rotation
        ? OpeningTexts{QStringLiteral("Нет модели"), QStringLiteral("Файл не найден"),
                       QStringLiteral("Не удалось найти файл модели:\n"), QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось прочитать вершины модели."), ReferenceTrim::UnquoteThenTrim}
        : OpeningTexts{QStringLiteral("Внимание"), QStringLiteral("Ошибка"), QStringLiteral("Не удалось найти файл модели."),
                       QStringLiteral("Внимание"), QStringLiteral("Модель не содержит вершин."),
                       ReferenceTrim::TrimThenUnquote};
    // A row of another kind, or one without an element, ends the command silently; the later
    // checks each show a box before giving up.
    if (tree_row_kind(item) != ROW_KIND_ITEM)
        return std::nullopt;
    ModelTransformSource source;
    source.elem = tree_row_element(item);
    if (!source.elem)
        return std::nullopt;
    source.current_model = _tool_model_reference(source.elem, texts.trim);
    if (source.current_model.isEmpty()) {
        plain_box::warning(parent, texts.no_model_title, QStringLiteral("У элемента не указана модель."));
        return std::nullopt;
    }
    const QString caption = source.elem->get(u"Caption");
    source.caption = caption.isEmpty() ? QStringLiteral("Без названия") : caption;
    LibraryWorkspace::StepModel model;
    try {
        // Only Error is caught here. A file that was not found is not an exception but a result
        // without bytes, handled below.
        model = services.workspace().read_step_model(source.elem);
    } catch (const Error& e) {
        show_model_read_failure(parent, e);
        return std::nullopt;
    }
    if (!model.bytes) {
        // The trailing line break selects the form: the rotation text ends with one, so the
        // reference is appended on its own line, while the shift text ends with a full stop and
        // stands alone.
        const QString text = texts.not_found_text.endsWith(QLatin1Char('\n')) ? texts.not_found_text + source.current_model
                                                                             : texts.not_found_text;
        if (rotation)
            plain_box::warning(parent, texts.not_found_title, text);
        else
            plain_box::critical(parent, texts.not_found_title, text);
        return std::nullopt;
    }
    source.path_3ds = std::move(model.path);
    // The bytes are moved out of the result, so from here on they must be read through
    // source.raw_data, as the scan does.
    source.raw_data = std::move(*model.bytes);
    try {
        // Rotation asks for counts only, so its emptiness test below looks at vert_chunks; the
        // shift has the coordinates read and tests all_xs. Changing the scan mode means changing
        // that test with it.
        source.scan = scan_vertex_runs(source.raw_data, rotation ? ScanCoordinates::CountOnly : ScanCoordinates::Read);
    } catch (const std::exception& e) {
        plain_box::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не удалось загрузить модель:\n") + exception_text(e));
        return std::nullopt;
    }
    if (rotation ? source.scan.vert_chunks.isEmpty() : source.scan.all_xs.empty()) {
        plain_box::warning(parent, texts.no_vertices_title, texts.no_vertices_text);
        return std::nullopt;
    }
    return source;
}

ModelDialogServices dialog_services(EditorServices& services, ModelPreviewPanel& panel) {
    // The callback keeps a plain pointer to the panel, so the panel must still exist whenever the
    // dialog calls it to refresh the preview.
    return {&services, panel.model_viewer, [p = &panel](const xml::ElementPtr& elem) { p->update_model_preview(elem); }};
}

} // namespace

ModelTransformDialog* ModelPreviewPanel::_shift_model_origin(QTreeWidgetItem* item) {
    std::optional<ModelTransformSource> source = open_model_transform(_services, item, false);
    if (!source)
        return nullptr;
    // The source is moved into the dialog and must not be used here afterwards. show() does not
    // wait for the user, so the caller gets a pointer to a dialog that has only just opened, or
    // null when a check stopped the command.
    auto* dialog = new ModelShiftDialog(dialog_services(_services, *this), std::move(*source));
    dialog->show();
    return dialog;
}

ModelTransformDialog* ModelPreviewPanel::_rotate_model(QTreeWidgetItem* item) {
    // The last argument selects the rotation texts, the unquote-then-trim order and the count-only
    // scan.
    std::optional<ModelTransformSource> source = open_model_transform(_services, item, true);
    if (!source)
        return nullptr;
    auto* dialog = new ModelRotationDialog(dialog_services(_services, *this), std::move(*source));
    dialog->show();
    return dialog;
}

} // namespace kolmo
