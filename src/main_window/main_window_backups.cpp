#include "dialogs/plain_message_box.h"
#include "main_window/xml_param_editor.h"

#include "files/library_backups.h"

#include <QMessageBox>

namespace kolmo {

void XMLParamEditor::_open_library_backups() {
    if (auto opened = _open_library_backups_folder(); !opened)
        plain_box::warning(this, LIBRARY_BACKUPS_TITLE, opened.error());
}

} // namespace kolmo
