/*
 * Finds the library a model step will write to, reporting an error and returning null when the
 * element no longer stands in the workspace or has no source.
 */
#include "dialogs/model_step_door.h"

#include "dialogs/plain_message_box.h"
#include "workspace/library_workspace.h"

namespace kolmo {

SourceMetaPtr model_step_source(QWidget* parent, const LibraryWorkspace& workspace, const xml::ElementPtr& elem) {
    const SourceMetaPtr meta = workspace.stands(elem) ? workspace._get_source_meta_for_elem(elem) : nullptr;
    if (!meta)
        plain_box::critical(parent, QStringLiteral("Ошибка"), QStringLiteral("Не найден источник модели."));
    return meta;
}

} // namespace kolmo
