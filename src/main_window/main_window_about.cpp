#include "main_window/xml_param_editor.h"
#include "dialogs/guarded_slot.h"
#include "dialogs/plain_message_box.h"

#include "app/error.h"
#include "dialogs/about/about_dialog.h"

#include <QMessageBox>

namespace kolmo {

void XMLParamEditor::_show_about_dialog() {
    // Building the box handles nothing itself; a failure leaves no box and is shown here.
    run_guarded(this, [&] {
        AboutDialog box(this, about_links());
        box.exec();
    });
}

} // namespace kolmo
